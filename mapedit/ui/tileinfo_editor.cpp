/*
 * Shows and edits one byte per tile and property plane in a full-screen list, for either the
 * unmasked or the masked tiles. Run draws the dialog and then polls it for a button, a key or a
 * mouse click, and a change of position redraws the list. masked_ selects the planes, names and
 * tile count the helpers use, while first_ and firstPlane_ say which corner of that table is on
 * screen. Edits go straight into the project's planes through SetValue, so leaving the dialog by
 * Escape does not take them back.
 */
#include "mapedit/ui/tileinfo_editor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "mapedit/ui/dialog.h"
#include "mapedit/ui/entry.h"
#include "mapedit/ui/sound.h"

namespace qor5 {

TileInfoLayout TileInfoLayoutFor(int screenColumns, int screenRows, int tileSize) {
  TileInfoLayout l;
  l.width = screenColumns - 2;
  l.height = screenRows - 2;
  // Tile sizes 1, 2 and 3 give 1, 2 and 4 text rows; the clamp keeps the shift within that range
  // for other sizes.
  l.lines = 1 << std::clamp(tileSize - 1, 0, 2);
  // The list takes 16 text rows of the 25 of a 320-pixel mode, 52 of the 60 at 640 x 480.
  const int listRows = screenRows > 25 ? 52 : 16;
  l.visibleTiles = listRows / l.lines;
  // A one-row tile has its number in one line ("$XXXX ddddd"), a taller one in two.
  l.pictureColumn = l.lines == 1 ? 12 : 6;
  l.firstPlaneColumn = l.lines == 1 ? 14 : 10;
  // On a 40-column screen the width is 38: (38 - 14) / 7 gives 3 columns for one-row tiles, (38 -
  // 10) / 7 gives 4 for taller ones. Wider screens stop at 4 as well.
  l.columns = std::clamp((l.width - l.firstPlaneColumn) / TileInfoLayout::kColumnWidth, 0, 4);
  // The status line follows the list directly: with 60 screen rows the list fills rows 5 to 56 and
  // the status is row 57.
  l.statusRow = l.height - 1;
  return l;
}

namespace {

// Results of PollDialog: the button's place in dialog_.buttons counted from 1. Changing the order
// of the buttons means changing these too.
constexpr int kTileinfoTab = 1, kTileinfoMTab = 2, kExitButton = 3;

class TileInfoEditor {
 public:
  explicit TileInfoEditor(Editor& editor)
      : editor_(editor),
        ui_(editor.ui),
        project_(editor.project()),
        layout_(TileInfoLayoutFor(ui_.screen.columns(), ui_.screen.rows(), project_.header.tileSize)) {
    dialog_ = DialogTemplate{"       Edit TILEINFO/M values",
                             layout_.width,
                             layout_.height,
                             {{" Tileinfo ", 1, 2, button_style::kFrame},
                              {" TileinfoM ", 13, 2, button_style::kFrame},
                              {" Exit ", 26, 2, button_style::kFrame}},
                             {}};
  }

  void Run() {
    MapEditor& edit = editor_.edit();
    if (ui_.keyboard.KeyDown(scan::kCtrl)) {
      // The tab of the active plane, from the selected tile on.
      masked_ = !edit.planes.active[kBackground] && project_.maskedTileCount > 0;
      const TileNumbering tiles = edit.Tiles();
      // selection.f numbers the masked tiles after the unmasked ones, so the unmasked count is
      // taken off to get an index within the masked group.
      first_ = masked_ ? edit.selection.f - tiles.tiles : edit.selection.b;
    }
    DrawDialog(ui_, dialog_, true);
    left_ = DialogLeft(ui_, dialog_);
    top_ = DialogTop(ui_, dialog_);
    // The selected tile may lie within the last page. With 400 tiles and 16 visible, a start at
    // 395 becomes 384, and the tile is still on screen.
    ClampFirst();
    DrawAll();
    Keyboard& keys = ui_.keyboard;
    for (;;) {
      const int chosen = PollDialog(ui_, dialog_);
      if (chosen == 0 || chosen == kExitButton) break;
      if (chosen == kTileinfoTab || chosen == kTileinfoMTab) {
        const bool wantMasked = chosen == kTileinfoMTab;
        // A beep answers a click on the tab already shown, or on the masked tab when there are no
        // masked tiles; the list stays as it is.
        if (wantMasked == masked_ || (wantMasked && project_.maskedTileCount == 0)) {
          Beep(ui_.machine, 1000, 50);
        } else {
          masked_ = wantMasked;
          // The two groups have their own numbers of tiles and planes, so a position in one means
          // nothing in the other.
          first_ = firstPlane_ = 0;
          DrawAll();
        }
        DrawTabs();
        continue;
      }
      const bool ctrl = keys.KeyDown(scan::kCtrl);
      if (keys.KeyDown(scan::kUp)) {
        Scroll(first_ - 1, true, true);
      } else if (keys.KeyDown(scan::kDown)) {
        Scroll(first_ + 1, true, true);
      } else if (keys.KeyDown(scan::kPageUp)) {
        Scroll(first_ - 8, ctrl, true, scan::kPageUp);
      } else if (keys.KeyDown(scan::kPageDown)) {
        Scroll(first_ + 8, ctrl, true, scan::kPageDown);
      } else if (keys.KeyDown(scan::kHome)) {
        Scroll(0, false, true, scan::kHome);
      } else if (keys.KeyDown(scan::kEnd)) {
        // Count() is one past the last tile; Scroll clamps it to the last full page.
        Scroll(Count(), false, true, scan::kEnd);
      } else if (keys.KeyDown(scan::kLeft)) {
        Scroll(firstPlane_ - 1, ctrl, false, scan::kLeft);
      } else if (keys.KeyDown(scan::kRight)) {
        Scroll(firstPlane_ + 1, ctrl, false, scan::kRight);
      } else if (keys.KeyDown(scan::kSpace)) {
        keys.WaitRelease(scan::kSpace);
        EnterValues();
      } else if (const int buttons = ui_.mouse.MouseButtons()) {
        Click(buttons);
      }
    }
    ui_.screen.RestoreBackground();
  }

 private:
  struct Place {
    int tile = -1, plane = -1;
    int row = 0, column = 0;  // the value's first cell, relative to the text area
  };

  std::vector<kit::Bytes>& Planes() { return masked_ ? project_.tileInfoM : project_.tileInfo; }
  const TileInfoDirectory& Directory() const { return masked_ ? project_.header.tileInfoM : project_.header.tileInfo; }
  int Count() const { return masked_ ? project_.maskedTileCount : project_.tileCount; }
  int PlaneCount() { return static_cast<int>(Planes().size()); }
  // The highest first tile that still fills the page, or 0 when the whole group fits on it.
  int LastFirst() const { return std::max(0, Count() - layout_.visibleTiles); }
  int LastFirstPlane() { return std::max(0, PlaneCount() - layout_.columns); }
  void ClampFirst() {
    first_ = std::clamp(first_, 0, LastFirst());
    firstPlane_ = std::clamp(firstPlane_, 0, LastFirstPlane());
  }

  std::uint8_t Value(int plane, int tile) {
    // A plane may hold fewer bytes than there are tiles; the tiles past its end read as 0.
    const kit::Bytes& p = Planes()[static_cast<std::size_t>(plane)];
    return static_cast<std::size_t>(tile) < p.size() ? p[static_cast<std::size_t>(tile)] : 0;
  }
  void SetValue(int plane, int tile, std::uint8_t v) {
    kit::Bytes& p = Planes()[static_cast<std::size_t>(plane)];
    // A short plane is grown with zeros to the full tile count before the write, so the index
    // below is in range and the tiles between keep reading as 0.
    if (p.size() < static_cast<std::size_t>(Count())) p.resize(static_cast<std::size_t>(Count()), 0);
    p[static_cast<std::size_t>(tile)] = v;
    project_.mapModified = true;
  }

  // Moves the list (tiles) or the plane columns; `repeat` keeps going while the key is held,
  // otherwise the key's release is awaited.
  void Scroll(int to, bool repeat, bool tiles, std::uint8_t key = 0) {
    int& position = tiles ? first_ : firstPlane_;
    const int before = position;
    position = std::clamp(to, 0, tiles ? LastFirst() : LastFirstPlane());
    if (position != before) DrawList();
    // The retraces set the pace of a held key. Up and Down always repeat and so pass no key code.
    if (repeat)
      ui_.screen.WaitRetrace(3);
    else if (key)
      ui_.keyboard.WaitRelease(key);
  }

  void DrawAll() {
    DrawTabs();
    DrawList();
  }

  void DrawTabs() {
    const DialogButton& tab = dialog_.buttons[masked_ ? 1 : 0];
    const DialogButton& other = dialog_.buttons[masked_ ? 0 : 1];
    ui_.screen.PrintAt(left_ + tab.col, top_ + tab.row, tab.text, true);
    ui_.screen.PrintAt(left_ + other.col, top_ + other.row, other.text, false);
  }

  void DrawStatus() {
    std::string text = Format("Value: $%02X %3u", {static_cast<unsigned>(current_), static_cast<unsigned>(current_)});
    text.resize(static_cast<std::size_t>(layout_.width), ' ');
    ui_.screen.PrintAt(left_, top_ + layout_.statusRow, text);
  }

  void DrawList() {
    Screen& s = ui_.screen;
    const int t = project_.header.tileSize;
    // The headings.
    std::string heading(static_cast<std::size_t>(layout_.width - layout_.firstPlaneColumn), ' ');
    for (int c = 0; c < layout_.columns && firstPlane_ + c < PlaneCount(); ++c) {
      const std::string name = FieldText(Directory().name[static_cast<std::size_t>(firstPlane_ + c)]);
      // The count replaced equals the length put in, at most 7, so the heading keeps its length
      // and a long name can't run into the next column.
      heading.replace(static_cast<std::size_t>(c * TileInfoLayout::kColumnWidth), std::min<std::size_t>(name.size(), 7),
                      name.substr(0, 7));
    }
    s.PrintAt(left_ + layout_.firstPlaneColumn, top_ + layout_.headingRow, heading);
    for (int r = 0; r < layout_.visibleTiles; ++r) {
      const int tile = first_ + r;
      const int row = top_ + layout_.firstTileRow + r * layout_.lines;
      // Blanked before the end check, so that rows past the last tile of a short group lose what
      // an earlier list left there.
      s.FillChars(left_, row, left_ + layout_.width - 1, row + layout_.lines - 1, ' ');
      if (tile >= Count()) continue;
      const unsigned number = static_cast<unsigned>(tile);
      if (layout_.lines == 1) {
        s.PrintAt(left_, row, Format("$%04X %5u", {number, number}));
      } else {
        s.PrintAt(left_, row, Format("$%04X", {number}));
        s.PrintAt(left_, row + 1, Format("%5u", {number}));
      }
      // Masked pictures are numbered after the unmasked ones here too: with 400 unmasked tiles,
      // masked tile 5 is composed as 405.
      if (masked_)
        s.ComposeFill(editor_.edit().backgroundColour, project_.tileCount + tile, 0, t);
      else
        s.ComposeCell(tile, 0, 0, t);
      // The column counts character cells but the row counts pixel lines, hence the factor 8.
      s.BlitCell(left_ + layout_.pictureColumn, row * 8, t);
      for (int c = 0; c < layout_.columns && firstPlane_ + c < PlaneCount(); ++c) DrawValue(firstPlane_ + c, tile);
    }
    DrawStatus();
  }

  // The value's place on the screen, when it is shown.
  std::optional<Place> PlaceOf(int plane, int tile) {
    const int c = plane - firstPlane_, r = tile - first_;
    // Besides the window, the ends of the table are checked, so a click on an empty row or column
    // finds no value.
    if (c < 0 || c >= layout_.columns || r < 0 || r >= layout_.visibleTiles || tile >= Count() || plane >= PlaneCount())
      return std::nullopt;
    return Place{tile, plane, layout_.firstTileRow + r * layout_.lines,
                 layout_.firstPlaneColumn + c * TileInfoLayout::kColumnWidth};
  }

  void DrawValue(int plane, int tile) {
    const std::optional<Place> p = PlaceOf(plane, tile);
    if (!p) return;
    const unsigned v = Value(plane, tile);
    // Each format fills exactly the 7 cells of a column, which also wipes out what an entry left
    // in its first row.
    if (layout_.lines == 1) {
      ui_.screen.PrintAt(left_ + p->column, top_ + p->row, Format(" %02X %3u", {v, v}));
    } else {
      ui_.screen.PrintAt(left_ + p->column, top_ + p->row, Format(" $%02X   ", {v}));
      ui_.screen.PrintAt(left_ + p->column, top_ + p->row + 1, Format(" %3u   ", {v}));
    }
  }

  // The value under the mouse pointer.
  std::optional<Place> UnderPointer() {
    int x = 0, y = 0;
    ui_.mouse.MousePosition(x, y);
    const int column = x / 8 - left_ - layout_.firstPlaneColumn, row = y / 8 - top_ - layout_.firstTileRow;
    // Tested before the divisions below, which round towards zero: -3 / 7 is 0 and would pass for
    // the first column.
    if (column < 0 || row < 0) return std::nullopt;
    return PlaceOf(firstPlane_ + column / TileInfoLayout::kColumnWidth, first_ + row / layout_.lines);
  }

  void Click(int buttons) {
    if (const std::optional<Place> p = UnderPointer()) {
      // The left button writes current_ into the cell; another button without the left one picks
      // the cell's value up into current_.
      if (buttons & 1) {
        SetValue(p->plane, p->tile, current_);
        DrawValue(p->plane, p->tile);
      } else {
        current_ = Value(p->plane, p->tile);
        DrawStatus();
      }
    }
    // Waiting for the release makes one press count once, even when it hit no value.
    ui_.mouse.WaitButtonsUp();
  }

  // Numbers from the value under the pointer on, through the planes.
  void EnterValues() {
    std::optional<Place> p = UnderPointer();
    if (!p) return;
    ui_.keyboard.ClearKeys();  // the Space that started the entry is no character of it
    // The pointer is read only once; the tile stays fixed, even if the mouse moves during the
    // entry.
    const int tile = p->tile;
    for (int plane = p->plane; plane < PlaneCount();) {
      if (plane >= firstPlane_ + layout_.columns) {
        // Scrolls just far enough near the end: with 6 planes and 4 columns, plane 4 gives min(4,
        // 2) = 2 and appears in the third column.
        firstPlane_ = std::min(plane, LastFirstPlane());
        DrawList();
      }
      // Looked up anew for each plane, since the scroll above moves the columns.
      const std::optional<Place> at = PlaceOf(plane, tile);
      if (!at) return;
      Screen& s = ui_.screen;
      s.PrintAt(left_ + at->column, top_ + at->row, std::string(TileInfoLayout::kColumnWidth, ' '));
      s.TextCol = s.TextLeftMargin = left_ + at->column + 1;
      s.TextRow = top_ + at->row;
      const std::uint16_t v = InputNumber(ui_, 3);
      // The escape is sorted out before the range check, which would otherwise be able to ask
      // again instead of ending. Values already entered for earlier planes stay.
      if (v == kInputEscaped) {
        DrawValue(plane, tile);
        return;
      }
      if (v > 255) {
        // A TILEINFO value is one byte: ask again rather than keep part of the number.
        ErrorBeeps(ui_.machine);
        DrawValue(plane, tile);
        // The plane is not advanced, so the same cell is asked for again.
        continue;
      }
      SetValue(plane, tile, static_cast<std::uint8_t>(v));
      DrawValue(plane, tile);
      ++plane;
    }
  }

  Editor& editor_;
  Ui& ui_;
  MapProject& project_;
  // Computed in the constructor from ui_ and project_, so it must stay declared after them.
  TileInfoLayout layout_;
  DialogTemplate dialog_;
  int left_ = 0, top_ = 0;
  bool masked_ = false;
  // Top tile and leftmost plane shown, both indexes within the current group and kept in range by
  // ClampFirst and Scroll.
  int first_ = 0, firstPlane_ = 0;
  std::uint8_t current_ = 0;
};

}  // namespace

// The editor object lives for one call, so the tab, the position and the current value start
// afresh each time.
void EditTileInfoValues(Editor& editor) { TileInfoEditor(editor).Run(); }

}  // namespace qor5

/*
 * Shows a modal, full-screen list of tiles in which the user picks the background, foreground or
 * icon selection, or marks a rectangle for the copy buffer. SelectTile builds a TileScreen, whose
 * Run loop hands keys to Key, clicks to Press and wheel turns to ScrollTo until one of the first
 * two reports that the screen was left. Positions pass through two mappings: TileScreenLayoutFor
 * fixes where things lie on the display, and TileTabs turns a column and list row into a tile
 * number. The first row shown, the current tab and the copy corners are shared by drawing and hit
 * testing, so both stay in step. Leaving goes through Leave, which makes any copy and redraws the
 * editor.
 */
#include "mapedit/ui/select_tile.h"

#include <algorithm>

#include "mapedit/ui/dialog.h"
#include "mapedit/ui/sound.h"

namespace qor5 {

namespace {

constexpr int kTilesTab = 1, kMaskedTab = 2, kIconsTab = 3, kExitTab = 4;
constexpr std::uint8_t kCopyKey = 46;  // "C"
// The tone of a copy made from the tile screen.
constexpr std::uint32_t kCopyToneHz = 500, kCopyToneMs = 40;

// The table is indexed by tileSize - 1, so the size must already be 1..3; TileScreenLayoutFor
// clamps it first. With 32-pixel tiles the narrow 3 rows take 96 pixels, and the wide 15 rows fill
// all 480.
int RowsShown(bool wide, int tileSize) {
  static constexpr int kNarrow[3] = {18, 8, 3}, kWide[3] = {49, 26, 15};
  return (wide ? kWide : kNarrow)[tileSize - 1];
}

class TileScreen {
 public:
  // A request for the Exit tab, or for a tab this tile set lacks, opens Tiles instead.
  // Initialisation follows declaration order: tabs_ must stay declared before layout_ and tab_,
  // because the layout reads its tile size and Available reads its numbering.
  TileScreen(Editor& editor, int tab)
      : editor_(editor),
        ui_(editor.ui),
        e_(editor.edit()),
        tabs_{editor.edit().Tiles()},
        layout_(TileScreenLayoutFor(editor.videoMode, tabs_.tiles.tileSize)),
        tab_(Available(tab) && tab != kExitTab ? tab : kTilesTab) {}

  void Run();

 private:
  bool Available(int tab) const { return tab == kTilesTab || tab == kExitTab || tabs_.tiles.HasMaskedTiles(); }
  void Draw();
  void DrawTiles();
  void DrawTabs();
  void ScrollTo(int first);
  // A key from the buffer, a button pressed at a pixel: true when the screen is left.
  bool Key(std::uint8_t code);
  bool Press(int x, int y, bool left);
  // The tab whose text is at a cell (1..4), 0 for none.
  int TabAt(int column, int row) const;
  // The selector column and row (from the top of the whole list) under a pixel.
  bool CellAt(int x, int y, int& column, int& row) const;
  void Pick(int column, int row);
  void Leave(bool exitChosen);

  Editor& editor_;
  Ui& ui_;
  MapEditor& e_;
  TileTabs tabs_;
  TileScreenLayout layout_;
  int tab_;
  int first_ = 0;  // the first row shown
  bool copyMode_ = false;
  // Rows here count from the top of the list, not of the screen, so a marked rectangle survives
  // scrolling.
  Corners corners_;  // selector columns and rows of COPY MODE
};

void TileScreen::Run() {
  Keyboard& keys = ui_.keyboard;
  keys.ClearKeys();
  Draw();
  // The button that opened the screen (a click on the status bar) does nothing here, nor does
  // the wheel turned before.
  ui_.mouse.WaitButtonsUp();
  ui_.mouse.TakeWheel();
  for (;;) {
    ui_.machine.Idle();
    if (auto key = keys.TakeKey())
      if (Key(ScanOf(*key))) return;
    // The wheel scrolls the rows, two a notch as on the map.
    if (const Mouse::Wheel w = ui_.mouse.TakeWheel(); w.y != 0) ScrollTo(first_ + 2 * w.y);
    const int buttons = ui_.mouse.MouseButtons();
    if (buttons == 0) continue;
    int x = 0, y = 0;
    ui_.mouse.MousePosition(x, y);
    // Bit 0 is the left button; a press without it counts as the right one.
    if (Press(x, y, (buttons & 1) != 0)) return;
    // Without this wait a held button would act again on each pass of the loop.
    ui_.mouse.WaitButtonsUp();
  }
}

void TileScreen::Draw() {
  Screen& s = ui_.screen;
  s.ClearScreen();
  s.PrintAt(layout_.title.x, layout_.title.y, copyMode_ ? kTileCopyTitle : kTileScreenTitle);
  DrawTiles();
  DrawTabs();
  editor_.DrawSelections(layout_.selections);
}

void TileScreen::DrawTiles() {
  Screen& s = ui_.screen;
  const int t = tabs_.tiles.tileSize, cell8 = layout_.cellPixels / 8;
  const bool marked = copyMode_ && corners_.IsSet();
  // Meaningful only when both tests in `marked` hold, so it is consulted behind that flag.
  const CellRect rectangle = corners_.Ordered();
  for (int r = 0; r < layout_.rows; ++r)
    for (int c = 0; c < layout_.perRow; ++c) {
      const int row = first_ + r;
      const int tile = tabs_.TileAt(tab_, c, row);
      if (tile < 0) continue;  // the screen is clear there
      // Tiles are drawn as backgrounds. Masked tiles and icons need a fill behind them, and
      // ComposeFill is used because ComposeCell cannot express a fill of colour 0.
      if (tab_ == kTilesTab)
        s.ComposeCell(tile, 0, 0, t);
      else
        s.ComposeFill(tab_ == kMaskedTab ? e_.backgroundColour : Editor::kIconBackdrop, tile, 0, t);
      // The grid goes onto the composed cell, so it has to come before BlitCell copies that cell
      // to the screen.
      if (marked && rectangle.Contains(c, row)) s.OverlayGrid(t);
      s.BlitCell(c * cell8, layout_.top + r * layout_.cellPixels, t);
    }
}

void TileScreen::DrawTabs() {
  for (int i = 0; i < 4; ++i) {
    const int tab = i + 1;
    if (!Available(tab)) continue;
    const CellPoint at = layout_.tabs[static_cast<std::size_t>(i)];
    const std::string_view text = kTileTabTexts[static_cast<std::size_t>(i)];
    const bool current = tab == tab_;
    DrawBox(ui_, at.x - 1, at.y - 1, static_cast<int>(text.size()) + 1, 2,
            current ? button_style::kDefault : button_style::kFrame);
    ui_.screen.PrintAt(at.x, at.y, text, current);
  }
}

void TileScreen::ScrollTo(int first) {
  // The inner max covers lists shorter than the screen: 6 rows with 8 shown would give an upper
  // limit of -2, which becomes 0.
  first = std::clamp(first, 0, std::max(0, tabs_.Rows(tab_) - layout_.rows));
  if (first == first_) return;
  first_ = first;
  Draw();
}

bool TileScreen::Key(std::uint8_t code) {
  switch (code) {
    case scan::kUp: ScrollTo(first_ - 1); break;
    case scan::kDown: ScrollTo(first_ + 1); break;
    case scan::kPageUp: ScrollTo(first_ - layout_.rows); break;
    case scan::kPageDown: ScrollTo(first_ + layout_.rows); break;
    case scan::kHome: ScrollTo(0); break;
    // Passes a row past the end on purpose; ScrollTo clamps it to the last full page.
    case scan::kEnd: ScrollTo(tabs_.Rows(tab_)); break;
    case kCopyKey:
      // Icons cannot be copied, so the key is ignored on that tab. Pressing it again in COPY MODE
      // starts over with no corners.
      if (tab_ == kTilesTab || tab_ == kMaskedTab) {
        copyMode_ = true;
        corners_.Unset();
        Draw();
      }
      break;
    case scan::kEnter:
      Leave(true);
      return true;
    case scan::kEsc:
      if (copyMode_) {  // leaves COPY MODE without a copy
        copyMode_ = false;
        corners_.Unset();
        Draw();
        break;
      }
      Leave(false);
      return true;
    default:
      break;
  }
  return false;
}

// Only the text cells count, not the frame drawn around them, and a tab that is not drawn cannot
// be hit.
int TileScreen::TabAt(int column, int row) const {
  for (int i = 0; i < 4; ++i) {
    const CellPoint at = layout_.tabs[static_cast<std::size_t>(i)];
    const int length = static_cast<int>(kTileTabTexts[static_cast<std::size_t>(i)].size());
    if (Available(i + 1) && row == at.y && column >= at.x && column < at.x + length) return i + 1;
  }
  return 0;
}

// With 16-pixel cells, top 8 and first_ 5, pixel (40, 30) gives column 2 and row 5 + 22 / 16 = 6.
// The outputs are valid only on true. A hit in the last row may still be an empty cell, which
// TileAt reports as -1.
bool TileScreen::CellAt(int x, int y, int& column, int& row) const {
  if (y < layout_.top) return false;
  column = x / layout_.cellPixels;
  const int r = (y - layout_.top) / layout_.cellPixels;
  if (column >= layout_.perRow || r >= layout_.rows) return false;
  row = first_ + r;
  return row < tabs_.Rows(tab_);
}

bool TileScreen::Press(int x, int y, bool left) {
  if (const int tab = TabAt(x / 8, y / 8)) {
    if (tab == kExitTab) {
      Leave(true);
      return true;
    }
    if (tab != tab_) {
      tab_ = tab;
      first_ = 0;
      // Corners refer to cells of the old tab's list and would mark other tiles in the new one.
      // COPY MODE itself carries over between Tiles and Masked.
      corners_.Unset();
      if (tab_ == kIconsTab) copyMode_ = false;
      Draw();
    }
    return false;
  }
  int column = 0, row = 0;
  if (!CellAt(x, y, column, row)) return false;
  if (copyMode_) {
    if (left)
      corners_.SetFirst(column, row);
    else
      corners_.SetSecond(column, row);
    Draw();
  } else if (left) {
    Pick(column, row);
  }
  return false;
}

void TileScreen::Pick(int column, int row) {
  const int tile = tabs_.TileAt(tab_, column, row);
  if (tile < 0) return;
  // The first number after the unmasked tiles serves as "no tile" for the foreground; it is also
  // the number of the first icon.
  const int none = tabs_.tiles.tiles;
  const bool present = e_.Context().Present(tile);
  EditSelection& sel = e_.selection;
  switch (tab_) {
    case kTilesTab:
      if (!present) {
        Beep(ui_.machine, 1000, 50);
        return;
      }
      sel.b = tile;
      break;
    case kMaskedTab:
      // Choosing a missing masked tile clears the foreground, whereas a missing background tile is
      // refused with a beep.
      sel.f = present ? tile : none;
      break;
    case kIconsTab:
      // The first icon stands for info value 0: no icon.
      if (tile != none && !present) {
        Beep(ui_.machine, 1000, 50);
        return;
      }
      sel.i = tile;
      break;
    default:
      return;
  }
  editor_.DrawSelections(layout_.selections);
}

void TileScreen::Leave(bool exitChosen) {
  // Escape passes false and so never copies. The Icons tab cannot get here with COPY MODE on, so
  // the choice between two sources is enough.
  if (exitChosen && copyMode_ && corners_.IsSet()) {
    e_.ExitModes();
    e_.CopyFromTiles(tab_ == kTilesTab ? CopySource::kTiles : CopySource::kMaskedTiles, corners_);
    Beep(ui_.machine, kCopyToneHz, kCopyToneMs);
  }
  editor_.lastTileTab = tab_;
  // Neither the key nor the button that left acts on the map.
  Keyboard& keys = ui_.keyboard;
  keys.WaitRelease(scan::kEnter);
  keys.WaitRelease(scan::kEsc);
  ui_.mouse.WaitButtonsUp();
  // Cleared after the releases, so that repeats arriving while a key was still held are dropped
  // too.
  keys.ClearKeys();
  editor_.RedrawAll();
}

}  // namespace

TileScreenLayout TileScreenLayoutFor(int videoMode, int tileSize) {
  TileScreenLayout l;
  const int t = std::clamp(tileSize, 1, 3);
  const bool wide = videoMode == video_mode::kEga640;
  l.perRow = t == 1 ? 36 : t == 2 ? 18 : 9;
  l.cellPixels = 8 << (t - 1);
  l.rows = RowsShown(wide, t);
  const int areaRows = std::max(2, l.cellPixels / 8);  // text rows of a selection area
  if (!wide) {
    // The title on the top row, the tiles under it, then the tabs and the selections.
    l.top = 8;
    l.title = {0, 0};
    // One row for the title and one for the tabs' top frame: 8 rows of 16 pixels are 16 text rows,
    // so the tabs stand at row 18 and the selections at 20.
    const int tabRow = 1 + l.rows * l.cellPixels / 8 + 1;
    l.tabs = {CellPoint{1, tabRow}, CellPoint{10, tabRow}, CellPoint{20, tabRow}, CellPoint{29, tabRow}};
    l.selections = {CellPoint{0, tabRow + 2}, CellPoint{13, tabRow + 2}, CellPoint{26, tabRow + 2}};
  } else {
    // The tiles from the top; the title, the tabs and the selections in a column at the right.
    l.top = 0;
    // Every tile size gives 288 pixels across, such as 18 x 16, so the side column starts at text
    // column 36 + 2 = 38. The areas below start at rows 17, 22 and 27 for 32-pixel tiles, and at
    // 17, 20 and 23 for smaller ones.
    const int side = l.perRow * l.cellPixels / 8 + 2;
    l.title = {side, 1};
    for (std::size_t i = 0; i < l.tabs.size(); ++i) l.tabs[i] = CellPoint{side + 1, 4 + 3 * static_cast<int>(i)};
    for (std::size_t i = 0; i < l.selections.size(); ++i)
      l.selections[i] = CellPoint{side, 17 + static_cast<int>(i) * (areaRows + 1)};
  }
  return l;
}

// Counts round up to whole rows: 100 tiles at 18 per row give 117 / 18 = 6. With fewer masked
// tiles than icon places, the Masked count goes negative and yields 0 rows, while Icons is cut to
// the tiles that exist.
int TileTabs::Rows(int tab) const {
  const int per = tiles.PerSelectorRow();
  const int icons = tiles.iconRows * per;
  auto rowsFor = [per](int count) { return count <= 0 ? 0 : (count + per - 1) / per; };
  switch (tab) {
    case kTilesTab: return rowsFor(tiles.tiles);
    case kMaskedTab: return rowsFor(tiles.maskedTiles - icons);
    case kIconsTab: return rowsFor(std::min(icons, tiles.maskedTiles));
    default: return 0;
  }
}

// With 1000 tiles, 18 per row and 2 icon rows, column 3 of row 1 is k = 21: tile 21 on Tiles, 1000
// + 36 + 21 = 1057 on Masked and 1021 on Icons, each only if the list reaches that far.
int TileTabs::TileAt(int tab, int column, int row) const {
  const int per = tiles.PerSelectorRow();
  if (column < 0 || column >= per || row < 0) return -1;
  const int k = row * per + column;
  const int icons = tiles.iconRows * per;
  switch (tab) {
    case kTilesTab: return k < tiles.tiles ? k : -1;
    case kMaskedTab: return icons + k < tiles.maskedTiles ? tiles.tiles + icons + k : -1;
    case kIconsTab: return k < icons && k < tiles.maskedTiles ? tiles.tiles + k : -1;
    default: return -1;
  }
}

void SelectTile(Editor& editor, int tab) {
  TileScreen(editor, tab == 0 ? editor.lastTileTab : tab).Run();
}

}  // namespace qor5

/*
 * Ties one editing run together: the open project, the editing model over it, the installed tile
 * graphics and the screen that shows them. Project and model are created and dropped as a pair,
 * and the map view and status bar draw nothing while there is no model. A video mode change has to
 * reach the screen, the tile graphics and the view in that order, since each step reads what the
 * one before it set. Tile graphics, undo copies and the map cache are given back through one
 * release routine, which closing a project and the destructor share.
 */
#include "mapedit/ui/editor.h"

#include <algorithm>

#include "mapedit/core/cellview.h"
#include "mapedit/platform/cp437.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/editor_menus.h"
#include "mapedit/ui/map_view.h"

namespace qor5 {

namespace {

// The read-out after "X=": the decimal column or row, a blank and "$" with four hexadecimal
// digits; what it shows away from the map.
constexpr int kReadoutWidth = 9;
// Nine characters, as wide as a read-out such as " 31 $001F", so both fill the same kReadoutWidth
// cells.
constexpr std::string_view kUnknownCell = "??? ?????";

}  // namespace

// Works in text columns of 8 pixels. A 16-pixel cell gives areas of 7 columns, so the icon starts
// at 14 and the planes at 21. A 32-pixel cell gives areas of 9, moving them to 18 and 27.
StatusBarLayout StatusLayout(const ViewGeometry& geometry, int screenColumns, int screenRows) {
  StatusBarLayout l;
  l.row = geometry.statusRow;
  l.shown = geometry.statusRow < screenRows;
  const int cellColumns = geometry.cellPixels / 8;
  // A bar below the last screen row gets zero rows, and one near the bottom is cut to the rows
  // that are left.
  l.rows = std::clamp(std::max(2, cellColumns), 0, std::max(0, screenRows - l.row));
  // Each selection area holds its tile and, to the right, a number of five characters. With
  // 8x8 and 16x16 tiles the areas are the 56 pixels a click on the status bar tells apart.
  const int area = std::max(7, cellColumns + 5);
  l.background = 0;
  l.foreground = area;
  l.icon = 2 * area;
  l.activePlanes = 3 * area;
  l.visiblePlanes = l.activePlanes + 3;
  l.flags = l.visiblePlanes + 3;
  // The read-out ("X=" then up to five digits, a blank and "$" with four hexadecimal digits)
  // ends at the right edge when there is room for it. Where the three areas of large tiles
  // leave no room on the first rows, it goes below the plane letters.
  l.coordinates = std::max(l.flags + 1, screenColumns - 13);
  l.coordinateRow = l.row;
  // On 40 columns, 32-pixel tiles put the read-out at 34, and 34 + 2 + 9 = 45 does not fit, so it
  // moves under the planes at 27. With 16-pixel tiles it starts at 28 and ends at 39, which fits.
  // The move needs four rows, because "X=" and "Y=" take the third and fourth.
  if (l.coordinates + 2 + kReadoutWidth > screenColumns && l.rows >= 4) {
    l.coordinates = l.activePlanes;
    l.coordinateRow = l.row + 2;
  }
  return l;
}

Editor::Editor(Ui& u, CommandLine cl, kit::Console& out, std::string projectFolder)
    : ui(u), console(out), commands(u), commandLine(std::move(cl)), folder(std::move(projectFolder)) {}

Editor::~Editor() {
  try {
    ReleaseExtendedMemory();
  } catch (...) {
    // The program's end frees extended memory anyway.
  }
}

// Closing the old project also frees the installed graphics, so they have to be installed again
// for the new one. The project keeps a pointer to fileHooks_, which lives as long as this editor.
void Editor::NewProject(const std::string& ext) {
  CloseProject();
  MapProject::Options options;
  options.folder = folder;
  options.xms = &ui.xms;
  options.hooks = &fileHooks_;
  project_ = std::make_unique<MapProject>(ext, options);
  edit_ = std::make_unique<MapEditor>(*project_, ui.xms);
}

// The model goes before the project, because it was built on a reference to it.
void Editor::CloseProject() {
  ReleaseExtendedMemory();
  edit_.reset();
  project_.reset();
}

void Editor::MapLoaded() {
  edit_->MapLoaded();
  edit_->ConfigureView(videoMode, statusBarShown);
}

void Editor::RunEventLoop() {
  // Both lambdas look up the handler at each call, so a handler set or replaced while the loop
  // runs takes effect at once.
  ui.menuBar.EventLoop(
      [this] {
        if (mapHandler)
          mapHandler();
        else
          ui.keyboard.TakeKey();  // nothing handles keys on the map: drop it
      },
      [this] {
        if (idleHandler) idleHandler();
      });
}

void Editor::SetVideoMode(int mode) {
  // Stored first, because UseInstalledGraphics picks the graphics family from this field.
  videoMode = mode;
  ui.screen.SetVideoMode(mode);
  DrawMenuBar();
  UseInstalledGraphics();
  if (edit_) edit_->ConfigureView(mode, statusBarShown);
}

void Editor::UseInstalledGraphics() {
  const int family = VideoModeFamily(videoMode);
  ui.screen.SetTileGraphics(graphics.Has(family) ? &graphics.Get(family) : nullptr);
  if (!edit_) return;
  IconBounds bounds = IconBoundsOf(edit_->Tiles());
  ui.screen.SetIconBounds(bounds.lower, bounds.upper);
  if (graphics.Has(family)) {
    // The family is captured by value, so the test has to be set again after each mode change. A
    // tile counts as present when its index lies inside the offset table and its offset is not
    // negative.
    edit_->tilePresent = [this, family](int index) {
      const auto& offsets = graphics.Get(family).offsets;
      return index >= 0 && static_cast<std::size_t>(index) < offsets.size() &&
             offsets[static_cast<std::size_t>(index)] >= 0;
    };
  } else {
    edit_->tilePresent = nullptr;
  }
}

void Editor::DrawMenuBar() {
  ui.menuBar.MenuBarInit(EditorMenus(commands), false);
  ui.menuBar.SetExtraKeys(EditorExtraKeys(commands));
}

void Editor::RedrawAll() {
  DrawMenuBar();
  DrawMapView();
  DrawStatusBar();
}

void Editor::DrawMapView() {
  if (!edit_) return;
  // Counted before drawing, so that code which drew over the view can compare counts and notice
  // that its picture is gone.
  ++mapViewDrawn_;
  DrawMapRect(*this, edit_->view.Window().Rect());
}

void Editor::DrawMapCell(int x, int y) {
  if (!edit_) return;
  MapEditor& e = *edit_;
  // A cell on the map takes its picture from the model. One past the edge but still inside the
  // window is filled with colour 0, which covers what was there before on a map smaller than the
  // window.
  if (InsideMap(e.map(), x, y)) {
    DrawCellPicture(x, y, e.Cell(x, y));
    return;
  }
  const MapView& view = e.view;
  if (!view.Window().Rect().Contains(x, y)) return;
  const int t = view.geometry.tileSize;
  ui.screen.ComposeFill(0, 0, 0, t);  // past the map's edge
  ui.screen.BlitCell(view.ScreenColumn8(x), view.ScreenY(y), t);
}

void Editor::DrawCellPicture(int x, int y, const CellPicture& p) {
  if (!edit_) return;
  MapEditor& e = *edit_;
  const MapView& view = e.view;
  if (!view.Window().Rect().Contains(x, y)) return;
  const int t = view.geometry.tileSize;
  // Cells within the ordered corners get the grid even when the grid is switched off, which makes
  // the rectangle visible.
  const bool corner = (e.mode == EditMode::kCopy || e.mode == EditMode::kBlockFill) && e.corners.IsSet() &&
                      e.corners.Ordered().Contains(x, y);
  ui.screen.cells().Compose(p, t, e.grid || corner);
  ui.screen.BlitCell(view.ScreenColumn8(x), view.ScreenY(y), t);
}

StatusBarLayout Editor::statusLayout() const {
  // Before a project is open there is no view to ask, so the geometry is computed from the video
  // mode.
  ViewGeometry g = edit_ ? edit_->view.geometry : ComputeViewGeometry(videoMode, 1, statusBarShown);
  return StatusLayout(g, ui.screen.columns(), ui.screen.rows());
}

void Editor::DrawSelection(int column, int row, int tile, bool overColour, int colour, std::uint16_t value, bool none,
                           std::string_view noneText) {
  Screen& s = ui.screen;
  const int t = edit_->view.geometry.tileSize;
  // With nothing selected the area is filled with the plain colour, using tile 0 in place of the
  // selection's number.
  if (none || overColour)
    s.ComposeFill(colour, none ? 0 : tile, 0, t);
  else
    s.ComposeCell(tile, 0, 0, t);
  s.BlitCell(column, row * 8, t);
  const int text = column + edit_->view.geometry.cellPixels / 8;
  if (none) {
    s.PrintAt(text, row, " No  ");
    s.PrintAt(text, row + 1, noneText);
  } else {
    // Five characters in both forms, like " No  ", so a new value covers the old one: 31 prints as
    // "$001F" above "   31".
    s.PrintAt(text, row, Format("$%04X", {static_cast<unsigned>(value)}));
    s.PrintAt(text, row + 1, Format("%5u", {static_cast<unsigned>(value)}));
  }
}

// Needs an open project, as the model is used without a test. A foreground or icon selection equal
// to the tile count, one past the last tile, stands for nothing selected.
void Editor::DrawSelections(const std::array<CellPoint, 3>& at) {
  MapEditor& e = *edit_;
  const TileNumbering tiles = e.Tiles();
  const EditSelection& sel = e.selection;
  DrawSelection(at[0].x, at[0].y, sel.b, false, 0, sel.PlaneValue(kBackground, tiles), false, "");
  if (!tiles.HasMaskedTiles()) return;
  DrawSelection(at[1].x, at[1].y, sel.f, true, e.backgroundColour, sel.PlaneValue(kForeground, tiles),
                sel.f == tiles.tiles, "Tile");
  DrawSelection(at[2].x, at[2].y, StatusInfoTile(sel, tiles), true, kIconBackdrop, sel.PlaneValue(kInfo, tiles),
                sel.i == tiles.tiles, "Icon");
}

void Editor::DrawStatusBar() {
  if (!edit_) return;
  const StatusBarLayout l = statusLayout();
  if (!l.shown) return;
  Screen& s = ui.screen;
  MapEditor& e = *edit_;
  s.FillChars(0, l.row, s.columns() - 1, l.row + l.rows - 1, ' ');
  const std::string_view mode = ModeText(e.mode);
  if (!mode.empty()) {
    s.PrintAt(0, l.row, mode);
  } else {
    DrawSelections({CellPoint{l.background, l.row}, CellPoint{l.foreground, l.row}, CellPoint{l.icon, l.row}});
  }
  // The fields stand side by side; every other one is in inverse, so that each reads on its
  // own ("$001F" then "BFI", "5" then "123", "bfi" then "S" then "X=").
  s.PrintAt(l.activePlanes, l.row, ActivePlaneLetters(e.planes), true);
  s.PrintAt(l.activePlanes, l.row + 1, "123", true);
  s.PrintAt(l.visiblePlanes, l.row, VisiblePlaneLetters(e.planes));
  s.PrintAt(l.visiblePlanes, l.row + 1, "456");
  s.PrintAt(l.flags, l.row, e.snap.on ? "S" : " ", true);
  s.PrintAt(l.flags, l.row + 1, e.grid ? "G" : " ", true);
  s.PrintAt(l.coordinates, l.coordinateRow, "X=");
  s.PrintAt(l.coordinates, l.coordinateRow + 1, "Y=");
  // The slot is tested because -1, no current map, cannot index the names. The name is centred: 12
  // characters on 80 columns start at column 34.
  if (e.view.geometry.wide && project_->currentSlot >= 0) {
    const std::string& name = project_->mapNames[static_cast<std::size_t>(project_->currentSlot)];
    s.PrintAt((s.columns() - static_cast<int>(name.size())) / 2, l.row, name);
  }
  // Forced, because the fill above wiped the read-out, and an unknown cell would otherwise count
  // as already printed.
  ShowCoordinates(true);
}

std::string WindowTitle(std::string_view ext, int slot, std::string_view mapName, bool modified) {
  std::string title = "QOR5 - " + std::string(ext);
  if (slot >= 0) {
    title += " - map " + std::to_string(slot);
    // The name is in the DOS code page, as the editor's own font shows it.
    if (!mapName.empty()) title += ": " + Cp437ToUtf8(mapName);
  }
  if (modified) title += " *";
  return title;
}

void Editor::ShowTitle() {
  if (!project_) {
    ui.machine.SetTitle("QOR5");
    return;
  }
  const int slot = project_->currentSlot;
  // The conditional yields a temporary copy of the name, which the const reference keeps alive
  // until the function returns.
  const std::string& name = slot >= 0 ? project_->mapNames[static_cast<std::size_t>(slot)] : std::string();
  ui.machine.SetTitle(WindowTitle(project_->ext(), slot, name, project_->mapModified));
}

void Editor::ShowCoordinates(bool force) {
  if (!edit_) return;
  const StatusBarLayout l = statusLayout();
  if (!l.shown) return;
  int mouseX = 0, mouseY = 0;
  ui.mouse.MousePosition(mouseX, mouseY);
  const MouseCell m = edit_->CellAt(mouseX, mouseY);
  const bool overMap = m.place == MousePlace::kMapCell;
  // Off the map the question marks are printed once; further calls return here until the mouse is
  // back over a cell.
  if (!overMap && coordinatesUnknown_ && !force) return;
  coordinatesUnknown_ = !overMap;
  Screen& s = ui.screen;
  const int column = l.coordinates + 2;
  const int room = s.columns() - column;
  if (room <= 0) return;
  // Each line is blanked to the screen's edge, so a shorter number leaves nothing behind.
  auto print = [&](int row, std::string text) {
    // Pads a short text with blanks and also cuts one that is longer than the room left.
    text.resize(static_cast<std::size_t>(room), ' ');
    s.PrintAt(column, row, text);
  };
  auto readout = [](int v) { return Format("%3u $%04X", {static_cast<unsigned>(v), static_cast<unsigned>(v)}); };
  print(l.coordinateRow, overMap ? readout(m.cell.x) : std::string(kUnknownCell));
  print(l.coordinateRow + 1, overMap ? readout(m.cell.y) : std::string(kUnknownCell));
}

int Editor::Message(std::string_view text, std::string_view button) { return ErrDialog(ui, text, button); }

// A message with a quitText does not come back from here, since Quit ends the run.
void Editor::Show(const StartupMessage& message) {
  if (!message.text.empty()) Message(message.text, message.button);
  if (!message.quitText.empty()) Quit(message.quitText);
}

void Editor::Fail(const StartupMessage& message) {
  Show(message);
  // Reached when quitText is empty and Show has therefore returned; the run still ends, without a
  // closing text.
  Quit(message.quitText);
}

void Editor::Busy(std::string_view text) {
  ErrDialog(ui, text, "");
  // Counted after the box is drawn, so a box that failed to open is not restored later.
  ++busy_;
}

void Editor::EndBusy() {
  // Without an open box there is no background of ours to bring back, so an extra call does
  // nothing.
  if (busy_ == 0) return;
  --busy_;
  ui.screen.RestoreBackground();
}

void Editor::SaveSettings() {
  ProjectInfo& info = settings.info;
  info.videoMode = static_cast<std::uint16_t>(videoMode);
  // Starts from the stored scroll position, so saving without an open project keeps the last one.
  // The stored map slot likewise stays when no map is current.
  std::uint16_t scrollX = info.scrollX, scrollY = info.scrollY;
  if (edit_) {
    if (project_->currentSlot >= 0) info.mapSlot = static_cast<std::uint16_t>(project_->currentSlot);
    info.planeSwitches = edit_->planes.ToByte();
    info.backgroundColour = static_cast<std::uint8_t>(edit_->backgroundColour);
    scrollX = static_cast<std::uint16_t>(edit_->view.scrollX);
    scrollY = static_cast<std::uint16_t>(edit_->view.scrollY);
  }
  SaveProjectInfo(settings, scrollX, scrollY, files);
}

// Can run more than once for the same editor, for instance at the end of the run and again in the
// destructor. The screen lets go of the tile graphics first, because it holds a pointer to the set
// that is freed next.
void Editor::ReleaseExtendedMemory() {
  ui.screen.SetTileGraphics(nullptr);
  graphics.FreeAll(ui.xms);
  if (edit_) edit_->undo.Release();
  if (project_) project_->ReleaseMapCache();
}

}  // namespace qor5

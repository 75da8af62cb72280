#pragma once
// The map editor's editing model: selection, plane switches, modes with their corners, the
// copy buffer with paste options, undo and the view position, over the current map of a
// project. The UI feeds it mouse clicks and keys, and draws what it reports; nothing here
// touches a screen, so every editing rule is testable on its own.
//
// Redraw contract: each call says what changed (ClickResult, FinishResult and the bool
// results); the cells an edit changed are `undo.rect()`. The UI redraws them and asks `Cell`
// what each shows (for a whole view, take `ViewState()` once and call `DecideCell`).
//
// Wiring: the loaded map is `project().map`; after every LoadMap, CreateMap or edge change
// call `MapLoaded` (then set a stored scroll position and `view.ClampScroll`); the save
// hooks call `ReleaseUndo` and `RecreateUndo`; `tilePresent` comes from the installed tile
// offsets, `backgroundColour` and `planes` from the project settings.
//
// Every edit is also a step of `history` (history.h): UndoStep and RedoStep go back and forth
// through them (Ctrl-Z, Ctrl-Y), each an action for the one-level undo as well, so U after
// them undoes them. MapLoaded and RecreateUndo start the history again.

#include <string_view>

#include "mapedit/core/cellview.h"
#include "mapedit/core/copybuffer.h"
#include "mapedit/core/editstate.h"
#include "mapedit/core/fill.h"
#include "mapedit/core/history.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/mapview.h"
#include "mapedit/core/undo.h"
#include "mapedit/platform/xms.h"

namespace qor5 {

// The messages of the editing commands (each with its button).
inline constexpr std::string_view kNothingToUndo = "You don't have anything to UNDO!";
inline constexpr std::string_view kNothingToUndoButton = " Oh, yeah. ";
inline constexpr std::string_view kFloodOnePlane =
    "I will only allow Flood Filling\none plane at a time; you have\nmore than one plane selected.";
inline constexpr std::string_view kTileSearchOnePlane =
    "TILE SEARCH will only work\nwith ONE active plane! Make\nsure that the tile you're\nsearching for is selected!";
inline constexpr std::string_view kOkButton = " OK ";

enum class MouseButton { kLeft, kRight };

// What a mouse press on the map did, and what the UI does next.
enum class ClickAction {
  kNone,            // not over the map, or nothing to do
  kOutsideMap,      // past the map's edge: short beep (1000 Hz, 50 ms)
  kSelectTile,      // left click on the status bar: open the tile screen at `tab`
  kCornerSet,       // copy or block fill corner: redraw the map, beep 2000 Hz until release
  kFloodOnRelease,  // flood fill mode: wait for the release, then FloodFill(cell, pattern)
  kPasted,          // the paste was made (undo step taken): redraw; wait for the release
  kPasteRefused,    // the copy does not fit there: beep 500 Hz
  kDrew,            // the cell was drawn: redraw it
  kPickedUp,        // the selection took the cell's values: redraw the status bar (and, in
                    // tile search mode, the map)
};
struct ClickResult {
  ClickAction action = ClickAction::kNone;
  CellPoint cell;        // the map cell (for a paste: where it went)
  bool pattern = false;  // for kFloodOnRelease
  int tab = 0;           // for kSelectTile: 1 Tiles, 2 Masked, 3 Icons
};

enum class FinishResult {
  kNotInMode,    // neither copy nor block fill mode: Enter means something else
  kNoRectangle,  // no corner set yet; the mode stays on
  kCopied,       // the copy was made (beep 600 Hz); copy mode ended
  kFilled,       // the rectangle was filled (undo step taken); block fill mode ended
};

struct EscapeResult {
  bool modeEnded = false;     // a mode was on: redraw the map and the status bar
  bool pasteEnded = false;    // it was paste mode: remove the preview first
};

class MapEditor {
 public:
  MapEditor(MapProject& project, ExtendedMemory& xms);

  MapProject& project() { return project_; }
  MapData& map() { return project_.map; }
  const MapData& map() const { return project_.map; }
  TileNumbering Tiles() const { return TileNumbering::Of(project_); }
  EditContext Context() const;

  // --- Lifecycle ---
  // After a graphics installation: the selection starts again (b = 0, no foreground, no
  // icon).
  void GraphicsInstalled() { selection = EditSelection::Fresh(Tiles()); }
  // After the current map was loaded, created or resized: the copy is carried over (cut to
  // the new map), the undo copies re-created, modes ended, corners unset, scroll at 0,0.
  void MapLoaded();
  // Around a save: the undo copies are released first and re-created after (the
  // MapFileHooks of the UI forward to these); the history starts again when the map was saved.
  void ReleaseUndo() { undo.Release(); }
  void RecreateUndo(bool mapSaved = true) {
    undo.Recreate(map());
    if (mapSaved) history.Clear();
  }
  // A video mode or status bar change: new geometry, scroll kept inside the map.
  void ConfigureView(int videoMode, bool statusBarShown);

  // --- Keys ---
  // The plane keys 1..6; false when the key does nothing.
  bool PlaneKey(int key) { return qor5::PlaneKey(planes, key, PlaneAvailability::Of(project_)); }
  // Ends all modes and unsets the corners; true when the map must be redrawn.
  bool ExitModes();
  // The escape key: any mode off, snap off, corners unset.
  EscapeResult Escape();
  void EnterCopyMode();
  bool EnterPasteMode();  // false (nothing happens) when nothing is copied
  void EnterBlockFill();
  void EnterFloodFill();
  bool EnterTileSearch();  // false when more than one plane is active (kTileSearchOnePlane)
  // Enter in copy or block fill mode; `ctrl` = Ctrl held (pattern fill).
  FinishResult FinishRectangle(bool ctrl);
  // "New INFOPLANE value": i = v + N.
  void NewInfoValue(int value) { selection.SetInfoValue(value, Tiles()); }
  // Snap-Paste: only in paste mode (false otherwise); the grid is the copy's size through the
  // mouse cell.
  bool ToggleSnap(CellPoint mouseCell);
  void TogglePasteZeros() { pasteZeros = !pasteZeros; }
  // Arrow-key scrolling: moves the view and says what was uncovered.
  ScrollStep ScrollView(ScrollDirection direction, ScrollKeys keys);
  // PgUp, PgDn, Home, End (Ctrl+Home, Ctrl+End) and the mouse wheel, the same way.
  ScrollStep JumpView(ViewJump jump);
  ScrollStep WheelView(int right, int down, bool sideways);

  // --- Mouse ---
  // A button down at a mouse position (called on every pass while it is down).
  ClickResult MapClick(MouseButton button, int mouseX, int mouseY, bool ctrl);
  // The same for a map cell.
  ClickResult ClickCell(MouseButton button, CellPoint cell, bool ctrl);
  // No button is down: a stroke ends.
  void ButtonsReleased();
  MouseCell CellAt(int mouseX, int mouseY) const {
    return CellUnderMouse(view, mouseX, mouseY, MapWidth(map()), MapHeight(map()));
  }

  // --- Operations ---
  // Pastes at a cell (already snapped); kPasted or kPasteRefused.
  ClickAction PasteAt(CellPoint at);
  // Flood fill at a cell; the editor takes the undo step (the whole map) and ends the mode
  // (except on refusal). `callbacks.beginUndo` and `view` are the editor's own.
  FloodResult FloodFill(CellPoint cell, bool pattern, FloodCallbacks callbacks = {});
  // "Undo last action": false when there is nothing to undo (kNothingToUndo).
  bool Undo();
  // Ctrl-Z and Ctrl-Y: the last step undone, the last undone step done again; the cells that
  // changed (empty: nothing to undo or redo; `undo.rect()` is the same rectangle).
  CellRect UndoStep();
  CellRect RedoStep();
  // A rectangle of the tile screen becomes the copy (selector columns and rows; tab 1 Tiles
  // or 2 Masked); false when the corners are unset.
  bool CopyFromTiles(CopySource source, const Corners& selectorCorners);

  // --- Drawing decisions ---
  CellViewState ViewState() const;
  CellPicture Cell(int x, int y) const { return DecideCell(ValuesAt(map(), x, y), ViewState()); }
  CellPoint PastePositionFor(CellPoint mouseCell) const { return PastePosition(mouseCell, snap, view.Window()); }
  PastePreview PreviewFor(CellPoint mouseCell) const {
    return PreviewPaste(map(), copy, PastePositionFor(mouseCell), view.Window(), Context());
  }

  // --- State the UI reads and sets ---
  EditSelection selection;
  PlaneSwitches planes;
  EditMode mode = EditMode::kNone;
  Corners corners;
  CopyBuffer copy;
  SnapGrid snap;
  bool pasteZeros = false;
  bool grid = false;
  MapView view;
  int backgroundColour = 0;
  TilePresent tilePresent;  // null: every tile has graphics
  UndoBuffer undo;
  EditHistory history;

 private:
  void Modified() { project_.mapModified = true; }
  // A step of the history from the one-level undo's rectangle: `rect` of `step` (what
  // undoing or redoing will change) becomes the undo rectangle before the map changes.
  CellRect HistoryStep(CellRect rect, CellRect (EditHistory::*step)(MapData&));
  ScrollStep Moved(const ScrollStep& step);
  void Draw(CellPoint cell);
  void PickUp(CellPoint cell);

  MapProject& project_;
};

}  // namespace qor5

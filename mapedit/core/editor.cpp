/*
 * Routes mouse presses and commands to edits of the project's map, with the current mode deciding
 * what a press means. Block fills and pastes follow one order: commit the undo buffer, give it the
 * rectangle about to change, begin a history step, write the map, end the step and mark the
 * project modified. Freehand drawing stretches that order from the first cell to ButtonsReleased,
 * and flood fill starts it from a callback. Context and ViewState gather the selection and
 * switches afresh on each call for the code that writes or draws cells.
 */
#include "mapedit/core/editor.h"

namespace qor5 {

// Tiles() reads through project_, so the selection is set in the body, once that reference is
// bound.
MapEditor::MapEditor(MapProject& project, ExtendedMemory& xms) : undo(xms), project_(project) {
  selection = EditSelection::Fresh(Tiles());
  view.geometry = ComputeViewGeometry(1, project.header.tileSize, true);
}

EditContext MapEditor::Context() const {
  return EditContext{Tiles(), selection, planes, tilePresent, pasteZeros};
}

void MapEditor::MapLoaded() {
  copy.FitToMap(map());
  undo.Recreate(map());
  history.Clear();
  mode = EditMode::kNone;
  corners.Unset();
  view.scrollX = view.scrollY = 0;
}

void MapEditor::ConfigureView(int videoMode, bool statusBarShown) {
  view.geometry = ComputeViewGeometry(videoMode, project_.header.tileSize, statusBarShown);
  view.ClampScroll(MapWidth(map()), MapHeight(map()));
}

bool MapEditor::ExitModes() {
  corners.Unset();
  // Tile search marks must go too, so its end redraws the map as well.
  bool redraw = mode != EditMode::kNone;
  mode = EditMode::kNone;
  return redraw;
}

EscapeResult MapEditor::Escape() {
  EscapeResult r;
  // With no mode on, snap and the corners keep their state, because the return comes before both
  // resets.
  if (mode == EditMode::kNone) return r;
  r.modeEnded = true;
  r.pasteEnded = mode == EditMode::kPaste;
  mode = EditMode::kNone;
  snap.on = false;
  corners.Unset();
  return r;
}

void MapEditor::EnterCopyMode() {
  ExitModes();
  mode = EditMode::kCopy;
}

bool MapEditor::EnterPasteMode() {
  if (!copy.HasCopy()) return false;
  ExitModes();
  mode = EditMode::kPaste;
  return true;
}

void MapEditor::EnterBlockFill() {
  ExitModes();
  mode = EditMode::kBlockFill;
}

void MapEditor::EnterFloodFill() {
  ExitModes();
  mode = EditMode::kFloodFill;
}

bool MapEditor::EnterTileSearch() {
  // Zero active planes also pass this test; ViewState then reports -1 as the search plane.
  if (planes.ActiveCount(map()) > 1) return false;
  ExitModes();
  mode = EditMode::kTileSearch;
  return true;
}

FinishResult MapEditor::FinishRectangle(bool ctrl) {
  if (mode != EditMode::kCopy && mode != EditMode::kBlockFill) return FinishResult::kNotInMode;
  if (!corners.IsSet()) return FinishResult::kNoRectangle;
  // Corners are inclusive, so (3,2) and (5,4) give a 3 by 3 rectangle. Cutting it to the map keeps
  // the copy or fill on existing cells.
  CellRect rect = corners.Ordered().Intersect(CellRect{0, 0, MapWidth(map()), MapHeight(map())});
  corners.Unset();
  EditMode was = mode;
  mode = EditMode::kNone;
  if (was == EditMode::kCopy) {
    copy.CopyFromMap(map(), rect, planes.ActiveMask(map()));
    return FinishResult::kCopied;
  }
  // The undo buffer gets its rectangle while the map still holds the old cells, so this must stay
  // ahead of BlockFill.
  undo.CommitUndo(map());
  undo.SetRect(rect);
  history.Begin(map());
  BlockFill(map(), rect, ctrl, copy, Context());
  history.End(map());
  Modified();
  return FinishResult::kFilled;
}

bool MapEditor::ToggleSnap(CellPoint mouseCell) {
  if (mode != EditMode::kPaste) return false;
  // Switching off leaves the old grid in place but unused; switching on builds a new one from the
  // copy's present size.
  if (snap.on)
    snap.on = false;
  else
    snap = SnapGrid::At(mouseCell, copy);
  return true;
}

ScrollStep MapEditor::ScrollView(ScrollDirection direction, ScrollKeys keys) {
  return Moved(Scroll(view, direction, keys, MapWidth(map()), MapHeight(map())));
}

ScrollStep MapEditor::JumpView(ViewJump jump) { return Moved(Jump(view, jump, MapWidth(map()), MapHeight(map()))); }

ScrollStep MapEditor::WheelView(int right, int down, bool sideways) {
  return Moved(WheelScroll(view, right, down, sideways, MapWidth(map()), MapHeight(map())));
}

ScrollStep MapEditor::Moved(const ScrollStep& step) {
  view.scrollX = step.scrollX;
  view.scrollY = step.scrollY;
  return step;
}

ClickResult MapEditor::MapClick(MouseButton button, int mouseX, int mouseY, bool ctrl) {
  MouseCell m = CellAt(mouseX, mouseY);
  ClickResult r;
  r.cell = m.cell;
  switch (m.place) {
    case MousePlace::kMapCell:
      return ClickCell(button, m.cell, ctrl);
    case MousePlace::kOutsideMap:
      r.action = ClickAction::kOutsideMap;
      return r;
    case MousePlace::kStatusBar:
      if (button == MouseButton::kLeft) {
        // A result of 0 means no tab was hit, and the action then stays kNone.
        r.tab = StatusBarTab(mouseX, Tiles().HasMaskedTiles());
        if (r.tab != 0) r.action = ClickAction::kSelectTile;
      }
      return r;
    default:
      return r;
  }
}

ClickResult MapEditor::ClickCell(MouseButton button, CellPoint cell, bool ctrl) {
  ClickResult r;
  r.cell = cell;
  // Callers can come here directly without MapClick's hit test, and the cell access further down
  // does no range check of its own.
  if (!InsideMap(map(), cell.x, cell.y)) {
    r.action = ClickAction::kOutsideMap;
    return r;
  }
  bool left = button == MouseButton::kLeft;
  switch (mode) {
    case EditMode::kCopy:
    case EditMode::kBlockFill:
      if (left)
        corners.SetFirst(cell.x, cell.y);
      else
        corners.SetSecond(cell.x, cell.y);
      r.action = ClickAction::kCornerSet;
      return r;
    case EditMode::kFloodFill:
      r.action = ClickAction::kFloodOnRelease;
      // The right button asks for a pattern fill by itself; the left one needs Ctrl.
      r.pattern = left ? ctrl : true;
      return r;
    case EditMode::kPaste:
      if (left) {
        // The snapped position replaces the clicked cell in the result, even if the paste is
        // refused. The mode stays on, so the copy can be pasted again.
        r.cell = PastePositionFor(cell);
        r.action = PasteAt(r.cell);
        return r;
      }
      break;
    default:
      if (left) {
        Draw(cell);
        r.action = ClickAction::kDrew;
        return r;
      }
      break;
  }
  // Reached by the right button in paste mode, in tile search and with no mode on.
  PickUp(cell);
  r.action = ClickAction::kPickedUp;
  return r;
}

void MapEditor::ButtonsReleased() {
  if (undo.drawing) history.End(map());
  undo.drawing = false;
}

void MapEditor::Draw(CellPoint cell) {
  // Only the first cell of a stroke opens an undo and history step. Later cells just grow the undo
  // rectangle, so a whole drag is undone at once; ButtonsReleased must run to close the step.
  if (!undo.drawing) {
    undo.CommitUndo(map());
    undo.SetRect(CellRect{cell.x, cell.y, 1, 1});
    undo.drawing = true;
    history.Begin(map());
  }
  undo.Grow(cell.x, cell.y);
  ApplyWrite(map(), cell.x, cell.y, SelectionWrite(map(), Context()));
  Modified();
}

void MapEditor::PickUp(CellPoint cell) {
  CellValues v = ValuesAt(map(), cell.x, cell.y);
  TileNumbering tiles = Tiles();
  for (int p = 0; p < kPlaneCount; ++p)
    if (planes.Writes(map(), p)) selection.PickUp(p, v[static_cast<std::size_t>(p)], tiles);
}

ClickAction MapEditor::PasteAt(CellPoint at) {
  // Checking the fit first means a refused paste leaves the previous undo step untouched.
  if (!PasteFits(copy, map(), at)) return ClickAction::kPasteRefused;
  undo.CommitUndo(map());
  undo.SetRect(CellRect{at.x, at.y, copy.rect.width, copy.rect.height});
  history.Begin(map());
  ApplyPaste(map(), copy, at, Context());
  history.End(map());
  Modified();
  return ClickAction::kPasted;
}

FloodResult MapEditor::FloodFill(CellPoint cell, bool pattern, FloodCallbacks callbacks) {
  // Handed over as a callback, so the undo step is taken when the fill asks for it rather than
  // before its own checks. The rectangle is the whole map because the fill's extent is not known
  // in advance.
  callbacks.beginUndo = [this] {
    undo.CommitUndo(map());
    undo.SetRect(CellRect{0, 0, MapWidth(map()), MapHeight(map())});
    history.Begin(map());
  };
  callbacks.view = view.Window().Rect();
  // The qualifier is needed: inside the class the plain name finds this method, not the namespace
  // function.
  FloodResult result = qor5::FloodFill(map(), cell, pattern, copy, Context(), callbacks);
  history.End(map());
  // Refusal for having several planes active keeps the mode on, so the user can switch planes and
  // click again.
  if (result.outcome != FloodOutcome::kMoreThanOnePlane) mode = EditMode::kNone;
  if (result.cellsFilled > 0) Modified();
  return result;
}

bool MapEditor::Undo() {
  if (!undo.HasRect()) return false;
  // The one-level undo is recorded as a history step too, so UndoStep can take it back.
  history.Begin(map());
  undo.Undo(map());
  history.End(map());
  Modified();
  return true;
}

CellRect MapEditor::UndoStep() {
  // Closes a stroke still in progress, so that it is a finished step before the history is asked
  // for the next one.
  ButtonsReleased();
  return HistoryStep(history.NextUndo(), &EditHistory::Undo);
}

CellRect MapEditor::RedoStep() {
  ButtonsReleased();
  return HistoryStep(history.NextRedo(), &EditHistory::Redo);
}

CellRect MapEditor::HistoryStep(CellRect rect, CellRect (EditHistory::*step)(MapData&)) {
  // Leaves before CommitUndo, so having nothing to undo or redo does not cost the user the
  // one-level undo.
  if (rect.Empty()) return {};
  undo.CommitUndo(map());
  undo.SetRect(rect);
  const CellRect changed = (history.*step)(map());
  if (!changed.Empty()) Modified();
  return changed;
}

bool MapEditor::CopyFromTiles(CopySource source, const Corners& selectorCorners) {
  if (!selectorCorners.IsSet() || source == CopySource::kMap) return false;
  copy.CopyFromTiles(source, selectorCorners.Ordered(), Tiles().PerSelectorRow());
  return true;
}

CellViewState MapEditor::ViewState() const {
  CellViewState s;
  s.tiles = Tiles();
  s.planes = planes;
  s.mapPlanes = MapPlaneMask(map());
  s.backgroundColour = backgroundColour;
  s.tileSearch = mode == EditMode::kTileSearch;
  s.searchPlane = s.tileSearch ? planes.SingleActive(map()) : -1;
  s.selection = selection;
  return s;
}

}  // namespace qor5

// The editing history over the map model: every kind of editing step undone and redone in
// order, through the editor as the keys drive it, beside the one-level undo of U; how many
// steps are kept and what they cost; what starts the history again.
#include "mapedit/core/history.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/mapedit/core/edit_rig.h"

namespace qor5 {
namespace {

using test::EditRig;
using test::Pattern;

// A session with one step of every kind, the planes kept after each.
TEST(EditHistoryTest, EveryKindOfStepIsUndoneAndRedoneInOrder) {
  EditRig rig(30, 20);
  rig.Paint(kBackground, Pattern);
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  std::vector<std::array<std::vector<std::uint16_t>, kPlaneCount>> states{rig.map().planes};
  auto stepDone = [&] { states.push_back(rig.map().planes); };

  // A stroke across five cells.
  e.selection.b = 39;
  for (int x = 2; x < 7; ++x) e.ClickCell(MouseButton::kLeft, {x, 3}, false);
  e.ButtonsReleased();
  stepDone();
  // A paste of a copied rectangle.
  ASSERT_EQ(rig.CopyMap({0, 0}, {3, 2}, {true, false, false}), FinishResult::kCopied);
  ASSERT_TRUE(e.EnterPasteMode());
  ASSERT_EQ(e.PasteAt({10, 10}), ClickAction::kPasted);
  e.ExitModes();
  stepDone();
  // A block fill.
  e.selection.b = 5;
  ASSERT_EQ(rig.BlockFill({20, 1}, {25, 4}, false), FinishResult::kFilled);
  stepDone();
  // A flood fill of the region of equal cells at (2, 3): the stroke's five cells.
  e.selection.b = 12;
  e.EnterFloodFill();
  EXPECT_GT(e.FloodFill({2, 3}, false).cellsFilled, 0);
  stepDone();
  // U undoes the flood fill, and is a step itself.
  ASSERT_TRUE(e.Undo());
  stepDone();
  ASSERT_EQ(e.history.undoSteps(), 5u);

  // Ctrl-Z step by step back to the start, Ctrl-Y step by step forward again.
  for (std::size_t k = states.size() - 1; k > 0; --k) {
    EXPECT_FALSE(e.UndoStep().Empty()) << k;
    EXPECT_EQ(rig.map().planes, states[k - 1]) << "undone back to state " << k - 1;
  }
  EXPECT_TRUE(e.UndoStep().Empty()) << "nothing more to undo";
  for (std::size_t k = 1; k < states.size(); ++k) {
    EXPECT_FALSE(e.RedoStep().Empty()) << k;
    EXPECT_EQ(rig.map().planes, states[k]) << "redone to state " << k;
  }
  EXPECT_TRUE(e.RedoStep().Empty()) << "nothing more to redo";

  // Each undo is also what U undoes: after a Ctrl-Z, U puts the step back.
  e.UndoStep();
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(rig.map().planes, states.back());
  // A new step after undoing ends what could be redone.
  e.UndoStep();
  e.UndoStep();
  EXPECT_EQ(e.history.redoSteps(), 2u);
  e.selection.b = 1;
  e.ClickCell(MouseButton::kLeft, {0, 19}, false);
  e.ButtonsReleased();
  EXPECT_EQ(e.history.redoSteps(), 0u);
  EXPECT_TRUE(e.RedoStep().Empty());
}

// Only the rectangle of the cells a step changed is kept: a flood fill of the whole map's
// worth of undo copies keeps the few cells it filled.
TEST(EditHistoryTest, AStepKeepsTheRectangleOfTheCellsItChanged) {
  EditRig rig(40, 30);
  rig.Paint(kBackground, Pattern);
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.selection.b = 39;
  e.ClickCell(MouseButton::kLeft, {5, 6}, false);
  e.ClickCell(MouseButton::kLeft, {8, 7}, false);
  e.ButtonsReleased();
  EXPECT_EQ(e.history.NextUndo(), (CellRect{5, 6, 4, 2}));
  EXPECT_EQ(e.history.bytes(), 4u * 2 * 2 * 3) << "2 bytes a cell in each of the three planes";
  // A flood fill that changes one cell (its region is that cell alone).
  e.selection.b = 1;
  e.EnterFloodFill();
  e.FloodFill({5, 6}, false);
  EXPECT_EQ(e.history.NextUndo(), (CellRect{5, 6, 1, 1}));
  // A step that changes nothing is none.
  e.selection.b = 1;
  e.ClickCell(MouseButton::kLeft, {5, 6}, false);
  e.ButtonsReleased();
  EXPECT_EQ(e.history.undoSteps(), 2u);
}

// However large the steps, the last 100 are kept within the memory limit, and the oldest
// go first.
TEST(EditHistoryTest, TheLastHundredStepsOfAnySizeAreKeptInBoundedMemory) {
  // The largest map: three planes of 65536 bytes, every cell of which each step changes.
  MapData m = test::BlankMap(256, 128, kBackgroundPlane | kForegroundPlane | kInfoPlane);
  EditHistory h;
  const std::size_t steps = 110;  // more than the memory holds
  for (std::size_t k = 1; k <= steps; ++k) {
    h.Begin(m);
    for (auto& plane : m.planes) std::fill(plane.begin(), plane.end(), static_cast<std::uint16_t>(k));
    EXPECT_EQ(h.End(m), (CellRect{0, 0, 256, 128}));
  }
  EXPECT_GE(h.undoSteps(), EditHistory::kGuaranteedSteps);
  EXPECT_LT(h.undoSteps(), steps);
  EXPECT_LE(h.bytes(), EditHistory::kMemoryLimit);
  EXPECT_EQ(h.bytes(), h.undoSteps() * 3 * 65536);
  std::size_t undone = 0;
  while (!h.Undo(m).Empty()) ++undone;
  EXPECT_EQ(undone, h.redoSteps());
  // The oldest steps went: undoing all that is kept leaves the map as the step before them
  // made it.
  EXPECT_EQ(m.planes[kInfo][1000], steps - undone);
  while (!h.Redo(m).Empty()) {
  }
  EXPECT_EQ(m.planes[kBackground][0], steps);

  // Many small steps: at most kStepLimit.
  EditRig small(20, 10);
  MapEditor& s = *small.editor;
  small.ActivateOnly(kBackground);
  for (std::size_t k = 0; k < EditHistory::kStepLimit + 50; ++k) {
    s.selection.b = static_cast<int>(k % 2);
    s.ClickCell(MouseButton::kLeft, {3, 3}, false);
    s.ButtonsReleased();
  }
  EXPECT_EQ(s.history.undoSteps(), EditHistory::kStepLimit);
}

TEST(EditHistoryTest, ASaveAnotherMapOrANewSizeStartsTheHistoryAgain) {
  EditRig rig(20, 10);
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  auto edit = [&] {
    e.selection.b = e.selection.b == 3 ? 4 : 3;
    e.ClickCell(MouseButton::kLeft, {1, 1}, false);
    e.ButtonsReleased();
    ASSERT_EQ(e.history.undoSteps(), 1u);
  };
  edit();
  e.RecreateUndo();  // what a save does around its file work
  EXPECT_EQ(e.history.undoSteps(), 0u);
  EXPECT_TRUE(e.UndoStep().Empty());
  edit();
  rig.SwitchTo(test::BlankMap(20, 10, kBackgroundPlane | kForegroundPlane | kInfoPlane));
  EXPECT_EQ(e.history.undoSteps(), 0u);
  edit();
  rig.SwitchTo(test::BlankMap(30, 10, kBackgroundPlane | kForegroundPlane | kInfoPlane));  // new edges
  EXPECT_TRUE(e.UndoStep().Empty());
  // A history whose map changed size under it (without MapLoaded) changes nothing.
  EditHistory h;
  MapData m = test::BlankMap(4, 4, kBackgroundPlane);
  h.Begin(m);
  m.planes[0][5] = 9;
  h.End(m);
  MapData wider = test::BlankMap(5, 4, kBackgroundPlane);
  EXPECT_TRUE(h.Undo(wider).Empty());
  EXPECT_EQ(wider.planes[0], std::vector<std::uint16_t>(20, 0));
}

}  // namespace
}  // namespace qor5

// What one cell shows: tiles of the visible planes, the hidden background's colour, icons up
// to the icon limit, printed numbers above it and the tile search marks.
#include "mapedit/core/cellview.h"

#include <gtest/gtest.h>

#include "tests/mapedit/core/edit_rig.h"

namespace qor5 {
namespace {

// Sets the tile numbering before the selection, because Fresh derives its tiles from it. Plane
// visibility keeps its default, so a test that depends on particular switches sets them itself.
CellViewState State(int tileSize, int iconRows) {
  CellViewState s;
  s.tiles = TileNumbering{30, 40, tileSize, iconRows};
  s.mapPlanes = kBackgroundPlane | kForegroundPlane | kInfoPlane;
  s.backgroundColour = 6;
  s.selection = EditSelection::Fresh(s.tiles);
  return s;
}

// The cell stores the info value without its offset: 14 becomes tile 30 + 14 = 44, which equals
// the limit and is still an icon. 15 would become 45, so the picture gets info 0 and the raw value
// as text.
TEST(CellViewTest, IconLimitWith32x32TilesAndTwoIconRows) {
  CellViewState s = State(3, 2);  // limit N + 14
  ASSERT_EQ(s.tiles.IconLimit(), 30 + 14);
  CellPicture icon = DecideCell({1, 0, 14}, s);
  EXPECT_EQ(icon.info, 30 + 14);
  EXPECT_EQ(icon.marker, "");
  CellPicture printed = DecideCell({1, 0, 15}, s);
  EXPECT_EQ(printed.info, 0);  // past the icon bounds the composer draws no icon
  EXPECT_EQ(printed.marker, "$000F");
  IconBounds bounds = IconBoundsOf(s.tiles);
  EXPECT_EQ(bounds.lower, 30);
  EXPECT_EQ(bounds.upper, 44);
}

// The picture lists background, hidden flag, foreground, info and marker. Foreground and info
// values are offset by N = 30 (3 gives 33, 2 gives 32) while the background value is used as it
// is. Zero means nothing to draw, so it must not turn into tile 30.
TEST(CellViewTest, PlanesAndVisibility) {
  CellViewState s = State(2, 1);
  struct Case {
    const char* what;
    std::array<bool, 3> visible;
    CellValues values;
    CellPicture picture;
  } cases[] = {
      {"all visible", {true, true, true}, {7, 3, 2}, {7, false, 33, 32, ""}},
      {"zero foreground and info draw nothing", {true, true, true}, {7, 0, 0}, {7, false, 0, 0, ""}},
      {"hidden background is the colour", {false, true, true}, {7, 3, 2}, {-6, true, 33, 32, ""}},
      {"hidden foreground", {true, false, true}, {7, 3, 2}, {7, false, 0, 32, ""}},
      {"hidden info hides its number too", {true, true, false}, {7, 3, 200}, {7, false, 33, 0, ""}},
      {"info above the limit (N + 18) is printed", {true, true, true}, {7, 0, 0x1234}, {7, false, 0, 0, "12\n34"}},
      {"info at the limit is an icon", {true, true, true}, {7, 0, 18}, {7, false, 0, 48, ""}},
  };
  // One state serves every case, so each pass overwrites all three visibility switches.
  for (const auto& c : cases) {
    s.planes.visible = c.visible;
    EXPECT_EQ(DecideCell(c.values, s), c.picture) << c.what;
  }
  // A plane the map does not have is never drawn.
  s.planes.visible = {true, true, true};
  // Only the background is left in the map, so foreground 3 and info 2 give 0 although their
  // switches are on.
  s.mapPlanes = kBackgroundPlane;
  EXPECT_EQ(DecideCell({7, 3, 2}, s), (CellPicture{7, false, 0, 0, ""}));
}

// The marker's layout follows the tile size: size 1 has one sign for whatever value, size 2 puts
// the high byte above the low byte, and size 3 fits all four digits on one line.
TEST(CellViewTest, TileSearchMarksMatchingCellsOfTheActivePlane) {
  struct Case {
    int tileSize;
    std::uint16_t value;
    const char* marker;
  } cases[] = {{1, 0x00AB, "#"}, {2, 0x00AB, "00\nAB"}, {2, 0x1F02, "1F\n02"}, {3, 0x00AB, "$00AB"}, {3, 0xBEEF, "$BEEF"}};
  for (const auto& c : cases) EXPECT_EQ(MarkerText(c.value, c.tileSize), c.marker) << c.tileSize << " " << c.value;

  CellViewState s = State(3, 1);
  s.tileSearch = true;
  s.searchPlane = kForeground;
  // The selection holds offset tile numbers, so 42 matches a stored foreground value of 12, and 11
  // (tile 41) stays unmarked. The background selection further down is compared without an offset.
  s.selection.f = 30 + 12;
  EXPECT_EQ(DecideCell({1, 12, 0}, s).marker, "$000C");
  EXPECT_EQ(DecideCell({1, 11, 0}, s).marker, "");
  // In tile search mode an info value above the limit is not printed.
  EXPECT_EQ(DecideCell({1, 11, 500}, s).marker, "");
  s.searchPlane = kBackground;
  s.selection.b = 1;
  EXPECT_EQ(DecideCell({1, 0, 0}, s).marker, "$0001");
  s.searchPlane = kInfo;
  s.selection.i = 30 + 4;
  EXPECT_EQ(DecideCell({0, 0, 4}, s).marker, "$0004");
}

// Checks that Cell passes on the editor's own map, colour, switches and mode, where the tests
// above fill in the state by hand.
TEST(CellViewTest, EditorAsksForTheCellsOfItsState) {
  test::EditRig rig(5, 5, test::RigOptions{.tileSize = 1, .tiles = 10, .iconRows = 1});
  MapEditor& e = *rig.editor;
  rig.At(kBackground, 1, 1) = 4;
  rig.At(kInfo, 1, 1) = 40;  // N + 40 > N + 36
  e.backgroundColour = 9;
  EXPECT_EQ(e.Cell(1, 1), (CellPicture{4, false, 0, 0, "#"}));
  // Hiding the background swaps tile 4 for the negated colour, and the info marker stays because
  // it depends on the info plane.
  e.planes.visible[kBackground] = false;
  EXPECT_EQ(e.Cell(1, 1), (CellPicture{-9, true, 0, 0, "#"}));
  rig.ActivateOnly(kBackground);
  e.selection.b = 4;
  ASSERT_TRUE(e.EnterTileSearch());
  // Info 40 is no longer printed in this mode, so the sign now comes from background 4 matching
  // the selection.
  EXPECT_EQ(e.Cell(1, 1).marker, "#");
  EXPECT_EQ(e.Cell(0, 0).marker, "");
}

TEST(StatusBarTextTest, ModeTextsLettersAndInfoTile) {
  EXPECT_EQ(ModeText(EditMode::kCopy), "Copy Mode\nESC to exit");
  EXPECT_EQ(ModeText(EditMode::kTileSearch), "Tile Search Mode\nESC to exit");
  EXPECT_EQ(ModeText(EditMode::kBlockFill), "Block Fill Mode\nESC to exit");
  EXPECT_EQ(ModeText(EditMode::kPaste), "Paste Mode\nESC to exit");
  EXPECT_EQ(ModeText(EditMode::kFloodFill), "Flood Fill Mode\nESC to exit");
  EXPECT_EQ(ModeText(EditMode::kNone), "");

  PlaneSwitches s = PlaneSwitches::FromByte(0x27);
  EXPECT_EQ(ActivePlaneLetters(s), " F ");
  EXPECT_EQ(VisiblePlaneLetters(s), "bfi");
  s = PlaneSwitches::FromByte(0x53);
  EXPECT_EQ(ActivePlaneLetters(s), "  I");  // the background's active bit goes with it hidden
  EXPECT_EQ(VisiblePlaneLetters(s), " fi");

  // The limit is 30 + 14 = 44 here. A selected info tile of 45 lies past it and falls back to N,
  // which is 30.
  TileNumbering t{30, 40, 3, 2};
  EXPECT_EQ(StatusInfoTile(EditSelection{0, 30, 44}, t), 44);
  EXPECT_EQ(StatusInfoTile(EditSelection{0, 30, 45}, t), 30);
}

}  // namespace
}  // namespace qor5

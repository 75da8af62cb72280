/*
 * Checks the editor's selection state on its own, with no editor object: the numbering of tiles,
 * the selected value for each plane, the plane switches and the two corners of a rectangle.
 * TileNumbering is the base that foreground and info selections are offset by, so EditSelection
 * needs it to turn a selection into a plane value and back. StepSelection joins the three: the
 * active switches and the planes the map has decide what moves, and the numbering sets the range
 * it wraps in. The table tests print a row's label or inputs when it fails.
 */
#include "mapedit/core/editstate.h"

#include <gtest/gtest.h>

#include "tests/mapedit/core/edit_rig.h"

namespace qor5 {
namespace {

TEST(TileNumberingTest, SelectorRowsAndIconLimitPerTileSize) {
  struct Case {
    // limitAboveN is relative to the 100 tiles used below. The 50 masked tiles do not cap it:
    // three rows of 36 give a limit of 208, past the last masked number, 149.
    int tileSize, iconRows, perRow, limitAboveN;
  } cases[] = {
      {1, 1, 36, 36}, {1, 3, 36, 108}, {2, 1, 18, 18}, {2, 4, 18, 72},
      {3, 2, 9, 14},  // 32x32 counts 7 icons a row for the limit, not 9
      {3, 0, 9, 0},
  };
  for (const auto& c : cases) {
    TileNumbering t{100, 50, c.tileSize, c.iconRows};
    EXPECT_EQ(t.PerSelectorRow(), c.perRow) << c.tileSize;
    EXPECT_EQ(t.IconLimit(), 100 + c.limitAboveN) << c.tileSize << " " << c.iconRows;
    // This counts full selector rows, unlike the icon limit. For 32x32 with two icon rows it is
    // 100 + 2 * 9 = 118, while the limit is 100 + 2 * 7 = 114.
    EXPECT_EQ(t.FirstMaskedAfterIcons(), 100 + c.iconRows * c.perRow);
  }
}

TEST(EditSelectionTest, FreshSelectionAndPlaneValuesUseTileNumbering) {
  TileNumbering t{40, 10, 2, 1};
  EditSelection s = EditSelection::Fresh(t);
  // Foreground and info hold the tile count, 40, when nothing is chosen, because subtracting the
  // base then gives plane value 0.
  EXPECT_EQ(s, (EditSelection{0, 40, 40}));
  s = EditSelection{7, 43, 45};
  EXPECT_EQ(s.PlaneValue(kBackground, t), 7);
  EXPECT_EQ(s.PlaneValue(kForeground, t), 3);
  EXPECT_EQ(s.PlaneValue(kInfo, t), 5);
  // PickUp is the inverse of PlaneValue: foreground 9 is stored as 49 and info 0 as 40, while the
  // background has no offset and stays 12.
  s.PickUp(kForeground, 9, t);
  s.PickUp(kInfo, 0, t);
  s.PickUp(kBackground, 12, t);
  EXPECT_EQ(s, (EditSelection{12, 49, 40}));
  // 300 is far above the 10 masked tiles here; a typed info value is neither clamped nor wrapped.
  s.SetInfoValue(300, t);  // "New INFOPLANE value"
  EXPECT_EQ(s.i, 340);
  EXPECT_EQ(s.PlaneValue(kInfo, t), 300);
}

TEST(PlaneSwitchesTest, SettingsByteLayout) {
  PlaneSwitches fresh = PlaneSwitches::FromByte(PlaneSwitches::kNewProject);
  EXPECT_EQ(fresh.visible, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(fresh.active, (std::array<bool, 3>{false, true, false}));

  PlaneSwitches s;
  s.visible = {true, false, true};
  s.active = {true, false, true};
  // Active flags sit in bits 6 to 4 and visible flags in bits 2 to 0, background highest in both
  // groups. Here 0x40 and 0x10 are active background and info, 0x04 and 0x01 the same planes
  // visible.
  EXPECT_EQ(s.ToByte(), 0x40 | 0x10 | 0x04 | 0x01);

  // Every byte comes back with the unused bits dropped and no active bit of a hidden plane.
  for (int b = 0; b < 256; ++b) {
    int expected = b & 0x07;
    for (int p = 0; p < 3; ++p) {
      bool visible = (b >> (2 - p)) & 1;
      bool active = (b >> (6 - p)) & 1;
      // For example 0x75 has all three planes active but the foreground hidden, so 0x20 is dropped
      // and 0x55 comes back.
      if (visible && active) expected |= 1 << (6 - p);
    }
    EXPECT_EQ(PlaneSwitches::FromByte(static_cast<std::uint8_t>(b)).ToByte(), expected) << b;
  }
}

TEST(PlaneSwitchesTest, PlaneKeys) {
  const PlaneAvailability all{true, true, true};
  const PlaneAvailability noMasked{false, true, true};
  const PlaneAvailability noInfo{true, true, false};
  auto switches = [](std::uint8_t bits) { return PlaneSwitches::FromByte(bits); };
  struct Case {
    const char* what;
    // Give only bytes in which each active plane is also visible; FromByte would drop the other
    // active bits and the row would start from a different state.
    std::uint8_t before;
    std::vector<int> keys;
    PlaneAvailability available;
    std::uint8_t after;
    bool changedLast;
  } cases[] = {
      {"1 activates a visible background", 0x27, {1}, all, 0x67, true},
      {"1 leaves a hidden background alone", 0x23, {1}, all, 0x23, false},
      {"2 toggles the foreground", 0x27, {2}, all, 0x07, true},
      {"2 does nothing without masked tiles", 0x27, {2}, noMasked, 0x27, false},
      {"2 does nothing for a hidden foreground", 0x05, {2}, all, 0x05, false},
      {"3 activates the info plane", 0x07, {3}, all, 0x17, true},
      {"3 does nothing without an info plane", 0x07, {3}, noInfo, 0x07, false},
      {"4 hides an active background and deactivates it", 0x47, {4}, all, 0x03, true},
      {"4 twice: visible again but still inactive", 0x47, {4, 4}, all, 0x07, true},
      {"5 hides the foreground and deactivates it", 0x27, {5}, all, 0x05, true},
      {"5 does nothing without masked tiles", 0x27, {5}, noMasked, 0x27, false},
      {"6 hides the active info plane", 0x17, {6}, all, 0x06, true},
      {"6 does nothing without an info plane", 0x17, {6}, noInfo, 0x17, false},
      {"other keys do nothing", 0x27, {7}, all, 0x27, false},
  };
  for (const auto& c : cases) {
    PlaneSwitches s = switches(c.before);
    bool changed = false;
    // Each key overwrites the result, so changedLast describes the last key alone, while the final
    // byte shows the effect of the whole sequence.
    for (int key : c.keys) changed = PlaneKey(s, key, c.available);
    EXPECT_EQ(s.ToByte(), c.after) << c.what;
    EXPECT_EQ(changed, c.changedLast) << c.what;
  }
}

// "+" and "-" step the selection of the active planes round their ranges: 40 tiles, 60 masked
// tiles, 16x16 with one icon row (icon limit 40 + 18).
TEST(EditSelectionTest, PlusAndMinusStepTheActivePlanesRoundTheirRanges) {
  // The background wraps in 0 to 39 and the foreground in 40 to 99, where 40 means none. Info goes
  // back to 40 after 58, the icon limit itself.
  const TileNumbering tiles{40, 60, 2, 1};
  const MapData all = test::BlankMap(4, 4, kBackgroundPlane | kForegroundPlane | kInfoPlane);
  const MapData noInfo = test::BlankMap(4, 4, kBackgroundPlane | kForegroundPlane);
  struct Case {
    const char* what;
    std::array<bool, kPlaneCount> active;
    const MapData* map;
    EditSelection before;
    int delta;
    EditSelection after;
    bool stepped;
  } cases[] = {
      {"the background to the next tile", {true, false, false}, &all, {5, 40, 40}, 1, {6, 40, 40}, true},
      {"past the last tile to the first", {true, false, false}, &all, {39, 40, 40}, 1, {0, 40, 40}, true},
      {"back from the first to the last", {true, false, false}, &all, {0, 40, 40}, -1, {39, 40, 40}, true},
      {"no foreground to masked tile 1", {false, true, false}, &all, {5, 40, 40}, 1, {5, 41, 40}, true},
      {"back from no foreground to the last masked tile", {false, true, false}, &all, {5, 40, 40}, -1, {5, 99, 40}, true},
      {"the info icons end at the icon limit", {false, false, true}, &all, {5, 40, 58}, 1, {5, 40, 40}, true},
      {"every active plane steps", {true, true, true}, &all, {1, 41, 42}, 1, {2, 42, 43}, true},
      {"an active plane the map lacks does not", {false, false, true}, &noInfo, {5, 40, 40}, 1, {5, 40, 40}, false},
      {"nothing active, nothing steps", {false, false, false}, &all, {5, 40, 40}, 1, {5, 40, 40}, false},
  };
  for (const auto& c : cases) {
    PlaneSwitches planes;
    planes.active = c.active;
    EditSelection s = c.before;
    // The return value tells whether at least one plane moved; the selection is changed in place,
    // so each row works on a copy.
    EXPECT_EQ(StepSelection(s, planes, *c.map, tiles, c.delta), c.stepped) << c.what;
    EXPECT_EQ(s, c.after) << c.what;
  }
  // Without masked tiles only the background steps.
  EditSelection s{3, 40, 40};
  PlaneSwitches planes;
  planes.active = {true, true, true};
  // This map has all three planes and all are active, so the masked count of 0 is what holds
  // foreground and info at 40.
  EXPECT_TRUE(StepSelection(s, planes, all, TileNumbering{40, 0, 2, 0}, 1));
  EXPECT_EQ(s, (EditSelection{4, 40, 40}));
}

TEST(PlaneSwitchesTest, ActivePlanesCountOnlyPlanesTheMapHas) {
  MapData m = test::BlankMap(4, 4, kBackgroundPlane | kInfoPlane);
  PlaneSwitches s;
  s.active = {true, true, false};  // the foreground is not in this map
  EXPECT_EQ(s.ActiveCount(m), 1);
  // SingleActive answers with a plane index, ActiveMask with the map's plane flags, so the two
  // results are not interchangeable.
  EXPECT_EQ(s.SingleActive(m), kBackground);
  EXPECT_EQ(s.ActiveMask(m), kBackgroundPlane);
  s.active = {true, false, true};
  EXPECT_EQ(s.ActiveCount(m), 2);
  // With two usable active planes there is no single one, and -1 must not be used as an index.
  EXPECT_EQ(s.SingleActive(m), -1);
}

TEST(CornersTest, ClickRules) {
  struct Click {
    bool left;
    int x, y;
  };
  struct Case {
    const char* what;
    std::vector<Click> clicks;
    // Both corner cells belong to the rectangle: from 2,3 to 6,8 is 6 - 2 + 1 = 5 wide and 8 - 3 +
    // 1 = 6 high. The newest click keeps its place; if the second corner would lie left of or
    // above the first in even one coordinate, the older corner moves onto the new one.
    CellRect rect;
  } cases[] = {
      {"left alone makes a single cell", {{true, 4, 5}}, {4, 5, 1, 1}},
      {"right alone makes a single cell", {{false, 4, 5}}, {4, 5, 1, 1}},
      {"left then right below and right", {{true, 2, 3}, {false, 6, 8}}, {2, 3, 5, 6}},
      {"right above-left of the first collapses onto it", {{true, 5, 5}, {false, 2, 3}}, {2, 3, 1, 1}},
      {"right only left of the first also collapses", {{true, 5, 5}, {false, 2, 7}}, {2, 7, 1, 1}},
      {"left past the second moves the second too", {{false, 3, 3}, {true, 6, 1}}, {6, 1, 1, 1}},
      {"left above-left of the second keeps it", {{false, 6, 6}, {true, 1, 2}}, {1, 2, 6, 5}},
  };
  for (const auto& c : cases) {
    // Each row starts with unset corners, so its first click has to set both of them.
    Corners k;
    for (const auto& click : c.clicks) {
      if (click.left)
        k.SetFirst(click.x, click.y);
      else
        k.SetSecond(click.x, click.y);
    }
    EXPECT_TRUE(k.IsSet()) << c.what;
    EXPECT_EQ(k.Ordered(), c.rect) << c.what;
  }
  Corners unset;
  EXPECT_FALSE(unset.IsSet());
  EXPECT_TRUE(unset.Ordered().Empty());
}

}  // namespace
}  // namespace qor5

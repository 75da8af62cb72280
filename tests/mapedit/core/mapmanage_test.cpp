/*
 * Checks the rules for resizing maps, counting their contents, adding or removing rows of icons,
 * copying masked tile bytes and importing maps from another project. Planes are flat vectors of
 * 16-bit cells stored row by row, and an empty vector stands for a plane the map lacks. Amounts
 * that can't be carried out come back as a refusal with text for the user, while arguments that
 * contradict each other throw std::invalid_argument. The tests share no state: each builds its own
 * small planes, mostly filled so that a value reveals the position it came from.
 */
#include "mapedit/core/mapmanage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace qor5 {
namespace {

using Plane = std::vector<std::uint16_t>;

// A cell takes two bytes, so the limit is 32768 cells in whatever shape: 32768 x 1 passes and
// 32769 x 1 does not. Zero sizes need a check of their own, because their product of 0 would pass
// the upper limit. Likewise 2^40 x 2^40 is 2^80, which is 0 in 64 bits.
TEST(MapSize, AllowsPlanesUpTo65536Bytes) {
  struct Case {
    std::uint64_t width, height;
    bool allowed;
  } cases[] = {
      {256, 128, true},   // exactly 65536 bytes
      {257, 128, false},  // 65792
      {181, 181, true},   // 65522
      {182, 182, false},  // 66248
      {32768, 1, true},   {32769, 1, false}, {1, 32768, true},
      {65535, 65535, false},  // wraps a 32-bit product times 2
      {std::uint64_t{1} << 40, std::uint64_t{1} << 40, false},  // would wrap 64 bits
      {0, 500000, false}, {7, 0, false}, {0, 0, false},  // a map has at least one cell
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
}

// A 3 x 2 map:  1 2 3 / 4 5 6, with a second plane 11..16 and an absent third.
TEST(ChangeMapEdges, AddsAndDropsRowsAndColumnsAtEveryEdge) {
  const std::vector<Plane> planes{{1, 2, 3, 4, 5, 6}, {11, 12, 13, 14, 15, 16}, {}};
  // One fill value per plane, in plane order. The 29 belongs to the absent plane and must not turn
  // up in the result.
  const std::array<std::uint16_t, 3> fill{9, 19, 29};
  struct Case {
    const char* what;
    MapEdge edge;
    // Positive adds rows or columns at the edge, negative drops them. At the left and right edges
    // every row changes length, so the fill is interleaved: "left +2" turns 1 2 3 / 4 5 6 into 9 9
    // 1 2 3 / 9 9 4 5 6.
    std::int64_t d;
    std::uint16_t width, height;
    Plane first, second;
  } cases[] = {
      {"top +1", MapEdge::Top, 1, 3, 3, {9, 9, 9, 1, 2, 3, 4, 5, 6}, {19, 19, 19, 11, 12, 13, 14, 15, 16}},
      {"top -1", MapEdge::Top, -1, 3, 1, {4, 5, 6}, {14, 15, 16}},
      {"bottom +1", MapEdge::Bottom, 1, 3, 3, {1, 2, 3, 4, 5, 6, 9, 9, 9}, {11, 12, 13, 14, 15, 16, 19, 19, 19}},
      {"bottom -1", MapEdge::Bottom, -1, 3, 1, {1, 2, 3}, {11, 12, 13}},
      {"left +2", MapEdge::Left, 2, 5, 2, {9, 9, 1, 2, 3, 9, 9, 4, 5, 6}, {19, 19, 11, 12, 13, 19, 19, 14, 15, 16}},
      {"left -1", MapEdge::Left, -1, 2, 2, {2, 3, 5, 6}, {12, 13, 15, 16}},
      {"right +1", MapEdge::Right, 1, 4, 2, {1, 2, 3, 9, 4, 5, 6, 9}, {11, 12, 13, 19, 14, 15, 16, 19}},
      {"right -2", MapEdge::Right, -2, 1, 2, {1, 4}, {11, 14}},
      {"no change", MapEdge::Left, 0, 3, 2, {1, 2, 3, 4, 5, 6}, {11, 12, 13, 14, 15, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = ChangeMapEdge(planes, 3, 2, c.edge, c.d, fill);
    // Must stop the test on failure, since the lines below read through the result. The plane
    // count is asserted for the same reason before indexing.
    ASSERT_TRUE(result.ok()) << result.refusal();
    EXPECT_EQ(result->width, c.width);
    EXPECT_EQ(result->height, c.height);
    ASSERT_EQ(result->planes.size(), 3u);
    EXPECT_EQ(result->planes[0], c.first);
    EXPECT_EQ(result->planes[1], c.second);
    EXPECT_TRUE(result->planes[2].empty()) << "an absent plane stays absent";
  }
}

TEST(ChangeMapEdges, TopEdgePlusTwoOnTenByTenPutsSelectedTilesInTheNewTopRows) {
  std::vector<Plane> planes(3, Plane(100));
  // The three planes get different patterns, so swapped planes would show.
  for (std::uint16_t i = 0; i < 100; ++i) {
    planes[0][i] = static_cast<std::uint16_t>(100 + i);
    planes[1][i] = static_cast<std::uint16_t>(i % 3);
    planes[2][i] = static_cast<std::uint16_t>(i % 5 == 0);
  }
  // None of these values occurs in its own plane, which hold 100..199, 0..2 and 0..1, so a fill
  // cell can't be mistaken for a moved one.
  const std::array<std::uint16_t, 3> selection{42, 7, 3};
  const auto result = ChangeMapEdge(planes, 10, 10, MapEdge::Top, 2, selection);
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result->width, 10);
  ASSERT_EQ(result->height, 12);
  for (std::size_t p = 0; p < 3; ++p)
    for (std::size_t r = 0; r < 12; ++r)
      for (std::size_t c = 0; c < 10; ++c) {
        // Old row 0 lands in new row 2: cell (2, 0) expects old index 0, and cell (11, 9) expects
        // old index 99.
        const std::uint16_t expected = r < 2 ? selection[p] : planes[p][(r - 2) * 10 + c];
        ASSERT_EQ(result->planes[p][r * 10 + c], expected) << "plane " << p << " row " << r << " column " << c;
      }
}

// The edge decides the message: top and bottom blame the height, left and right the width, even
// when the plane limit in bytes is what was exceeded. The largest int64 checks that adding it to
// the height of 2 does not overflow into an accepted size.
TEST(ChangeMapEdges, RefusesSizesWithoutCellsOrPastThePlaneLimit) {
  const std::vector<Plane> planes{Plane(6, 1)};
  const std::array<std::uint16_t, 1> fill{0};
  struct Case {
    MapEdge edge;
    std::int64_t d;
    const char* message;  // empty: accepted
  } cases[] = {
      {MapEdge::Top, -2, kInvalidHeightMessage},        // no rows left
      {MapEdge::Bottom, -5, kInvalidHeightMessage},     // negative height
      {MapEdge::Left, -3, kInvalidWidthMessage},        // no columns left
      {MapEdge::Right, -4, kInvalidWidthMessage},
      {MapEdge::Bottom, 10920, ""},                     // 3 x 10922: 65532 bytes
      {MapEdge::Bottom, 10921, kInvalidHeightMessage},  // 3 x 10923: 65538 bytes
      {MapEdge::Right, 16381, ""},                      // 16384 x 2: 65536 bytes
      {MapEdge::Right, 16382, kInvalidWidthMessage},
      {MapEdge::Top, std::numeric_limits<std::int64_t>::max(), kInvalidHeightMessage},
      {MapEdge::Left, std::numeric_limits<std::int64_t>::min(), kInvalidWidthMessage},
  };
  for (const Case& c : cases) {
    const auto result = ChangeMapEdge(planes, 3, 2, c.edge, c.d, fill);
    // An accepted change has an empty refusal text, so one comparison covers both outcomes.
    EXPECT_EQ(result.refusal(), c.message) << "d = " << c.d;
    EXPECT_EQ(result.ok(), std::string(c.message).empty()) << "d = " << c.d;
  }
}

// A plane of 5 cells can't be a 3 x 2 map, and every plane here needs its fill value. These are
// errors of the caller, not of the typed amount, hence exceptions instead of refusals.
TEST(ChangeMapEdges, RejectsPlanesThatDoNotMatchTheSize) {
  const std::vector<Plane> planes{Plane(5, 1)};
  const std::array<std::uint16_t, 1> fill{0};
  EXPECT_THROW(ChangeMapEdge(planes, 3, 2, MapEdge::Top, 1, fill), std::invalid_argument);
  const std::vector<Plane> good{Plane(6, 1)};
  EXPECT_THROW(ChangeMapEdge(good, 3, 2, MapEdge::Top, 1, {}), std::invalid_argument) << "no fill value";
}

TEST(MapStats, CountsTilesIconsAndTheSizeInTheFiles) {
  // 64 x 64, three planes: background 7 different tiles, foreground 0 and two tiles,
  // four icons.
  Plane background(4096), foreground(4096, 0), info(4096, 0);
  // Gives the seven values 0, 3, ... 18. Tile 0 counts as a tile in the background, unlike in the
  // foreground.
  for (std::size_t i = 0; i < 4096; ++i) background[i] = static_cast<std::uint16_t>(i % 7 * 3);
  // Tile 5 is placed twice but counts once, and the 0 cells around it don't count.
  foreground[10] = 5;
  foreground[11] = 900;
  foreground[4000] = 5;
  // Any non-zero info cell is an icon. The + 1 keeps cell 0 from being written as 0; the cells are
  // both ends of the first row, the start of the second and the last of the map.
  for (std::size_t i : {0u, 63u, 64u, 4095u}) info[i] = static_cast<std::uint16_t>(i + 1);
  MapStats s = ComputeMapStats(64, 64, 7, background, foreground, info);
  EXPECT_EQ(s.uniqueBackground, 7u);
  EXPECT_EQ(s.uniqueForeground, 2u);
  EXPECT_EQ(s.icons, 4u);
  // The size rounds up to whole K: 24614 bytes are just over 24 K and so give 25.
  EXPECT_EQ(s.sizeK, 25u) << "(3 x 8192 + 38 + 1023) / 1024";

  // A background of nothing but tile 0 still counts one tile; the largest map with one
  // plane: (65536 + 38 + 1023) / 1024 = 65.
  s = ComputeMapStats(256, 128, 1, Plane(32768, 0), {}, {});
  EXPECT_EQ(s.uniqueBackground, 1u);
  EXPECT_EQ(s.uniqueForeground, 0u);
  EXPECT_EQ(s.icons, 0u);
  EXPECT_EQ(s.sizeK, 65u);
  EXPECT_EQ(ComputeMapStats(10, 10, 5, Plane(100, 1), {}, Plane(100, 0)).sizeK, 1u) << "438 bytes";
}

// The flags are bits: 1 for BACK, 2 for FORE and 4 for INFO, so 5 skips FORE. The names keep this
// order.
TEST(MapStats, NamesThePlanesPresent) {
  EXPECT_EQ(PlaneListText(1), "BACK");
  EXPECT_EQ(PlaneListText(3), "BACK,FORE");
  EXPECT_EQ(PlaneListText(5), "BACK,INFO");
  EXPECT_EQ(PlaneListText(7), "BACK,FORE,INFO");
}

// A row of icons is 18 tiles. Exact multiples stay as they are, while 19 needs a second row and
// becomes 36; -37 likewise becomes -54.
TEST(IconRows, AmountsRoundAwayFromZeroToWholeRows) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {5, 18}, {-5, -18}, {1, 18}, {-1, -18}, {18, 18}, {19, 36}, {-36, -36}, {-37, -54}, {0, 0}, {999, 1008},
  };
  for (auto [typed, rounded] : cases) EXPECT_EQ(RoundIconAmount(typed), rounded) << typed;
}

// The typed amount is rounded to whole rows first, then applied to both counts: -40 becomes -54,
// so 49 rows drop to 46 and 1000 masked tiles to 946. Both results must be valid: 65530 + 18 =
// 65548 no longer fits 16 bits. Rounding the smallest int32 away from zero would give -2147483664,
// outside its range, yet it must still be refused normally.
TEST(IconRows, PlansTheNewCountsOrRefusesWhatTheFilesCannotHold) {
  struct Case {
    std::int32_t typed;
    std::uint16_t rows, masked;
    bool ok;
    std::int32_t amount;
    std::uint16_t newRows, newMasked;
    const char* refusalStart;
  } cases[] = {
      {5, 4, 100, true, 18, 5, 118, ""},
      {-5, 4, 100, true, -18, 3, 82, ""},
      {0, 4, 100, true, 0, 4, 100, ""},
      {-5, 1, 100, false, 0, 0, 0, "Can't do that: at least one"},
      {18, 50, 1000, false, 0, 0, 0, "Can't do that: there can be"},
      {-40, 49, 1000, true, -54, 46, 946, ""},
      {-54, 4, 40, false, 0, 0, 0, "There aren't that many"},   // rows 1 but -14 masked tiles
      {18, 2, 65530, false, 0, 0, 0, "That would make more than"},
      {std::numeric_limits<std::int32_t>::min(), 4, 100, false, 0, 0, 0, "Can't do that: at least one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto plan = PlanIconRowChange(c.typed, c.rows, c.masked);
    ASSERT_EQ(plan.ok(), c.ok) << plan.refusal();
    if (c.ok) {
      EXPECT_EQ(plan->amount, c.amount);
      EXPECT_EQ(plan->iconRows, c.newRows);
      EXPECT_EQ(plan->maskedTiles, c.newMasked);
    } else {
      // rfind with position 0 tests for a prefix, so the wording after it may change freely.
      EXPECT_EQ(plan.refusal().rfind(c.refusalStart, 0), 0u) << plan.refusal();
    }
  }
}

TEST(IconRows, TileInfoMKeepsTheOldIconsAndMovesTheRest) {
  // Byte i holds i + 1, so each value tells its old position and no original byte looks like the
  // zeros of a gap.
  kit::Bytes plane(40);
  for (std::size_t i = 0; i < 40; ++i) plane[i] = static_cast<std::uint8_t>(i + 1);

  // One row of icons (18 bytes), 18 added: a gap of 18 zeros after them.
  kit::Bytes grown = ShiftTileInfoM(plane, 1, 18);
  ASSERT_EQ(grown.size(), 58u);
  for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(grown[i], i + 1);
  for (std::size_t i = 18; i < 36; ++i) EXPECT_EQ(grown[i], 0) << i;
  // New byte i comes from old byte i - 18, which holds i - 17: byte 36 is 19 and byte 57 is 40.
  for (std::size_t i = 36; i < 58; ++i) EXPECT_EQ(grown[i], i - 17) << i;

  // Two rows (36 bytes), 18 removed: bytes 37..40 overwrite the second row's first entries.
  kit::Bytes shrunk = ShiftTileInfoM(plane, 2, -18);
  EXPECT_EQ(shrunk, (kit::Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 37, 38, 39, 40}));
}

TEST(IconRows, ForegroundShiftIsCheckedOverEveryMapBeforeAnyChanges) {
  // Zero cells mean no tile and are left out, otherwise the lowest would be 0 here.
  EXPECT_EQ(MeasureForeground(Plane{0, 5, 3, 0, 9}).lowest, 3);
  EXPECT_EQ(MeasureForeground(Plane{0, 5, 3, 0, 9}).highest, 9);
  EXPECT_EQ(MeasureForeground(Plane{0, 0}).highest, 0) << "no foreground tiles";

  // Each entry holds a map number, its name and its lowest and highest tile. EMPTY has no
  // foreground tiles, so its zeros must not block a shift down.
  const std::vector<MapForeground> maps{{0, "START", {20, 300}}, {4, "CAVE", {10, 65520}}, {7, "EMPTY", {0, 0}}};
  EXPECT_EQ(CheckForegroundShift(maps, -9), std::nullopt) << "CAVE's lowest tile becomes 1";
  EXPECT_NE(CheckForegroundShift(maps, -10), std::nullopt) << "CAVE's tile 10 would become 0";
  EXPECT_EQ(CheckForegroundShift(maps, 15), std::nullopt) << "CAVE's highest tile becomes 65535";
  EXPECT_NE(CheckForegroundShift(maps, 16), std::nullopt);
  // START still fits, as 20 - 18 = 2, so the message has to name the second map, where 10 - 18 is
  // below 1.
  EXPECT_EQ(CheckForegroundShift(maps, -18).value_or(""), "Map 4 (CAVE)\nhas foreground tiles that\nwould go below 1!");
  EXPECT_EQ(CheckForegroundShift(maps, 18).value_or(""), "Map 4 (CAVE)\nhas foreground tiles that\nwould go past 65535!");
}

TEST(IconRows, ForegroundShiftMovesNonZeroValuesOnly) {
  Plane plane{0, 5, 3, 0, 40};
  ShiftForeground(plane, 18);
  EXPECT_EQ(plane, (Plane{0, 23, 21, 0, 58}));
  ShiftForeground(plane, -18);
  EXPECT_EQ(plane, (Plane{0, 5, 3, 0, 40}));
  // The 5 ahead of the 3 could move to 2, so the whole plane has to be checked before the first
  // write for it to stay unchanged.
  EXPECT_THROW(ShiftForeground(plane, -3), std::invalid_argument) << "3 - 3 = 0";
  EXPECT_EQ(plane, (Plane{0, 5, 3, 0, 40})) << "a refused shift changes nothing";
  Plane high{65530, 0};
  EXPECT_THROW(ShiftForeground(high, 18), std::invalid_argument);
  EXPECT_EQ(high, (Plane{65530, 0}));
}

// A range fits when its start is not negative and start + 18 * rows is at most 72: 54 + 18 = 72
// passes, 55 + 18 = 73 does not. Where neither range fits, as with the huge row count, the From
// message wins.
TEST(TileInfoMCopy, ChecksTheRangesAgainstTheMaskedTiles) {
  struct Case {
    std::int64_t from, to, rows;
    const char* refusal;  // empty: allowed
  } cases[] = {
      {0, 18, 2, ""},
      {0, 36, 2, ""},  // target ends exactly at tile 72
      {0, 37, 2, "The To rows don't fit\nin the 72 masked tiles!"},
      {54, 0, 1, ""},
      {55, 0, 1, "The From rows don't fit\nin the 72 masked tiles!"},
      {-1, 0, 1, "The From rows don't fit\nin the 72 masked tiles!"},
      {0, -18, 1, "The To rows don't fit\nin the 72 masked tiles!"},
      {0, 0, 0, "Rows must be at least 1!"},
      {0, 0, 1'000'000'000'000, "The From rows don't fit\nin the 72 masked tiles!"},
      {100, 0, 1, "The From rows don't fit\nin the 72 masked tiles!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckTileInfoMCopy(c.from, c.to, c.rows, 72).value_or(""), c.refusal)
        << c.from << " " << c.to << " " << c.rows;
}

TEST(TileInfoMCopy, OverlappingRangesCopyTheOriginalBytes) {
  kit::Bytes original(72);
  for (std::size_t i = 0; i < 72; ++i) original[i] = static_cast<std::uint8_t>(i);

  kit::Bytes forward = original;  // tiles 0..35 to 18..53
  // Copying front to back in place would fail here: byte 18 is overwritten with 0 before it is
  // read for byte 36, which must become 18.
  CopyTileInfoMRows(forward, 0, 18, 2);
  for (std::size_t i = 0; i < 72; ++i)
    EXPECT_EQ(forward[i], i < 18 ? i : i < 54 ? i - 18 : i) << i;

  kit::Bytes backward = original;  // tiles 18..53 to 0..35
  // The opposite overlap, which a back to front copy would spoil: byte 18 would already hold 36
  // when read for byte 0.
  CopyTileInfoMRows(backward, 18, 0, 2);
  for (std::size_t i = 0; i < 72; ++i) EXPECT_EQ(backward[i], i < 36 ? i + 18 : i) << i;

  // The copy enforces the range itself: 55 + 18 = 73 is past the 72 bytes.
  EXPECT_THROW(CopyTileInfoMRows(backward, 55, 0, 1), std::invalid_argument);
}

TEST(ImportMaps, RefusesMapsOfAProjectWithOtherPlanesOrTiles) {
  EditorHeader header = EditorHeader::Empty();
  header.planeFlags = 7;
  header.tileSize = 2;
  header.tileInfo.tiles = 500;
  header.tileInfoM.tiles = 300;
  const ProjectShape self = ProjectShape::Of(header);
  EXPECT_EQ(self.planeFlags, 7);
  EXPECT_EQ(self.tileSize, 2);
  EXPECT_EQ(self.tiles, 500);
  EXPECT_EQ(self.maskedTiles, 300);

  struct Case {
    // Initialised in the order plane flags, tile size, tiles, masked tiles. Each refused row
    // differs from this project in one value only, so each check is tried alone.
    ProjectShape other;
    const char* refusal;
  } cases[] = {
      {{7, 2, 500, 300}, ""},
      {{3, 2, 500, 300}, "That project's maps have\nBACK,FORE planes, this one's\nBACK,FORE,INFO!"},
      {{7, 1, 500, 300}, "That project uses another\ntile size!"},
      {{7, 2, 501, 300}, "That project has 501 tiles\nand 300 masked tiles, this\none 500 and 300!"},
      {{7, 2, 500, 0}, "That project has 500 tiles\nand 0 masked tiles, this\none 500 and 300!"},
  };
  // The order of arguments matters: the first is "that project" in the message, the second "this
  // one".
  for (const Case& c : cases) EXPECT_EQ(CheckImportCompatible(c.other, self).value_or(""), c.refusal);
}

}  // namespace
}  // namespace qor5

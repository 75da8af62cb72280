// Text and number entry typed through scripts: the blinking cursor, Backspace, the length
// limit and the characters taken, the number forms, the escape value and the signed entry.

#include <gtest/gtest.h>

#include "mapedit/core/font.h"
#include "mapedit/ui/entry.h"
#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

// The entries start at cell (5, 5).
struct EntryRig : test::EgaRig {
  explicit EntryRig(std::string_view script) : EgaRig(script) {
    ui.screen.TextCol = 5;
    ui.screen.TextRow = 5;
  }
};

TEST(InputString, TypesAtTheCursorTakesBackspaceAndStopsAtTheLimit) {
  // "{" (123) is outside 32-122; after "abc", Backspace; then only one of "dXYZ" still fits.
  EntryRig rig("wait 200\ntype ab{c\npress BKSP\ntype dXYZ\npress ENTER\nwait 200\n");
  std::vector<bool> checker, solid;
  for (int ms : {30, 85})
    rig.backend.At(static_cast<std::uint64_t>(ms), [&] {
      checker.push_back(rig.CellShows(5, 5, glyph::kCursorChecker));
      solid.push_back(rig.CellShows(5, 5, glyph::kCursorSolid));
    });
  std::string afterBackspace;
  rig.backend.At(660, [&] { afterBackspace = rig.TextAt(5, 5, 4); });
  std::string text = "old";
  EXPECT_TRUE(InputString(rig.ui, text, 4));
  EXPECT_EQ(text, "abdX");
  EXPECT_EQ(checker, (std::vector<bool>{true, false}));  // the checkerboard, then the solid block
  EXPECT_EQ(solid, (std::vector<bool>{false, true}));
  EXPECT_EQ(afterBackspace.substr(0, 2), "ab");
  EXPECT_NE(afterBackspace[2], 'c');
  EXPECT_EQ(rig.Row(5), "     abdX");  // the cursor cell is blank again
  EXPECT_EQ(rig.ui.screen.TextCol, 9);
  // It returned once Enter was up again (Enter went down at 1100 ms, up 50 ms later).
  EXPECT_GE(rig.backend.Now(), 1150000u);
  EXPECT_FALSE(rig.ui.keyboard.table()[scan::kEnter]);
}

TEST(InputString, EscapeCancels) {
  EntryRig rig("wait 50\ntype hi\npress ESC\nwait 200\n");
  std::string text;
  EXPECT_FALSE(InputString(rig.ui, text, 10));
  EXPECT_EQ(text, "hi");
  EXPECT_GE(rig.backend.Now(), 300000u);  // after the Escape key's release
}

TEST(InputNumber, DecimalHexadecimalAndBinaryAnswers) {
  struct Case {
    std::string typed;
    std::uint16_t value;
  } cases[] = {
      {"$1f", 31},      {"%101", 5},     {"%12", 0},        {"12x", 12},       {"", 0},
      {"$", 0},         {"$1g", 16},     {"$FFFF", 65535},  {"$12345", 0x2345}, {"65535", 65535},
      {"70000", 4464},  {"-5", 0},       {"%1111111111111111", 65535},
  };
  for (const Case& c : cases) {
    EntryRig rig("wait 50\n" + (c.typed.empty() ? std::string() : "type " + c.typed + "\n") + "press ENTER\nwait 200\n");
    EXPECT_EQ(InputNumber(rig.ui, 17), c.value) << c.typed;
  }
  EntryRig escaped("wait 50\ntype 12\npress ESC\nwait 200\n");
  EXPECT_EQ(InputNumber(escaped.ui, 5), 0xDEAF);
  EXPECT_EQ(kInputEscaped, 57007);
}

TEST(InputSignedNumber, ALeadingMinusNegates) {
  struct Case {
    std::string typed;
    std::optional<int> value;
  } cases[] = {
      {"type -12\npress ENTER", -12}, {"type +7\npress ENTER", 7}, {"type -$10\npress ENTER", -16},
      {"type 12\npress ENTER", 12},   {"type -\npress ENTER", 0},  {"type -3\npress ESC", std::nullopt},
      // Not cut to 16 bits, so a range check sees the amount typed.
      {"type 70000\npress ENTER", 70000}, {"type -99999\npress ENTER", -99999},
  };
  for (const Case& c : cases) {
    EntryRig rig("wait 50\n" + c.typed + "\nwait 200\n");
    EXPECT_EQ(InputSignedNumber(rig.ui, 6), c.value) << c.typed;
  }
}

}  // namespace
}  // namespace qor5

// The list pickers and TrackList: at most 40 names, scrolling by one and by ten, choosing by
// a click, cancelling by the button or Escape, folders in the pattern, and the row tracking
// with its flash.

#include <gtest/gtest.h>

#include "mapedit/ui/picker.h"
#include "tests/mapedit/ui/rig.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

struct PickRig : test::EgaRig {
  explicit PickRig(std::string_view script) : EgaRig(script) {}
  // The names shown in the list box: columns 10-21 of rows 8-17 (the dialog's 22 x 14 area
  // starts at (9, 5), the box at (9, 7)).
  std::vector<std::string> Shown() const {
    std::vector<std::string> names;
    for (int row = 8; row <= 17; ++row) {
      std::string name = TextAt(10, row, 12);
      names.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    return names;
  }
};

std::vector<std::string> Names(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) names.push_back((i < 10 ? "F0" : "F") + std::to_string(i) + ".MAP");
  return names;
}

std::string At(int col, int row) { return test::CellCentre(col, row); }

TEST(PickFile, FortyFiveMatchingFilesListTheFirstFortyAndScroll) {
  kit::test::TempDir dir;
  for (int i = 0; i < 45; ++i) kit::test::WriteText(dir / Names(i, i)[0], "");
  kit::test::WriteText(dir / "OTHER.TXT", "");
  kit::test::ScopedChdir cd(dir.path());
  PickRig rig("wait 100\npress PGDN\npress PGDN\npress PGDN\npress PGDN\nwait 100\npress DOWN\npress UP\npress PGUP\n"
              "move " + At(12, 10) + "\nclick\nwait 800\n");
  std::vector<std::vector<std::string>> seen;
  for (int ms : {50, 180, 550, 680, 780, 880})
    rig.backend.At(static_cast<std::uint64_t>(ms), [&] { seen.push_back(rig.Shown()); });
  std::string title;
  rig.backend.At(50, [&] { title = rig.Row(5); });
  RgbImage before = rig.Shot();
  std::string result;
  EXPECT_EQ(PickFile(rig.ui, "Pick a map:", "*.MAP", result), 0);
  EXPECT_EQ(result, "F21.MAP");  // the third name shown from F19
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], Names(0, 9));
  EXPECT_EQ(seen[1], Names(10, 19));
  EXPECT_EQ(seen[2], Names(30, 39));  // Page Down stops where the last ten names show
  EXPECT_EQ(seen[3], Names(30, 39));  // Down does nothing with only ten names left
  EXPECT_EQ(seen[4], Names(29, 38));
  EXPECT_EQ(seen[5], Names(19, 28));
  EXPECT_EQ(title, "        ?Pick a map:           ?");
  EXPECT_EQ(rig.Shot().pixels, before.pixels);
}

TEST(PickFile, CancelNoMatchAndFolders) {
  kit::test::TempDir dir;
  std::filesystem::create_directory(dir / "SUB");
  kit::test::WriteText(dir / "SUB" / "B.TXT", "");
  kit::test::WriteText(dir / "SUB" / "A.TXT", "");
  kit::test::ScopedChdir cd(dir.path());
  struct Case {
    std::string script, pattern;
    int status;
    std::string result;
  } cases[] = {
      {"wait 100\npress ESC\n", "SUB\\*.TXT", kPickCancelled, "-"},
      {"move " + At(26, 8) + "\nwait 100\nclick\n", "SUB/*.TXT", kPickCancelled, "-"},
      {"move " + At(10, 9) + "\nwait 100\nclick\n", "SUB\\*.TXT", 0, "SUB\\B.TXT"},
      {"move " + At(10, 8) + "\nwait 100\nclick\n", "sub/*.txt", 0, "sub/A.TXT"},
      {"", "*.MAP", kPickNoFiles, "-"},
      {"move " + At(10, 10) + "\nwait 100\nclick\nwait 100\npress ESC\n", "SUB\\*.TXT", kPickCancelled, "-"},  // no third name
  };
  for (const Case& c : cases) {
    PickRig rig(c.script + "wait 800\n");
    RgbImage before = rig.Shot();
    std::string result = "-";
    EXPECT_EQ(PickFile(rig.ui, "Files", c.pattern, result), c.status) << c.script;
    EXPECT_EQ(result, c.result) << c.script;
    EXPECT_EQ(rig.Shot().pixels, before.pixels) << c.script;
    EXPECT_EQ(rig.ui.screen.savedBackgrounds(), 0);
  }
}

TEST(PickFromList, GivesTheIndexOfTheChosenName) {
  PickRig rig("wait 100\npress PGDN\nmove " + At(14, 9) + "\nclick\nwait 800\n");
  std::vector<std::string> names;
  for (int i = 0; i < 44; ++i) names.push_back("NAME" + std::to_string(i));
  std::vector<std::string> shown;
  rig.backend.At(50, [&] { shown = rig.Shown(); });
  EXPECT_EQ(PickFromList(rig.ui, "Which?", names), 11);  // row 1 of the list from name 10
  EXPECT_EQ(shown.front(), "NAME0");
  EXPECT_EQ(shown.back(), "NAME9");
}

TEST(TrackList, FollowsTheHeldButtonWithinTheAreaAndFlashesTheChosenRow) {
  // The area: columns 5-8 of rows 5-7.
  std::string log;
  RowDrawer highlight = [&](int r) { log += "h" + std::to_string(r); };
  RowDrawer unhighlight = [&](int r) { log += "u" + std::to_string(r); };
  struct Case {
    std::string script;
    bool flash;
    int result;
    std::string log;
  } cases[] = {
      {"", false, -1, ""},                                                // no button
      {"move " + At(9, 6) + "\nmousedown\n", false, -1, ""},              // pressed outside
      {"move " + At(6, 6) + "\nmousedown\nwait 50\nmove " + At(6, 7) + "\nwait 50\nmouseup\n", false, 2, "h1u1h2"},
      {"move " + At(6, 6) + "\nmousedown\nwait 50\nmove " + At(6, 7) + "\nwait 50\nmouseup\n", true, 2,
       "h1u1h2h2u2h2u2h2u2h2u2h2u2"},
      {"move " + At(5, 5) + "\nmousedown\nwait 50\nmove " + At(4, 5) + "\nwait 50\nmouseup\n", false, -1, "h0u0"},
  };
  for (const Case& c : cases) {
    PickRig rig(c.script + "wait 500\n");
    rig.RunTo(10000);
    log.clear();
    EXPECT_EQ(TrackList(rig.ui, 5, 5, 4, 3, highlight, unhighlight, c.flash), c.result) << c.script;
    EXPECT_EQ(log, c.log) << c.script;
  }
}

}  // namespace
}  // namespace qor5

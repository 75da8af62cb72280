// `qor5 --ui-test` driven by scripts through the real program: every pull-down opened by the
// mouse and read back with the script's text command, choosing by release, by Enter and by
// hot key, the keys left for the map handler, the entries, and how the run ends.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/mapedit/ui/rig.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using kit::test::RunProgram;
using kit::test::TempDir;

class UiTestProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QOR5_XMS", "private", 1);
    unsetenv("QOR5_BACKEND");
  }

  kit::test::RunResult Run(const std::string& script) {
    kit::test::WriteText(dir / "RUN.TXT", script);
    return RunProgram("qor5", {"--ui-test", "--script", "RUN.TXT", "--shots", "OUT"}, dir.path(), "", 300);
  }

  // The rows of a text file the script wrote, trailing blanks dropped.
  std::vector<std::string> Rows(const std::string& name) {
    return test::ScreenTextRows(kit::test::ReadText(dir / "OUT" / (name + ".txt")));
  }

  TempDir dir;
};

std::string At(int col, int row) { return test::CellCentre(col, row); }

const char* kBar = "  ?   File  Edit  Modes  Misc";
const char* kQuit = "press ALT+X\nwait 300\npress ENTER\nwait 300\n";

TEST_F(UiTestProgram, EveryPullDownShowsItsItemsAndHotKeysAndMovesLeftAtTheRightEdge) {
  struct Menu {
    int titleColumn;
    std::vector<std::string> rows;  // from row 1: the items, then the bottom frame
  } menus[] = {
      {0,
       {"?About...                   ?", "?Video Mode Switch    F9    ?", "?Last Video Mode       ALT-Z?",
        "?Memory Available     F10   ?", "?Launch Project        ALT-L?", "?--------------------       ?",
        "?Project Re-Select          ?", "?Visit DOS                  ?", "?Edit New Map          ALT-O?",
        "?????????????????????????????"}},
      {5,
       {"     ?Edit New Map      ALT-O?", "     ?Save Map          ALT-S?", "     ?Create Map        ALT-C?",
        "     ?Delete Map        ALT-D?", "     ?Switch Map        ALT-W?", "     ?Amputate Maps          ?",
        "     ?---------------        ?", "     ?Import Maps            ?", "     ?Change ICON Rows       ?",
        "     ?Torvicize Maps         ?", "     ?Quit QOR5         ALT-X?", "     ?????????????????????????"}},
      {11,
       {"     ?Switch to Last Map         ALT-M?", "     ?Edit TILEINFO/M Values     ALT-T?",
        "     ?Change LAUNCH name              ?", "     ?Change PARM string              ?",
        "     ?Edit TILEINFO/M Names           ?", "     ?Add/Del TILEINFO/M Planes       ?",
        "     ?Edit MAP Names                  ?", "     ?Change MAP Edges                ?",
        "     ??????????????????????????????????"}},
      {17,
       {"              ?Copy Mode            C ?", "              ?Paste Mode           P ?",
        "              ?Block Fill           B ?", "              ?Flood Fill           F ?",
        "              ?Undo last action     U ?", "              ?Tile Search          T ?",
        "              ?GridMode toggle      G ?", "              ?Snap-Paste toggle    S ?",
        "              ?Paste Overlay toggle F3?", "              ?????????????????????????"}},
      {24,
       {"           ?Select Tile         SPACE ?", "           ?Map Stats           I     ?",
        "           ?Toggle INFOBAR      F8    ?", "           ?New INFOPLANE value ENTER ?",
        "           ?View Map & Goto      ALT-V?", "           ?ReView Map & Goto   BKSP  ?",
        "           ?Change LAUNCH icon        ?", "           ?Change bkgnd color        ?",
        "           ?TILEINFOM Copy            ?", "           ?Graphic Map Dump          ?",
        "           ????????????????????????????"}},
  };
  // Each menu opened by a press on its title, read, and closed by a release below its box;
  // then each again by the keys, holding the button on " ? " and going right.
  std::string script = "wait 200\ntext BAR\n";
  for (int m = 0; m < 5; ++m) {
    std::string x = std::to_string(menus[m].titleColumn * 8 + 12);
    script += "move " + x + " 3\nmousedown\nwait 300\ntext M" + std::to_string(m) + "\nmove " + x +
              " 190\nwait 100\nmouseup\nwait 300\ntext C" + std::to_string(m) + "\n";
  }
  script += "move 8 3\nmousedown\nwait 300\n";
  for (int m = 1; m <= 5; ++m) script += "press RIGHT\nwait 200\ntext K" + std::to_string(m % 5) + "\n";
  script += "move 8 190\nwait 100\nmouseup\nwait 300\n";
  script += kQuit;
  auto r = Run(script);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  std::vector<std::string> empty(25, "");
  empty[0] = kBar;
  EXPECT_EQ(Rows("BAR"), empty);
  for (int m = 0; m < 5; ++m) {
    for (const std::string prefix : {"M", "K"}) {
      std::vector<std::string> expected = empty;
      for (std::size_t i = 0; i < menus[m].rows.size(); ++i) expected[i + 1] = menus[m].rows[i];
      EXPECT_EQ(Rows(prefix + std::to_string(m)), expected) << prefix << m;
    }
    EXPECT_EQ(Rows("C" + std::to_string(m)), empty) << m;  // closed without a command
  }
}

TEST_F(UiTestProgram, ChoosingByReleaseByEnterAndByHotKey) {
  auto r = Run(
      // File, "Save Map" (row 2), released on it.
      "wait 200\nmove " + At(7, 0) + "\nmousedown\nwait 200\nmove " + At(8, 2) + "\nwait 200\nmouseup\nwait 800\n"
      "text RELEASE\npress ENTER\nwait 300\n"
      // Held on " ? ": Right to File, Down twice, Enter: "Create Map".
      "move " + At(1, 0) + "\nmousedown\nwait 200\npress RIGHT\npress DOWN\npress DOWN\npress ENTER\nwait 800\n"
      "text ENTER\nmouseup\nwait 200\npress ENTER\nwait 300\n"
      // Hot keys: Alt-S and S; O is no hot key of its own and goes to the map handler.
      "press ALT+S\nwait 300\ntext ALTS\npress ENTER\nwait 300\npress S\nwait 300\ntext S\npress ENTER\nwait 300\n"
      "press O\nwait 300\ntext O\n"
      // A press below the bar goes to the map handler too.
      "move 100 120\nclick\nwait 200\ntext MOUSE\n"
      // Quit from the menu, answered No; then Alt-X and Enter.
      "move " + At(7, 0) + "\nmousedown\nwait 200\nmove " + At(8, 11) + "\nwait 200\nmouseup\nwait 800\ntext ASK\n"
      "move " + At(23, 12) + "\nclick\nwait 300\ntext NO\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  auto box = [](const std::string& name) {
    std::string line = "        ?" + name;
    line.resize(32, ' ');
    return std::vector<std::string>{"        ?????????????????????????", line + "?",
                                    "        ?Sorry, this command is ?",  "        ?not available yet.     ?",
                                    "        ?        ??????         ?",  "        ?        ? OK ?         ?",
                                    "        ?        ??????         ?",  "        ?????????????????????????"};
  };
  auto rows = [&](const std::string& name, int from, int count) {
    std::vector<std::string> all = Rows(name);
    return std::vector<std::string>(all.begin() + from, all.begin() + from + count);
  };
  EXPECT_EQ(rows("RELEASE", 8, 8), box("Save Map"));
  EXPECT_EQ(rows("ENTER", 8, 8), box("Create Map"));
  EXPECT_EQ(rows("ALTS", 8, 8), box("Save Map"));
  EXPECT_EQ(rows("S", 8, 8), box("Snap-Paste toggle"));
  EXPECT_EQ(Rows("O")[24], "Key $18 O");
  EXPECT_EQ(Rows("O")[9], "");  // no box
  EXPECT_EQ(Rows("MOUSE")[24], "Mouse 100,120 --");
  EXPECT_EQ(rows("ASK", 9, 6),
            (std::vector<std::string>{"         ??????????????????????", "         ?Quit - Are you sure??",
                                      "         ?  ???????   ??????  ?", "         ?  ? Yes ?   ? No ?  ?",
                                      "         ?  ???????   ??????  ?", "         ??????????????????????"}));
  EXPECT_EQ(Rows("NO")[10], "");  // answered No: the program goes on
}

TEST_F(UiTestProgram, TheEntriesAnswerOnTheBottomRow) {
  for (int i = 0; i < 45; ++i) kit::test::WriteText(dir / ("M" + std::to_string(100 + i) + ".MAP"), "");
  std::string script = "wait 200\n";
  const char* numbers[] = {"$1f", "%101", "%12", "12x"};
  for (int i = 0; i < 4; ++i)
    script += "press F1\nwait 200\ntype " + std::string(numbers[i]) + "\npress ENTER\nwait 300\ntext N" +
              std::to_string(i) + "\n";
  script += "press F1\nwait 200\ntext BOX\ntype 77\npress ESC\nwait 300\ntext N4\n";
  script += "press F5\nwait 200\ntype -$10\npress ENTER\nwait 300\ntext SIGNED\n";
  script += "press F2\nwait 200\ntype Hi there\npress ENTER\nwait 300\ntext STRING\n";
  script += "press F4\nwait 300\npress PGDN\npress PGDN\npress PGDN\npress PGDN\nwait 300\ntext LIST\n"
            "press ESC\nwait 300\ntext CANCEL\n";
  script += kQuit;
  auto r = Run(script);
  EXPECT_EQ(r.status, 0) << r.output;
  const char* answers[] = {"InputNumber: 31 $001F", "InputNumber: 5 $0005", "InputNumber: 0 $0000",
                           "InputNumber: 12 $000C", "InputNumber: 57007 $DEAF"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Rows("N" + std::to_string(i))[24], answers[i]) << i;
  EXPECT_EQ(Rows("BOX")[11], "       ?Number ($hex, %binary): ?");
  EXPECT_EQ(Rows("SIGNED")[24], "Signed: -16");
  EXPECT_EQ(Rows("STRING")[24], "InputString: \"Hi there\"");
  // 45 maps (and RUN.TXT): the list holds the first 40 names, so Page Down ends at 31-40.
  std::vector<std::string> list = Rows("LIST");
  EXPECT_EQ(list[8].substr(10, 8), "M130.MAP");
  EXPECT_EQ(list[17].substr(10, 8), "M139.MAP");
  EXPECT_EQ(Rows("CANCEL")[24], "PickFile: cancelled");
}

TEST_F(UiTestProgram, AScriptThatEndsWhileTheEditorWaitsEndsWithStatusTwo) {
  auto r = Run("wait 100\npress ALT+X\nwait 300\n");  // the question is still open
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, "QOR5: the script has ended while QOR5 is still waiting for input\n");
}

}  // namespace
}  // namespace qor5

// Dialog boxes: the layout of message boxes and questions, buttons by mouse (armed, leaving,
// coming back) and by Enter and Escape, PollDialog's early returns, the programmer-error
// quits, button frames, and the pixels of one message box.

#include <gtest/gtest.h>

#include "mapedit/core/font.h"
#include "mapedit/ui/dialog.h"
#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

using DialogRig = test::EgaRig;
using test::Rig;

std::string At(int col, int row) { return test::CellCentre(col, row); }

TEST(ErrDialog, TheWidthIsTheLongestLineCountingItsLineFeed) {
  struct Case {
    const char* text;
    int width, height;
  } cases[] = {
      {"abc\nabcde", 5, 2},  // 4 and 5
      {"abcdef\nab", 7, 2},  // 7 (with the line feed) and 2
      {"one line", 8, 1},
      {"a\n\nb\n", 2, 4},  // a text ending in a line feed has an empty last line
  };
  for (const Case& c : cases) {
    DialogRig rig("");
    EXPECT_EQ(ErrDialog(rig.ui, c.text, ""), 0);  // without a button it is only drawn
    const Screen::WindowRecord& w = rig.ui.screen.lastWindow();
    EXPECT_EQ(w.col2 - w.col1 - 1, c.width) << c.text;
    EXPECT_EQ(w.row2 - w.row1 - 1, c.height) << c.text;
    EXPECT_EQ(w.col1, 19 - c.width / 2) << c.text;
    EXPECT_EQ(rig.ui.screen.savedBackgrounds(), 1);
    rig.ui.screen.RestoreBackground();
    EXPECT_EQ(rig.Row(11), "");
  }
}

TEST(ErrDialog, ProgrammerErrorsEndTheProgram) {
  DialogRig rig("");
  std::string tooLong(201, 'x');
  EXPECT_EQ(test::QuitMessageOf([&] { ErrDialog(rig.ui, tooLong, " OK "); }),
            "Programmer Error: ErrDialog string is too long!");
  EXPECT_EQ(test::QuitMessageOf([&] { ErrDialog(rig.ui, "ab\ncd", " OK "); }),
            "Programmer Error: ErrDialog BUTTONstring is longer than dialog!");
  EXPECT_EQ(test::QuitMessageOf([&] { AskYesNo(rig.ui, tooLong); }), "Programmer Error: Message string is too long!");
  // 200 characters are still allowed, and a button as wide as the text.
  EXPECT_EQ(test::QuitMessageOf([&] { ErrDialog(rig.ui, std::string(200, 'x'), ""); }), "");
  EXPECT_EQ(test::QuitMessageOf([&] { ErrDialog(rig.ui, "abc", ""); }), "");
}

TEST(ErrDialog, TheButtonIsCentredUnderTheTextAndEnterPressesIt) {
  // Width 25, 2 lines: the area is 25 x 5 from (8, 10); " OK " at column 25/2 - 2 = 10, row 3.
  DialogRig rig("wait 200\npress ENTER\nwait 200\n");
  std::vector<std::string> rows;
  rig.backend.At(100, [&] {
    for (int r = 9; r <= 16; ++r) rows.push_back(rig.Row(r));
  });
  RgbImage before = rig.Shot();
  EXPECT_EQ(ErrDialog(rig.ui, "There aren't any EGA\ngraphics files available!", " OK "), 1);
  EXPECT_GE(rig.backend.Now(), 250000u);  // returned once Enter was up again
  std::vector<std::string> expected = {
      "       ???????????????????????????",  //
      "       ?There aren't any EGA     ?",  //
      "       ?graphics files available!?",  //
      "       ?         ??????          ?",  //
      "       ?         ? OK ?          ?",  //
      "       ?         ??????          ?",  //
      "       ???????????????????????????",  //
      "",
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(rig.Shot().pixels, before.pixels);  // the screen under it is back
  EXPECT_EQ(rig.machine.keyboard().count(), 0);  // the keyboard was emptied
}

TEST(ErrDialog, OneMessageBoxPixelByPixel) {
  // "Hello\nQOR5" with " OK ": width 6, 2 lines, height 5; the area from (17, 10), the window
  // frame from (16, 9) to (23, 15); the button text at (17 + 3 - 2, 13) with its frame around.
  DialogRig rig("wait 300\npress ESC\nwait 100\n");
  // Indexed from column 17 (the button frame's column, drawn over).
  const char* area[] = {"Hello", "QOR5", "", "  OK ", ""};
  auto expected = [&](int col, int row) -> std::uint8_t {
    if (col < 16 || col > 23 || row < 9 || row > 15) return 0;  // not drawn: colour 0
    if (row == 9) return col == 16 ? 1 : col == 23 ? 3 : 2;
    if (row == 15) return col == 16 ? 6 : col == 23 ? 8 : 7;
    if (col == 16) return 4;
    if (col == 23) return 5;
    // The default button frame: corners at (17, 12) and (22, 14).
    if (row >= 12 && row <= 14 && col >= 17 && col <= 22) {
      if (row == 12) return col == 17 ? 15 : col == 22 ? 17 : 16;
      if (row == 14) return col == 17 ? 20 : col == 22 ? 22 : 21;
      if (col == 17) return 18;
      if (col == 22) return 19;
    }
    std::string line = area[row - 10];
    std::size_t i = static_cast<std::size_t>(col - 17);
    return i < line.size() ? static_cast<std::uint8_t>(line[i]) : ' ';
  };
  int wrong = -1;
  rig.backend.At(100, [&] {
    RgbImage shot = rig.Shot();
    wrong = 0;
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 40; ++col) {
        std::uint8_t code = expected(col, row);
        const Glyph& g = ProgramFont()[code];
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            bool paper = code != 0 && (g[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
            wrong += shot.At(col * 8 + x, row * 8 + y) != (paper ? 0xFFFFFFu : 0u);
          }
      }
  });
  EXPECT_EQ(ErrDialog(rig.ui, "Hello\nQOR5", " OK "), 0);  // escaped
  EXPECT_EQ(wrong, 0);
}

TEST(AskYesNo, YesIsTheDefaultAndTheButtonsSitAQuarterAndThreeQuartersAcross) {
  // "Quit - Are you sure?": width 20, area from (10, 10); " Yes " at column 20/4 - 2 = 3,
  // " No " at 15 - 2 = 13, both on row 2 (screen row 12).
  struct Case {
    std::string actions;
    int answer;
  } cases[] = {
      {"press ENTER\n", ask::kYes},
      {"press ESC\n", ask::kEscaped},
      {"move " + At(24, 12) + "\nclick\n", ask::kNo},
      {"move " + At(13, 12) + "\nclick\n", ask::kYes},
      {"move " + At(12, 12) + "\nclick\nwait 100\npress ESC\n", ask::kEscaped},  // the frame, not the text
  };
  for (const Case& c : cases) {
    DialogRig rig("wait 100\n" + c.actions + "wait 200\n");
    std::string row;
    rig.backend.At(50, [&] { row = rig.Row(12); });
    EXPECT_EQ(AskYesNo(rig.ui, "Quit - Are you sure?"), c.answer) << c.actions;
    EXPECT_EQ(row, "         ?  ? Yes ?   ? No ?  ?") << c.actions;
  }
}

TEST(Dialog, AButtonIsArmedByAPressShownAsItIsLeftAndReenteredAndChosenOnRelease) {
  // Two buttons on the area's row 1: "Alpha" at column 1 and "Beta" at column 8.
  DialogTemplate dialog{"Choose:", 14, 3, {{"Alpha", 1, 1, button_style::kFrame}, {"Beta", 8, 1, button_style::kNoFrame}}, {}};
  // The area starts at (13, 11): Alpha covers columns 14-18 of row 12, Beta 21-24.
  DialogRig rig("move " + At(15, 12) + "\nmousedown\nwait 100\nmove " + At(15, 14) + "\nwait 100\nmove " + At(18, 12) +
                "\nwait 100\nmove " + At(22, 12) + "\nwait 100\nmouseup\nwait 100\nmove " + At(22, 12) +
                "\nmousedown\nwait 100\nmove " + At(19, 12) + "\nwait 100\nmove " + At(24, 12) + "\nwait 100\nmouseup\n"
                "wait 200\n");
  std::vector<std::string> alpha, beta;
  for (int ms : {50, 150, 250, 350, 450, 550, 650, 750}) {
    rig.backend.At(static_cast<std::uint64_t>(ms), [&] {
      alpha.push_back(rig.InverseRow(12).substr(14, 5));
      beta.push_back(rig.InverseRow(12).substr(21, 4));
    });
  }
  DrawDialog(rig.ui, dialog, true);
  EXPECT_EQ(DialogLeft(rig.ui, dialog), 13);
  EXPECT_EQ(DialogTop(rig.ui, dialog), 11);
  EXPECT_EQ(RunDialog(rig.ui, dialog), 2);
  std::vector<std::string> expectAlpha = {"#####", ".....", "#####", ".....", ".....", ".....", ".....", "....."};
  std::vector<std::string> expectBeta = {"....", "....", "....", "....", "....", "####", "....", "####"};
  EXPECT_EQ(alpha, expectAlpha);  // armed, left, back, left and released elsewhere: nothing
  EXPECT_EQ(beta, expectBeta);    // armed, left, back, released on it: chosen
  EXPECT_EQ(rig.InverseRow(12).substr(21, 4), "....");  // the chosen button is shown normally
  EXPECT_EQ(rig.Row(12).substr(13, 12), "?Alpha? Beta");
  rig.ui.screen.RestoreBackground();
}

TEST(Dialog, PollDialogHandsBackPressesOutsideTheRightButtonAndTheListKeys) {
  DialogTemplate dialog{"Poll", 10, 3, {{"Go", 2, 2, button_style::kDefault}}, {}};
  // The area starts at (15, 11); "Go" covers columns 17-18 of row 13.
  struct Case {
    std::string actions;
    int result;
  } cases[] = {
      {"move " + At(5, 5) + "\nclick\n", -1},
      {"move " + At(17, 13) + "\nclick right\n", -1},
      {"press UP\n", -1},
      {"press PGDN\n", -1},
      {"press HOME\n", -1},
      {"press C\n", -1},
      {"press SPACE\n", -1},
      {"press X\nwait 100\npress ENTER\n", 1},  // other keys are not handed back
      {"move " + At(18, 13) + "\nclick\n", 1},
      {"press ESC\n", 0},
  };
  for (const Case& c : cases) {
    DialogRig rig("wait 100\n" + c.actions + "wait 300\n");
    DrawDialog(rig.ui, dialog, true);
    EXPECT_EQ(PollDialog(rig.ui, dialog), c.result) << c.actions;
    EXPECT_LT(rig.backend.Now(), 400000u) << c.actions;
  }
}

TEST(Dialog, TheDrawCallbackGetsTheTopLeftCellAndDoDialogRestores) {
  DialogRig rig("wait 100\npress ENTER\nwait 100\n");
  int col = -1, row = -1;
  DialogTemplate dialog{"Text", 8, 4, {{" OK ", 2, 3, button_style::kDefault}},
                        [&](int c, int r) {
                          col = c, row = r;
                          rig.ui.screen.PrintAt(c, r + 1, "drawn");
                        }};
  std::string drawn;
  rig.backend.At(50, [&] { drawn = rig.Row(11); });
  RgbImage before = rig.Shot();
  EXPECT_EQ(DoDialog(rig.ui, dialog), 1);
  EXPECT_EQ(col, 16);
  EXPECT_EQ(row, 10);
  EXPECT_EQ(drawn, "               ?drawn   ?");
  EXPECT_EQ(rig.Shot().pixels, before.pixels);
}

TEST(DrawBox, FramesOfBothStyles) {
  DialogRig rig("");
  // Corners at (col, row) and (col + width, row + height); the default style uses glyphs
  // 15-22, the plain style 23-30, in the order top-left, top, top-right, left, right,
  // bottom-left, bottom, bottom-right.
  struct Case {
    int col, row, width, height, style, first;
  } cases[] = {{2, 2, 5, 2, button_style::kDefault, 15}, {10, 2, 3, 3, button_style::kFrame, 23}};
  for (const Case& c : cases) {
    DrawBox(rig.ui, c.col, c.row, c.width, c.height, c.style);
    auto glyphAt = [&](int col, int row) -> int {
      bool top = row == c.row, bottom = row == c.row + c.height;
      bool left = col == c.col, right = col == c.col + c.width;
      if (top) return left ? 0 : right ? 2 : 1;
      if (bottom) return left ? 5 : right ? 7 : 6;
      return left ? 3 : right ? 4 : -1;
    };
    for (int row = c.row; row <= c.row + c.height; ++row)
      for (int col = c.col; col <= c.col + c.width; ++col) {
        int k = glyphAt(col, row);
        if (k >= 0) {
          EXPECT_TRUE(rig.CellShows(col, row, static_cast<std::uint8_t>(c.first + k))) << col << "," << row;
        }
      }
    EXPECT_EQ(rig.Row(c.row + 1).substr(static_cast<std::size_t>(c.col + 1), static_cast<std::size_t>(c.width - 1)),
              std::string(static_cast<std::size_t>(c.width - 1), ' '));
  }
  RgbImage before = rig.Shot();
  DrawBox(rig.ui, 20, 2, 3, 3, button_style::kNoFrame);
  EXPECT_EQ(rig.Shot().pixels, before.pixels);
}

}  // namespace
}  // namespace qor5

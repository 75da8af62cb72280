// Text, windows and saved backgrounds, checked on the pixels of screenshots.

#include <gtest/gtest.h>

#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

using test::Rig;

// Tests that loop over these modes build a new Rig for each, so no display state carries over.
constexpr int kGraphicsModes[] = {video_mode::kCga, video_mode::kEga, video_mode::kEga640, video_mode::kVga};

TEST(ScreenText, GlyphsAreDarkOnLightAndInverseSwapsThemInEveryMode) {
  for (int mode : kGraphicsModes) {
    Rig rig;
    Screen& s = rig.ui.screen;
    s.SetVideoMode(mode);
    s.DrawChar(3, 2, 'Q');
    // The switch applies to characters drawn from here on; the first Q must stay dark on light.
    s.TextInverse = true;
    s.DrawChar(4, 2, 'Q');
    s.DrawChar(5, 2, 200);  // codes above 127 use the low seven bits
    RgbImage img = rig.Shot();
    const Glyph& q = ProgramFont()['Q'];
    const Glyph& h = ProgramFont()[200 & 127];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // A set font bit is the light paper, not the ink, with the leftmost pixel in the top bit.
        // Text column 3 and row 2 start at pixel (24, 16).
        bool paper = q[static_cast<std::size_t>(y)] & (0x80 >> x);
        EXPECT_EQ(img.At(24 + x, 16 + y), paper ? 0xFFFFFFu : 0u) << "mode " << mode;
        EXPECT_EQ(img.At(32 + x, 16 + y), paper ? 0u : 0xFFFFFFu) << "mode " << mode;
        bool hPaper = h[static_cast<std::size_t>(y)] & (0x80 >> x);
        EXPECT_EQ(img.At(40 + x, 16 + y), hPaper ? 0u : 0xFFFFFFu) << "mode " << mode;
      }
    EXPECT_EQ(img.At(23, 16), 0u);
    EXPECT_EQ(img.At(24, 24), 0u);
  }
}

TEST(ScreenText, PrintStringFollowsTheMarginOnLineFeedAndCarriageReturn) {
  Rig rig;
  Screen& s = rig.ui.screen;
  s.SetVideoMode(video_mode::kEga);
  s.TextCol = 5, s.TextRow = 3, s.TextLeftMargin = 5;
  // A line feed goes to the left margin of the next row, so "cd" starts at column 5 again and the
  // cursor ends at column 7.
  s.PrintString("ab\ncd");
  EXPECT_EQ(rig.TextAt(5, 3, 2), "ab");
  EXPECT_EQ(rig.TextAt(5, 4, 2), "cd");
  EXPECT_EQ(s.TextCol, 7);
  EXPECT_EQ(s.TextRow, 4);
  // The carriage return goes back to the margin, not to column 0, and keeps the row, so XY
  // replaces "cd".
  s.PrintString("\rXY");
  EXPECT_EQ(rig.TextAt(5, 4, 2), "XY");
  EXPECT_EQ(rig.TextAt(0, 3, 5), "     ");  // nothing left of the margin (black reads as blank)
}

TEST(ScreenText, NumberPrintersAndFormatting) {
  Rig rig;
  Screen& s = rig.ui.screen;
  s.SetVideoMode(video_mode::kEga640);
  // Each closure prints at the cursor the loop has set; text is what must then be readable there,
  // prefixes and padding included.
  struct Case {
    std::function<void()> print;
    std::string text;
  } cases[] = {
      {[&] { s.PrintHexByte(0x0C); }, "0C"},
      {[&] { s.PrintHexWord(0xBEEF); }, "$BEEF"},
      {[&] { s.PrintHexWord(0x0A); }, "$000A"},
      {[&] { s.PrintDecimal(4000000000u); }, "4000000000"},
      {[&] { s.PrintBinary(0x8005); }, "%1000000000000101"},
      {[&] { s.PrintFormatted("X=%3d $%04X %s%c", {7, 0x2F, "ok", '!'}); }, "X=  7 $002F ok!"},
  };
  int row = 1;
  for (const auto& c : cases) {
    s.TextCol = s.TextLeftMargin = 2;
    s.TextRow = row;
    c.print();
    EXPECT_EQ(rig.TextAt(2, row, static_cast<int>(c.text.size())), c.text);
    // The cursor must end right behind the text, which catches printers that draw the right
    // characters but advance wrongly.
    EXPECT_EQ(s.TextCol, 2 + static_cast<int>(c.text.size()));
    ++row;
  }
}

TEST(ScreenWindows, DrawWindowFramesTheAreaAndPlacesTheCursorInside) {
  Rig rig;
  Screen& s = rig.ui.screen;
  s.SetVideoMode(video_mode::kEga);
  // Both corners belong to the window: columns 2..7 and rows 3..6 make a frame of 6 x 4 cells
  // around an inner area of 4 x 2.
  s.DrawWindow(2, 3, 7, 6);
  EXPECT_EQ(rig.TextAt(2, 3, 6), "\x01\x02\x02\x02\x02\x03");
  EXPECT_EQ(rig.TextAt(2, 4, 6), "\x04    \x05");
  EXPECT_EQ(rig.TextAt(2, 5, 6), "\x04    \x05");
  EXPECT_EQ(rig.TextAt(2, 6, 6), "\x06\x07\x07\x07\x07\x08");
  EXPECT_EQ(s.TextCol, 3);
  EXPECT_EQ(s.TextLeftMargin, 3);
  EXPECT_EQ(s.TextRow, 4);
  // DrawWindow has set the left margin to 3, so the second line starts inside the frame.
  s.PrintString("hi\nyo");
  EXPECT_EQ(rig.TextAt(3, 5, 2), "yo");
  // Erasing takes the frame away as well as the inner area.
  s.EraseWindow();
  for (int r = 3; r <= 6; ++r) EXPECT_EQ(rig.TextAt(2, r, 6), "      ");
}

TEST(ScreenWindows, CenterWindowGivesAnInnerAreaOfTheSizeAroundTheCentreCell) {
  // Corners include the frame. The first is the centre cell less half the inner size, rounded
  // down: width 5 around column 19 gives 19 - 2 = 17, and the right edge is 17 + 5 + 1 = 23.
  struct Case {
    int mode, width, height;
    Screen::WindowRecord corners;
  } cases[] = {
      {video_mode::kEga, 20, 1, {9, 11, 30, 13}},
      {video_mode::kEga, 5, 4, {17, 9, 23, 14}},
      {video_mode::kEga640, 10, 3, {34, 28, 45, 32}},
      {video_mode::kVga, 1, 1, {19, 11, 21, 13}},
  };
  for (const auto& c : cases) {
    Rig rig;
    Screen& s = rig.ui.screen;
    s.SetVideoMode(c.mode);
    s.CenterWindow(c.width, c.height);
    const auto& w = s.lastWindow();
    EXPECT_EQ(w.col1, c.corners.col1);
    EXPECT_EQ(w.row1, c.corners.row1);
    EXPECT_EQ(w.col2, c.corners.col2);
    EXPECT_EQ(w.row2, c.corners.row2);
    EXPECT_EQ(w.col2 - w.col1 - 1, c.width);
    EXPECT_EQ(w.row2 - w.row1 - 1, c.height);
  }
}

TEST(ScreenWindows, ExplodeWindowGrowsTwoCellsAtATimeOneRetraceApart) {
  Rig rig;
  Screen& s = rig.ui.screen;
  s.SetVideoMode(video_mode::kEga);
  std::uint64_t start = rig.backend.Now();
  s.ExplodeWindow(9, 4);  // 2x2, 4x4, 6x4, 8x4, 9x4
  std::uint64_t took = rig.backend.Now() - start;
  // Five sizes have at least four retraces between them. A fifth may pass depending on where in a
  // period the first wait begins, hence the range from 4/70 to 5/70 second, with 1000 microseconds
  // of slack.
  EXPECT_GE(took, 4u * 1000000 / 70 - 1000);
  EXPECT_LE(took, 5u * 1000000 / 70 + 1000);
  EXPECT_EQ(s.lastWindow().col2 - s.lastWindow().col1 - 1, 9);
  EXPECT_EQ(s.lastWindow().row2 - s.lastWindow().row1 - 1, 4);
}

TEST(ScreenBackgrounds, RestoreBringsBackTheSavedPixelsInEveryMode) {
  for (int mode : kGraphicsModes) {
    Rig rig;
    Screen& s = rig.ui.screen;
    s.SetVideoMode(mode);
    s.FillChars(0, 0, 9, 9, 'x');
    RgbImage before = rig.Shot();
    std::uint32_t freeBefore = rig.ui.memory.freeBytes();
    // Position and size are in pixels: this area covers text columns 2..7 and rows 1..5. The
    // larger area saved next is the first to come back, since restores run in reverse order.
    s.SaveBackground(16, 8, 48, 40);
    s.SaveBackground(0, 0, 80, 80);
    s.FillChars(0, 0, 9, 9, glyph::kCursorSolid);
    s.RestoreBackground();
    // By now the outer restore has made the whole area 'x' again, so differences can come from
    // this fill alone.
    s.FillChars(1, 0, 8, 6, 'o');  // partly over the inner saved area
    s.RestoreBackground();
    EXPECT_EQ(s.savedBackgrounds(), 0);
    // Each restore must hand back the memory its save took.
    EXPECT_EQ(rig.ui.memory.freeBytes(), freeBefore);
    RgbImage after = rig.Shot();
    int differences = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) differences += before.At(x, y) != after.At(x, y);
    // Cells 1..8 x 0..6 got an 'o'; those inside the saved 6 x 5 cells came back as 'x'.
    int perCell = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        perCell += (ProgramFont()['x'][static_cast<std::size_t>(y)] & (0x80 >> x)) !=
                   (ProgramFont()['o'][static_cast<std::size_t>(y)] & (0x80 >> x));
    // The fill touched 8 x 7 = 56 cells and the inner restore undid 30 of them, so 26 cells
    // differ, each by the pixels in which 'x' and 'o' are unlike.
    int expected = (8 * 7 - 6 * 5) * perCell;
    EXPECT_EQ(differences, expected) << "mode " << mode;
  }
}

TEST(ScreenBackgrounds, RestoringWithNothingSavedAndAnEleventhSaveEndTheProgram) {
  Rig rig;
  Screen& s = rig.ui.screen;
  s.SetVideoMode(video_mode::kEga);
  EXPECT_EQ(test::QuitMessageOf([&] { s.RestoreBackground(); }), "Can't RestoreBackground with no information!");
  // An area without width or height leaves nothing to restore, so the next restore fails as if no
  // save had been made.
  s.SaveBackground(0, 0, 0, 0);
  EXPECT_EQ(test::QuitMessageOf([&] { s.RestoreBackground(); }), "Can't RestoreBackground with no information!");
  // A second rig starts with no saved areas, so the loop fills the list exactly and the save after
  // it is the one too many.
  Rig full;
  for (int i = 0; i < Screen::kMaxSavedBackgrounds; ++i) full.ui.screen.SaveBackground(0, 0, 8, 8);
  EXPECT_EQ(test::QuitMessageOf([&] { full.ui.screen.SaveBackground(0, 0, 8, 8); }),
            "Can't SaveBackground with 10 areas saved already!");
}

TEST(ScreenText, TextOffTheScreenLeavesTheFontCopyIntact) {
  // A hidden status bar is drawn at text rows 100 and 101.
  for (int mode : {video_mode::kEga, video_mode::kEga640}) {
    Rig rig;
    Screen& s = rig.ui.screen;
    s.SetVideoMode(mode);
    s.FillChars(0, 100, s.columns() - 1, 101, glyph::kCursorSolid);
    // Glyphs are copied into display memory, where writes below the visible screen could hit them.
    // A character drawn after such a fill must still read back as itself.
    s.DrawChar(1, 1, 'W');
    EXPECT_EQ(rig.TextAt(1, 1, 1), "W") << "mode " << mode;
  }
}

TEST(ScreenModes, EachModeSetsItsGeometryPaletteAndFontCopy) {
  // The last pointer position is not always the width less one: the 640-pixel mode stops at 638,
  // the others at 319.
  struct Case {
    int mode, columns, rows, cx, cy, maxX, maxY;
  } cases[] = {
      {0, 40, 25, 19, 11, 319, 199}, {1, 40, 25, 19, 11, 319, 199}, {2, 80, 60, 39, 29, 638, 479},
      {3, 40, 25, 19, 11, 319, 199},
  };
  for (const auto& c : cases) {
    Rig rig;
    Screen& s = rig.ui.screen;
    rig.ui.mouse.MouseInit(c.mode);
    s.SetVideoMode(c.mode);
    EXPECT_EQ(s.columns(), c.columns);
    EXPECT_EQ(s.rows(), c.rows);
    EXPECT_EQ(s.centreColumn(), c.cx);
    EXPECT_EQ(s.centreRow(), c.cy);
    EXPECT_EQ(s.maxPointerX(), c.maxX);
    EXPECT_EQ(s.maxPointerY(), c.maxY);
    // The pointer cannot leave the screen.
    rig.machine.MouseMoveTo(5000, 5000);
    // The move to (5000, 5000) lies outside each mode's range, so the position read back must be
    // the mode's maximum.
    int x = 0, y = 0;
    rig.ui.mouse.MousePosition(x, y);
    EXPECT_EQ(x, c.maxX);
    EXPECT_EQ(y, c.maxY);
    // Building a font copy leaves nothing behind on the screen.
    EXPECT_EQ(s.savedBackgrounds(), 0);
    RgbImage img = rig.Shot();
    int lit = 0;
    for (std::uint32_t p : img.pixels) lit += p != 0;
    EXPECT_EQ(lit, 0) << "mode " << c.mode;
  }
  Rig rig;
  rig.ui.screen.SetVideoMode(video_mode::kVga);
  auto dac = rig.machine.display().dac();
  EXPECT_TRUE(std::equal(dac.begin(), dac.end(), Screen::Palette256().begin()));
  EXPECT_EQ(test::ColourOf(video_mode::kVga, 255), 0xFFFFFFu);
  rig.ui.screen.SetVideoMode(video_mode::kEga640);
  // The copy holds 8 bytes per glyph and is the same in all four planes; row 3 of 'A' is at 65 * 8
  // + 3 = 523 from its start.
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(rig.machine.display().plane(p)[Screen::kFontCopyOffset + 'A' * 8 + 3], ProgramFont()['A'][3]);
}

}  // namespace
}  // namespace qor5

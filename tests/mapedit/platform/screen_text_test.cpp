// The screen read back as text: the script's text command, glyphs matched normally and in
// inverse, cells that are no character, the line under a text row, and each mode's paper.

#include "mapedit/platform/screen_text.h"

#include <gtest/gtest.h>

#include "mapedit/platform/headless.h"
#include "mapedit/platform/machine.h"
#include "mapedit/platform/romfont.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

// Writes a character cell of the EGA 320 x 200 mode: set bits of `rows` white (colour 15),
// the rest black; `inverse` exchanges them.
void PutEga(Display& d, int col, int row, const std::array<std::uint8_t, 8>& rows, bool inverse = false) {
  for (int y = 0; y < 8; ++y) {
    auto bits = static_cast<std::uint8_t>(inverse ? ~rows[static_cast<std::size_t>(y)] : rows[static_cast<std::size_t>(y)]);
    for (int p = 0; p < 4; ++p) d.plane(p)[static_cast<std::size_t>((row * 8 + y) * 40 + col)] = bits;
  }
}

void PutText(Display& d, int col, int row, std::string_view text, bool inverse = false) {
  for (char c : text) PutEga(d, col++, row, RomTextFont()[static_cast<std::size_t>(c)], inverse);
}

TEST(ScreenText, TheTextCommandWritesOneLinePerTextRow) {
  kit::test::TempDir dir;
  HeadlessBackend backend(ParseScript("wait 10\ntext screen\n", "S"), dir.path().string());
  Machine m(backend);
  m.SetBiosMode(bios_mode::kEga320);
  Display& d = m.display();
  for (int col = 0; col < 40; ++col) PutText(d, col, 5, " ");  // a row of paper
  PutText(d, 3, 5, "Hi there");
  PutText(d, 12, 5, "Ok", true);
  PutEga(d, 15, 5, RomTextFont()[1]);  // a drawing glyph (the character ROM's face)
  for (int p = 0; p < 4; ++p) d.plane(p)[static_cast<std::size_t>(5 * 8 * 40 + 17)] = p == 2 ? 0xFF : 0;  // red: no text
  // Row 0 with its bottom pixel row black all the way across, as under the menu bar.
  for (int col = 0; col < 40; ++col) PutText(d, col, 0, " ");
  PutText(d, 1, 0, "File");
  for (int p = 0; p < 4; ++p)
    for (int x = 0; x < 40; ++x) d.plane(p)[static_cast<std::size_t>(7 * 40 + x)] = 0;
  while (!backend.InputExhausted()) m.Poll();
  ASSERT_EQ(backend.screenshots().size(), 1u);
  std::string text = kit::test::ReadText(dir / "screen.txt");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 25u);
  for (const auto& line : lines) EXPECT_EQ(line.size(), 40u);
  EXPECT_EQ(lines[0], " File" + std::string(35, ' '));
  EXPECT_EQ(lines[5], "   Hi there Ok ? ?" + std::string(22, ' '));
  EXPECT_EQ(lines[6], std::string(40, ' '));  // black reads as blank
}

TEST(ScreenText, CellsReadNormallyAndInverseThroughTheFontGiven) {
  HeadlessBackend backend;
  Machine m(backend);
  m.SetBiosMode(bios_mode::kEga320);
  // A font of its own: code 'A' is a checkerboard.
  TextFont font = RomTextFont();
  font['A'] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  PutEga(m.display(), 0, 1, font['A']);
  PutEga(m.display(), 1, 1, font['A'], true);
  PutEga(m.display(), 2, 1, RomTextFont()['A']);
  auto cells = ReadTextCells(m.display(), font);
  ASSERT_EQ(cells.size(), 25u);
  EXPECT_EQ(cells[1][0].ch, 'A');
  EXPECT_FALSE(cells[1][0].inverse);
  EXPECT_EQ(cells[1][1].ch, 'A');  // the inverse checkerboard is the same glyph inverted
  EXPECT_TRUE(cells[1][1].inverse);
  EXPECT_EQ(cells[1][2].ch, '?');  // the ROM's A is no glyph of this font
  EXPECT_EQ(cells[1][3].ch, ' ');
  EXPECT_TRUE(cells[1][3].inverse);  // black is an inverse blank
}

TEST(ScreenText, EachModeHasItsPaperAndTextModeItsCharacters) {
  HeadlessBackend backend;
  Machine m(backend);
  const auto& a = RomTextFont()['A'];
  m.SetBiosMode(bios_mode::kCga320);  // paper is colour 3: two set bits per pixel
  for (int y = 0; y < 8; ++y) {
    std::uint16_t w = 0;
    for (int x = 0; x < 8; ++x)
      if (a[static_cast<std::size_t>(y)] & (0x80 >> x)) w = static_cast<std::uint16_t>(w | (3 << (14 - 2 * x)));
    std::size_t at = static_cast<std::size_t>((y & 1) * 8192 + (y >> 1) * 80 + 2 * 2);
    m.display().b800()[at] = static_cast<std::uint8_t>(w >> 8);
    m.display().b800()[at + 1] = static_cast<std::uint8_t>(w);
  }
  EXPECT_EQ(ScreenText(m.display(), RomTextFont()).substr(0, 4), "  A ");
  m.SetBiosMode(bios_mode::kVga256);  // paper is colour 255
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      m.display().linear()[static_cast<std::size_t>(y * 320 + 8 + x)] = (a[static_cast<std::size_t>(y)] & (0x80 >> x)) ? 255 : 0;
  EXPECT_EQ(ScreenText(m.display(), RomTextFont()).substr(0, 3), " A ");
  m.SetBiosMode(bios_mode::kVga640);
  EXPECT_EQ(ReadTextCells(m.display(), RomTextFont()).size(), 60u);
  EXPECT_EQ(ReadTextCells(m.display(), RomTextFont())[0].size(), 80u);
  m.SetBiosMode(bios_mode::kText80);
  auto mem = m.display().b800();
  const char* hello = "Hello\x01";
  for (int i = 0; i < 6; ++i) {
    mem[static_cast<std::size_t>(160 + (2 + i) * 2)] = static_cast<std::uint8_t>(hello[i]);
    mem[static_cast<std::size_t>(160 + (2 + i) * 2 + 1)] = 0x70;
  }
  std::string text = ScreenText(m.display(), RomTextFont());
  EXPECT_EQ(text.substr(81, 10), "  Hello?  ");
}

}  // namespace
}  // namespace qor5

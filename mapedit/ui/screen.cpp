/*
 * Draws text, windows and map cells into display memory in five video modes, each with its own
 * layout. SetVideoMode comes first, as it sets the geometry and the font copy that the drawing
 * relies on. Printing runs from the formatting helpers through PrintString to DrawChar, which
 * picks the layout by mode_; windows are built from the same characters and leave the text cursor
 * inside their frame. SaveBackground and RestoreBackground keep a stack of rectangles, so that
 * what a window covers can be brought back. Map cells are composed in cells_ and copied to the
 * screen here.
 */
#include "mapedit/ui/screen.h"

#include <algorithm>
#include <cstring>

#include "mapedit/core/font.h"
#include "mapedit/platform/quit.h"

namespace qor5 {
namespace {

// Indexed by video mode number, so the order has to follow the video_mode constants.
constexpr std::uint8_t kBiosModes[5] = {bios_mode::kCga320, bios_mode::kEga320, bios_mode::kVga640,
                                        bios_mode::kVga256, bios_mode::kText80};
// Two banks of 8192 bytes with 80 bytes a pixel row: even rows are in the first bank, odd rows in
// the second.
constexpr std::size_t kCgaBytes = 16384;

// Sizes 1, 2 and 3 give 8, 16 and 32 pixels; other values are pulled to the nearest of these.
int Pixels(int tileSize) { return 8 << (std::clamp(tileSize, 1, 3) - 1); }

bool EgaFamily(int mode) { return mode == video_mode::kEga || mode == video_mode::kEga640; }

std::array<std::uint8_t, 768> BuildPalette() {
  // Colours 0-15 are the 16 EGA colours; colours 16c .. 16c + 15 (c = 1..15) run from EGA
  // colour c down towards black, so the eight bands of a hidden background show colour c
  // from bright to dark; 255 is white, the paper of the font.
  std::array<std::uint8_t, 768> p{};
  for (std::size_t i = 0; i < 256; ++i) {
    std::uint32_t base = kEgaColours[i < 16 ? i : i / 16];
    // Within a band the level falls from 16 to 1, so even the last step keeps a sixteenth of the
    // colour.
    std::uint32_t level = i < 16 ? 16 : 16 - i % 16;
    for (int ch = 0; ch < 3; ++ch) {
      // The DAC takes 6 bits a component, hence the shift by 2. A component of 0xAA becomes 42,
      // and at step 8 of its band 42 * 8 / 16 = 21.
      std::uint32_t v = ((base >> (16 - 8 * ch)) & 0xFF) >> 2;
      p[i * 3 + static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(v * level / 16);
    }
  }
  // Has to follow the loop, which gave entry 255 the darkest step of colour 15.
  p[765] = p[766] = p[767] = 63;
  return p;
}

}  // namespace

// A mask adds as much again to a CGA or VGA tile, but a fifth plane to a four-plane one. A
// 16-pixel tile takes 64 or 128 bytes in CGA, 128 or 160 in the EGA family, 256 or 512 in VGA.
// Text mode has no tiles and gives 0.
int TileBytes(int videoMode, int tileSize, bool masked) {
  int t = Pixels(tileSize);
  switch (videoMode) {
    case video_mode::kCga:
      return t * t / 4 * (masked ? 2 : 1);
    case video_mode::kEga:
    case video_mode::kEga640:
      return t * t / 8 * (masked ? 5 : 4);
    case video_mode::kVga:
      return t * t * (masked ? 2 : 1);
    default:
      return 0;
  }
}

const std::array<std::uint8_t, 768>& Screen::Palette256() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::array<std::uint8_t, 768> palette = BuildPalette();
  return palette;
}

Screen::Screen(Machine& machine, MemoryManager& memory, ExtendedMemory& xms, Mouse& mouse)
    : machine_(machine), memory_(memory), mouse_(mouse), cells_(xms) {}

// For the modes that are not planar; the EGA family goes through Display::plane instead. The CGA
// view is cut to its two banks, so the size checks in the drawing methods stop at their end.
std::span<std::uint8_t> Screen::Memory() {
  Display& d = machine_.display();
  switch (mode_) {
    case video_mode::kCga:
      return d.b800().first(kCgaBytes);
    case video_mode::kVga:
      return d.linear();
    default:
      return d.b800();
  }
}

// ----- video modes -------------------------------------------------------------------------

void Screen::SetVideoMode(int mode) {
  // An unknown mode is ignored and leaves the current one in force.
  if (mode < 0 || mode > 4) return;
  machine_.SetBiosMode(kBiosModes[mode]);
  // Has to be set before the font copies are made below: their message is drawn through DrawChar,
  // which goes by mode_.
  mode_ = mode;
  cells_.SetFamily(mode == video_mode::kText ? -1 : VideoModeFamily(mode));
  switch (mode) {
    case video_mode::kEga640:
      columns_ = 80, rows_ = 60, centreCol_ = 39, centreRow_ = 29, maxPointerX_ = 638, maxPointerY_ = 479;
      break;
    case video_mode::kText:
      columns_ = 80, rows_ = 25, centreCol_ = 39, centreRow_ = 11, maxPointerX_ = 638, maxPointerY_ = 199;
      break;
    default:
      columns_ = 40, rows_ = 25, centreCol_ = 19, centreRow_ = 11, maxPointerX_ = 319, maxPointerY_ = 199;
      break;
  }
  mouse_.ModeChanged(mode);
  // The planar copy lies in display memory and is written again at every switch; the CGA and VGA
  // copies are members and are built once.
  if (EgaFamily(mode)) CopyFontToPlanes();
  if (mode == video_mode::kVga) machine_.display().SetDac(Palette256());
  if (mode == video_mode::kCga && !cgaFontBuilt_) BuildFontCopy("Creating CGA font...");
  if (mode == video_mode::kVga && !vgaFontBuilt_) BuildFontCopy("Creating VGA font...");
}

// The same rows go into all four planes, so a set bit shows as colour 15 and a clear one as 0.
// DrawChar fetches its glyphs from here in the EGA family, so other drawing must keep off these
// 1024 bytes of each plane.
void Screen::CopyFontToPlanes() {
  const auto& font = ProgramFont();
  for (int p = 0; p < 4; ++p) {
    auto plane = machine_.display().plane(p);
    for (std::size_t code = 0; code < 128; ++code)
      for (std::size_t r = 0; r < 8; ++r) plane[kFontCopyOffset + code * 8 + r] = font[code][r];
  }
}

// Needs a free place on the background stack. Until the built flag is set, DrawChar works from the
// program font, which is how the message can be printed before the copy exists; the flag may
// therefore be set only once the copy is filled.
void Screen::BuildFontCopy(const char* message) {
  // The message shows in a 20 x 1 window while the copy is made; the screen under it and
  // the text cursor come back afterwards.
  int col = TextCol, row = TextRow, margin = TextLeftMargin;
  bool inverse = TextInverse;
  TextInverse = false;
  // Exactly the area CenterWindow(20, 1) covers, frame included: 22 x 3 characters. With the
  // centre at 19, 11 that is columns 9 to 30 and rows 11 to 13.
  int x = (centreCol_ - 10) * 8, y = centreRow_ * 8;
  SaveBackground(x, y, 22 * 8, 3 * 8);
  CenterWindow(20, 1);
  PrintString(message);
  const auto& font = ProgramFont();
  if (mode_ == video_mode::kCga) {
    for (std::size_t code = 0; code < 128; ++code)
      for (std::size_t r = 0; r < 8; ++r) cgaFont_[code * 8 + r] = CgaGlyphRow(font[code][r]);
    cgaFontBuilt_ = true;
  } else {
    vgaFont_.assign(128 * 64, 0);
    // One byte a pixel, 64 a glyph: pixel 3 in row 2 of code 65 is at 65 * 64 + 2 * 8 + 3 = 4179.
    for (std::size_t code = 0; code < 128; ++code)
      for (std::size_t r = 0; r < 8; ++r)
        for (std::size_t b = 0; b < 8; ++b) vgaFont_[code * 64 + r * 8 + b] = (font[code][r] & (0x80 >> b)) ? 255 : 0;
    vgaFontBuilt_ = true;
  }
  RestoreBackground();
  TextCol = col, TextRow = row, TextLeftMargin = margin, TextInverse = inverse;
}

// ----- text --------------------------------------------------------------------------------

std::uint16_t Screen::CgaRow(std::uint8_t code, int row) const {
  // Sixteen bits hold the eight pixels of a glyph row, two bits each. Before the copy is built the
  // row is expanded on the spot.
  if (cgaFontBuilt_) return cgaFont_[static_cast<std::size_t>(code) * 8 + static_cast<std::size_t>(row)];
  return CgaGlyphRow(ProgramFont()[code][static_cast<std::size_t>(row)]);
}

// Codes are cut to 7 bits, as the font has 128 glyphs. Negative positions are ignored and rows
// past the end of memory are skipped. In the graphics modes the column is not compared with the
// screen width, so callers have to keep it below columns().
void Screen::DrawChar(int col, int row, std::uint8_t code) {
  code &= 0x7F;
  if (col < 0 || row < 0) return;
  Display& d = machine_.display();
  switch (mode_) {
    case video_mode::kCga: {
      auto mem = Memory();
      for (int r = 0; r < 8; ++r) {
        std::uint16_t w = CgaRow(code, r);
        if (TextInverse) w = static_cast<std::uint16_t>(~w);
        int y = row * 8 + r;
        // Pixel row 11 is odd, so it starts at 8192 + 5 * 80 = 8592. A character is two bytes
        // wide, and the high byte goes first because it holds the left four pixels.
        std::size_t at = static_cast<std::size_t>((y & 1) * 8192 + (y >> 1) * 80 + col * 2);
        if (at + 2 > mem.size()) continue;
        mem[at] = static_cast<std::uint8_t>(w >> 8);
        mem[at + 1] = static_cast<std::uint8_t>(w);
      }
      break;
    }
    case video_mode::kEga:
    case video_mode::kEga640: {
      // Through the latches: the font row of all four planes goes to the cell at once.
      std::size_t stride = mode_ == video_mode::kEga ? 40 : 80;
      for (int r = 0; r < 8; ++r) {
        std::size_t at = static_cast<std::size_t>(row * 8 + r) * stride + static_cast<std::size_t>(col);
        if (at >= Display::kPlaneSize) continue;
        // Source and target are in the same plane, so this works only after CopyFontToPlanes has
        // run for the current mode.
        std::size_t from = kFontCopyOffset + static_cast<std::size_t>(code) * 8 + static_cast<std::size_t>(r);
        for (int p = 0; p < 4; ++p) {
          auto plane = d.plane(p);
          plane[at] = TextInverse ? static_cast<std::uint8_t>(~plane[from]) : plane[from];
        }
      }
      break;
    }
    case video_mode::kVga: {
      auto mem = Memory();
      const auto& font = ProgramFont();
      for (int r = 0; r < 8; ++r) {
        std::size_t at = static_cast<std::size_t>(row * 8 + r) * 320 + static_cast<std::size_t>(col) * 8;
        if (at + 8 > mem.size()) continue;
        for (int b = 0; b < 8; ++b) {
          // Both branches give 255 for a set bit and 0 for a clear one, so inverting the byte
          // swaps paper and ink.
          std::uint8_t v = vgaFontBuilt_ ? vgaFont_[static_cast<std::size_t>(code) * 64 + static_cast<std::size_t>(r * 8 + b)]
                                         : ((font[code][static_cast<std::size_t>(r)] & (0x80 >> b)) ? 255 : 0);
          mem[at + static_cast<std::size_t>(b)] = TextInverse ? static_cast<std::uint8_t>(~v) : v;
        }
      }
      break;
    }
    default: {  // text mode: the character itself, dark on light like the graphics modes
      // Checked here because a column past 79 would land in the next row.
      if (col >= 80 || row >= 25) return;
      auto mem = d.b800();
      std::size_t at = static_cast<std::size_t>(row * 80 + col) * 2;
      mem[at] = code;
      mem[at + 1] = TextInverse ? 0x07 : 0x70;
      break;
    }
  }
}

// A newline goes down a row and back to TextLeftMargin, a carriage return just back to the margin.
// There is no wrapping or scrolling. The cursor stays after the last character, so successive
// calls join up.
void Screen::PrintString(std::string_view text) {
  for (char c : text) {
    if (c == '\n') {
      ++TextRow;
      TextCol = TextLeftMargin;
    } else if (c == '\r') {
      TextCol = TextLeftMargin;
    } else {
      DrawChar(TextCol, TextRow, static_cast<std::uint8_t>(c));
      ++TextCol;
    }
  }
}

// The left margin moves to col as well, so further lines of the text start under the first. Only
// the inverse setting is put back; cursor and margin stay changed for later printing.
void Screen::PrintAt(int col, int row, std::string_view text, bool inverse) {
  bool was = TextInverse;
  TextInverse = inverse;
  TextCol = TextLeftMargin = col;
  TextRow = row;
  PrintString(text);
  TextInverse = was;
}

void Screen::PrintFormatted(std::string_view format, std::initializer_list<FormatArg> args) {
  PrintString(Format(format, args));
}

void Screen::PrintHexByte(std::uint8_t value) { PrintString(Format("%02X", {static_cast<unsigned>(value)})); }
void Screen::PrintHexWord(std::uint16_t value) { PrintString(Format("$%04X", {static_cast<unsigned>(value)})); }
void Screen::PrintDecimal(std::uint32_t value) { PrintString(Format("%u", {static_cast<unsigned>(value)})); }

// A percent sign and 16 digits, highest bit first: 0xA5C3 prints as %1010010111000011.
void Screen::PrintBinary(std::uint16_t value) {
  std::string s = "%";
  for (int bit = 15; bit >= 0; --bit) s += (value >> bit) & 1 ? '1' : '0';
  PrintString(s);
}

// Both corners are included, and a range whose end lies before its start draws nothing. The fill
// follows TextInverse and leaves the text cursor alone.
void Screen::FillChars(int col1, int row1, int col2, int row2, std::uint8_t code) {
  for (int r = row1; r <= row2; ++r)
    for (int c = col1; c <= col2; ++c) DrawChar(c, r, code);
}

// Leaves the text cursor and the window record as they are. In the graphics modes everything
// becomes 0, unlike a fill with spaces, which draws the font's own background.
void Screen::ClearScreen() {
  Display& d = machine_.display();
  switch (mode_) {
    case video_mode::kCga:
      std::fill_n(d.b800().begin(), kCgaBytes, 0);
      break;
    case video_mode::kEga:
    case video_mode::kEga640:
      // Only the visible bytes, 8000 a plane in 320x200 and 38400 in 640x480: the planes also hold
      // the font copy that DrawChar needs.
      for (int p = 0; p < 4; ++p)
        std::fill_n(d.plane(p).begin(), static_cast<std::size_t>(d.width() / 8 * d.height()), 0);
      break;
    case video_mode::kVga:
      std::fill_n(d.linear().begin(), 64000, 0);
      break;
    default:
      for (std::size_t at = 0; at < 80 * 25 * 2; at += 2) {
        d.b800()[at] = ' ';
        d.b800()[at + 1] = 0x07;
      }
      break;
  }
}

// Rows outside the screen are ignored, and so is the call in text mode, where a single pixel row
// cannot be addressed.
void Screen::ClearPixelRow(int y) {
  Display& d = machine_.display();
  if (y < 0 || y >= d.height() || mode_ == video_mode::kText) return;
  auto row = static_cast<std::size_t>(y);
  switch (mode_) {
    case video_mode::kCga:
      std::fill_n(d.b800().begin() + static_cast<std::ptrdiff_t>((row & 1) * 8192 + (row >> 1) * 80), 80, 0);
      break;
    case video_mode::kVga:
      std::fill_n(d.linear().begin() + static_cast<std::ptrdiff_t>(row * 320), 320, 0);
      break;
    default: {
      auto stride = static_cast<std::size_t>(d.width() / 8);
      for (int p = 0; p < 4; ++p) std::fill_n(d.plane(p).begin() + static_cast<std::ptrdiff_t>(row * stride), stride, 0);
      break;
    }
  }
}

// ----- windows -----------------------------------------------------------------------------

void Screen::DrawWindow(int col1, int row1, int col2, int row2) {
  // The corners given are those of the frame itself, so the space for text is one character
  // smaller on every side.
  DrawChar(col1, row1, glyph::kFrameTopLeft);
  DrawChar(col2, row1, glyph::kFrameTopRight);
  DrawChar(col1, row2, glyph::kFrameBottomLeft);
  DrawChar(col2, row2, glyph::kFrameBottomRight);
  for (int c = col1 + 1; c < col2; ++c) {
    DrawChar(c, row1, glyph::kFrameTop);
    DrawChar(c, row2, glyph::kFrameBottom);
  }
  for (int r = row1 + 1; r < row2; ++r) {
    DrawChar(col1, r, glyph::kFrameLeft);
    DrawChar(col2, r, glyph::kFrameRight);
    for (int c = col1 + 1; c < col2; ++c) DrawChar(c, r, ' ');
  }
  // Remembered for EraseWindow, which therefore knows just the latest window.
  window_ = {col1, row1, col2, row2};
  TextLeftMargin = TextCol = col1 + 1;
  TextRow = row1 + 1;
}

// Width and height are the inside; the frame adds one character on each side. Taking width - width
// / 2 for the right half keeps odd sizes exact: width 5 runs from cx - 2 to cx + 4, seven columns
// with the frame.
void Screen::CenterWindow(int width, int height) {
  int cx = centreCol_, cy = centreRow_;
  DrawWindow(cx - width / 2, cy - height / 2, cx + width - width / 2 + 1, cy + height - height / 2 + 1);
}

// Paints spaces over frame and inside. What was there before the window comes back only through
// RestoreBackground.
void Screen::EraseWindow() { FillChars(window_.col1, window_.row1, window_.col2, window_.row2, ' '); }

// Each step adds up to two characters each way and covers the window before it, so nothing needs
// erasing in between. A 20 x 6 window takes ten steps: the height is reached at the third, and the
// width goes on alone.
void Screen::ExplodeWindow(int width, int height) {
  int w = 0, h = 0;
  bool first = true;
  do {
    w = std::min(width, w + 2);
    h = std::min(height, h + 2);
    // One retrace between steps paces the growth; the first window appears at once.
    if (!first) WaitRetrace(1);
    first = false;
    CenterWindow(w, h);
  } while (w < width || h < height);
}

// ----- saved backgrounds -------------------------------------------------------------------

void Screen::CopyRect(int x, int y, int width, int height, std::span<std::uint8_t> data, bool toScreen) {
  // Serves both directions with the same walk over the rectangle, so bytes come back to where they
  // were taken from. x and width should be multiples of 8, since the divisions below drop the
  // remainder. A negative position or an empty size copies nothing.
  if (x < 0 || y < 0 || width <= 0 || height <= 0) return;
  std::size_t at = 0;
  auto copyRow = [&](std::span<std::uint8_t> mem, std::size_t screenAt, std::size_t bytes) {
    // The data position moves on even for bytes that are off the screen; they are saved as 0 and
    // skipped on the way back, which keeps the rest in step.
    for (std::size_t i = 0; i < bytes; ++i, ++at) {
      if (at >= data.size()) return;
      bool onScreen = screenAt + i < mem.size();
      if (toScreen) {
        if (onScreen) mem[screenAt + i] = data[at];
      } else {
        data[at] = onScreen ? mem[screenAt + i] : 0;
      }
    }
  };
  switch (mode_) {
    case video_mode::kCga: {
      auto mem = Memory();
      for (int r = 0; r < height; ++r) {
        int yy = y + r;
        copyRow(mem, static_cast<std::size_t>((yy & 1) * 8192 + (yy >> 1) * 80 + x / 4), static_cast<std::size_t>(width / 4));
      }
      break;
    }
    case video_mode::kEga:
    case video_mode::kEga640: {
      std::size_t stride = mode_ == video_mode::kEga ? 40 : 80;
      for (int p = 0; p < 4; ++p) {
        auto plane = machine_.display().plane(p);
        for (int r = 0; r < height; ++r)
          copyRow(plane, static_cast<std::size_t>(y + r) * stride + static_cast<std::size_t>(x / 8),
                  static_cast<std::size_t>(width / 8));
      }
      break;
    }
    case video_mode::kVga: {
      auto mem = Memory();
      for (int r = 0; r < height; ++r)
        copyRow(mem, static_cast<std::size_t>(y + r) * 320 + static_cast<std::size_t>(x), static_cast<std::size_t>(width));
      break;
    }
    default: {  // text: the character cells under the rectangle
      auto mem = machine_.display().b800();
      for (int r = y / 8; r < (y + height + 7) / 8; ++r)
        copyRow(mem, static_cast<std::size_t>(r * 160 + x / 8 * 2), static_cast<std::size_t>(width / 8 * 2));
      break;
    }
  }
}

// Has to agree with the amount CopyRect moves in each mode. For 176 x 24 pixels that is 1056 bytes
// in CGA, 2112 in the EGA family, 4224 in VGA and 132 in text mode, where y is taken to lie on a
// character row.
static std::size_t SavedBytes(int mode, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  switch (mode) {
    case video_mode::kCga: return h * w / 4;
    case video_mode::kEga:
    case video_mode::kEga640: return 4 * h * w / 8;
    case video_mode::kVga: return h * w;
    default: return (h + 7) / 8 * w / 8 * 2;
  }
}

// Areas come back in reverse order, last saved first. Size and layout follow the current mode, so
// each area has to be restored before the video mode changes.
void Screen::SaveBackground(int x, int y, int width, int height) {
  if (saved_ >= kMaxSavedBackgrounds) Quit("Can't SaveBackground with 10 areas saved already!");
  Saved& slot = stack_[static_cast<std::size_t>(saved_)];
  slot.x = x, slot.y = y, slot.width = width, slot.height = height;
  memory_.MemAlloc(slot.block, static_cast<std::uint32_t>(SavedBytes(mode_, width, height)));
  CopyRect(x, y, width, height, memory_.Data(slot.block), false);
  ++saved_;
}

// Puts back the latest area, frees its block and clears the slot. A slot with position and size
// all 0 counts as holding nothing and ends the program like an empty stack.
void Screen::RestoreBackground() {
  if (saved_ == 0) Quit("Can't RestoreBackground with no information!");
  Saved& slot = stack_[static_cast<std::size_t>(saved_ - 1)];
  if (slot.x == 0 && slot.y == 0 && slot.width == 0 && slot.height == 0)
    Quit("Can't RestoreBackground with no information!");
  CopyRect(slot.x, slot.y, slot.width, slot.height, memory_.Data(slot.block), true);
  memory_.MemFree(slot.block);
  slot.x = slot.y = slot.width = slot.height = 0;
  --saved_;
}

// ----- map cells ---------------------------------------------------------------------------

void Screen::BlitCell(int column8, int y, int tileSize) {
  // The column counts 8 pixels, y counts single pixels. The cell must have been composed for the
  // current mode and this tile size, as its bytes are copied unchanged.
  if (column8 < 0 || y < 0) return;
  int t = Pixels(tileSize);
  const std::uint8_t* cell = cells_.Image(tileSize).data();
  switch (mode_) {
    case video_mode::kCga: {
      auto mem = Memory();
      auto row = static_cast<std::size_t>(t / 4);
      for (int r = 0; r < t; ++r) {
        int yy = y + r;
        std::size_t at = static_cast<std::size_t>((yy & 1) * 8192 + (yy >> 1) * 80 + column8 * 2);
        if (at + row > mem.size()) continue;
        std::memcpy(&mem[at], &cell[static_cast<std::size_t>(r) * row], row);
      }
      break;
    }
    case video_mode::kEga:
    case video_mode::kEga640: {
      std::size_t stride = mode_ == video_mode::kEga ? 40 : 80;
      // The image holds whole planes one after another. At 16 pixels a row is 2 bytes and a plane
      // 32, so row 3 of plane 2 starts at 70.
      auto row = static_cast<std::size_t>(t / 8), plane = row * static_cast<std::size_t>(t);
      for (int p = 0; p < 4; ++p) {
        auto mem = machine_.display().plane(p);
        for (int r = 0; r < t; ++r) {
          std::size_t at = static_cast<std::size_t>(y + r) * stride + static_cast<std::size_t>(column8);
          if (at + row > mem.size()) continue;
          std::memcpy(&mem[at], &cell[static_cast<std::size_t>(p) * plane + static_cast<std::size_t>(r) * row], row);
        }
      }
      break;
    }
    case video_mode::kVga: {
      auto mem = Memory();
      auto row = static_cast<std::size_t>(t);
      for (int r = 0; r < t; ++r) {
        std::size_t at = static_cast<std::size_t>(y + r) * 320 + static_cast<std::size_t>(column8) * 8;
        if (at + row > mem.size()) continue;
        std::memcpy(&mem[at], &cell[static_cast<std::size_t>(r) * row], row);
      }
      break;
    }
    default:
      break;
  }
}

// ----- scrolling and retrace ---------------------------------------------------------------

void Screen::ScrollArea(int sourceColumn, int sourceRow, int width, int height, int destColumn, int destRow) {
  // Columns and width count 8 pixels, rows and height single pixels. The strip the area moves away
  // from keeps its old contents. Negative or empty arguments and text mode do nothing.
  if (width <= 0 || height <= 0 || sourceColumn < 0 || sourceRow < 0 || destColumn < 0 || destRow < 0) return;
  if (mode_ == video_mode::kText) return;
  // Rows go bottom-up when the area moves down, so no row is overwritten before it is read;
  // within a row memmove handles the overlap.
  bool upwards = destRow > sourceRow;
  auto moveRow = [](std::span<std::uint8_t> mem, std::size_t from, std::size_t to, std::size_t bytes) {
    if (from + bytes > mem.size() || to + bytes > mem.size()) return;
    std::memmove(&mem[to], &mem[from], bytes);
  };
  for (int i = 0; i < height; ++i) {
    // Moving 16 rows from 144 to 152 starts with 159 to 167; starting at the top would overwrite
    // row 152 before it had been read.
    int r = upwards ? height - 1 - i : i;
    int ys = sourceRow + r, yd = destRow + r;
    switch (mode_) {
      case video_mode::kCga: {
        auto line = [](int y, int col) { return static_cast<std::size_t>((y & 1) * 8192 + (y >> 1) * 80 + col * 2); };
        moveRow(Memory(), line(ys, sourceColumn), line(yd, destColumn), static_cast<std::size_t>(width) * 2);
        break;
      }
      case video_mode::kEga:
      case video_mode::kEga640: {
        std::size_t stride = mode_ == video_mode::kEga ? 40 : 80;
        for (int p = 0; p < 4; ++p)
          moveRow(machine_.display().plane(p), static_cast<std::size_t>(ys) * stride + static_cast<std::size_t>(sourceColumn),
                  static_cast<std::size_t>(yd) * stride + static_cast<std::size_t>(destColumn), static_cast<std::size_t>(width));
        break;
      }
      default:
        moveRow(Memory(), static_cast<std::size_t>(ys) * 320 + static_cast<std::size_t>(sourceColumn) * 8,
                static_cast<std::size_t>(yd) * 320 + static_cast<std::size_t>(destColumn) * 8, static_cast<std::size_t>(width) * 8);
        break;
    }
  }
}

// First lets a retrace already running end, then waits for the next to begin. Without the first
// loop several counts could pass within one retrace. A count of 0 or less returns at once.
void Screen::WaitRetrace(int count) {
  for (int i = 0; i < count; ++i) {
    while (machine_.InRetrace()) {
    }
    while (!machine_.InRetrace()) {
    }
  }
}

}  // namespace qor5

/*
 * Puts the screen, tile graphics, keyboard, mouse and sound through one test picture per video
 * mode. RunPlatformTest prepares extended memory and the input devices, then for each mode
 * switches the screen, draws the picture and polls until a key arrives. In the graphics modes
 * InstallTiles has to come before the drawing, since it encodes the demonstration tiles for that
 * mode and hands the screen their offset table. Text mode bypasses Screen and writes characters
 * and attributes straight to display memory. One TileGraphics is reused from mode to mode.
 */
#include "mapedit/ui/platform_test.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mapedit/core/font.h"
#include "mapedit/platform/png.h"
#include "mapedit/platform/romfont.h"
#include "mapedit/ui/sound.h"

namespace qor5 {
namespace {

constexpr int kTileSize = 2;  // 16 x 16 cells
constexpr int kTiles = 8;
constexpr int kMaskedTiles = 4;
// InstallTiles gives this tile an offset of -1, and likewise the masked one below, which is
// counted among the masked tiles and so has table index 8 + 2 = 10.
constexpr int kMissingTile = 5;
constexpr int kMissingMasked = 2;

const char* ModeName(int mode) {
  switch (mode) {
    case 0: return "CGA 320x200 4 colours";
    case 1: return "EGA 320x200 16 colours";
    case 2: return "640x480 16 colours";
    case 3: return "VGA 320x200 256 colours";
    default: return "text 80x25";
  }
}

// A colour index for pixel (x, y) of a demonstration tile; -1 is transparent.
int TilePixel(int mode, int tile, bool masked, int x, int y) {
  if (masked) {
    // Doubling the distance from the centre at 7.5 keeps this in whole numbers; the result is a
    // diamond. In row 2, |4 - 15| = 11 leaves 2 for x, so just pixels 7 and 8 are opaque, while
    // rows 0 and 1 are wholly transparent.
    if (std::abs(2 * x - 15) + std::abs(2 * y - 15) > 13) return -1;
    switch (mode) {
      case 0: return 1 + tile % 3;
      case 3: return 255 - tile * 16;
      default: return 12 + tile;
    }
  }
  // Diagonal stripes numbered 0 to 7. Adding 1 below keeps colour 0 out of the CGA and EGA tiles;
  // with 256 colours tile 7 ends at 16 * 8 + 7 = 135.
  int stripe = (x + y) / 4;
  switch (mode) {
    case 0: return 1 + (tile + stripe) % 3;
    case 3: return 16 * (1 + tile) + stripe % 8;
    default: return 1 + (tile + stripe) % 15;
  }
}

// One tile in the mode family's display format (masked: the mask first).
std::vector<std::uint8_t> EncodeTile(int mode, int tile, bool masked) {
  constexpr int t = 16;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(TileBytes(mode, kTileSize, masked)), 0);
  // The image starts after the mask. A planar masked tile has five equal parts, the mask and four
  // planes: 160 / 5 = 32. The other formats have two: 128 / 2 = 64 for CGA, 512 / 2 = 256 for VGA.
  std::size_t imageAt = masked ? out.size() / (mode == 1 || mode == 2 ? 5 : 2) : 0;
  for (int y = 0; y < t; ++y) {
    for (int x = 0; x < t; ++x) {
      int c = TilePixel(mode, tile, masked, x, y);
      bool clear = c < 0;
      // The image stays 0 wherever the mask is set, so the two never have bits in the same place.
      if (clear) c = 0;
      auto i = static_cast<std::size_t>(y * t + x);
      switch (mode) {
        case 0: {
          // Four pixels a byte, the leftmost in the top two bits: x = 5 goes to the second byte of
          // its row with shift 4.
          int shift = 6 - 2 * (x % 4);
          if (masked && clear) out[i / 4] = static_cast<std::uint8_t>(out[i / 4] | (3 << shift));
          out[imageAt + i / 4] = static_cast<std::uint8_t>(out[imageAt + i / 4] | (c << shift));
          break;
        }
        case 3:
          if (masked) out[i] = clear ? 0xFF : 0x00;
          out[imageAt + i] = static_cast<std::uint8_t>(c);
          break;
        default: {
          // One bit a pixel, two bytes a row. Each bit of the colour has its own 32-byte plane:
          // colour 12 sets bits in planes 2 and 3, from imageAt + 64 and imageAt + 96.
          std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
          std::size_t at = static_cast<std::size_t>(y * 2 + x / 8);
          if (masked && clear) out[at] |= bit;
          for (int p = 0; p < 4; ++p)
            if (c & (1 << p)) out[imageAt + static_cast<std::size_t>(p) * 32 + at] |= bit;
          break;
        }
      }
    }
  }
  return out;
}

// Puts demonstration tiles of the mode's family into extended memory.
void InstallTiles(Ui& ui, int mode, TileGraphics& graphics) {
  // The block of the previous mode has to go before its handle is overwritten below, or its memory
  // would stay allocated.
  if (graphics.block) ui.xms.Free(graphics.block);
  std::vector<std::uint8_t> all;
  graphics.offsets.clear();
  for (int i = 0; i < kTiles + kMaskedTiles; ++i) {
    bool masked = i >= kTiles;
    int k = masked ? i - kTiles : i;
    if ((!masked && k == kMissingTile) || (masked && k == kMissingMasked)) {
      // A missing tile still takes an entry, so later indices keep their place and masked tile k
      // is found at kTiles + k.
      graphics.offsets.push_back(-1);
      continue;
    }
    // Counted from the start of the block. With 128-byte EGA tiles, tile 4 is at 512, tile 5 is
    // -1, tile 6 is at 640 and the first masked tile is at 896.
    graphics.offsets.push_back(static_cast<std::int32_t>(all.size()));
    auto tile = EncodeTile(mode, k, masked);
    all.insert(all.end(), tile.begin(), tile.end());
  }
  graphics.block = ui.xms.Allocate(static_cast<std::uint32_t>(all.size()));
  ui.xms.Store(graphics.block, 0, all);
  ui.screen.SetTileGraphics(&graphics);
  ui.screen.SetIconBounds(kTiles, kTiles + 2);
}

// A row of cells at pixel row y: every tile, masked overlays, colour fills, grid, icons.
void DrawCellRow(Screen& s, int y) {
  int col = 0;
  // The grid goes onto the composed cell, so it has to come before the blit. A 16-pixel cell takes
  // two 8-pixel columns; the 20 cells below fill exactly 40.
  auto cell = [&](int bg, int fg, int info, bool grid) {
    s.ComposeCell(bg, fg, info, kTileSize);
    if (grid) s.OverlayGrid(kTileSize);
    s.BlitCell(col, y, kTileSize);
    col += 2;
  };
  for (int i = 0; i < kTiles; ++i) cell(i, 0, 0, false);
  for (int i = 0; i < kMaskedTiles; ++i) cell(i, kTiles + i, 0, false);
  for (int c : {1, 4, 9, 14}) cell(-c, 0, 0, false);
  cell(0, 0, 0, true);
  cell(1, 0, kTiles + 1, false);  // an icon inside the bounds
  cell(2, 0, kTiles + 2, false);  // at the upper bound: still drawn
  cell(3, 0, kTiles + 3, false);  // above it: not drawn
}

// Takes eight consecutive glyphs: top left, top, top right, left, right, bottom left, bottom,
// bottom right. The right edge is at col + width, so width 9 leaves 8 columns for text, just
// enough for " Default". The text is drawn last and is not clipped.
void DrawButtonFrame(Screen& s, int col, int row, int width, std::uint8_t first, const char* text) {
  s.DrawChar(col, row, first);
  s.DrawChar(col + width, row, static_cast<std::uint8_t>(first + 2));
  s.DrawChar(col, row + 2, static_cast<std::uint8_t>(first + 5));
  s.DrawChar(col + width, row + 2, static_cast<std::uint8_t>(first + 7));
  for (int c = col + 1; c < col + width; ++c) {
    s.DrawChar(c, row, static_cast<std::uint8_t>(first + 1));
    s.DrawChar(c, row + 2, static_cast<std::uint8_t>(first + 6));
  }
  s.DrawChar(col, row + 1, static_cast<std::uint8_t>(first + 3));
  s.DrawChar(col + width, row + 1, static_cast<std::uint8_t>(first + 4));
  s.TextCol = col + 1;
  s.TextRow = row + 1;
  s.PrintString(text);
}

// Expects SetVideoMode and InstallTiles to have run for this mode. Apart from the title bar,
// positions suit a 40 x 25 screen, so in 640x480 the picture keeps to the upper left.
void DrawGraphicsMode(Ui& ui, int mode) {
  Screen& s = ui.screen;
  s.TextInverse = true;
  s.FillChars(0, 0, s.columns() - 1, 0, ' ');
  s.TextCol = 0, s.TextRow = 0, s.TextLeftMargin = 0;
  s.PrintFormatted("Mode %d: %s", {mode, ModeName(mode)});
  s.TextInverse = false;
  // The whole font, 32 glyphs a row, on paper.
  s.FillChars(0, 1, 35, 6, ' ');
  for (int code = 0; code < 128; ++code) s.DrawChar(2 + code % 32, 2 + code / 32, static_cast<std::uint8_t>(code));
  s.TextInverse = true;
  s.TextCol = 2, s.TextRow = 6, s.TextLeftMargin = 2;
  s.PrintString("Inverse: Hello, QOR5!");
  s.TextInverse = false;
  // A window with the number printers, and the two button styles.
  s.DrawWindow(0, 7, 19, 12);
  // DrawWindow has left the cursor and the left margin at column 1, inside the frame, so each
  // newline returns there.
  s.PrintHexByte(0xA5);
  s.PrintString(" ");
  s.PrintHexWord(0xBEEF);
  s.PrintString(" ");
  s.PrintDecimal(65535);
  s.PrintString("\n");
  s.PrintBinary(0xA5C3);
  s.PrintString("\n");
  s.PrintFormatted("%-6s|%5d|%04X", {"left", 42, 0x1F});
  s.PrintString("\nab\ncd");
  s.FillChars(20, 7, 33, 13, ' ');
  DrawButtonFrame(s, 21, 7, 9, glyph::kDefaultButtonFirst, " Default");
  DrawButtonFrame(s, 21, 10, 9, glyph::kPlainButtonFirst, " Plain");
  // The cell sheet twice; the second copy is scrolled one column right and 8 rows down over
  // itself, which only comes out right when the copy runs bottom-up.
  DrawCellRow(s, 112);
  DrawCellRow(s, 144);
  // 39 columns moved right by one end exactly at the edge of a 40-column screen.
  s.ScrollArea(0, 144, 39, 16, 1, 152);
}

// Two bytes a cell, 160 a row: column 40 of row 2 starts at 400. Cells outside 80 x 25 are
// dropped. Screen::DrawChar cuts codes to 7 bits and has just two attributes, too few for the
// character ROM and the colour pairs.
void TextPut(Display& d, int col, int row, std::uint8_t ch, std::uint8_t attr) {
  if (col < 0 || col >= 80 || row < 0 || row >= 25) return;
  auto mem = d.b800();
  mem[static_cast<std::size_t>(row * 160 + col * 2)] = ch;
  mem[static_cast<std::size_t>(row * 160 + col * 2 + 1)] = attr;
}

// Does not wrap: what runs past column 79 is dropped by TextPut.
void TextWrite(Display& d, int col, int row, std::string_view text, std::uint8_t attr) {
  for (char c : text) TextPut(d, col++, row, static_cast<std::uint8_t>(c), attr);
}

void DrawTextMode(Ui& ui) {
  Display& d = ui.machine.display();
  for (int c = 0; c < 80; ++c) TextPut(d, c, 0, ' ', 0x1F);
  TextWrite(d, 0, 0, "Mode 4: text 80x25", 0x1F);
  // The character ROM, 32 a row.
  for (int code = 0; code < 256; ++code) TextPut(d, 4 + code % 32, 2 + code / 32, static_cast<std::uint8_t>(code), 0x07);
  // A double frame of box characters.
  TextPut(d, 40, 2, 0xC9, 0x0E);
  TextPut(d, 70, 2, 0xBB, 0x0E);
  TextPut(d, 40, 8, 0xC8, 0x0E);
  TextPut(d, 70, 8, 0xBC, 0x0E);
  for (int c = 41; c < 70; ++c) {
    TextPut(d, c, 2, 0xCD, 0x0E);
    TextPut(d, c, 8, 0xCD, 0x0E);
  }
  for (int r = 3; r < 8; ++r) {
    TextPut(d, 40, r, 0xBA, 0x0E);
    TextPut(d, 70, r, 0xBA, 0x0E);
  }
  TextWrite(d, 42, 4, "Text mode of the adapter", 0x0F);
  TextWrite(d, 42, 6, "Colours and scroll below", 0x0A);
  // All 128 colour pairs, then a copy of them scrolled one column right.
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg) TextPut(d, 4 + fg * 2, 11 + bg, 'A' + static_cast<char>(fg), static_cast<std::uint8_t>(bg << 4 | fg));
  // In each row the 32 cells from column 4 go to column 42, characters and attributes together;
  // 4-35 and 42-73 do not overlap.
  auto mem = d.b800();
  for (int r = 0; r < 8; ++r)
    std::memmove(&mem[static_cast<std::size_t>((11 + r) * 160 + 42 * 2)], &mem[static_cast<std::size_t>((11 + r) * 160 + 4 * 2)], 32 * 2);
}

void ShowReadout(Ui& ui, int mode, int lastScan, int x, int y, int buttons) {
  int down = 0;
  for (auto k : ui.keyboard.table()) down += k;
  std::string line = Format("Key $%02X down:%d Mouse %3d,%3d %c%c", {lastScan, down, x, y, buttons & 1 ? 'L' : '-',
                                                                       buttons & 2 ? 'R' : '-'});
  if (mode == video_mode::kText) {
    TextWrite(ui.machine.display(), 0, 24, line + "   Any key: next mode, Esc: end   ", 0x70);
    return;
  }
  Screen& s = ui.screen;
  s.TextCol = s.TextLeftMargin = 0;
  s.TextRow = s.rows() - 1;
  s.PrintString(line);
  s.TextRow = s.rows() - 2;
  s.TextCol = 0;
  s.PrintString("Any key: next mode, Esc: end");
}

}  // namespace

void RunPlatformTest(Ui& ui, const std::string& shotsFolder) {
  // Extended memory has to be ready before InstallTiles allocates from it, and the keyboard
  // handler before the loop asks for keys.
  ui.xms.XmsInit();
  ui.keyboard.InstallKeyboardHandler();
  bool mouse = ui.mouse.MouseInit(video_mode::kEga);
  TileGraphics graphics;
  for (int mode = 0; mode <= 4; ++mode) {
    ui.screen.SetVideoMode(mode);
    if (mode != video_mode::kText) {
      InstallTiles(ui, mode, graphics);
      DrawGraphicsMode(ui, mode);
    } else {
      DrawTextMode(ui);
    }
    // Impossible values make the first pass refresh the read-out. As -1 has bit 0 set, a button
    // already held on entry is not taken for a new click.
    int lastScan = 0, x = -1, y = -1, buttons = -1, clicks = 0;
    ShowReadout(ui, mode, 0, 0, 0, 0);
    if (!shotsFolder.empty())
      WriteScreenshot(ui.machine, shotsFolder + "/MODE" + std::to_string(mode) + ".PNG", false);
    if (mouse) ui.mouse.MouseShow();
    BeepRising(ui.machine);
    // Until a key: the read-out follows keys and mouse; a click puts a cell under the pointer.
    while (!ui.machine.InputExhausted()) {
      if (auto key = ui.keyboard.TakeKey()) {
        if (ScanOf(*key) == scan::kEsc) Quit("");
        break;
      }
      int nx = 0, ny = 0, nb = 0;
      if (mouse) {
        ui.mouse.MousePosition(nx, ny);
        nb = ui.mouse.MouseButtons();
      }
      int scanNow = lastScan;
      // The highest held code wins; with no key held the last one stays on display.
      for (int code = 1; code < 128; ++code)
        if (ui.keyboard.table()[static_cast<std::size_t>(code)]) scanNow = code;
      if (nx != x || ny != y || nb != buttons || scanNow != lastScan) {
        // Counts the change from up to down, so holding the button places one cell.
        if ((nb & 1) && !(buttons & 1) && mode != video_mode::kText) {
          ui.screen.ComposeCell(clicks++ % kTiles, 0, 0, kTileSize);
          // Snaps to 16-pixel cells: x = 100 gives column 12, which is pixel 96, and y = 100 gives
          // 96.
          ui.screen.BlitCell(nx / 16 * 2, ny / 16 * 16, kTileSize);
        }
        x = nx, y = ny, buttons = nb, lastScan = scanNow;
        ShowReadout(ui, mode, lastScan, x, y, buttons);
      }
      ui.machine.Idle();
    }
    if (mouse) ui.mouse.MouseHide();
  }
  Quit("");
}

}  // namespace qor5

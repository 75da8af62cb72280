#pragma once
// The editor's screen primitives: video modes with their font copies and palettes, text in
// 8 x 8 character cells, framed windows, the stack of saved screen areas, the drawing of one
// map cell from its tiles, the scrolling copy of screen areas and the retrace wait. All of it
// draws into the display memory of the machine, in each mode's own layout.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/core/cellcompose.h"
#include "mapedit/core/tile_install.h"
#include "mapedit/platform/machine.h"
#include "mapedit/platform/xms.h"
#include "mapedit/ui/format.h"
#include "mapedit/ui/memory.h"
#include "mapedit/ui/mouse.h"

namespace qor5 {

// The editor's video modes.
namespace video_mode {
constexpr int kCga = 0;     // CGA 320 x 200, 4 colours
constexpr int kEga = 1;     // EGA 320 x 200, 16 colours
constexpr int kEga640 = 2;  // 640 x 480, 16 colours
constexpr int kVga = 3;     // VGA 320 x 200, 256 colours
constexpr int kText = 4;    // text 80 x 25
}  // namespace video_mode

// The tile graphics installed for the current mode family: one extended-memory block with
// every present tile, and a byte offset per tile (-1 for a missing tile). Unmasked tiles come
// first, masked tiles after them. The installation builds exactly this record.
using TileGraphics = InstalledTiles;

// Bytes of one tile in a mode family's display format (tile size 1, 2, 3 = 8, 16, 32 pixels).
int TileBytes(int videoMode, int tileSize, bool masked);

class Screen {
 public:
  // Where the EGA-family font copy lives in each plane: beyond the visible page of both
  // modes, past the off-screen page of the map overview (32768..40959), and out of reach of
  // text drawn at row 100, where a hidden status bar goes.
  static constexpr std::size_t kFontCopyOffset = 0xA000;
  static constexpr int kMaxSavedBackgrounds = 10;

  Screen(Machine& machine, MemoryManager& memory, ExtendedMemory& xms, Mouse& mouse);

  // The program's 256-colour palette (768 bytes, red, green, blue in 0..63).
  static const std::array<std::uint8_t, 768>& Palette256();

  void SetVideoMode(int mode);
  int videoMode() const { return mode_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int centreColumn() const { return centreCol_; }
  int centreRow() const { return centreRow_; }
  int maxPointerX() const { return maxPointerX_; }
  int maxPointerY() const { return maxPointerY_; }

  // The text cursor.
  int TextCol = 0;
  int TextRow = 0;
  int TextLeftMargin = 0;
  bool TextInverse = false;

  void DrawChar(int col, int row, std::uint8_t code);
  void PrintString(std::string_view text);
  // Prints from (col, row), that column the left margin, normally or in inverse; the
  // inverse switch is left as it was.
  void PrintAt(int col, int row, std::string_view text, bool inverse = false);
  void PrintFormatted(std::string_view format, std::initializer_list<FormatArg> args = {});
  void PrintHexByte(std::uint8_t value);
  void PrintHexWord(std::uint16_t value);
  void PrintDecimal(std::uint32_t value);
  void PrintBinary(std::uint16_t value);
  void FillChars(int col1, int row1, int col2, int row2, std::uint8_t code);

  // The visible page to colour 0 (text mode: blanks); one pixel row to colour 0.
  void ClearScreen();
  void ClearPixelRow(int y);

  void DrawWindow(int col1, int row1, int col2, int row2);
  void CenterWindow(int width, int height);
  void EraseWindow();
  void ExplodeWindow(int width, int height);
  struct WindowRecord {
    int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
  };
  const WindowRecord& lastWindow() const { return window_; }

  // x and width in pixels, multiples of 8.
  void SaveBackground(int x, int y, int width, int height);
  void RestoreBackground();
  int savedBackgrounds() const { return saved_; }

  // Map cells, composed by the one cell composer (cellcompose.h) for the mode's family and
  // copied to the screen by BlitCell.
  CellComposer& cells() { return cells_; }
  void SetTileGraphics(const TileGraphics* graphics) { cells_.SetTiles(graphics); }
  // Info values above `lower` and at most `upper` are drawn as icons.
  void SetIconBounds(int lower, int upper) { cells_.SetIconBounds(lower, upper); }
  // Composes a cell: `background` is a tile number, or minus a colour for a plain fill (so
  // colour 0 cannot be asked for this way: 0 is tile 0); `foreground` a tile index (0 none)
  // drawn masked over it; `info` an icon index, drawn when it lies within the icon bounds.
  void ComposeCell(int background, int foreground, int info, int tileSize) {
    cells_.ComposeTile(background, foreground, info, tileSize);
  }
  // The same over a plain fill of `colour`, any colour 0..15 included.
  void ComposeFill(int colour, int foreground, int info, int tileSize) {
    cells_.ComposeFill(colour, foreground, info, tileSize);
  }
  void OverlayGrid(int tileSize) { cells_.OverlayGrid(tileSize); }
  void BlitCell(int column8, int y, int tileSize);
  // The composed cell in the mode's format.
  std::span<const std::uint8_t> cellImage(int tileSize) const { return cells_.Image(tileSize); }

  // Copies a rectangle (columns of 8 pixels, pixel rows) to another place.
  void ScrollArea(int sourceColumn, int sourceRow, int width, int height, int destColumn, int destRow);
  void WaitRetrace(int count);

 private:
  struct Saved {
    int x = 0, y = 0, width = 0, height = 0;
    BlockOwner block;
  };

  void BuildFontCopy(const char* message);
  void CopyFontToPlanes();
  std::uint16_t CgaRow(std::uint8_t code, int row) const;
  std::span<std::uint8_t> Memory();
  // Copies a screen rectangle to (toScreen false) or from (true) packed bytes.
  void CopyRect(int x, int y, int width, int height, std::span<std::uint8_t> data, bool toScreen);

  Machine& machine_;
  MemoryManager& memory_;
  Mouse& mouse_;
  int mode_ = video_mode::kText;
  int columns_ = 80, rows_ = 25;
  int centreCol_ = 39, centreRow_ = 11;
  int maxPointerX_ = 639, maxPointerY_ = 199;
  WindowRecord window_;
  std::array<Saved, kMaxSavedBackgrounds> stack_;
  int saved_ = 0;
  bool cgaFontBuilt_ = false;
  bool vgaFontBuilt_ = false;
  std::array<std::uint16_t, 128 * 8> cgaFont_{};
  std::vector<std::uint8_t> vgaFont_;
  CellComposer cells_;
};

}  // namespace qor5

#pragma once
// The drawing of one map cell, in the display format of a graphics family: the one routine
// behind every picture of the map. The map view and the tile screen copy its cells to the
// screen, the map overview shrinks them, the picture dump and the map render write them into
// files, so what they show can never differ.
//
// A cell is composed in a small buffer from the tiles installed for the family (an
// extended-memory block and a table of offsets, tile_install.h):
//   - the background: a tile (a tile whose chunk is empty shows the grid image: its top row
//     and left column white, the rest colour 0), or a plain colour;
//   - the foreground: a masked tile laid over it (cell = cell AND mask OR image; in the EGA
//     format one mask plane serves the four image planes); a missing one changes nothing;
//   - the info icon the same way, when its number lies above the lower and at most the upper
//     icon bound;
//   - the grid image ORed over it, on request;
//   - a text in the program font over it (the tile search mark, or the number of an info
//     value past the icon limit), from its top-left character cell, paper white and ink
//     colour 0, as the screen prints it.
//
// Formats: CGA 2 bits a pixel, four pixels a byte; EGA four bit planes (blue, green, red,
// intensity) one after the other, each P rows of P/8 bytes, the leftmost pixel in the most
// significant bit; VGA a byte a pixel. Masked tiles hold the mask first, then the image.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "mapedit/core/cellview.h"
#include "mapedit/core/tile_install.h"
#include "mapedit/platform/xms.h"

namespace qor5 {

// Bytes of one composed cell of a family (tile size 1, 2, 3 = 8, 16, 32 pixels): 0 for no
// family (-1, the text mode).
std::size_t CellImageBytes(int family, int tileSize);

// A font row as a 16-bit word of the CGA format: every set bit becomes a pixel of colour 3.
std::uint16_t CgaGlyphRow(std::uint8_t bits);

class CellComposer {
 public:
  explicit CellComposer(ExtendedMemory& xms) : xms_(xms) {}

  // The family cells are composed for (kCgaFamily, kEgaFamily, kVgaFamily; -1 none, where
  // nothing is composed) and its installed tiles (null: every tile is missing).
  void SetFamily(int family) { family_ = family; }
  int family() const { return family_; }
  void SetTiles(const InstalledTiles* tiles) { tiles_ = tiles; }
  // Info values above `lower` and at most `upper` are drawn as icons.
  void SetIconBounds(int lower, int upper) {
    iconLower_ = lower;
    iconUpper_ = upper;
  }

  // A map cell as the map view decides it (cellview.h DecideCell), with the grid over it
  // when `grid`, and the picture's marker printed over it.
  void Compose(const CellPicture& picture, int tileSize, bool grid = false);

  // The steps Compose is made of, for the cells that are no map cells (the tile screen, the
  // status bar's selection): `background` a tile number or minus a colour (so colour 0
  // cannot be asked for this way: 0 is tile 0), `foreground` a masked tile (0 none), `info`
  // an icon tile, drawn within the icon bounds.
  void ComposeTile(int background, int foreground, int info, int tileSize);
  // The same over a plain fill of `colour`, any colour 0..15 included.
  void ComposeFill(int colour, int foreground, int info, int tileSize);
  void OverlayGrid(int tileSize);
  // Text over the cell from its top-left character cell; "\n" starts the next text row at the
  // left. What does not fit in the cell is left out.
  void PrintOver(std::string_view text, int tileSize);

  // The composed cell (valid until the next composition).
  std::span<const std::uint8_t> Image(int tileSize) const;

 private:
  std::span<std::uint8_t> Cell(int tileSize);
  std::int32_t TileOffset(int index) const;
  void GridImage(int tileSize, std::span<std::uint8_t> to) const;
  void FillColour(int colour, int tileSize, std::span<std::uint8_t> cell) const;
  void Overlay(int index, int tileSize);
  void ComposeOverlays(int foreground, int info, int tileSize);

  ExtendedMemory& xms_;
  int family_ = -1;
  const InstalledTiles* tiles_ = nullptr;
  int iconLower_ = 0, iconUpper_ = -1;
  std::array<std::uint8_t, 32 * 32> cell_{};
  std::array<std::uint8_t, 2 * 32 * 32> masked_{};
};

}  // namespace qor5

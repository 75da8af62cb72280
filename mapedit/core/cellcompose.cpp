/*
 * Builds one map cell in the member buffer cell_, in the pixel format of the current family.
 * Compose picks a tile or a plain colour as the background, which overwrites the whole buffer; the
 * foreground and icon are masked in, then the grid is ORed over, then the marker text is printed.
 * Each step works on what the previous one left, so the order decides what ends up on top. Callers
 * set family, tiles and icon bounds first and read the result through Image with the same tile
 * size. Without a family the cell span is empty and nothing is drawn.
 */
#include "mapedit/core/cellcompose.h"

#include <algorithm>
#include <string>

#include "mapedit/core/font.h"

namespace qor5 {
namespace {

// Sizes outside 1..3 are clamped, so 0 gives 8 pixels and 5 gives 32; CellImageBytes clamps the
// same way, which keeps pixel loops and buffer lengths in step.
int Pixels(int tileSize) { return 8 << (std::clamp(tileSize, 1, 3) - 1); }

}  // namespace

std::size_t CellImageBytes(int family, int tileSize) {
  if (family != kCgaFamily && family != kEgaFamily && family != kVgaFamily) return 0;
  return TileByteSize(family, std::clamp(tileSize, 1, 3), false);
}

// Bit 7 is the leftmost pixel and lands in the word's top two bits: 0xA0 sets pixels 0 and 2 and
// gives 0xC000 | 0x0C00 = 0xCC00.
std::uint16_t CgaGlyphRow(std::uint8_t bits) {
  std::uint16_t w = 0;
  for (int i = 0; i < 8; ++i)
    if (bits & (0x80 >> i)) w |= static_cast<std::uint16_t>(3 << (14 - 2 * i));
  return w;
}

// The span covers just the bytes this family and size use at the front of cell_, which is sized
// for the largest case, 32x32 at a byte a pixel.
std::span<std::uint8_t> CellComposer::Cell(int tileSize) {
  return std::span<std::uint8_t>(cell_).first(CellImageBytes(family_, tileSize));
}

std::span<const std::uint8_t> CellComposer::Image(int tileSize) const {
  return std::span<const std::uint8_t>(cell_).first(CellImageBytes(family_, tileSize));
}

// Any negative result means the tile is missing: no table, a number outside it, or a negative
// entry in the table itself. Callers test for offset < 0 before they fetch.
std::int32_t CellComposer::TileOffset(int index) const {
  if (!tiles_ || index < 0 || static_cast<std::size_t>(index) >= tiles_->offsets.size()) return -1;
  return tiles_->offsets[static_cast<std::size_t>(index)];
}

void CellComposer::GridImage(int tileSize, std::span<std::uint8_t> to) const {
  const int t = Pixels(tileSize);
  std::fill(to.begin(), to.end(), 0);
  switch (family_) {
    case kCgaFamily: {
      const auto row = static_cast<std::size_t>(t / 4);
      for (std::size_t i = 0; i < row; ++i) to[i] = 0xFF;
      // 0xC0 is colour 3 in the first of the byte's four pixels. Row 0 is already white, so the
      // loop starts at 1.
      for (int r = 1; r < t; ++r) to[static_cast<std::size_t>(r) * row] = 0xC0;
      break;
    }
    case kEgaFamily: {
      const auto row = static_cast<std::size_t>(t / 8), plane = row * static_cast<std::size_t>(t);
      for (std::size_t p = 0; p < 4; ++p) {
        for (std::size_t i = 0; i < row; ++i) to[p * plane + i] = 0xFF;
        for (int r = 1; r < t; ++r) to[p * plane + static_cast<std::size_t>(r) * row] = 0x80;
      }
      break;
    }
    case kVgaFamily: {
      const auto row = static_cast<std::size_t>(t);
      for (std::size_t i = 0; i < row; ++i) to[i] = 0xFF;
      for (int r = 1; r < t; ++r) to[static_cast<std::size_t>(r) * row] = 0xFF;
      break;
    }
    default:
      break;
  }
}

void CellComposer::FillColour(int colour, int tileSize, std::span<std::uint8_t> cell) const {
  const int t = Pixels(tileSize);
  const int c = colour;
  switch (family_) {
    case kCgaFamily:
      // 0x55 is four pixels of colour 1 and 0xAA four of colour 2, so only the parity of the
      // colour number shows.
      std::fill(cell.begin(), cell.end(), (c % 2 == 0) ? 0x55 : 0xAA);
      break;
    case kEgaFamily: {
      const std::size_t plane = cell.size() / 4;
      // Bit p of the colour fills plane p: colour 5 sets planes 0 and 2 and clears 1 and 3.
      for (std::size_t p = 0; p < 4; ++p)
        std::fill(cell.begin() + static_cast<std::ptrdiff_t>(p * plane),
                  cell.begin() + static_cast<std::ptrdiff_t>((p + 1) * plane), (c >> p) & 1 ? 0xFF : 0x00);
      break;
    }
    case kVgaFamily: {  // eight horizontal bands, colours 16c .. 16c + 7 from the top
      // The band height grows with the tile: at 16 pixels it is 2 rows, so colour 3 runs from 48
      // in rows 0 and 1 to 55 in rows 14 and 15.
      const int band = t / 8;
      for (int r = 0; r < t; ++r)
        std::fill(cell.begin() + r * t, cell.begin() + (r + 1) * t, static_cast<std::uint8_t>(16 * c + r / band));
      break;
    }
    default:
      break;
  }
}

void CellComposer::Overlay(int index, int tileSize) {
  const std::int32_t offset = TileOffset(index);
  if (offset < 0) return;  // a missing tile leaves the cell as it is
  const int t = Pixels(tileSize);
  const std::size_t bytes = TileByteSize(family_, std::clamp(tileSize, 1, 3), true);
  xms_.Fetch(tiles_->block, static_cast<std::uint32_t>(offset), std::span<std::uint8_t>(masked_).first(bytes));
  if (family_ == kEgaFamily) {
    // One mask plane serves all four image planes.
    const auto plane = static_cast<std::size_t>(t / 8 * t);
    // The mask is the first plane in masked_, so image plane p starts at plane * (p + 1): for 16
    // pixels a plane is 32 bytes and the images start at 32, 64, 96 and 128. Mask bits of 1 keep
    // the cell, 0 bits clear it for the image.
    for (std::size_t p = 0; p < 4; ++p)
      for (std::size_t i = 0; i < plane; ++i)
        cell_[p * plane + i] = static_cast<std::uint8_t>((cell_[p * plane + i] & masked_[i]) | masked_[plane * (p + 1) + i]);
  } else {
    const std::size_t n = bytes / 2;
    for (std::size_t i = 0; i < n; ++i) cell_[i] = static_cast<std::uint8_t>((cell_[i] & masked_[i]) | masked_[n + i]);
  }
}

void CellComposer::ComposeOverlays(int foreground, int info, int tileSize) {
  if (foreground != 0) Overlay(foreground, tileSize);
  // The icon goes on after the foreground and so covers it. The initial bounds 0 and -1 admit no
  // number, so no icon is drawn until SetIconBounds is called.
  if (info > iconLower_ && info <= iconUpper_) Overlay(info, tileSize);
}

void CellComposer::ComposeTile(int background, int foreground, int info, int tileSize) {
  const std::span<std::uint8_t> cell = Cell(tileSize);
  if (cell.empty()) return;
  // Zero counts as tile 0 here, which is why colour 0 has to come through ComposeFill.
  if (background >= 0) {
    const std::int32_t offset = TileOffset(background);
    if (offset < 0)
      GridImage(tileSize, cell);
    else
      xms_.Fetch(tiles_->block, static_cast<std::uint32_t>(offset), cell);
  } else {
    FillColour(-background, tileSize, cell);  // a colour instead of a tile
  }
  ComposeOverlays(foreground, info, tileSize);
}

void CellComposer::ComposeFill(int colour, int foreground, int info, int tileSize) {
  const std::span<std::uint8_t> cell = Cell(tileSize);
  if (cell.empty()) return;
  FillColour(colour, tileSize, cell);
  ComposeOverlays(foreground, info, tileSize);
}

void CellComposer::OverlayGrid(int tileSize) {
  const std::span<std::uint8_t> cell = Cell(tileSize);
  std::array<std::uint8_t, 32 * 32> grid{};
  GridImage(tileSize, std::span<std::uint8_t>(grid).first(cell.size()));
  // White has every bit of its pixel set in all three formats and the rest of the grid is 0, so OR
  // whitens the lines and leaves the other pixels alone.
  for (std::size_t i = 0; i < cell.size(); ++i) cell[i] |= grid[i];
}

void CellComposer::PrintOver(std::string_view text, int tileSize) {
  const std::span<std::uint8_t> cell = Cell(tileSize);
  if (cell.empty()) return;
  const int t = Pixels(tileSize);
  const int cells = t / 8;  // character cells a side
  const auto& font = ProgramFont();
  int column = 0, row = 0;
  for (char c : text) {
    if (c == '\n') {
      ++row;
      column = 0;
      continue;
    }
    // Characters past the right edge are skipped but still counted, so the text resumes only after
    // a newline.
    if (column < cells && row < cells) {
      // The mask keeps the index within 0..127; a byte of 0x80 or above shows the glyph 128 places
      // lower.
      const Glyph& glyph = font[static_cast<std::uint8_t>(c) & 0x7F];
      for (int r = 0; r < 8; ++r) {
        const std::uint8_t bits = glyph[static_cast<std::size_t>(r)];
        const auto y = static_cast<std::size_t>(row * 8 + r);
        switch (family_) {
          case kCgaFamily: {
            const std::uint16_t w = CgaGlyphRow(bits);
            // A glyph is two bytes wide here, high byte on the left. At 16 pixels, the top line of
            // row 1, column 1 is at 8 * 4 + 2 = 34.
            const std::size_t at = y * static_cast<std::size_t>(t / 4) + static_cast<std::size_t>(column) * 2;
            cell[at] = static_cast<std::uint8_t>(w >> 8);
            cell[at + 1] = static_cast<std::uint8_t>(w);
            break;
          }
          case kEgaFamily: {
            // Paper is colour 15: the glyph row in all four planes.
            const std::size_t plane = cell.size() / 4;
            for (std::size_t p = 0; p < 4; ++p) cell[p * plane + y * static_cast<std::size_t>(cells) + static_cast<std::size_t>(column)] = bits;
            break;
          }
          default:
            for (int b = 0; b < 8; ++b)
              cell[y * static_cast<std::size_t>(t) + static_cast<std::size_t>(column * 8 + b)] = (bits & (0x80 >> b)) ? 255 : 0;
            break;
        }
      }
    }
    ++column;
  }
}

void CellComposer::Compose(const CellPicture& picture, int tileSize, bool grid) {
  // The stored background is minus the colour, so it is negated back; the flag, not the sign,
  // decides, because colour 0 is stored as 0.
  if (picture.backgroundHidden)
    ComposeFill(-picture.background, picture.foreground, picture.info, tileSize);
  else
    ComposeTile(picture.background, picture.foreground, picture.info, tileSize);
  if (grid) OverlayGrid(tileSize);
  if (picture.marker.empty()) return;
  // A 32x32 cell is four characters wide: "$" and the four digits go on two rows.
  if (tileSize == 3 && picture.marker.size() == 5 && picture.marker[0] == '$')
    PrintOver("$\n" + picture.marker.substr(1), tileSize);
  else
    PrintOver(picture.marker, tileSize);
}

}  // namespace qor5

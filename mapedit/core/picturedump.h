#pragma once
// The picture files of "Graphic Map Dump": a 16-colour picture of the copied cells written
// as a DeluxePaint II ILBM (".LBM", IFF, big-endian, uncompressed, no colour map) or an
// Apple Preferred picture (".APP", one MAIN block, little-endian, lines packed in runs of
// at most 64 bytes). Both encoders are pure; the command writes the bytes they return.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mapedit/core/cellimage.h"
#include "mapedit/core/checked.h"
#include "shared/bytes.h"

namespace qor5 {

// A 16-colour picture as EGA bit planes. For every pixel row from the top, `rows` holds the
// row of plane 0 (blue), then planes 1, 2, 3 (green, red, intensity); each plane row is
// width / 8 bytes, the leftmost pixel in the most significant bit. A pixel's colour has
// plane 0 as bit 0 up to plane 3 as bit 3. The width is a multiple of 8 (whole cells).
struct PlanarPicture {
  std::uint32_t width = 0, height = 0;
  kit::Bytes rows;

  // A picture of the given size, every pixel colour 0.
  static PlanarPicture Blank(std::uint32_t width, std::uint32_t height);
  std::uint32_t PlaneRowBytes() const { return width / 8; }
  std::uint32_t RowBytes() const { return 4 * PlaneRowBytes(); }
  std::uint8_t Pixel(std::uint32_t x, std::uint32_t y) const;
  // The colours of pixel row y, a byte a pixel, into `out` (width bytes).
  void IndexedRow(std::uint32_t y, std::span<std::uint8_t> out) const;
};

// The ILBM file: FORM (length = body + 40), ILBM, BMHD (20 bytes: size, origin 0,0, 4 planes,
// no masking, no compression, aspect 1:1, page 320 x 200), BODY: every pixel row's four plane
// rows, each padded with a zero byte to an even length. A size of 0 or past 65535 pixels, or
// a width that is not a multiple of 8, is a std::invalid_argument.
kit::Bytes EncodeIlbm(const PlanarPicture& picture);

// The 16 colours of the Apple Preferred colour table, as 0RGB words: the EGA palette.
inline constexpr std::array<std::uint16_t, 16> kApplePreferredColours{
    0x000, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xA50, 0xAAA,
    0x555, 0x55F, 0x5F5, 0x5FF, 0xF55, 0xF5F, 0xFF5, 0xFFF};

// The Apple Preferred file: the MAIN block (length, name, mode 0, pixels per line, one colour
// table, the line count, the line directory of packed lengths and mode 0), then every line
// of width / 2 bytes (left pixel in the high four bits) packed in runs of at most 64 bytes,
// each run a byte holding its length - 1 and then its bytes. Same size limits as EncodeIlbm.
kit::Bytes EncodeApplePreferred(const PlanarPicture& picture);

// One line of pixel bytes packed in runs of at most 64 bytes: n + ceil(n / 64) bytes.
kit::Bytes PackApplePreferredLine(std::span<const std::uint8_t> line);

// The dump's formats: the two asked for, and a PNG with the EGA palette (maprender.h
// WritePicturePng), which a typed name ending in ".PNG" asks for instead.
enum class DumpFormat { Ilbm, ApplePreferred, Png };

inline constexpr char kDumpNameRefusal[] = "Just a file name, please:\nno \\, / or : and not empty!";
// The characters the name entry takes: 8 for the name and 4 for a ".PNG" after it.
inline constexpr int kDumpNameLength = 12;

// The format a typed name asks for: Png when it ends in ".PNG" (any case), else the one chosen.
DumpFormat DumpFormatFor(std::string_view typed, DumpFormat chosen);

// The dump's file name from the typed text: its first 8 characters, cut at the first ".",
// plus ".LBM", ".APP" or, for Png, ".PNG" (the typed case is kept: "maps.txt" gives
// "maps.LBM"; for Png the typed ".PNG" is left out first: "lake.png" gives "lake.PNG").
// Refused (kDumpNameRefusal) when the name left is empty or holds "\", "/", ":" or a NUL byte.
Checked<std::string> DumpFileName(std::string_view typed, DumpFormat format);

// Builds a picture of whole cells: `cellsWide` x `cellsHigh` cells of `cellPixels` (8, 16 or
// 32) pixels, each taken from `cell` as an EGA cell image. AppendCellRow adds the next row
// of cells (row = the number of cell rows already in the picture) and returns false,
// leaving the picture as it was, when the source abandons the work. An image of the wrong
// size is a std::invalid_argument.
PlanarPicture StartPicture(std::uint32_t cellsWide, std::uint32_t cellPixels);
bool AppendCellRow(PlanarPicture& picture, std::uint32_t cellPixels, const CellImageSource& cell);
// All rows at once; nothing when the source abandons the work.
std::optional<PlanarPicture> AssemblePicture(std::uint32_t cellsWide, std::uint32_t cellsHigh,
                                             std::uint32_t cellPixels, const CellImageSource& cell);

}  // namespace qor5

#pragma once
// The colours of exported pictures. The 16 EGA colours (BasePalette) serve 2- and 16-colour
// BMP files; 256-colour files add 240 more entries (PaletteExtension): colour 16 is the
// transparency colour, 17..31 show masked-out pixels whose colour bits are not zero, and the
// rest repeat the transparency colour. Entries are 4 bytes: blue, green, red, 0.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vexilo {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
};

// The transparency colour of masked pictures: a pale green no game picture uses.
constexpr Rgb kTransparencyColour{204, 255, 204};

struct Palette {
  static constexpr std::size_t kBaseBytes = 16 * 4;
  static constexpr std::size_t kExtensionBytes = 240 * 4;
  std::array<std::uint8_t, kBaseBytes> base{};
  std::array<std::uint8_t, kExtensionBytes> extension{};

  // Colour c (0..255) as stored in a BMP palette.
  Rgb Colour(int c) const;
};

// A palette patch: 48 numbers, red, green and blue of colours 0..15, each a 0..63 DAC level.
using PalettePatch = std::array<std::uint32_t, 48>;

// The EGA colours as levels 0..3 of blue, green and red, four characters per colour.
inline constexpr char kPaletteString[] = "000-200-020-220-002-202-012-222-111-311-131-331-113-313-133-333";

// Builds both parts of the palette from the patch (or the built-in colours) and the
// transparency switch: with it on, masked-out pixels show a blend of their colour and the
// transparency colour.
Palette BuildPalette(const std::optional<PalettePatch>& patch, bool transparency, Rgb transparencyColour = kTransparencyColour);

// The palette taken from a palette BMP file: its 64 bytes at offset 54 and its 960 bytes at
// offset 118. A file too short for the 16 base colours is a kit::FormatError naming it; the
// extension bytes a shorter (16-colour) file lacks keep their values from `fallback`.
Palette PaletteFromBmp(std::span<const std::uint8_t> file, const std::string& fileName, const Palette& fallback);

}  // namespace vexilo

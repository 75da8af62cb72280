/*
 * Fills the 256 colours of exported pictures as BMP palette bytes, from patch levels, the built-in
 * level string or a palette BMP. BuildPalette settles the 16 base colours first, because the
 * blended extension entries are computed from them through Colour. PaletteFromBmp instead lays
 * file bytes over a palette that the caller supplies.
 */
#include "graphics/base/palette.h"

#include <algorithm>

#include "shared/bytes.h"

namespace vexilo {

namespace {

// Levels 0..3 become 0, 84, 168 and 252, so the top level matches the 252 that DacToByte gives for
// 63.
constexpr std::uint8_t kLevelStep = 84;

void SetEntry(std::uint8_t* entry, Rgb c) {
  entry[0] = c.blue;
  entry[1] = c.green;
  entry[2] = c.red;
  entry[3] = 0;
}

// A DAC level as the VGA uses it: only its low 6 bits count, scaled to 0..252.
std::uint8_t DacToByte(std::uint32_t level) { return static_cast<std::uint8_t>((level & 63u) * 4u); }

}  // namespace

Rgb Palette::Colour(int c) const {
  const std::uint8_t* e = c < 16 ? &base[static_cast<std::size_t>(c) * 4] : &extension[static_cast<std::size_t>(c - 16) * 4];
  return Rgb{e[2], e[1], e[0]};
}

Palette BuildPalette(const std::optional<PalettePatch>& patch, bool transparency, Rgb transparencyColour) {
  Palette p;
  for (int c = 0; c < 16; ++c) {
    Rgb colour;
    if (patch) {
      colour.red = DacToByte((*patch)[3 * c]);
      colour.green = DacToByte((*patch)[3 * c + 1]);
      colour.blue = DacToByte((*patch)[3 * c + 2]);
    } else {
      // The dash after each group makes the stride 4: colour 4 starts at index 16, where "002"
      // gives blue 0, green 0, red 168.
      const char* levels = &kPaletteString[4 * c];
      colour.blue = static_cast<std::uint8_t>((levels[0] - '0') * kLevelStep);
      colour.green = static_cast<std::uint8_t>((levels[1] - '0') * kLevelStep);
      colour.red = static_cast<std::uint8_t>((levels[2] - '0') * kLevelStep);
    }
    SetEntry(&p.base[static_cast<std::size_t>(c) * 4], colour);
  }
  // Colour 16 is a masked-out pixel with colour bits 0; 17..31 carry colour bits 1..15.
  SetEntry(&p.extension[0], transparencyColour);
  for (int c = 1; c < 16; ++c) {
    Rgb shown = transparencyColour;
    if (transparency) {
      Rgb own = p.Colour(c);
      // The sum is an int, so it cannot wrap before the halving: red 168 blended with 204 is 372 /
      // 2 = 186.
      shown.red = static_cast<std::uint8_t>((own.red + transparencyColour.red) / 2);
      shown.green = static_cast<std::uint8_t>((own.green + transparencyColour.green) / 2);
      shown.blue = static_cast<std::uint8_t>((own.blue + transparencyColour.blue) / 2);
    }
    SetEntry(&p.extension[static_cast<std::size_t>(c) * 4], shown);
  }
  // Indexes here are 16 below the colour number, so 16..239 are colours 32..255.
  for (std::size_t c = 16; c < 240; ++c) SetEntry(&p.extension[c * 4], transparencyColour);
  return p;
}

Palette PaletteFromBmp(std::span<const std::uint8_t> file, const std::string& fileName, const Palette& fallback) {
  constexpr std::size_t kBaseOffset = 54, kExtensionOffset = 118;
  kit::ByteReader reader(file, fileName);
  reader.require(kBaseOffset, Palette::kBaseBytes, "the palette of a palette bitmap");
  Palette p = fallback;
  auto base = reader.bytesAt(kBaseOffset, Palette::kBaseBytes);
  std::copy(base.begin(), base.end(), p.base.begin());
  // The check above guarantees 54 + 64 = 118 bytes, so this subtraction cannot wrap; a file of
  // exactly 118 bytes gives 0 and leaves the fallback's extension whole.
  std::size_t present = std::min(Palette::kExtensionBytes, file.size() - kExtensionOffset);
  auto extension = reader.bytesAt(kExtensionOffset, present);
  std::copy(extension.begin(), extension.end(), p.extension.begin());
  return p;
}

}  // namespace vexilo

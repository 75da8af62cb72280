#pragma once
// The fullscreen picture files of the episodes without a graphics archive (320 x 200 unless
// the file says otherwise), packed by episode:
//
//   1-3   u32 unpacked length, then VORN run-length packets of the four planes
//   9     "HUFF" file of: "PIC", 0, u16 width in bytes, u16 height, four planes
//   10    the four planes, unpacked
//   11    0xFE coding of: u16 width in bytes, u16 height, four planes
//   13    0xFE coding of: "PIC", 0, u16 width in bytes, u16 height, four planes; a zero byte
//
// and the picture files of single pictures: the episode 12 picture file (u32 count, u32
// offsets, each picture 16 x 16 without a header when 128 bytes long, else u16 width - 1,
// u16 height - 1, rows of the planes intensity, blue, green, red) and the 256 x 64 INTRO
// picture of episode 9 (the 0xFE coding of four planes of 2048 bytes).
//
// Bytes in, pictures out and back; the files, their names and LIST.TXT are the own-files
// procedures' (procedures/fullscreen_items.h).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "graphics/base/palette.h"
#include "graphics/images/bmp.h"
#include "graphics/images/planar.h"
#include "shared/bytes.h"

namespace vexilo {

// A picture as four planes (blue, green, red, intensity), each planeSize bytes apart.
struct PlanarPicture {
  kit::Bytes planes;
  std::size_t planeOffset = 0;  // where plane 0 starts in `planes`
  std::size_t planeSize = 0;
  std::size_t width = 0, height = 0;
};

// A fullscreen file unpacked by episode `episode`'s packing. Wrong marks are fatal
// NotHuffmanCompressed, HuffmanDataCorrupt (episode 9) and NotAFendoScreen (episode 13); data
// too short for the picture a kit::FormatError naming the file.
PlanarPicture UnpackFullscreen(int episode, const kit::Bytes& file, const std::string& fileName);

// The 16-colour picture of planes (rows of width / 2 bytes).
BmpImage PlanarPictureImage(const PlanarPicture& picture, const Palette& palette);

// The episode 12 picture file: the number of its pictures (their offsets must lie in the file)
// and picture `index`; a picture outside the file is a kit::FormatError naming `fileName`. A
// picture's width is rounded up to 8 pixels.
std::size_t MoxyPictureCount(std::span<const std::uint8_t> file, const std::string& fileName);
PlanarPicture MoxyPicture(std::span<const std::uint8_t> file, const std::string& fileName, std::size_t index);

// The INTRO picture file of episode 9 unpacked; too short a kit::FormatError naming it.
PlanarPicture IntroPicture(const kit::Bytes& file, const std::string& fileName);
constexpr std::size_t kIntroWidth = 256, kIntroHeight = 64;
constexpr std::size_t kScreenWidth = 320, kScreenHeight = 200;

// ---- Import

// The planes of a 16-colour picture read back must be whole bytes (fatal WidthNotEightPixels)
// that picture files can state (refused naming it).
void CheckPlanarPicture(const BmpPicture& picture);

// A picture's planes packed for episode `episode`'s fullscreen files; `tooComplex` for an
// episode 1-3 picture that packs to more than 32768 bytes, more than the game reads.
struct PackedPicture {
  kit::Bytes bytes;
  bool tooComplex = false;
};
PackedPicture PackFullscreen(int episode, const BmpPicture& picture, const PlaneSet& planes);
// The INTRO picture's planes packed.
kit::Bytes PackIntroPicture(const PlaneSet& planes);

}  // namespace vexilo

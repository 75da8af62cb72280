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
// The importers are beside the exporters.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "graphics/base/context.h"
#include "graphics/base/fileops.h"
#include "graphics/images/latch_pictures.h"
#include "shared/bytes.h"

namespace vexilo {

// A picture as four planes (blue, green, red, intensity), each planeSize bytes apart.
struct PlanarPicture {
  kit::Bytes planes;
  std::size_t planeOffset = 0;  // where plane 0 starts in `planes`
  std::size_t planeSize = 0;
  std::size_t width = 0, height = 0;
};

// A fullscreen file unpacked by the episode's packing. Wrong marks are fatal NotHuffmanCompressed,
// HuffmanDataCorrupt (episode 9) and NotAFendoScreen (episode 13); data too short for the
// picture a kit::FormatError naming the file.
PlanarPicture UnpackFullscreen(Context& ctx, const kit::Bytes& file, const std::string& fileName);

// The "~Screen graphics" section and one 16-colour xEXTnnnn.BMP per existing file of the
// "?"-separated list, numbered by the place in the list.
void ExportFullscreen(Context& ctx, OutputFile& list, const std::string& fileList);

// The episode 12 picture file (files folder + "EGAMOXY" + extension, it must exist): every
// picture as a 16-colour xMOXnnnn.BMP of its width rounded up to 8 pixels.
void ExportMoxyPictures(Context& ctx);

// INTRO.MX2 in the files folder, when present, as the 256 x 64 picture 9MSC0000.BMP.
void ExportIntroPicture(Context& ctx);

// The 16-colour BMP of a picture (rows of width / 2 bytes).
void WritePlanarPictureBmp(Context& ctx, const PlanarPicture& picture, const std::string& bmpName);

// Every xEXTnnnn.BMP of the list's places back into its game file (files folder + the list's name),
// packed for the episode; a missing BMP leaves its game file alone. A width not a multiple of 8 is
// fatal WidthNotEightPixels; an episode 1-3 picture packing to more than 32768 bytes warning
// ImageTooComplex.
void ImportFullscreen(Context& ctx, OwnFilesImport& in, const std::string& fileList);

// 9MSC0000.BMP, when the graphics folder holds it, back into INTRO.MX2 (256 x 64).
void ImportIntroPicture(Context& ctx, OwnFilesImport& in);

}  // namespace vexilo

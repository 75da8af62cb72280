#pragma once
// The BMP files of exported pictures: uncompressed Windows bitmaps with a 40-byte info
// header, 2, 16 or 256 palette colours, rows stored bottom row first, each padded to a
// multiple of 4 bytes.
//
//   offset 0   "BM", u32 file size, u32 0, u32 offset of the pixel data (54 + 4 * colours)
//   offset 14  u32 40, u32 width, u32 height, u16 1 (planes), u32 bits per pixel (the high
//              half is the low half of the compression field), 22 zero bytes
//   offset 54  palette, 4 bytes per colour (blue, green, red, 0)
//
// The import's ReadBmp belongs beside the writer, in this file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "graphics/frontend/context.h"
#include "graphics/frontend/fileops.h"
#include "graphics/images/palette.h"
#include "shared/bytes.h"

namespace vexilo {

// Sizes of a BMP file of `colours` colours (2, 16 or 256).
struct BmpLayout {
  int colours = 0;
  int bitsPerPixel = 0;
  std::size_t width = 0, height = 0;
  std::size_t stride = 0;       // bytes per row, a multiple of 4
  std::size_t pixelOffset = 0;  // 54 + 4 * colours
  std::size_t fileSize = 0;     // pixelOffset + height * stride
};
// std::invalid_argument ("Bitmap error! Invalid bitmap type: ...") for other colour counts.
BmpLayout LayoutOfBmp(int colours, std::size_t width, std::size_t height);

// A BMP file being written: header and palette in place, every pixel 0 until the caller
// writes its rows. Close writes it (through OpenForWrite, so a backup is kept when backups
// are on).
class BmpFile {
 public:
  BmpFile(OutputFile output, const BmpLayout& layout, const Palette& palette);

  const BmpLayout& layout() const { return layout_; }
  // Row y of the picture, 0 = top; `stride` bytes.
  std::span<std::uint8_t> Row(std::size_t y);
  // All rows, bottom row first.
  std::span<std::uint8_t> PixelBlock();
  const kit::Bytes& bytes() { return output_.bytes(); }
  void Close() { output_.Close(); }

 private:
  OutputFile output_;
  BmpLayout layout_;
};

// Starts graphics folder + `name` as a BMP of the given size.
BmpFile CreateBmp(Context& ctx, int colours, std::size_t width, std::size_t height, const std::string& name);

}  // namespace vexilo

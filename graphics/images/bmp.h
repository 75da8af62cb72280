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
// A BmpImage is such a file in memory, which the converters fill; WriteBmp writes them on
// export; ReadBmp reads the edited pictures back on import, and PlanesOfPicture turns
// what it read into planes, keeping their records for the new DATA.BAK.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "graphics/base/context.h"
#include "graphics/base/fileops.h"
#include "graphics/base/palette.h"
#include "graphics/images/conversion_cache.h"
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

// A BMP file in memory: header and palette in place, every pixel 0 until the caller writes its
// rows.
class BmpImage {
 public:
  BmpImage(const BmpLayout& layout, const Palette& palette);
  BmpImage(int colours, std::size_t width, std::size_t height, const Palette& palette)
      : BmpImage(LayoutOfBmp(colours, width, height), palette) {}

  const BmpLayout& layout() const { return layout_; }
  // Row y of the picture, 0 = top; `stride` bytes.
  std::span<std::uint8_t> Row(std::size_t y);
  const kit::Bytes& bytes() const { return bytes_; }
  kit::Bytes Take() { return std::move(bytes_); }

 private:
  BmpLayout layout_;
  kit::Bytes bytes_;
};

// The palette of a run's pictures: the settled one, else (for callers that run without a
// settled palette) the built-in one.
Palette PaletteOfRun(const Context& ctx);

// Counts a picture of `fileSize` bytes against the run's limit on the BMP files it may create;
// passing it is a kit::FormatError naming `path`.
void ChargePictureBytes(Context& ctx, const std::string& path, std::uint64_t fileSize);

// Writes `image` as graphics folder + `name`, counted against the run's limit and through
// WriteDataFile (a backup is kept when backups are on).
void WriteBmp(Context& ctx, const std::string& name, BmpImage image);

// A BMP file being drawn in place and written at Close, for pictures drawn pixel by pixel.
class BmpFile {
 public:
  BmpFile(OutputFile output, BmpImage image) : output_(std::move(output)), image_(std::move(image)) {}
  const BmpLayout& layout() const { return image_.layout(); }
  std::span<std::uint8_t> Row(std::size_t y) { return image_.Row(y); }
  void Close();

 private:
  OutputFile output_;
  BmpImage image_;
};

// Starts graphics folder + `name` as a BMP of the given size, counted against the run's limit.
BmpFile CreateBmp(Context& ctx, int colours, std::size_t width, std::size_t height, const std::string& name);

// How ReadBmp unpacks the rows of a 256-colour file.
enum class BmpRows {
  SplitHalves,  // sprites: the left half of each row is the picture, the right half its hit box
  FullWidth,    // masked bitmaps and tile sheets: whole rows
};

// What the picture being imported must be; written with designated initializers, e.g.
// BmpExpectation{.colours = 256, .rows = BmpRows::FullWidth, .slot = ClassSlot(...)}.
struct BmpExpectation {
  std::size_t width = 0;   // 0: any width
  std::size_t height = 0;  // 0: any height
  int colours = 16;        // 2, 16 or 256
  BmpRows rows = BmpRows::SplitHalves;  // 256 colours only
  std::optional<std::size_t> slot;      // the backup slot (ClassSlot); none: kept out of DATA.BAK
};

// A picture as ReadBmp found it.
struct BmpPicture {
  std::string path;  // graphics folder + name, as messages name it
  std::size_t width = 0, height = 0;
  int colours = 0;
  std::optional<std::size_t> slot;
  // The file after the image-size trim, with its file-size field set to its length: what
  // DATA.BAK keeps.
  kit::Bytes file;
  // The pixel string, top row first: 16 colours two pixels a byte (width / 2 bytes a row), 256
  // colours one pixel a byte (width bytes a row, width / 2 when split). Empty for 2-colour
  // files, which their caller reads from `file` itself.
  kit::Bytes pixels;
  // SplitHalves: the right half of every row, width / 2 bytes each, top row first (a sprite's
  // hit box is read from it).
  kit::Bytes rightHalf;
};

// Checks the bytes of a BMP file (`path` names it in errors), in this order: width (fatal
// WrongWidth), height (fatal WrongHeight) and colour count (fatal WrongColourCount; the colour
// count is 2 to the power of the bit count at offset 28, so a 24-bit file is fatal
// WrongColourCount too) against the expectation; when bytes 30..53 are not all zero, a
// compression field above 0 (RLE) is fatal CompressedBitmap, and an image-size field larger
// than width * height drops that many bytes more from the end of the file (an editor's
// trailing bytes). A file that is no BMP, is stored top row first, or is too short for its
// rows is a kit::FormatError naming it. The rows are not unpacked yet.
BmpPicture CheckBmp(kit::Bytes data, std::string path, const BmpExpectation& expect);
// Unpacks the rows of a checked picture of 16 or 256 colours: the pixel string when `pixels`,
// and for SplitHalves the right halves. Rows are taken from the end of the file without
// padding: row y (0 = top) is the R bytes that start (y + 1) * R bytes before the end, R being
// width / 2 (16 colours) or width (256 colours).
void UnpackBmpRows(BmpPicture& picture, BmpRows rows, bool pixels);

// Reads graphics folder + `name` (its caller has made sure it exists; a link out of the folder is
// refused), checks it (CheckBmp), counts it as a conversion and unpacks its rows.
BmpPicture ReadBmp(Context& ctx, ConversionCache& cache, const std::string& name, const BmpExpectation& expect);
// The same for the file's bytes read already (ReadNamedFileIfPresent).
BmpPicture ReadBmp(Context& ctx, ConversionCache& cache, const std::string& name, kit::Bytes file,
                   const BmpExpectation& expect);

// The planes of a picture ReadBmp returned, with its record added to the new DATA.BAK:
// PixelsToPlanes of `pixels` (4 bits for 16 colours, 5 for 256), `pixels` being the picture's
// pixel string or the caller's re-ordering of it. The trailer five-plane records end with is
// `trailer` when given, else zeros.
CacheRecord PlanesOfPicture(ConversionCache& cache, const BmpPicture& picture, std::span<const std::uint8_t> pixels,
                            const std::optional<CacheTrailer>& trailer = std::nullopt);
// For a picture its caller converts itself (2 colours): its record is the BMP alone.
void RecordBmpOnly(ConversionCache& cache, const BmpPicture& picture);

// A sprite's hit box in pixels.
struct HitBox {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// The colour a sprite's hit box is drawn in, in the right half of its picture.
constexpr std::uint8_t kHitBoxColour = 12;
// The box around the colour-12 pixels of a sprite picture's right half (ReadBmp's SplitHalves):
// left, top, right, bottom of the first and the last such pixel in reading order, in pixels of
// the sprite. None: nullopt.
std::optional<std::array<std::int64_t, 4>> DrawnHitBox(const BmpPicture& picture);

}  // namespace vexilo

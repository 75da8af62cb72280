/*
 * Builds palette BMP files in memory for export, and checks and unpacks edited ones for import. On
 * the way out a BmpLayout fixes the sizes, BmpImage lays down header and palette and hands out
 * rows, and each file is charged to the run's byte total before it is written. On the way in
 * CheckBmp must run first: UnpackBmpRows relies on its length check and its trimming, because rows
 * are found by counting from the end of the file. PlanesOfPicture and DrawnHitBox then work on the
 * unpacked pixels.
 */
#include "graphics/images/bmp.h"

#include <algorithm>
#include <stdexcept>

#include "graphics/base/fileops.h"
#include "graphics/base/messages.h"
#include "graphics/images/planar.h"
#include "shared/files.h"

namespace vexilo {

namespace {
constexpr std::size_t kHeaderBytes = 54;
constexpr std::uint32_t kInfoHeaderBytes = 40;
}  // namespace

BmpLayout LayoutOfBmp(int colours, std::size_t width, std::size_t height) {
  BmpLayout l;
  l.colours = colours;
  l.width = width;
  l.height = height;
  std::size_t alignPixels = 0, pixelsPerByte = 0;
  switch (colours) {
    case 2: l.bitsPerPixel = 1, alignPixels = 32, pixelsPerByte = 8; break;
    case 16: l.bitsPerPixel = 4, alignPixels = 8, pixelsPerByte = 2; break;
    case 256: l.bitsPerPixel = 8, alignPixels = 4, pixelsPerByte = 1; break;
    default:
      throw std::invalid_argument("Bitmap error! Invalid bitmap type:" + FormatNumber(colours));
  }
  // alignPixels is how many pixels fill 4 bytes, so the width is rounded up to a full group before
  // it becomes bytes: 10 pixels at 16 colours round to 16, which is a stride of 8.
  l.stride = (width + alignPixels - 1) / alignPixels * alignPixels / pixelsPerByte;
  l.pixelOffset = kHeaderBytes + 4 * static_cast<std::size_t>(colours);
  l.fileSize = l.pixelOffset + height * l.stride;
  return l;
}

BmpImage::BmpImage(const BmpLayout& layout, const Palette& palette) : layout_(layout) {
  kit::ByteWriter w;
  w.appendString("BM");
  w.appendU32(static_cast<std::uint32_t>(layout.fileSize));
  w.appendU32(0);
  w.appendU32(static_cast<std::uint32_t>(layout.pixelOffset));
  w.appendU32(kInfoHeaderBytes);
  w.appendU32(static_cast<std::uint32_t>(layout.width));
  w.appendU32(static_cast<std::uint32_t>(layout.height));
  w.appendU16(1);
  w.appendU32(static_cast<std::uint32_t>(layout.bitsPerPixel));
  // The fields so far take 32 bytes, so this adds 22 zeros. Bytes 30 to 53 are then all zero, and
  // CheckBmp skips its compression and image-size checks for a file still in this form.
  w.appendZeros(kHeaderBytes - w.size());
  if (layout.colours == 2) {
    w.appendBytes(std::span<const std::uint8_t>(palette.base).subspan(0, 4));
    // Two-colour files take entries 0 and 15 of the base palette, bytes 0 to 3 and 60 to 63.
    w.appendBytes(std::span<const std::uint8_t>(palette.base).subspan(15 * 4, 4));
  } else {
    w.appendBytes(palette.base);
    if (layout.colours == 256) w.appendBytes(palette.extension);
  }
  bytes_ = w.take();
  bytes_.resize(layout.fileSize, 0);
}

std::span<std::uint8_t> BmpImage::Row(std::size_t y) {
  // A 16-colour image of 8 x 2 has a stride of 4 and a size of 118 + 8 = 126: row 0 starts at 122,
  // row 1 at 118. y must be below the height, and the image not yet taken, since Take moves the
  // bytes away.
  return std::span<std::uint8_t>(bytes_).subspan(layout_.fileSize - (y + 1) * layout_.stride, layout_.stride);
}

Palette PaletteOfRun(const Context& ctx) {
  const Settings& s = ctx.settings;
  return s.palette ? *s.palette : BuildPalette(std::nullopt, s.transparency, s.transparencyColour);
}

void ChargePictureBytes(Context& ctx, const std::string& path, std::uint64_t fileSize) {
  ctx.pictureBytesCreated += fileSize;
  if (ctx.pictureBytesCreated > ctx.pictureBytesLimit)
    throw kit::FormatError(path, "the pictures of this run would pass " +
                                     std::to_string(ctx.pictureBytesLimit >> 20) +
                                     " MB, far more than any episode holds: the game's picture tables ask for more "
                                     "and larger pictures than their data can fill");
}

void WriteBmp(Context& ctx, const std::string& name, BmpImage image) {
  const std::string path = ctx.settings.graphicsFolder + name;
  ChargePictureBytes(ctx, path, image.layout().fileSize);
  WriteDataFile(ctx, path, image.Take());
}

void BmpFile::Close() {
  // Take leaves the image empty, so a second Close keeps the bytes already handed to output_.
  if (!image_.bytes().empty()) output_.bytes() = image_.Take();
  output_.Close();
}

BmpFile CreateBmp(Context& ctx, int colours, std::size_t width, std::size_t height, const std::string& name) {
  const std::string path = ctx.settings.graphicsFolder + name;
  BmpLayout layout;
  try {
    layout = LayoutOfBmp(colours, width, height);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(std::string(e.what()) + " in " + path);
  }
  // Charged before OpenForWrite, so a picture over the limit throws with its file not yet opened.
  ChargePictureBytes(ctx, path, layout.fileSize);
  return BmpFile(OpenForWrite(ctx, path), BmpImage(layout, PaletteOfRun(ctx)));
}

namespace {

constexpr std::size_t kWidthAt = 18, kHeightAt = 22, kBitCountAt = 28, kCompressionAt = 30, kImageSizeAt = 34;
constexpr std::size_t kExtraFieldsFrom = 30, kExtraFieldsTo = 54;

int PlaneCountOf(int colours) { return colours == 16 ? 4 : colours == 256 ? 5 : 0; }

// Bytes of the pixel string of one row, and how many of them make one byte of each plane.
std::size_t PixelRowBytes(int colours, std::size_t width, BmpRows rows) {
  if (colours == 16) return width / 2;
  if (colours == 256) return rows == BmpRows::SplitHalves ? width / 2 : width;
  return 0;
}

}  // namespace

BmpPicture CheckBmp(kit::Bytes data, std::string path, const BmpExpectation& expect) {
  BmpPicture pic;
  pic.path = std::move(path);
  pic.slot = expect.slot;
  // The length test stands first so that data[0], data[1] and the fixed header offsets read below
  // are inside the file.
  if (data.size() < kHeaderBytes || data[0] != 'B' || data[1] != 'M')
    throw kit::FormatError(pic.path, "it is not a BMP file (no \"BM\" and 54-byte header at its start)");
  kit::ByteReader r(data, pic.path);
  const std::uint32_t width = r.u32At(kWidthAt);
  const std::int32_t height = static_cast<std::int32_t>(r.u32At(kHeightAt));
  const unsigned bitCount = data[kBitCountAt];
  // The bit count is a byte from the file and can reach 255; shifting by 64 or more would be
  // undefined, so 32 and up give 0, which matches no supported colour count. 24 gives 16777216.
  const std::uint64_t colours = bitCount < 32 ? std::uint64_t{1} << bitCount : 0;
  // A negative height stores the rows top first; it cannot match an expected height either.
  if (height < 0)
    throw kit::FormatError(pic.path, "its rows are stored top row first (a negative height); save it again as an "
                                     "ordinary bottom-up BMP");
  if (expect.width > 0 && width != expect.width) throw VexiloError(MessageCode::WrongWidth, pic.path);
  if (expect.height > 0 && static_cast<std::size_t>(height) != expect.height) throw VexiloError(MessageCode::WrongHeight, pic.path);
  if (colours != static_cast<std::uint64_t>(expect.colours)) throw VexiloError(MessageCode::WrongColourCount, pic.path);

  const bool extraFields = std::any_of(data.begin() + kExtraFieldsFrom, data.begin() + kExtraFieldsTo,
                                       [](std::uint8_t b) { return b != 0; });
  if (extraFields) {
    if (r.u32At(kCompressionAt) > 0) throw VexiloError(MessageCode::CompressedBitmap, pic.path);
    const std::uint64_t imageSize = r.u32At(kImageSizeAt);
    // Compares a byte count with a pixel count, which agree at 256 colours: 32 x 4 pixels with an
    // image size of 130 drop 2 bytes. Left in place, those bytes would shift every row, as rows
    // are counted from the end. The product stays below 2^63, so 64 bits hold it.
    const std::uint64_t pixels = std::uint64_t{width} * static_cast<std::uint64_t>(height);
    if (imageSize > pixels) {
      const std::uint64_t drop = imageSize - pixels;
      if (drop > data.size() - kHeaderBytes)
        throw kit::FormatError(pic.path, "its image-size field (" + std::to_string(imageSize) +
                                             ") asks to drop more trailing bytes than the file holds");
      data.resize(data.size() - static_cast<std::size_t>(drop));
    }
  }
  // DATA.BAK finds a record's end by the BMP's own size field: keep it true.
  if (data.size() > 0xFFFFFFFFu) throw kit::FormatError(pic.path, "it is larger than 4 GB");
  for (std::size_t b = 0; b < 4; ++b) data[2 + b] = static_cast<std::uint8_t>(data.size() >> (8 * b));

  pic.width = width;
  pic.height = static_cast<std::size_t>(height);
  pic.colours = expect.colours;
  const std::size_t rowBytes = PixelRowBytes(pic.colours, pic.width, expect.rows);
  const std::size_t fileRow = pic.colours == 256 ? pic.width : rowBytes;  // bytes of one row in the file
  // The rows must lie after the header; height < 2^31 and width < 2^32 keep this in range.
  const std::uint64_t needed = std::uint64_t{fileRow} * pic.height;
  // UnpackBmpRows relies on this: with it, every row start counted back from the end falls at or
  // after byte 54.
  if (needed > data.size() - kHeaderBytes)
    throw kit::FormatError(pic.path, "its " + std::to_string(pic.height) + " pixel rows need " + std::to_string(needed) +
                                         " bytes, but it holds only " + std::to_string(data.size() - kHeaderBytes) +
                                         " after its header");
  pic.file = std::move(data);
  return pic;
}

void UnpackBmpRows(BmpPicture& pic, BmpRows rows, bool unpack) {
  const std::size_t rowBytes = PixelRowBytes(pic.colours, pic.width, rows);
  const std::size_t fileRow = pic.colours == 256 ? pic.width : rowBytes;  // bytes of one row in the file
  const std::size_t pixelBytes = rowBytes * pic.height;
  const bool split = pic.colours == 256 && rows == BmpRows::SplitHalves;
  if (unpack) pic.pixels.reserve(pixelBytes);
  // The right half is collected even when `unpack` is false, for a caller that wants just the hit
  // box.
  if (split) pic.rightHalf.reserve(pixelBytes);
  const std::size_t length = pic.file.size();
  // Rows without bytes (a width of 0, or 1 at 16 colours) add nothing: a stated height of
  // two billion must not cost as many turns of the loop.
  for (std::size_t y = 0; fileRow > 0 && y < pic.height; ++y) {
    // At 256 colours a 16 x 2 file is 1110 bytes long: row 0 starts at 1094 and row 1 at 1078.
    // Split, row 0 gives bytes 1094 to 1101 to pixels and 1102 to 1109 to rightHalf.
    const auto row = pic.file.begin() + static_cast<std::ptrdiff_t>(length - (y + 1) * fileRow);
    if (unpack) pic.pixels.insert(pic.pixels.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    if (split)
      pic.rightHalf.insert(pic.rightHalf.end(), row + static_cast<std::ptrdiff_t>(rowBytes),
                           row + static_cast<std::ptrdiff_t>(2 * rowBytes));
  }
}

BmpPicture ReadBmp(Context& ctx, ConversionCache& cache, const std::string& name, const BmpExpectation& expect) {
  return ReadBmp(ctx, cache, name, ReadNamedFile(ctx.settings.graphicsFolder + name), expect);
}

BmpPicture ReadBmp(Context& ctx, ConversionCache& cache, const std::string& name, kit::Bytes file,
                   const BmpExpectation& expect) {
  const std::string path = ctx.settings.graphicsFolder + name;
  BmpPicture pic = CheckBmp(std::move(file), path, expect);
  cache.CountConversion();
  if (PlaneCountOf(pic.colours) > 0) UnpackBmpRows(pic, expect.rows, true);
  return pic;
}

CacheRecord PlanesOfPicture(ConversionCache& cache, const BmpPicture& picture, std::span<const std::uint8_t> pixels,
                            const std::optional<CacheTrailer>& trailer) {
  CacheRecord record;
  record.planes = PixelsToPlanes(picture.colours == 256 ? 5 : 4, pixels);
  if (trailer) record.trailer = *trailer;
  // The record pairs the planes with the file's own bytes, even when `pixels` is a re-ordering of
  // them.
  cache.Store(picture.slot, picture.file, record, picture.path);
  return record;
}

void RecordBmpOnly(ConversionCache& cache, const BmpPicture& picture) {
  cache.Store(picture.slot, picture.file, CacheRecord{}, picture.path);
}

std::optional<std::array<std::int64_t, 4>> DrawnHitBox(const BmpPicture& picture) {
  const kit::Bytes& half = picture.rightHalf;
  const std::size_t width = picture.width / 2;
  const auto first = std::find(half.begin(), half.end(), kHitBoxColour);
  if (first == half.end() || width == 0) return std::nullopt;
  const auto last = std::find(half.rbegin(), half.rend(), kHitBoxColour);
  const auto a = static_cast<std::size_t>(first - half.begin());
  // Turns a distance from the end into an index: with 96 pixels and the last match 3 before the
  // final one, b is 96 - 1 - 3 = 92.
  const auto b = half.size() - 1 - static_cast<std::size_t>(last - half.rbegin());
  // Splits an index into column and row: in a sprite 16 wide, 35 is column 3 of row 2 and 92 is
  // column 12 of row 5. Both corners are inclusive and come from reading order, not from minima
  // and maxima, so they fit a drawn rectangle.
  return std::array<std::int64_t, 4>{static_cast<std::int64_t>(a % width), static_cast<std::int64_t>(a / width),
                                     static_cast<std::int64_t>(b % width), static_cast<std::int64_t>(b / width)};
}

}  // namespace vexilo

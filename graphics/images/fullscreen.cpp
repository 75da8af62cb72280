/*
 * Turns the packed picture files of the games into four bit planes and a 16-colour bitmap, and
 * packs planes for writing. For reading, UnpackFullscreen, MoxyPicture and IntroPicture each yield
 * a PlanarPicture, which PlanarPictureImage converts to a BmpImage. For writing, the planes of a
 * picture are joined in the order blue, green, red, intensity and then coded. The episode number
 * selects the coding in both directions, so the switches of UnpackFullscreen and PackFullscreen
 * must change together. CheckPlanarPicture belongs before PackFullscreen, which narrows the sizes
 * to 16 bits without testing them.
 */
#include "graphics/images/fullscreen.h"

#include <algorithm>

#include "graphics/base/error.h"
#include "graphics/images/latch_pictures.h"
#include "graphics/images/runlength.h"
#include "shared/files.h"
#include "shared/huffman.h"

namespace vexilo {

namespace {

constexpr std::size_t kScreenPlane = kScreenWidth / 8 * kScreenHeight;  // 8000
// The explicit length keeps the zero byte in the mark; built from the literal alone, the view
// would end before it.
constexpr std::string_view kPictureMark{"PIC\0", 4};
constexpr std::size_t kMoxyTilePicture = 128;
constexpr std::size_t kPaddedScreenPlane = 8192;
constexpr std::size_t kVornPackedLimit = 32768;

// Four planes of a `width` x `height` picture at `offset` of `data`, one after the other.
PlanarPicture PlanesAt(kit::Bytes data, std::size_t offset, std::size_t widthBytes, std::size_t height,
                       const std::string& fileName) {
  PlanarPicture p;
  p.planeSize = widthBytes * height;
  // Checked while `data` still holds the bytes, because the move below hands them to the picture.
  kit::ByteReader(data, fileName).require(offset, 4 * p.planeSize, "the four planes of its picture");
  p.planes = std::move(data);
  p.planeOffset = offset;
  p.width = widthBytes * 8;
  p.height = height;
  return p;
}

// Four screen planes, planeSize bytes apart (the unpacked length / 4).
PlanarPicture ScreenPlanes(kit::Bytes data, const std::string& fileName) {
  // 32768 unpacked bytes give planes 8192 bytes apart, 32000 give 8000; either way the picture is
  // the first 8000 bytes of each plane.
  const std::size_t planeSize = data.size() / 4;
  if (planeSize < kScreenPlane)
    throw kit::FormatError(fileName, "the unpacked picture has " + std::to_string(data.size()) +
                                         " bytes, too few for four planes of a 320 x 200 picture");
  PlanarPicture p;
  p.planes = std::move(data);
  p.planeSize = planeSize;
  p.width = kScreenWidth;
  p.height = kScreenHeight;
  return p;
}

bool HasPictureMark(std::span<const std::uint8_t> data) {
  return data.size() >= kPictureMark.size() && std::equal(kPictureMark.begin(), kPictureMark.end(), data.begin());
}

// Takes the first four planes only, so a mask plane is left out. `padTo` lengthens short planes
// with zeros and never cuts a longer one; 0 leaves all four as they are.
kit::Bytes JoinedPlanes(const PlaneSet& planes, std::size_t padTo) {
  kit::Bytes out;
  for (std::size_t k = 0; k < 4; ++k) {
    kit::Bytes plane = planes.plane[k];
    if (plane.size() < padTo) plane.resize(padTo, 0);
    out.insert(out.end(), plane.begin(), plane.end());
  }
  return out;
}

// "PIC", a zero byte, or nothing; then u16 width in bytes, u16 height and the planes.
kit::Bytes PictureData(const BmpPicture& pic, const PlaneSet& planes, bool marked) {
  kit::ByteWriter w;
  if (marked) w.appendString(kPictureMark);
  // The field counts bytes, so 320 pixels are stored as 40. The division drops a remainder, which
  // is why the width must be a multiple of 8.
  w.appendU16(static_cast<std::uint32_t>(pic.width / 8));
  w.appendU16(static_cast<std::uint32_t>(pic.height));
  w.appendBytes(JoinedPlanes(planes, 0));
  return w.take();
}

}  // namespace

PlanarPicture UnpackFullscreen(int episode, const kit::Bytes& file, const std::string& fileName) {
  switch (episode) {
    case 1:
    case 2:
    case 3:
      return ScreenPlanes(RleVornDecode(file, fileName), fileName);
    case 9: {
      if (!kit::IsHuffContainer(file)) throw VexiloError(MessageCode::NotHuffmanCompressed, fileName);
      // The container states its own unpacked length at offset 4; getting fewer bytes than that,
      // or no picture mark, counts as corrupt data.
      const std::size_t length = kit::ByteReader(file, fileName).u32At(4);
      kit::Bytes data = kit::HuffmanExpandEmbedded(file, kit::kHuffHeaderSize, length, 8, fileName);
      if (data.size() < length || !HasPictureMark(data)) throw VexiloError(MessageCode::HuffmanDataCorrupt, fileName);
      kit::ByteReader d(data, fileName);
      return PlanesAt(data, 8, d.u16At(4), d.u16At(6), fileName);
    }
    case 11: {
      kit::Bytes data = RleFeDecode(file, fileName);
      kit::ByteReader d(data, fileName);
      return PlanesAt(data, 4, d.u16At(0), d.u16At(2), fileName);
    }
    case 13: {
      kit::Bytes data = RleFeDecode(file, fileName);
      if (!HasPictureMark(data)) {
        // The error quotes bytes 4 to 7 of the packed file, not of the unpacked data. The limits
        // shorten the quote, down to nothing, when the file ends earlier.
        const std::size_t from = std::min<std::size_t>(4, file.size()), to = std::min<std::size_t>(8, file.size());
        throw VexiloError::WithText(MessageCode::NotAFendoScreen, fileName, std::string(file.begin() + static_cast<std::ptrdiff_t>(from),
                                                             file.begin() + static_cast<std::ptrdiff_t>(to)));
      }
      kit::ByteReader d(data, fileName);
      return PlanesAt(data, 8, d.u16At(4), d.u16At(6), fileName);
    }
    default:  // episode 10, and any other: the planes as they are
      return ScreenPlanes(file, fileName);
  }
}

BmpImage PlanarPictureImage(const PlanarPicture& picture, const Palette& palette) {
  const std::size_t rowBytes = picture.width / 2;
  // Bytes used of each plane, which can be fewer than planeSize: a padded 320 x 200 screen uses
  // 8000 of 8192 and yields 32000 bytes of pixels, 160 a row.
  const std::size_t byteCount = picture.width / 8 * picture.height;
  const kit::Bytes pixels = PlanesToPixels(4, picture.planes, picture.planeSize, picture.planeOffset, byteCount);
  BmpImage bmp(16, picture.width, picture.height, palette);
  for (std::size_t y = 0; y < picture.height; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes), rowBytes, bmp.Row(y).begin());
  return bmp;
}

std::size_t MoxyPictureCount(std::span<const std::uint8_t> file, const std::string& fileName) {
  kit::ByteReader f(file, fileName);
  const std::size_t count = f.u32At(0);
  f.require(4, 4 * count, "its picture offsets");
  return count;
}

PlanarPicture MoxyPicture(std::span<const std::uint8_t> file, const std::string& fileName, std::size_t i) {
  kit::ByteReader f(file, fileName);
  const std::size_t count = f.u32At(0);
  const std::size_t from = f.u32At(4 + 4 * i);
  // A picture ends where the next one starts, and the last one at the end of the file. Expects `i`
  // to be below MoxyPictureCount.
  const std::size_t to = i + 1 < count ? f.u32At(8 + 4 * i) : file.size();
  if (from > to || to > file.size())
    throw kit::FormatError(fileName, "picture " + std::to_string(i) + " lies outside the file");
  std::size_t width = 16, height = 16, rows = from;
  // The length alone tells the two forms apart: four planes of 16 rows of 2 bytes make 128. Other
  // lengths start with a 4-byte header holding sizes less one, so a stored 319 means 320.
  if (to - from != kMoxyTilePicture) {
    width = std::size_t{f.u16At(from)} + 1;
    height = std::size_t{f.u16At(from + 2)} + 1;
    rows = from + 4;
  }
  const std::size_t widthBytes = (width + 7) / 8;
  f.require(rows, 4 * widthBytes * height, "the rows of picture " + std::to_string(i));
  // Each row holds its plane rows intensity, blue, green, red: gather them into planes
  // blue, green, red, intensity.
  PlanarPicture p;
  p.planeSize = widthBytes * height;
  p.planes.resize(4 * p.planeSize);
  p.width = widthBytes * 8;
  p.height = height;
  static constexpr std::size_t kPlaneOfRowPart[4] = {3, 0, 1, 2};
  // For a 16 x 16 picture, row 1, part 2 (green) is read at rows + (4 + 2) * 2 = rows + 12 and
  // goes to 1 * 32 + 1 * 2 = 34, the second row of plane 1.
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t part = 0; part < 4; ++part)
      std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(rows + (4 * y + part) * widthBytes), widthBytes,
                  p.planes.begin() + static_cast<std::ptrdiff_t>(kPlaneOfRowPart[part] * p.planeSize + y * widthBytes));
  return p;
}

PlanarPicture IntroPicture(const kit::Bytes& file, const std::string& fileName) {
  return PlanesAt(RleFeDecode(file, fileName), 0, kIntroWidth / 8, kIntroHeight, fileName);
}

// ---- Import

void CheckPlanarPicture(const BmpPicture& pic) {
  if (pic.width % 8 != 0) throw VexiloError(MessageCode::WidthNotEightPixels, pic.path);
  // The width limit applies to bytes, not pixels, since that is what the u16 field holds.
  if (pic.width / 8 > 0xFFFF || pic.height > 0xFFFF)
    RefuseTooLarge(pic.path, "picture files hold widths and heights below 65536 bytes and rows");
}

PackedPicture PackFullscreen(int episode, const BmpPicture& pic, const PlaneSet& planes) {
  PackedPicture out;
  switch (episode) {
    case 1:
    case 2:
    case 3:
      out.bytes = RleVornEncode(JoinedPlanes(planes, kPaddedScreenPlane));
      // The packed bytes are returned even when over the limit, so the caller has to look at the
      // flag before using them.
      out.tooComplex = out.bytes.size() > kVornPackedLimit;
      break;
    case 9:
      out.bytes = kit::MakeHuffContainer(PictureData(pic, planes, true));
      break;
    case 11:
      out.bytes = RleFeEncode(PictureData(pic, planes, false));
      break;
    case 13:
      out.bytes = RleFeEncode(PictureData(pic, planes, true));
      // The zero byte follows the coded data and is not part of what is encoded.
      out.bytes.push_back(0);
      break;
    default:  // episode 10
      out.bytes = JoinedPlanes(planes, kPaddedScreenPlane);
      break;
  }
  return out;
}

kit::Bytes PackIntroPicture(const PlaneSet& planes) { return RleFeEncode(JoinedPlanes(planes, 0)); }

}  // namespace vexilo

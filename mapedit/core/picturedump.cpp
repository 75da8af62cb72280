/*
 * Builds a 16-colour picture from cell images, encodes it in memory as ILBM or Apple Preferred,
 * and settles a dump's format and file name. StartPicture makes a picture without lines,
 * AppendCellRow adds a row of cells below those present, and AssemblePicture runs both over a
 * whole area. Each pixel line is stored as its four plane rows one after another, a layout that
 * the pixel readers, the encoders and AppendCellRow share and that must change in all of them
 * together.
 */
#include "mapedit/core/picturedump.h"

#include <algorithm>
#include <stdexcept>

#include "shared/dosname.h"

namespace qor5 {

namespace {

// IFF numbers have the high byte first: 320 goes out as 01 40. Wider values are passed down as
// they are, so this counts on appendU8 keeping only the low eight bits.
void AppendBE16(kit::ByteWriter& out, std::uint32_t v) {
  out.appendU8(v >> 8);
  out.appendU8(v);
}
void AppendBE32(kit::ByteWriter& out, std::uint32_t v) {
  AppendBE16(out, v >> 16);
  AppendBE16(out, v);
}

// Both encoders call this first: their size fields hold 16 bits, and their loops index the planes
// by width and height. A picture that has no lines yet is refused too.
void RequireEncodable(const PlanarPicture& p) {
  if (p.width == 0 || p.height == 0 || p.width > 65535 || p.height > 65535 || p.width % 8 != 0)
    throw std::invalid_argument("picture dump: the picture must be 1..65535 pixels each way, whole bytes wide");
  if (p.rows.size() != std::size_t{p.RowBytes()} * p.height)
    throw std::invalid_argument("picture dump: the planes do not match the picture's size");
}

}  // namespace

PlanarPicture PlanarPicture::Blank(std::uint32_t width, std::uint32_t height) {
  PlanarPicture p;
  p.width = width;
  p.height = height;
  p.rows.assign(std::size_t{p.RowBytes()} * height, 0);
  return p;
}

// For x = 10 the pixel is bit 5 of byte 1 in each plane row; set in planes 0 and 2, it gives
// colour 5. The caller keeps x below the width, since a larger one reads bytes of another plane or
// line.
std::uint8_t PlanarPicture::Pixel(std::uint32_t x, std::uint32_t y) const {
  const std::size_t row = std::size_t{y} * RowBytes() + x / 8;
  const int bit = 7 - static_cast<int>(x % 8);
  std::uint8_t colour = 0;
  for (std::uint32_t p = 0; p < 4; ++p) colour |= static_cast<std::uint8_t>(((rows.at(row + p * PlaneRowBytes()) >> bit) & 1) << p);
  return colour;
}

void PlanarPicture::IndexedRow(std::uint32_t y, std::span<std::uint8_t> out) const {
  if (y >= height || out.size() != width) throw std::invalid_argument("IndexedRow: no such row, or not the picture's width");
  // Each byte of a plane row, spread to the eight pixels it holds: bit 7 to the first pixel.
  static const auto kSpread = [] {
    // Built once, on the first call. Entry 0x81 is 1,0,0,0,0,0,0,1.
    std::array<std::array<std::uint8_t, 8>, 256> spread{};
    for (std::size_t v = 0; v < 256; ++v)
      for (std::size_t b = 0; b < 8; ++b) spread[v][b] = static_cast<std::uint8_t>((v >> (7 - b)) & 1);
    return spread;
  }();
  const std::uint32_t planeRow = PlaneRowBytes();
  const std::uint8_t* row = rows.data() + std::size_t{y} * RowBytes();
  // Plane p supplies bit p of the colour, as in Pixel, but eight pixels are made from each group
  // of four bytes.
  for (std::uint32_t i = 0; i < planeRow; ++i) {
    std::uint8_t* pixels = out.data() + std::size_t{i} * 8;
    for (std::size_t b = 0; b < 8; ++b)
      pixels[b] = static_cast<std::uint8_t>(kSpread[row[i]][b] | kSpread[row[planeRow + i]][b] << 1 |
                                            kSpread[row[2 * planeRow + i]][b] << 2 | kSpread[row[3 * planeRow + i]][b] << 3);
  }
}

kit::Bytes EncodeIlbm(const PlanarPicture& picture) {
  RequireEncodable(picture);
  const std::uint32_t planeRow = picture.PlaneRowBytes();
  const std::uint32_t paddedRow = planeRow + planeRow % 2;  // ILBM rows have an even length
  const std::uint64_t body = std::uint64_t{picture.height} * 4 * paddedRow;

  kit::ByteWriter out;
  out.appendString("FORM");
  // The 40 bytes besides the body are the ILBM tag (4), the BMHD header and data (8 + 20) and the
  // BODY header (8). The FORM tag and this length field are not counted.
  AppendBE32(out, static_cast<std::uint32_t>(body + 40));
  out.appendString("ILBM");
  out.appendString("BMHD");
  AppendBE32(out, 20);
  AppendBE16(out, picture.width);
  AppendBE16(out, picture.height);
  AppendBE16(out, 0);  // x origin
  AppendBE16(out, 0);  // y origin
  out.appendU8(4);     // planes
  out.appendU8(0);     // no masking
  out.appendU8(0);     // no compression
  out.appendU8(0);     // pad
  AppendBE16(out, 0);  // transparent colour
  out.appendU8(1);     // x aspect
  out.appendU8(1);     // y aspect
  AppendBE16(out, 320);
  AppendBE16(out, 200);
  out.appendString("BODY");
  AppendBE32(out, static_cast<std::uint32_t>(body));
  // The picture already has ILBM's order, plane rows interleaved line by line, so each is copied
  // whole. An odd one gets a zero byte: a picture 8 pixels wide writes 2 bytes per plane row.
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t p = 0; p < 4; ++p) {
      const std::size_t at = std::size_t{y} * picture.RowBytes() + std::size_t{p} * planeRow;
      out.appendBytes(std::span<const std::uint8_t>(picture.rows).subspan(at, planeRow));
      if (paddedRow != planeRow) out.appendU8(0);
    }
  return out.take();
}

// Stores the line as literal runs without compressing it. A run's first byte has its top two bits
// clear and the length less one in the other six, hence at most 64 bytes: a line of 160 becomes
// runs of 64, 64 and 32, 163 bytes in all.
kit::Bytes PackApplePreferredLine(std::span<const std::uint8_t> line) {
  kit::ByteWriter out;
  for (std::size_t at = 0; at < line.size(); at += 64) {
    const std::size_t run = std::min<std::size_t>(64, line.size() - at);
    out.appendU8(static_cast<std::uint32_t>(run - 1));
    out.appendBytes(line.subspan(at, run));
  }
  return out.take();
}

kit::Bytes EncodeApplePreferred(const PlanarPicture& picture) {
  RequireEncodable(picture);
  const std::uint32_t lines = picture.height;
  // The lines are packed before anything is written, because the block's length and the table of
  // packed sizes come ahead of the data.
  std::vector<kit::Bytes> packed;
  packed.reserve(lines);
  kit::Bytes pixels(picture.width / 2);
  for (std::uint32_t y = 0; y < lines; ++y) {
    // Two pixels share a byte, the left one in the high half. The width is a multiple of 8 by now,
    // so x + 1 stays inside the line.
    for (std::uint32_t x = 0; x < picture.width; x += 2)
      pixels[x / 2] = static_cast<std::uint8_t>(picture.Pixel(x, y) << 4 | picture.Pixel(x + 1, y));
    packed.push_back(PackApplePreferredLine(pixels));
  }
  // The fixed 49 bytes are the length itself (4), the counted name (5), mode, width, table count
  // and line count (2 each) and 16 colours (32). Each line adds 4 for its entry in the table.
  std::uint64_t length = 49 + std::uint64_t{4} * lines;
  for (const auto& line : packed) length += line.size();

  kit::ByteWriter out;
  out.appendU32(static_cast<std::uint32_t>(length));
  out.appendU8(4);
  out.appendString("MAIN");
  out.appendU16(0);  // master mode
  out.appendU16(picture.width);
  out.appendU16(1);  // colour tables
  for (std::uint16_t c : kApplePreferredColours) out.appendU16(c);
  out.appendU16(lines);
  for (const auto& line : packed) {
    out.appendU16(static_cast<std::uint32_t>(line.size()));
    out.appendU16(0);  // line mode
  }
  for (const auto& line : packed) out.appendBytes(line);
  return out.take();
}

namespace {

bool EndsInPng(std::string_view typed) {
  return typed.size() >= 4 && kit::dos::Upper(typed.substr(typed.size() - 4)) == ".PNG";
}

}  // namespace

// A typed .png ending, in any case, wins over the chosen format.
DumpFormat DumpFormatFor(std::string_view typed, DumpFormat chosen) { return EndsInPng(typed) ? DumpFormat::Png : chosen; }

// The name is cut to eight characters and then at its first dot: "castle.old" as ILBM becomes
// "castle.LBM". A name with nothing before the dot is refused.
Checked<std::string> DumpFileName(std::string_view typed, DumpFormat format) {
  if (format == DumpFormat::Png && EndsInPng(typed)) typed.remove_suffix(4);
  std::string_view name = typed.substr(0, 8);
  name = name.substr(0, name.find('.'));
  // The explicit length 4 makes the NUL one of the refused characters; without it the set would
  // end at the colon.
  if (name.empty() || name.find_first_of(std::string_view("\\/:\0", 4)) != std::string_view::npos)
    return Refusal{kDumpNameRefusal};
  // Indexed by the value of DumpFormat, so the order here must follow that enum.
  static constexpr const char* kSuffixes[] = {".LBM", ".APP", ".PNG"};
  return std::string(name) + kSuffixes[static_cast<int>(format)];
}

PlanarPicture StartPicture(std::uint32_t cellsWide, std::uint32_t cellPixels) {
  return PlanarPicture::Blank(cellsWide * cellPixels, 0);
}

// The row asked of the source comes from the height so far, so rows are added from the top down
// with one cell size throughout. An empty image means the source gave up: the bytes added for this
// row are dropped and the picture stays as it was.
bool AppendCellRow(PlanarPicture& picture, std::uint32_t cellPixels, const CellImageSource& cell) {
  if (cellPixels != 8 && cellPixels != 16 && cellPixels != 32)
    throw std::invalid_argument("AppendCellRow: cells are 8, 16 or 32 pixels");
  const std::uint32_t cellsWide = picture.width / cellPixels;
  const std::uint32_t row = picture.height / cellPixels;
  const std::uint32_t cellRow = cellPixels / 8;  // bytes of one plane row of a cell
  const std::size_t cellPlane = std::size_t{cellPixels} * cellRow;
  const std::size_t start = picture.rows.size();
  picture.rows.resize(start + std::size_t{picture.RowBytes()} * cellPixels, 0);
  for (std::uint32_t c = 0; c < cellsWide; ++c) {
    const std::span<const std::uint8_t> image = cell(c, row);
    if (image.empty()) {
      picture.rows.resize(start);
      return false;
    }
    if (image.size() != EgaCellBytes(cellPixels)) {
      picture.rows.resize(start);
      throw std::invalid_argument("AppendCellRow: a cell image has the wrong size");
    }
    for (std::uint32_t y = 0; y < cellPixels; ++y)
      for (std::uint32_t p = 0; p < 4; ++p) {
        const auto from = image.subspan(p * cellPlane + std::size_t{y} * cellRow, cellRow);
        const std::size_t to = start + std::size_t{y} * picture.RowBytes() + std::size_t{p} * picture.PlaneRowBytes() +
                               std::size_t{c} * cellRow;
        std::copy(from.begin(), from.end(), picture.rows.begin() + static_cast<std::ptrdiff_t>(to));
      }
  }
  // Raised only once the whole row is in, so the height never counts a row that was dropped.
  picture.height += cellPixels;
  return true;
}

std::optional<PlanarPicture> AssemblePicture(std::uint32_t cellsWide, std::uint32_t cellsHigh,
                                             std::uint32_t cellPixels, const CellImageSource& cell) {
  // With no rows asked for, the result is a picture of height 0, not nullopt, which is kept for a
  // source that gives up.
  PlanarPicture picture = StartPicture(cellsWide, cellPixels);
  for (std::uint32_t r = 0; r < cellsHigh; ++r)
    if (!AppendCellRow(picture, cellPixels, cell)) return std::nullopt;
  return picture;
}

}  // namespace qor5

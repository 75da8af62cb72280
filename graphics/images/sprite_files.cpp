#include "graphics/images/sprite_files.h"

#include <algorithm>

#include "graphics/base/messages.h"
#include "graphics/images/bmp.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/list_sections.h"
#include "graphics/images/listfile.h"
#include "graphics/images/planar.h"
#include "graphics/images/runlength.h"
#include "shared/files.h"
#include "shared/huffman.h"

namespace vexilo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kSpriteEntryBytes = 128, kSpriteNameBytes = 12;
constexpr std::uint8_t kHitBoxColour = 12, kOutsideHitBoxColour = 8;
constexpr std::int64_t kBlankOrigin = 514;  // two blanks (0x2020) divided by 16
constexpr std::size_t kWidestSprite = 56;
constexpr std::int64_t kSpriteValueMin = -32768, kSpriteValueMax = 32767;

std::string NameUpToZero(std::span<const std::uint8_t> bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), 0);
  return std::string(bytes.begin(), end);
}

std::int64_t Unit(const Context& ctx) { return ctx.settings.spriteUnitDivisor > 0 ? ctx.settings.spriteUnitDivisor : 1; }

// Record 0 of a sprite-table entry.
struct SpriteRecord {
  std::size_t widthBytes = 0, height = 0;
  std::size_t locationOffset = 0, locationSegment = 0;
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  std::string name;
  std::int64_t originX = 0, originY = 0;
};

SpriteRecord ReadRecord(const kit::ByteReader& h, std::size_t at) {
  SpriteRecord r;
  r.widthBytes = h.u16At(at);
  r.height = h.u16At(at + 2);
  r.locationOffset = h.u16At(at + 4);
  r.locationSegment = h.u16At(at + 6);
  r.left = h.s16At(at + 8);
  r.top = h.s16At(at + 10);
  r.right = h.s16At(at + 12);
  r.bottom = h.s16At(at + 14);
  r.name = NameUpToZero(h.bytesAt(at + 16, kSpriteNameBytes));
  r.originX = h.s16At(at + 28);
  r.originY = h.s16At(at + 30);
  return r;
}

}  // namespace

std::string SpriteOriginField(std::int64_t rawX, std::int64_t rawY, std::int64_t unit) {
  const std::int64_t x = rawX / unit, y = rawY / unit;
  if ((x == 0 && y == 0) || (rawX / 16 == kBlankOrigin && rawY / 16 == kBlankOrigin)) return {};
  std::string out = "[";
  out.append(std::to_string(x)).append(",").append(std::to_string(y)).append("]");
  return out;
}

PlanarSource UnpackSpriteFile(Context& ctx, const GameData& header, const SpriteTableOffsets& offsets,
                              const kit::Bytes& file, const std::string& fileName, kit::Bytes& storage) {
  switch (ctx.settings.episode) {
    case 9: {
      if (!kit::IsHuffContainer(file)) throw VexiloError(MessageCode::NotHuffmanCompressed, fileName);
      kit::ByteReader f(file, fileName);
      const std::size_t length = f.u32At(4);
      storage = kit::HuffmanExpandEmbedded(file, kit::kHuffHeaderSize, length, 8, fileName);
      if (storage.size() < length) throw VexiloError(MessageCode::HuffmanDataCorrupt, fileName);
      break;
    }
    case 11:
    case 13:
      storage = RleFeDecode(file, fileName);
      break;
    default: {
      kit::ByteReader h(header.bytes, header.fileName);
      return PlanarSource{GameData{file, fileName}, h.u32At(static_cast<std::size_t>(offsets.planeSize))};
    }
  }
  kit::ByteReader d(storage, fileName);
  const std::size_t planeSize = d.u16At(0);
  return PlanarSource{GameData{std::span<const std::uint8_t>(storage).subspan(2), fileName}, planeSize};
}

void ExportSprites(Context& ctx, OutputFile& list, const GameData& header, const SpriteFiles& files,
                   const SpriteTableOffsets& offsets) {
  kit::ByteReader h(header.bytes, header.fileName);
  const std::size_t tablePosition = h.u32At(static_cast<std::size_t>(offsets.table));
  const std::size_t count = h.u16At(static_cast<std::size_t>(offsets.count));
  const std::size_t base = offsets.base > 0 ? h.u32At(static_cast<std::size_t>(offsets.base)) : 0;
  h.require(tablePosition, count * kSpriteEntryBytes, "the sprite table");
  const std::int64_t unit = Unit(ctx);

  ctx.Print("Exporting masked sprites," + FormatNumber(static_cast<std::int64_t>(count)) + "entries...");
  std::string lines = std::string(kLineEnd) + std::string(kLineEnd) + "~MASKED SPRITES:" + std::string(kLineEnd) +
                      std::string(kLineEnd);
  std::string names = files.list + "?";
  kit::Bytes file, storage;
  PlanarSource planes;
  std::size_t previous = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const SpriteRecord r = ReadRecord(h, tablePosition + i * kSpriteEntryBytes);
    const std::size_t location = base + r.locationSegment * 16 + r.locationOffset;
    if (i == 0 || location < previous) {
      const std::string listed = NextListName(names);
      auto other = files.readFrom.find(listed);
      const std::string path = ctx.settings.filesFolder + (other != files.readFrom.end() ? other->second : listed);
      FileExists(path, /*optional=*/false);
      file = kit::ReadFile(path);
      planes = UnpackSpriteFile(ctx, header, offsets, file, path, storage);
      lines += std::string(kLineEnd) + ":" + listed + std::string(kLineEnd);
    }
    previous = location;

    const std::size_t width = r.widthBytes * 8, height = r.height;
    const std::int64_t left = r.left / unit, top = r.top / unit, right = r.right / unit, bottom = r.bottom / unit;
    const std::int64_t w = static_cast<std::int64_t>(width), hh = static_cast<std::int64_t>(height);
    // The box is drawn when the picture can show it: inside the sprite and not inverted;
    // otherwise its numbers go into LIST.TXT.
    const bool drawn = left >= 0 && left <= right && right < w && top >= 0 && top <= bottom && bottom < hh;
    const std::string name = ChunkFileName(ctx.settings.episode, "SPR", static_cast<std::int64_t>(i), "BMP");

    if (width * height > 0) {
      const std::size_t byteCount = r.widthBytes * height;
      const std::uint64_t end = std::uint64_t{location} + 4 * std::uint64_t{planes.planeSize} + byteCount;
      if (end > planes.data.bytes.size())
        throw kit::FormatError(planes.data.fileName, "sprite " + std::to_string(i) + " lies outside the sprite file");
      const kit::Bytes pixels = PlanesToPixels(5, planes.data.bytes, planes.planeSize, location, byteCount);
      BmpFile bmp = CreateBmp(ctx, 256, 2 * width, height, name);
      for (std::size_t y = 0; y < height; ++y) {
        std::span<std::uint8_t> row = bmp.Row(y);
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * width), width, row.begin());
        if (!drawn) continue;
        const std::int64_t yy = static_cast<std::int64_t>(y);
        std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(width), width, kOutsideHitBoxColour);
        const auto half = row.begin() + static_cast<std::ptrdiff_t>(width);
        if (yy >= top && yy <= bottom) std::fill(half + left, half + right + 1, kHitBoxColour);
      }
      bmp.Close();
    }
    const std::string hitBox = drawn ? std::string() : HitBoxField(left, top, right, bottom);
    lines += ListNumber(static_cast<std::int64_t>(i)) + ": " + name + " \"" + r.name + "\" " +
             SpriteOriginField(r.originX, r.originY, unit) + " " + hitBox + std::string(kLineEnd);
  }
  list.Append(lines);
  ctx.PrintLine("done.");
}

// ---- Import

namespace {

bool PadsSpritePlanes(const Context& ctx) { return ctx.settings.episode != 11; }

// A value of the sprite table in game units; one the table's 16 bits cannot hold is refused.
std::int64_t GameUnits(std::int64_t pixels, std::int64_t unit, const std::string& listPath, const std::string& line) {
  const std::int64_t v = pixels * unit;
  if (v < kSpriteValueMin || v > kSpriteValueMax)
    throw kit::FileError(kit::FileError::Kind::Io, listPath,
                         "the line \"" + line + "\" gives a value the sprite table cannot hold (" +
                             std::to_string(kSpriteValueMin / unit) + " to " + std::to_string(kSpriteValueMax / unit) +
                             " pixels)");
  return v;
}

}  // namespace

kit::Bytes PackageSpriteFile(const Context& ctx, const PlaneBuffers& planes, std::size_t planeSize,
                             const std::string& fileName) {
  switch (ctx.settings.episode) {
    case 9:
    case 11:
    case 13: {
      if (planeSize > 0xFFFF) RefuseTooLarge(fileName, "its planes of " + std::to_string(planeSize) +
                                                           " bytes do not fit the 16-bit plane size of the file");
      kit::ByteWriter w;
      w.appendU16(static_cast<std::uint32_t>(planeSize));
      w.appendBytes(planes.Joined(/*withMask=*/true));
      if (ctx.settings.episode == 9) return kit::MakeHuffContainer(w.bytes());
      kit::Bytes out = RleFeEncode(w.bytes());
      out.push_back(0);
      return out;
    }
    default:
      return planes.Joined(/*withMask=*/true);
  }
}

void ImportSprites(Context& ctx, OwnFilesImport& in, const SpriteTableOffsets& offsets, const std::string& firstFile) {
  in.planes.Clear();
  ctx.Print("Importing masked sprites...");
  const std::size_t tablePosition = in.header.size();
  in.PutU32(static_cast<std::size_t>(offsets.table), static_cast<std::uint32_t>(tablePosition));
  const std::int64_t unit = Unit(ctx);
  const std::string& folder = ctx.settings.filesFolder;

  std::string current = firstFile;
  auto closeFile = [&] {
    if (in.redLength() == 0) return;
    const std::size_t planeSize = PadsSpritePlanes(ctx) ? in.planes.RoundedPlaneSize() : in.redLength();
    in.planes.PadTo(planeSize, /*withMask=*/true);
    OutputFile& file = in.Open(ctx, folder + current);
    file.bytes() = PackageSpriteFile(ctx, in.planes, planeSize, folder + current);
    if (offsets.planeSize > 0) in.PutU32(static_cast<std::size_t>(offsets.planeSize), static_cast<std::uint32_t>(planeSize));
    in.planes.Clear();
  };

  std::int64_t largest = -1;
  for (const std::string& line : ListSectionLines(in.listText, "~MASKED SPRITES:")) {
    if (!line.empty() && line.front() == ':') {
      closeFile();
      std::string name = line.substr(1);
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      current = RequirePlainFileName(name, in.listPath);
      continue;
    }
    const std::optional<ListPictureItem> item = ParseListPictureItem(line);
    if (!item) continue;
    const std::size_t index = TableIndex(item->index, in.listPath, line);
    std::string name12 = item->gameName.substr(0, kSpriteNameBytes);
    name12.resize(kSpriteNameBytes, '\0');
    bool comma = false;
    const auto origin = ListField(item->fields, '[', ']', 2, &comma);
    if (origin && !comma) throw VexiloError(MessageCode::SpriteOriginFormat, line);
    const auto field = ListField(item->fields, '(', ')', 4);
    std::array<std::int64_t, 4> box{};
    if (field) std::copy(field->begin(), field->end(), box.begin());

    const std::size_t location = in.redLength();
    std::size_t widthBytes = 0, height = 1;
    if (!item->bmpName.empty()) RequirePlainFileName(item->bmpName, in.listPath);
    const bool present = !item->bmpName.empty() && FileExists(ctx.settings.graphicsFolder + item->bmpName);
    std::array<std::int64_t, 4> units{};
    if (present) {
      const BmpPicture pic = ReadBmp(ctx, in.cache, item->bmpName,
                                     BmpExpectation{.colours = 256,
                                                    .rows = BmpRows::SplitHalves,
                                                    .slot = ClassSlot(SlotClass::Sprite, item->index)});
      const std::size_t width = pic.width / 2;
      if (pic.cacheHit()) {
        for (std::size_t k = 0; k < 4; ++k)
          units[k] = static_cast<std::int16_t>(pic.hit->trailer[2 * k] | pic.hit->trailer[2 * k + 1] << 8);
      } else {
        if (width > kWidestSprite) ReportError(ctx, pic.path, MessageCode::SpriteTooWide, MessageValues{item->bmpName, {}});
        if (pic.width % 16 != 0) throw VexiloError(MessageCode::WidthNotEightPixels, pic.path);
        // The box around the colour-12 pixels of the right half, else the line's field.
        const auto first = std::find(pic.rightHalf.begin(), pic.rightHalf.end(), kHitBoxColour);
        if (first != pic.rightHalf.end()) {
          const auto last = std::find(pic.rightHalf.rbegin(), pic.rightHalf.rend(), kHitBoxColour);
          const auto a = static_cast<std::size_t>(first - pic.rightHalf.begin());
          const auto b = pic.rightHalf.size() - 1 - static_cast<std::size_t>(last - pic.rightHalf.rbegin());
          box = {static_cast<std::int64_t>(a % width), static_cast<std::int64_t>(a / width),
                 static_cast<std::int64_t>(b % width), static_cast<std::int64_t>(b / width)};
        }
        for (std::size_t k = 0; k < 4; ++k) units[k] = GameUnits(box[k], unit, in.listPath, line);
      }
      widthBytes = width / 8;
      height = pic.height;
      if (widthBytes > 0xFFFF || height > 0xFFFF) RefuseTooLarge(pic.path, "the sprite table holds sizes below 65536");
      CacheTrailer trailer{};
      for (std::size_t k = 0; k < 4; ++k) {
        trailer[2 * k] = static_cast<std::uint8_t>(units[k]);
        trailer[2 * k + 1] = static_cast<std::uint8_t>(units[k] >> 8);
      }
      in.planes.Append(PlanesOfPicture(in.cache, pic, pic.pixels, trailer).planes);
    } else {
      // No picture: the entry keeps what its line gives.
      for (std::size_t k = 0; k < 4; ++k) units[k] = GameUnits(box[k], unit, in.listPath, line);
    }
    if (location / 16 > 0xFFFF) RefuseTooLarge(folder + current, "sprites lie beyond the 1 MB a segment can reach");

    kit::ByteWriter r0;
    r0.appendU16(static_cast<std::uint32_t>(widthBytes));
    r0.appendU16(static_cast<std::uint32_t>(height));
    r0.appendU16(static_cast<std::uint32_t>(location % 16));
    r0.appendU16(static_cast<std::uint32_t>(location / 16));
    for (std::int64_t v : units) r0.appendU16(static_cast<std::uint32_t>(v));
    r0.appendString(name12);
    const std::array<std::int64_t, 2> o = origin ? std::array<std::int64_t, 2>{(*origin)[0], (*origin)[1]}
                                                 : std::array<std::int64_t, 2>{};
    r0.appendU16(static_cast<std::uint32_t>(GameUnits(o[0], unit, in.listPath, line)));
    r0.appendU16(static_cast<std::uint32_t>(GameUnits(o[1], unit, in.listPath, line)));
    kit::Bytes entry = r0.take();
    // The shifted copies: one byte wider, no location (a missing picture: width 1, the rest
    // of record 0).
    kit::Bytes shifted = entry;
    shifted[0] = static_cast<std::uint8_t>(widthBytes + 1);
    shifted[1] = static_cast<std::uint8_t>((widthBytes + 1) >> 8);
    if (present) std::fill_n(shifted.begin() + 4, 4, 0);
    for (int k = 0; k < 3; ++k) entry.insert(entry.end(), shifted.begin(), shifted.end());

    const std::size_t at = tablePosition + index * kSpriteEntryBytes;
    if (in.header.size() < at + kSpriteEntryBytes) in.header.resize(at + kSpriteEntryBytes, 0);
    std::copy(entry.begin(), entry.end(), in.header.begin() + static_cast<std::ptrdiff_t>(at));
    largest = std::max(largest, static_cast<std::int64_t>(index));
  }
  closeFile();
  in.PutU16(static_cast<std::size_t>(offsets.count), static_cast<std::uint32_t>(largest + 1));
  ctx.PrintLine("done.");
  const std::int64_t limit = ctx.settings.locationValues[1];
  if (limit > 0 && static_cast<std::int64_t>(in.header.size()) > limit)
    ReportError(ctx, ctx.settings.filesFolder + ctx.settings.headerName + ctx.settings.extension, MessageCode::FileOverwritesGameData);
}

}  // namespace vexilo

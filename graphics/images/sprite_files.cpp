#include "graphics/images/sprite_files.h"

#include <algorithm>

#include "graphics/frontend/messages.h"
#include "graphics/images/bmp.h"
#include "graphics/images/chunkname.h"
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
      if (!kit::IsHuffContainer(file)) throw VexiloError(9, fileName);
      kit::ByteReader f(file, fileName);
      const std::size_t length = f.u32At(4);
      storage = kit::HuffmanExpandEmbedded(file, kit::kHuffHeaderSize, length, 8, fileName);
      if (storage.size() < length) throw VexiloError(10, fileName);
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
        if (yy >= top && yy <= bottom)
          std::fill(row.begin() + static_cast<std::ptrdiff_t>(width) + left, row.begin() + static_cast<std::ptrdiff_t>(width) + right + 1,
                    kHitBoxColour);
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

}  // namespace vexilo

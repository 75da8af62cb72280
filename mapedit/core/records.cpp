/*
 * Converts the map, game and tile-count records between their byte layout in the files and
 * structs. Reading takes each field from a fixed offset after checking the record's size, while
 * most writing appends the fields one after another, so the order of the appends has to reproduce
 * the offsets used for reading. Tile counts are the exception: they are written in place, over the
 * start of an existing file.
 */
#include "mapedit/core/records.h"

#include <string>

namespace qor5 {

std::string FieldText(std::span<const std::uint8_t> field) {
  std::string text;
  // A field filled to its last byte has no zero, so the loop also ends at the field's size.
  for (auto b : field) {
    if (b == 0) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

namespace {

// A directory takes 144 bytes: two counts (4), ten offsets (40), ten lengths (20) and ten names
// (80). The first one at 4 therefore ends at 148, where the second starts, and that ends at 292,
// where the tag is. All ten entries are read, even those beyond the plane count.
void ParseDirectory(const kit::ByteReader& in, std::size_t at, TileInfoDirectory& d, const char* what) {
  d.planes = in.u16At(at);
  d.tiles = in.u16At(at + 2);
  if (d.planes > kMaxTileInfoPlanes)
    throw kit::FormatError(in.fileName(), std::string("header names ") + std::to_string(d.planes) + " " + what +
                                              " planes (at most 10)");
  for (std::size_t i = 0; i < kMaxTileInfoPlanes; ++i) {
    d.offset[i] = in.s32At(at + 4 + 4 * i);
    d.length[i] = in.u16At(at + 44 + 2 * i);
    auto name = in.bytesAt(at + 64 + 8 * i, 8);
    std::copy(name.begin(), name.end(), d.name[i].begin());
  }
}

void AppendDirectory(kit::ByteWriter& out, const TileInfoDirectory& d) {
  out.appendU16(d.planes);
  out.appendU16(d.tiles);
  for (auto o : d.offset) out.appendU32(static_cast<std::uint32_t>(o));
  for (auto l : d.length) out.appendU16(l);
  for (const auto& n : d.name) out.appendBytes(n);
}

}  // namespace

EditorHeader EditorHeader::Empty() {
  EditorHeader h;
  h.mapOffset.fill(kEmptySlot);
  return h;
}

EditorHeader EditorHeader::Parse(const kit::ByteReader& in) {
  in.require(0, kSize, "the map header");
  EditorHeader h;
  // The background bit is forced on here, so stored flags of 2 become 3, and a later Serialize
  // writes the corrected value.
  h.planeFlags = static_cast<std::uint16_t>(in.u16At(0) | kBackgroundPlane);
  h.tileSize = in.u16At(2);
  ParseDirectory(in, 4, h.tileInfo, "TILEINFO");
  ParseDirectory(in, 148, h.tileInfoM, "TILEINFOM");
  h.rlewTag = in.u16At(292);
  for (std::size_t i = 0; i < kMapSlots; ++i) {
    h.mapOffset[i] = in.s32At(kMapOffsetsAt + 4 * i);
    h.headerLength[i] = in.s32At(kHeaderLengthsAt + 4 * i);
  }
  h.iconRows = in.u16At(1094);
  if (h.iconRows > 50) h.iconRows = 4;
  return h;
}

// The order has to match the offsets in Parse: the tag ends at 294, 100 map offsets of 4 bytes
// reach 694, 100 lengths reach 1094, and the icon rows complete the 1096 bytes.
kit::Bytes EditorHeader::Serialize() const {
  kit::ByteWriter out;
  out.appendU16(planeFlags);
  out.appendU16(tileSize);
  AppendDirectory(out, tileInfo);
  AppendDirectory(out, tileInfoM);
  out.appendU16(rlewTag);
  for (auto o : mapOffset) out.appendU32(static_cast<std::uint32_t>(o));
  for (auto l : headerLength) out.appendU32(static_cast<std::uint32_t>(l));
  out.appendU16(iconRows);
  return out.take();
}

MapHeaderRecord MapHeaderRecord::Parse(const kit::ByteReader& in, std::size_t offset) {
  in.require(offset, kSize, "a map record");
  MapHeaderRecord r;
  for (std::size_t i = 0; i < kPlaneCount; ++i) {
    r.planeStart[i] = in.s32At(offset + 4 * i);
    r.planeLength[i] = in.u16At(offset + 12 + 2 * i);
  }
  r.width = in.u16At(offset + 18);
  r.height = in.u16At(offset + 20);
  auto name = in.bytesAt(offset + 22, 16);
  std::copy(name.begin(), name.end(), r.name.begin());
  return r;
}

void MapHeaderRecord::AppendTo(kit::ByteWriter& out) const {
  for (auto s : planeStart) out.appendU32(static_cast<std::uint32_t>(s));
  for (auto l : planeLength) out.appendU16(l);
  out.appendU16(width);
  out.appendU16(height);
  out.appendBytes(name);
}

kit::Bytes GameHeader::Serialize() const {
  kit::ByteWriter out;
  out.appendU16(rlewTag);
  for (auto o : mapOffset) out.appendU32(static_cast<std::uint32_t>(o));
  for (const auto& p : tileInfo) out.appendBytes(p);
  for (const auto& p : tileInfoM) out.appendBytes(p);
  return out.take();
}

// Planes are found by counting alone, so wrong counts or sizes shift every plane after them. With
// two TILEINFO planes of 100 tiles, they start at 402 and 502, and the first TILEINFOM plane at
// 602.
GameHeader GameHeader::Parse(const kit::ByteReader& in, int tileInfoPlanes, std::size_t tiles, int tileInfoMPlanes,
                             std::size_t maskedTiles) {
  in.require(0, kOffsetsSize, "the map offsets");
  GameHeader h;
  h.rlewTag = in.u16At(0);
  for (std::size_t i = 0; i < kMapSlots; ++i) h.mapOffset[i] = in.s32At(2 + 4 * i);
  std::size_t at = kOffsetsSize;
  for (int i = 0; i < tileInfoPlanes; ++i, at += tiles) {
    auto b = in.bytesAt(at, tiles);
    h.tileInfo.emplace_back(b.begin(), b.end());
  }
  for (int i = 0; i < tileInfoMPlanes; ++i, at += maskedTiles) {
    auto b = in.bytesAt(at, maskedTiles);
    h.tileInfoM.emplace_back(b.begin(), b.end());
  }
  return h;
}

// Counts and first chunks are stored as unmasked and masked pairs. For 16x16 (index 1) the counts
// are at 4 and 6, the first chunks at 16 and 18.
GfxInfo GfxInfo::Parse(const kit::ByteReader& in) {
  in.require(0, kSize, "the tile counts");
  GfxInfo g;
  for (std::size_t i = 0; i < 3; ++i) {
    g.tiles[i] = in.u16At(4 * i);
    g.maskedTiles[i] = in.u16At(4 * i + 2);
    g.firstTile[i] = in.u16At(12 + 4 * i);
    g.firstMaskedTile[i] = in.u16At(12 + 4 * i + 2);
  }
  return g;
}

void GfxInfo::WriteInto(kit::Bytes& file) const {
  if (file.size() < kSize) file.resize(kSize, 0);
  // The buffer is moved into the writer, patched there and moved back below, so bytes past the
  // first 24 survive.
  kit::ByteWriter out(std::move(file));
  for (std::size_t i = 0; i < 3; ++i) {
    out.putU16At(4 * i, tiles[i]);
    out.putU16At(4 * i + 2, maskedTiles[i]);
    out.putU16At(12 + 4 * i, firstTile[i]);
    out.putU16At(12 + 4 * i + 2, firstMaskedTile[i]);
  }
  file = out.take();
}

}  // namespace qor5

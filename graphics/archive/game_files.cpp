/*
 * Reads TILEHEAD's table of extra tile sets and derives a set's BMP name from its file name; both
 * functions work on memory alone and keep no state.
 */
#include "graphics/archive/game_files.h"

#include <algorithm>

namespace vexilo {

std::vector<TileSetSlot> ReadTileHead(std::span<const std::uint8_t> tilehead) {
  std::vector<TileSetSlot> slots;
  // The test asks for the 15 name bytes only, so a last slot that lacks its 16th byte still
  // counts: a 31-byte input holds two slots.
  for (std::size_t k = 0; k * tilehead::kSlotBytes + tilehead::kNameBytes <= tilehead.size(); ++k) {
    auto name = tilehead.subspan(k * tilehead::kSlotBytes, tilehead::kNameBytes);
    // Skipped slots leave a gap, so s.level, not the place in the result, tells the level.
    if (std::all_of(name.begin(), name.end(), [](std::uint8_t b) { return b == 0; })) continue;
    TileSetSlot s;
    s.level = k;
    s.nameBytes.assign(name.begin(), name.end());
    s.fileName.assign(name.begin(), std::find(name.begin(), name.end(), 0));
    auto first = std::search(tilehead.begin(), tilehead.end(), name.begin(), name.end());
    s.firstUse = static_cast<std::size_t>(first - tilehead.begin()) == k * tilehead::kSlotBytes;
    slots.push_back(std::move(s));
  }
  return slots;
}

std::string TileSetBmpName(const std::string& fileName) {
  const std::size_t dot = fileName.find('.');
  return (dot == std::string::npos ? fileName : fileName.substr(0, dot + 1)) + ".BMP";
}

}  // namespace vexilo

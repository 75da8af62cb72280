/*
 * Builds a released game's folder in two stages. A throwaway project is filled, saved and
 * compressed in a temporary folder, and its results are read into memory before that folder goes;
 * then the executable is put together from them and the game's files are written. The checksum and
 * the played text compute from a map in memory what the game should report for it, so the two can
 * be compared.
 */
#include "mapedit/sample/released_game.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "mapedit/core/gamemaps.h"
#include "shared/files.h"

namespace qor5::sample {

namespace {

// A folder of its own in the system's temporary folder, removed with everything in it at the
// end of its scope.
class ScratchFolder {
 public:
  // mkdtemp writes the final name over the X's in place, hence the modifiable string.
  ScratchFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "kit-released-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder for the maps");
    path_ = pattern;
  }
  // The error code overload keeps a failed removal from throwing out of a destructor, which would
  // end the program.
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string name() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

}  // namespace

kit::Bytes ReleasedGameProgram(const std::string& ext, std::span<const std::uint8_t> mapHeader,
                               std::span<const std::uint8_t> data) {
  const std::span<const std::uint8_t> image = ReleasedGameImage();
  const std::string name = "GAMEMAPS." + ext;
  // The name field is 16 bytes and needs a closing zero, so 15 characters fit: after "GAMEMAPS."
  // an extension of up to 6.
  if (name.size() >= 16 || mapHeader.size() > 4 * kMapSlots + 2 ||
      image.size() < kReleasedGameHeaderAt + mapHeader.size())
    throw std::logic_error("the released game's program has no room for the maps file's name or header");
  kit::Bytes exe(image.begin(), image.end());
  // Clears the whole field first, so that nothing of the image's own name is left behind a shorter
  // one.
  std::fill_n(exe.begin() + kReleasedGameModule, 16, 0);
  std::copy(name.begin(), name.end(), exe.begin() + kReleasedGameModule);
  std::copy(mapHeader.begin(), mapHeader.end(), exe.begin() + kReleasedGameHeaderAt);
  exe.insert(exe.end(), data.begin(), data.end());
  return exe;
}

std::uint16_t PlaneChecksum(std::span<const std::uint16_t> cells) {
  std::uint16_t sum = 0;
  // The shift runs in int and the cast drops the carry: cells 8001, 0002 (hex) give 8001, then
  // 0003 + 0002 = 0005. The order of the cells matters.
  for (std::uint16_t c : cells) sum = static_cast<std::uint16_t>(((sum << 1) | (sum >> 15)) + c);
  return sum;
}

std::string PlayedText(const std::string& ext, int slot, const MapData& map) {
  std::string t = "GAMEMAPS." + ext + ", map " + std::to_string(slot) + ": \"" + map.record.Name() + "\", " +
                  std::to_string(map.record.width) + " x " + std::to_string(map.record.height) + "\r\n";
  for (std::size_t i = 0; i < kPlaneCount; ++i) {
    char text[16];
    // A missing plane reads "none", unlike a plane of zeros, which reads "0000".
    if (map.planes[i].empty())
      std::snprintf(text, sizeof text, "none");
    else
      std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(PlaneChecksum(map.planes[i])));
    t += "plane " + std::to_string(i) + ": " + text + "\r\n";
  }
  return t;
}

ReleasedGame WriteReleasedGame(const std::string& folder, const ReleasedArchive& archive, const ReleasedGameSpec& spec) {
  ReleasedGame g;
  {
    // The maps as a project of the editor's, compressed as --torvicize compresses them.
    const ScratchFolder scratch;
    const std::string source = scratch.name();
    MapProject p(spec.ext, MapProjectOptions{source, nullptr, nullptr, nullptr});
    p.CreateNew(spec.planeFlags, 2, archive.tiles, archive.maskedTiles, spec.tileInfoPlanes, spec.tileInfoMPlanes);
    // The factor k + 3 makes the first planes differ: tile 2 gets 1 in plane 0 and 3 in plane 1.
    for (std::size_t k = 0; k < p.tileInfo.size(); ++k)
      for (std::size_t i = 0; i < archive.tiles; ++i) p.tileInfo[k][i] = static_cast<std::uint8_t>((i * (k + 3)) % 5);
    for (std::size_t k = 0; k < p.tileInfoM.size(); ++k)
      for (std::size_t i = 0; i < archive.maskedTiles; ++i)
        p.tileInfoM[k][i] = static_cast<std::uint8_t>(i % 4 == 1 ? 7 : 0);
    for (const GameMapSpec& m : spec.maps) {
      const auto name = spec.names.find(m.slot);
      p.CreateMap(m.slot, name != spec.names.end() ? name->second : "Level " + std::to_string(m.slot), m.width,
                  m.height);
      if (spec.paint) spec.paint(m.slot, p.map, archive.tiles, archive.maskedTiles);
      // The paint function changes the planes directly, so the map is marked here before it is
      // saved.
      p.mapModified = true;
      p.SaveMap();
      g.maps[m.slot] = p.map;
    }
    g.tileInfo = p.tileInfo;
    g.tileInfoM = p.tileInfoM;
    TorvicizeProjectFiles(p, nullptr);
    // Must be read inside this block, as the scratch folder is removed at its end.
    g.gameMaps = kit::ReadFile(GameMapsName(spec.ext, source));
    g.gameHeader = kit::ReadFile(source + kGameHeaderTempName);
  }

  const std::span<const std::uint8_t> block = std::span<const std::uint8_t>(g.gameHeader).first(GameHeader::kOffsetsSize);
  if (spec.executable) {
    // The callback gets the map header alone; the spec's flags still decide which separate files
    // are written below.
    g.executable = spec.executable(block);
  } else {
    // The dictionary is followed by four zero bytes, as where a game's code keeps it.
    kit::Bytes data;
    if (spec.graphicsHeaderInExe) data.insert(data.end(), archive.header.begin(), archive.header.end());
    if (spec.dictionaryInExe) {
      data.insert(data.end(), archive.dictionary.begin(), archive.dictionary.end());
      data.insert(data.end(), 4, 0);
    }
    // With an empty header the image keeps its own bytes there.
    g.executable = ReleasedGameProgram(spec.ext, spec.mapHeaderInExe ? block : std::span<const std::uint8_t>(), data);
  }

  const std::string dotExt = "." + spec.ext;
  auto write = [&](const std::string& name, std::span<const std::uint8_t> bytes) {
    kit::WriteFile(folder + name, bytes);
    g.files.push_back(name);
  };
  write(spec.exeName, g.executable);
  write("GAMEMAPS" + dotExt, g.gameMaps);
  // The file gets the whole header as compressed, not just the block the executable takes.
  if (!spec.mapHeaderInExe) write("MAPHEAD" + dotExt, g.gameHeader);
  write("EGAGRAPH" + dotExt, archive.graph);
  if (!spec.graphicsHeaderInExe) write("EGAHEAD" + dotExt, archive.header);
  if (!spec.dictionaryInExe) write("EGADICT" + dotExt, archive.dictionary);
  return g;
}

}  // namespace qor5::sample

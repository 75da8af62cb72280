#pragma once
// Pictures of whole maps in the game's colours: what `qor5 --render-map` writes. Every cell is
// drawn as the map view draws it, through the one cell composer (cellcompose.h): the
// background tile, the masked foreground tile over it and, when asked for, the info plane as
// the editor shows it (icons, and the number of a value past the icon limit printed over its
// cell); a tile whose chunk is empty looks as it does in the editor. A picture is an 8-bit
// indexed PNG whose palette is the 16 EGA colours, made one row of cells at a time, so that
// the largest map needs memory for one row of cells and the tiles, whatever its height.
//
// The project is read as the editor opens it, and nothing of it is written: MAPTHEAD and
// MAPTEMP, QORINFO when there (the tile size it names), GFXINFOE, and the EGA graphics
// (EGAHEAD, EGAGRAPH, EGADICT) decoded into memory of this process alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/core/mapfiles.h"
#include "mapedit/core/picturedump.h"
#include "shared/files.h"

namespace qor5 {

// A render that cannot be made: the reason, for the user.
class RenderRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The planes a picture shows, as --planes names them (any case): "B" the background alone,
// "BF" with the foreground, "BFI" with the info plane too. Bit p for plane p.
std::optional<std::uint8_t> ParseRenderPlanes(std::string_view text);

// The longest side of a picture in pixels. PNG allows more, but viewers and paint programs
// give up on longer sides; it is also the most the editor's picture dump can record.
inline constexpr std::uint64_t kLargestPictureSide = 65535;

// The name of a map's picture in a folder of every map: the slot in two digits, a "-" and the
// map's name with every run of characters other than letters, digits and "-" as one "_" (none
// at either end), then ".png": "07-Green_Hills.png"; "03.png" for a map without a name. Such
// names mean the same on every file system, and the slot keeps them apart.
std::string MapPictureName(int slot, std::string_view mapName);

// A 16-colour picture (picturedump.h) as an 8-bit PNG with the EGA palette.
void WritePicturePng(const PlanarPicture& picture, const kit::ByteSink& sink);

struct RenderedMap {
  int slot = 0;
  std::string name;
  std::uint32_t cellsWide = 0, cellsHigh = 0;
  std::uint64_t width = 0, height = 0;  // pixels
};

class MapRenderer {
 public:
  // Opens the project `ext` in `folder` (empty: the current one, else ending in "/" or "\").
  // A project without map files or without EGA graphics is refused; a damaged file is a
  // kit::FormatError naming it.
  MapRenderer(std::string_view folder, std::string_view ext);
  ~MapRenderer();
  MapRenderer(const MapRenderer&) = delete;
  MapRenderer& operator=(const MapRenderer&) = delete;

  const std::string& ext() const;
  // The slots that hold a map, in order, and a map's name.
  std::vector<int> Slots() const;
  const std::string& MapName(int slot) const;
  // The map in `slot` drawn with `planes` (ParseRenderPlanes) as a PNG handed to `sink`. An
  // empty slot, or a picture with a side past kLargestPictureSide, is refused before anything
  // reaches the sink.
  RenderedMap Render(int slot, std::uint8_t planes, const kit::ByteSink& sink);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// `qor5 --render-map EXT SLOT FILE`: the map of the project in the current folder as the PNG
// FILE, which is replaced in one step; nothing is written when anything fails. A FILE that is
// a folder, a link to a file outside its folder, one of the project's files (a name of its
// folder that ends in its extension, the game's executable) or a file of RELEASE\ where the
// import keeps the released game's own is refused. Returns the line to print.
std::string RenderMapToFile(std::string_view ext, int slot, std::string_view file, std::uint8_t planes);

// `qor5 --render-map EXT all FOLDER`: every map of the project as MapPictureName's file in
// FOLDER (made when missing), with "index.txt" listing slot, name, size in cells and pixels,
// and file, all put in place as one change (shared/journal.h): a failure or a killed run
// leaves the folder's files as they were. FOLDER is taken for the run as every folder a
// program writes into is (shared/folder_lock.h; `waiting` hears of another run holding it).
// Returns the lines to print.
std::string RenderAllMaps(std::string_view ext, std::string_view folder, std::uint8_t planes,
                          const std::function<void(const std::string&)>& waiting = {});

}  // namespace qor5

#pragma once
// The file work of the map management commands that change several maps, or maps other than
// the current one: renaming a map in the files, changing the number of icon rows over every
// map, and importing a map from another project. Each prepares everything first and then
// writes the map files in one replacement (MapProject::SaveMaps), so a refusal changes
// nothing and an interruption leaves the project as it was before or after. None of them
// writes the current map's unsaved edits: they stay in memory, still marked modified.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mapedit/core/checked.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/mapmanage.h"

namespace qor5 {

// Gives the map in `slot` a new name (cut to 15 characters) and writes it into the files at
// once; the name table follows, header-changed is set. The map is written as the files hold
// it: for the current map only its name changes in memory. An empty name does nothing.
void RenameMap(MapProject& project, int slot, std::string_view name);

// Changes the number of icon rows by `typed` icons taken away from zero to whole rows of 18:
// the icon rows and masked tile count in the header, every TILEINFOM plane (the old icons'
// entries stay, the rest move), and every foreground value above 0 in every map move by the
// amount. Refused, with nothing changed, when the counts would leave what the files hold or a
// foreground value would leave 1..65535 (also a value of the current map's unsaved edits,
// which are shifted in memory too). A typed 0 does nothing.
Checked<IconRowChange> ChangeIconRows(MapProject& project, std::int32_t typed);

// The project of this project's extension in another folder, to import maps from: nothing
// when that folder holds no MAPTHEAD of the extension. Its files are only read; damaged ones
// are a kit::FormatError or kit::FileError naming the file.
std::unique_ptr<MapProject> OpenImportSource(const MapProject& project, const std::string& folder);

// Refused when the other project's maps would not mean the same here: other planes, another
// tile size or other tile counts than this project uses now.
std::optional<std::string> CheckImportSource(const MapProject& project, const MapProject& source);

// Writes map `from` of `source` into slot `to` of `project` (a map there is replaced) at once,
// under its own name; header-changed is set. When `to` is the current slot the imported map
// becomes the current map (not modified).
void ImportMap(MapProject& project, const MapProject& source, int from, int to);

}  // namespace qor5

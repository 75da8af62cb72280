#pragma once
// The questions a project without map files asks before its first map: the tile size, the
// planes, the number of TILEINFO and TILEINFOM planes and their names, the first map, and
// the icons to reserve. Ends the program when GFXINFO lists no usable tiles.

#include "mapedit/ui/editor.h"

namespace qor5 {

// The editor has its settings (LoadProjectInfo) and a project object without files; on
// return the project's first map exists in the files and is the current map.
void CreateNewProject(Editor& editor);

// The icons a project may reserve: 50 icon rows of 18, the most a map header keeps.
inline constexpr int kMaxReservedIcons = 50 * 18;

}  // namespace qor5

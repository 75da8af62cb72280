#pragma once
// "Import Maps": copies maps of another project with the same extension, in another folder,
// into the same slots of this one. The folder is kept in the project's settings (QORINFO,
// the import folder, ending in "\"; empty for the current folder).

#include <string>
#include <string_view>

#include "mapedit/ui/editor.h"

namespace qor5 {

inline constexpr std::string_view kNoMapFilesAtPath = "Can't find any QOR5\nmap files at that path.";
inline constexpr std::string_view kPathProblem = "Having problems with your path!";
inline constexpr std::string_view kUnreadableSource = "That project's map files\ncan't be read!";

// The folder an import folder setting names, as the file layer takes it: a relative one
// from the project's folder, an empty one the project's folder itself.
std::string ImportFolderPath(const std::string& projectFolder, std::string_view setting);

// The menu command: "New Path" sets the folder, " Import " copies one map after the questions
// (which name a map of this project that the import replaces), "  Exit  " ends. A map of a
// project with other planes, tile size or tile counts is refused with a message. The map
// being edited stays as it is unless it is replaced.
void ImportMaps(Editor& editor);

}  // namespace qor5

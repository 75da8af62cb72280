#pragma once
// LIST.TXT, the export's table of contents that the import reads back.

#include <string>
#include <string_view>

namespace vexilo {

// Every LF not preceded by CR becomes CR LF.
std::string RepairLineEnds(std::string_view text);

// The start of every import: graphics folder + "LIST.TXT" must exist (fatal 2) and contain a
// "~" (fatal 17, the sign of the old list format); its line ends are repaired and the
// repaired text is written back before anything reads it. Returns the text.
std::string PrepareListFile(const std::string& graphicsFolder);

}  // namespace vexilo

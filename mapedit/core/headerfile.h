#pragma once
// The C header "MAPS" + ext + ".H" written next to MAPHEAD: an enumeration of the map names
// in slot order and defines giving the byte offset of every TILEINFO and TILEINFOM plane in
// MAPHEAD.

#include <array>
#include <string>
#include <string_view>

#include "mapedit/core/records.h"

namespace qor5 {

std::string HeaderFileName(std::string_view ext);

// The file's text with CR LF line ends. `names` is the name table (one per slot); only
// slots whose header offset is not -1 are named.
std::string HeaderFileText(const EditorHeader& header, const std::array<std::string, kMapSlots>& names,
                           std::string_view ext);

}  // namespace qor5

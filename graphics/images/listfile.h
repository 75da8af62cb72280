#pragma once
// LIST.TXT, the export's table of contents that the import reads back.

#include <cstdint>
#include <string>
#include <string_view>

namespace vexilo {

// The export's lines. A section header follows three line ends; an item line starts with its
// line end, so the last item of a section has none of its own.
std::string ListSectionHeader(std::string_view header);
// A number right-aligned in four characters (longer numbers keep all their digits).
std::string ListNumber(std::int64_t number);
// CR LF, the chunk number in four characters, ": ", the file name.
std::string ArchiveItemLine(std::int64_t chunk, std::string_view fileName);

// Sprite fields: the origin "[x,y]" (empty for 0, 0), the hit box "(left,top,right,bottom)",
// and the tail of an archive sprite item: a blank, the hit-box field in exactly 17
// characters, a blank, the origin field in exactly 9, the shifts with a leading blank.
std::string OriginField(std::int64_t x, std::int64_t y);
std::string HitBoxField(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
std::string SpriteItemFields(std::string_view hitBoxField, std::string_view originField, std::int64_t shifts);

// Every LF not preceded by CR becomes CR LF.
std::string RepairLineEnds(std::string_view text);

// The start of every import: graphics folder + "LIST.TXT" must exist (fatal 2) and contain a
// "~" (fatal 17, the sign of the old list format); its line ends are repaired and the
// repaired text is written back before anything reads it. Returns the text.
std::string PrepareListFile(const std::string& graphicsFolder);

}  // namespace vexilo

#pragma once
// LIST.TXT, the export's table of contents that the import reads back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The start of every import: graphics folder + "LIST.TXT" must exist (fatal FileNotFound) and
// contain a "~" (fatal OldListFormat, the sign of the old list format); its line ends are repaired
// and the repaired text is written back before anything reads it. Returns the text.
std::string PrepareListFile(const std::string& graphicsFolder);

// The import's reading of LIST.TXT.

// The lines of a list: split at CR LF, and at a CR or LF standing alone.
std::vector<std::string_view> SplitListLines(std::string_view text);

// The sections of an archive episode, in the order their names are tried on a header line.
enum class ArchiveSection { Fonts, Bitmaps, MaskedBitmaps, Sprites, Tiles8, MaskedTiles8, Tiles16, MaskedTiles16, Misc };
inline constexpr std::size_t kArchiveSectionCount = 9;
// "Fonts:", "Unmasked Bitmaps:", "Masked Bitmaps:", "Sprites:", "Unmasked 8x8 tiles:",
// "Masked 8x8 tiles:", "Unmasked 16x16 tiles:", "Masked 16x16 tiles:", "Misc files:".
std::string_view ArchiveSectionName(ArchiveSection section);
// The section a header line (one starting with "~") names: the first of the names, in the
// order above, that the line contains, case aside ("~Unmasked Bitmaps:" is found before
// "Masked Bitmaps:" could match it). None: nullopt.
std::optional<ArchiveSection> FindArchiveSection(std::string_view headerLine);

// An item line of an archive section.
struct ArchiveItem {
  std::int64_t chunk = 0;  // the number at the start of the line (0 when there is none)
  std::string fileName;    // the text after the colon up to the third character after its first ".";
                           // without a "." up to the first blank
  std::int64_t shifts = 0;  // the value of the last character when it is a digit, else 0
  // "(left,top,right,bottom)" and "[x,y]" after the file name; when the commas run out the
  // last number is repeated ("(5)" is 5, 5, 5, 5).
  std::optional<std::array<std::int64_t, 4>> hitBox;
  std::optional<std::array<std::int64_t, 2>> origin;
};
// The item of a line that holds a ":" and has at least 3 characters; other lines are no items
// (nullopt). Numbers are read as far as they go: blanks, a sign, digits (absurdly long ones
// are held at a large value instead of overflowing).
std::optional<ArchiveItem> ParseArchiveItem(std::string_view line);

}  // namespace vexilo

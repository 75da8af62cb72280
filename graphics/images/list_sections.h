#pragma once
// The LIST.TXT sections the importers of the episodes without a graphics archive read:
// "~UNMASKED IMAGES:", "~MASKED SPRITES:" and "~EXTRA TILESETS". Each importer finds its own
// section and reads its lines up to the next line that starts with "~"; a "#" starts a
// comment.
//
//   image line    index ": " BMP name " " '"' image name '"'
//   sprite line   index ": " BMP name " " '"' sprite name '"' " " [x,y] " " (left,top,right,bottom)
//   file switch   ":" sprite file name
//   tile set      "LEVEL" level ": " '"' name '"'

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexilo {

// The lines after the first line containing `sectionText` (case aside), up to the end of the
// text or a line starting with "~", each cut at its first "#". No such line: no lines.
std::vector<std::string> ListSectionLines(std::string_view listText, std::string_view sectionText);
// True when a line of the text contains `text` (case aside).
bool ListHasLine(std::string_view listText, std::string_view text);

// The numeric value at the start of `text` as LIST.TXT numbers are read: blanks, a sign,
// digits; anything else ends it (no digits: 0). Overlong numbers are held at a large value.
std::int64_t ListValue(std::string_view text);

// An item line of an image or sprite section.
struct ListPictureItem {
  std::int64_t index = 0;  // the number before the colon
  std::string bmpName;     // up to the first double quote, blanks trimmed; no quote: empty
  std::string gameName;    // between the double quotes; "UnNamed." without them
  std::string fields;      // the text after the closing quote (the whole rest without quotes)
};
// The item of a line holding a ":", else nullopt.
std::optional<ListPictureItem> ParseListPictureItem(std::string_view line);

// The numbers of a bracketed field of `fields` opened by `open` and closed by `close`: the
// comma-separated values in turn, the last one repeated when the commas run out. nullopt when
// the field is absent; `commaFound` tells whether the field held a comma.
std::optional<std::vector<std::int64_t>> ListField(std::string_view fields, char open, char close, std::size_t count,
                                                   bool* commaFound = nullptr);

}  // namespace vexilo

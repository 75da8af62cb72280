/*
 * Pulls the lines of one section out of a LIST.TXT text and takes item lines apart.
 * ListSectionLines delivers lines already freed of comments; ParseListPictureItem splits such a
 * line at its colon and quotes and leaves the tail in `fields`, the text ListField searches for
 * bracketed numbers. Numbers in both steps go through ListValue, which reads unreadable text as 0
 * instead of failing.
 */
#include "graphics/images/list_sections.h"

#include <algorithm>

#include "shared/dosname.h"

namespace vexilo {

namespace {

// Applied after each digit, so v * 10 + 9 stays near ten thousand million and cannot overflow:
// "12345678901" reads as 999999999.
constexpr std::int64_t kLargestValue = 999999999;

// The views point into `text`, which must outlive them. "a\r\n\nb\n" gives "a", "" and "b": empty
// lines count, but a final LF adds none.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool Contains(std::string_view line, std::string_view text) {
  return kit::dos::Upper(line).find(kit::dos::Upper(text)) != std::string::npos;
}

}  // namespace

std::vector<std::string> ListSectionLines(std::string_view listText, std::string_view sectionText) {
  std::vector<std::string> out;
  bool inside = false;
  for (std::string_view line : Lines(listText)) {
    if (!inside) {
      // The matching line is skipped before the "~" test below, so a header that itself starts
      // with "~" does not end its own section.
      inside = Contains(line, sectionText);
      continue;
    }
    if (!line.empty() && line.front() == '~') break;
    // A line without "#" is kept whole because find returns npos; a line holding just a comment
    // comes out empty, not dropped.
    out.emplace_back(line.substr(0, line.find('#')));
  }
  return out;
}

bool ListHasLine(std::string_view listText, std::string_view text) {
  for (std::string_view line : Lines(listText))
    if (Contains(line, text)) return true;
  return false;
}

std::int64_t ListValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min(kLargestValue, v * 10 + (text[i] - '0'));
  return negative ? -v : v;
}

std::optional<ListPictureItem> ParseListPictureItem(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  ListPictureItem item;
  // `3: PIC "Title" [1,2]` gives index 3, bmpName "PIC", gameName "Title" and fields " [1,2]".
  item.index = ListValue(line.substr(0, colon));
  std::string_view rest = line.substr(colon + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::size_t open = rest.find('"');
  if (open == std::string_view::npos) {
    item.gameName = "UnNamed.";
    item.fields = rest;
    return item;
  }
  item.bmpName = Trim(rest.substr(0, open));
  const std::size_t close = rest.find('"', open + 1);
  // Without a closing quote the name runs to the end of the line and `fields` stays empty.
  item.gameName = rest.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  if (close != std::string_view::npos) item.fields = rest.substr(close + 1);
  return item;
}

std::optional<std::vector<std::int64_t>> ListField(std::string_view fields, char open, char close, std::size_t count,
                                                   bool* commaFound) {
  const std::size_t a = fields.find(open);
  const std::size_t b = a == std::string_view::npos ? a : fields.find(close, a + 1);
  // Set before the early return, so the caller's flag is defined even when the field is absent.
  if (commaFound) *commaFound = false;
  if (b == std::string_view::npos) return std::nullopt;
  std::string_view inner = fields.substr(a + 1, b - a - 1);
  if (commaFound) *commaFound = inner.find(',') != std::string_view::npos;
  std::vector<std::int64_t> values;
  std::int64_t last = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // "5,7" with count 4 gives 5, 7, 7, 7. The first pass runs even on an empty field, which
    // yields zeros.
    if (k == 0 || !inner.empty()) {
      last = ListValue(inner);
      const std::size_t comma = inner.find(',');
      inner = comma == std::string_view::npos ? std::string_view() : inner.substr(comma + 1);
    }
    values.push_back(last);
  }
  return values;
}

}  // namespace vexilo

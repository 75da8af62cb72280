/*
 * Writes the lines of LIST.TXT and reads them back. The line builders put the line end in front of
 * each header or item, so sprite fields can still be appended to an item line. For reading,
 * PrepareListFile loads the text and evens out its line ends, SplitListLines cuts it into views,
 * FindArchiveSection recognises a header and ParseArchiveItem takes an item line apart. The field
 * layout is shared by both directions, so a change to one side must be matched in the other.
 */
#include "graphics/images/listfile.h"

#include <algorithm>

#include "graphics/base/error.h"
#include "graphics/base/fileops.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace vexilo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kHitBoxWidth = 17, kOriginWidth = 9;

std::string Fitted(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

std::string ListSectionHeader(std::string_view header) {
  std::string out;
  // The first line end closes the line before, which has none of its own; the other two leave two
  // blank lines above the header.
  for (int i = 0; i < 3; ++i) out += kLineEnd;
  out += header;
  return out;
}

std::string ListNumber(std::int64_t number) {
  std::string digits = std::to_string(number);
  // Right-aligned in four columns: 12 becomes two blanks and "12", while 12345 stays whole.
  // NumberAtStart skips the blanks again.
  return digits.size() < 4 ? std::string(4 - digits.size(), ' ') + digits : digits;
}

std::string ArchiveItemLine(std::int64_t chunk, std::string_view fileName) {
  std::string out(kLineEnd);
  out += ListNumber(chunk);
  out += ": ";
  out += fileName;
  return out;
}

// Fields are built by appending: GCC 12 at -O3 misreads "literal" + std::string as an
// overlapping copy.
std::string OriginField(std::int64_t x, std::int64_t y) {
  // An origin of 0,0 is left out; SpriteItemFields then fills its column with nine blanks and
  // ParseArchiveItem finds no bracket to read.
  if (x == 0 && y == 0) return {};
  std::string out = "[";
  out.append(std::to_string(x)).append(",").append(std::to_string(y)).append("]");
  return out;
}

std::string HitBoxField(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  std::string out = "(";
  out.append(std::to_string(left)).append(",").append(std::to_string(top)).append(",");
  out.append(std::to_string(right)).append(",").append(std::to_string(bottom)).append(")");
  return out;
}

std::string SpriteItemFields(std::string_view hitBoxField, std::string_view originField, std::int64_t shifts) {
  std::string out = " ";
  out.append(Fitted(hitBoxField, kHitBoxWidth)).append(" ").append(Fitted(originField, kOriginWidth));
  // A minus sign takes the place of this blank, so a one-digit number stays in the same column
  // with either sign.
  if (shifts >= 0) out.append(" ");
  out.append(std::to_string(shifts));
  return out;
}

std::string RepairLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  // From one line end to the next: a long list is copied in pieces, not a byte at a time.
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) {
      out.append(text.substr(from));
      break;
    }
    out.append(text.substr(from, lf - from));
    // A line feed at the very start has no character before it to look at, hence the test for 0
    // first. Existing CR LF pairs pass unchanged, so repairing a repaired text changes nothing.
    if (lf == 0 || text[lf - 1] != '\r') out += '\r';
    out += '\n';
    from = lf + 1;
  }
  return out;
}

std::string PrepareListFile(const std::string& graphicsFolder) {
  const std::string name = graphicsFolder + "LIST.TXT";
  FileExists(name, /*optional=*/false);
  std::string text = kit::ToString(kit::ReadFile(name));
  // This comes before the repair, so a list of the old format is refused without being rewritten.
  if (text.find('~') == std::string::npos) throw VexiloError(MessageCode::OldListFormat, name);
  std::string repaired = RepairLineEnds(text);
  if (repaired != text) kit::WriteFile(name, repaired);
  return repaired;
}

namespace {

// The order must follow ArchiveSection, as positions are cast to it and back. Each "Unmasked" name
// must also stay ahead of its "Masked" one: FindArchiveSection takes the first name contained in
// the line, and "UNMASKED BITMAPS:" contains "MASKED BITMAPS:" too.
constexpr std::string_view kSectionNames[kArchiveSectionCount] = {
    "Fonts:",           "Unmasked Bitmaps:",  "Masked Bitmaps:",       "Sprites:",           "Unmasked 8x8 tiles:",
    "Masked 8x8 tiles:", "Unmasked 16x16 tiles:", "Masked 16x16 tiles:", "Misc files:"};

// Far beyond any chunk number or coordinate, far below the int64 range.
constexpr std::int64_t kLargestNumber = 1'000'000'000'000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// A number as far as it goes: blanks, an optional sign, digits. Nothing readable is 0.
std::int64_t NumberAtStart(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  std::int64_t v = 0;
  // Clamping at each digit keeps the next v * 10 far inside the int64 range, however many digits
  // follow.
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = std::min(kLargestNumber, v * 10 + (t[i] - '0'));
  return negative ? -v : v;
}

// N comma-separated numbers; when the commas run out the last number read repeats.
template <std::size_t N>
std::array<std::int64_t, N> NumberList(std::string_view t) {
  std::array<std::int64_t, N> out{};
  std::int64_t last = 0;
  bool more = true;
  for (std::size_t k = 0; k < N; ++k) {
    if (more) {
      const std::size_t comma = t.find(',');
      last = NumberAtStart(t.substr(0, comma));
      if (comma == std::string_view::npos) more = false;
      else t.remove_prefix(comma + 1);
    }
    out[k] = last;
  }
  return out;
}

// The text between the first `open` and the first `close` after it, when both are there.
std::optional<std::string_view> Between(std::string_view t, char open, char close) {
  const std::size_t a = t.find(open);
  if (a == std::string_view::npos) return std::nullopt;
  const std::size_t b = t.find(close, a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  return t.substr(a + 1, b - a - 1);
}

}  // namespace

// A CR LF pair, a lone CR and a lone LF each end one line. Empty lines inside the text are kept,
// but a line end at the very end adds none: "a\r\n\nb\n" gives "a", "" and "b". The views point
// into `text`, which must outlive them.
std::vector<std::string_view> SplitListLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string_view ArchiveSectionName(ArchiveSection section) { return kSectionNames[static_cast<std::size_t>(section)]; }

std::optional<ArchiveSection> FindArchiveSection(std::string_view headerLine) {
  const std::string line = kit::dos::Upper(headerLine);
  for (std::size_t k = 0; k < kArchiveSectionCount; ++k) {
    if (line.find(kit::dos::Upper(kSectionNames[k])) != std::string::npos) return static_cast<ArchiveSection>(k);
  }
  return std::nullopt;
}

std::optional<ArchiveItem> ParseArchiveItem(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (line.size() < 3 || colon == std::string_view::npos) return std::nullopt;
  ArchiveItem item;
  item.chunk = NumberAtStart(line);
  const std::string_view rest = Trim(line.substr(colon + 1));
  const std::size_t dot = rest.find('.');
  std::string_view name;
  if (dot != std::string_view::npos) {
    // The name runs to three characters after the first dot, so it may hold blanks: in
    // "4SPR0012.BMP (0,0,15,15) [2,3] 4" the dot is at 8 and the name takes 12 characters.
    name = rest.substr(0, std::min(rest.size(), dot + 4));
  } else {
    // Without a dot the name ends at the first blank or tab; npos is the largest value, so when
    // neither occurs the whole rest is the name.
    name = rest.substr(0, std::min(rest.find(' '), rest.find('\t')));
  }
  item.fileName = std::string(Trim(name));
  if (!rest.empty() && rest.back() >= '0' && rest.back() <= '9') item.shifts = rest.back() - '0';
  // Counted from the name before trimming, so the fields begin right behind it and brackets within
  // the name are not taken for a hit box or origin.
  const std::string_view fields = rest.substr(name.size());
  if (auto box = Between(fields, '(', ')')) item.hitBox = NumberList<4>(*box);
  if (auto origin = Between(fields, '[', ']')) item.origin = NumberList<2>(*origin);
  return item;
}


}  // namespace vexilo

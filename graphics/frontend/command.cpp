/*
 * Obtains the command text and turns its switches into settings. ReadCommandText upper-cases the
 * whole text, which ApplySwitches relies on when it compares keys. ApplySwitches then walks the
 * text once, taking quoted values from a delimiter table built beforehand and numbers through
 * NumericValue. The remaining helpers judge and split a text that is a plain file path.
 */
#include "graphics/frontend/command.h"

#include <limits>

#include "graphics/base/fileops.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/shown_name.h"

namespace vexilo {

namespace {

constexpr std::string_view kCommandFile = "VEXILO.TXT";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A folder value as the settings keep it: ending in a separator.
std::string AsFolder(std::string value) {
  if (value.empty() || !IsSeparator(value.back())) value += '\\';
  return value;
}

// The text starting `distance` characters after position `at`, or empty past the end.
std::string_view Rest(std::string_view text, std::size_t at, std::size_t distance) {
  // substr throws when its start lies past the end, so a switch cut off at the end of the text
  // must be caught here.
  return at + distance <= text.size() ? text.substr(at + distance) : std::string_view();
}

}  // namespace

std::optional<std::string> ReadCommandText(Context& ctx, const std::vector<std::string>& args) {
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ' ';
    text += args[i];
  }
  // A single empty argument also leaves the text empty, so the command file is consulted then too.
  if (text.empty()) {
    auto content = kit::ReadFileIfExists(kCommandFile);
    if (!content) kit::WriteFile(kCommandFile, std::string_view());
    if (!content || content->empty()) {
      ctx.PrintLine("No command file or switches! VEXILO.TXT has been created, please");
      ctx.WaitForEnter("put some commands in it for me to use, thankyou.");
      return std::nullopt;
    }
    text = kit::ToString(*content);
  }
  return kit::dos::Upper(text);
}

std::string ExtractQuoted(std::string_view text, char quote) { return QuotedValues(text, quote).At(0); }

// The table is filled from the back, so each position copies its successor's answer unless it is a
// delimiter itself. The extra last entry holds text.size(), meaning "none", and lets the last
// character look one ahead. Only a view is kept, so the text must outlive this object.
QuotedValues::QuotedValues(std::string_view text, char quote) : text_(text), nextDelimiter_(text.size() + 1, text.size()) {
  for (std::size_t i = text.size(); i-- > 0;) {
    char c = text[i];
    bool delimiter = c == quote || c == '"' || c == '\r' || c == '\n';
    nextDelimiter_[i] = delimiter ? i : nextDelimiter_[i + 1];
  }
}

std::string QuotedValues::At(std::size_t from) const {
  if (from >= text_.size()) return {};
  std::size_t first = nextDelimiter_[from];
  if (first == text_.size()) return {};
  // Without a second delimiter this is text.size(), so an unclosed value runs to the end. For
  // X'AB' from 0, first is 1 and second is 4, which gives the two characters AB. The two
  // delimiters need not be the same character.
  std::size_t second = nextDelimiter_[first + 1];
  return std::string(text_.substr(first + 1, second - first - 1));
}

std::int64_t NumericValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Overlong numbers stop at the largest value instead of overflowing.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    // The test comes before the multiplication, as signed overflow is undefined. Once the value is
    // kMax, further digits keep it there, and its negation still fits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

bool IsSingleFilePath(std::string_view commandText) {
  return commandText.size() >= 4 && commandText[commandText.size() - 4] == '.';
}

std::string FolderOfPath(std::string_view path) {
  // Stopping at i > 1 leaves a separator at index 0 out of the search. "DIR\A.EXE" gives "DIR\",
  // while "\A.EXE" gives an empty folder.
  for (std::size_t i = path.size(); i > 1; --i)
    if (IsSeparator(path[i - 1])) return std::string(path.substr(0, i));
  return {};
}

void ApplySwitches(Context& ctx, std::string_view text) {
  Settings& s = ctx.settings;
  const QuotedValues values(text, s.quoteCharacter);
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '-') continue;
    // Three characters decide the switch, so the spelling after them is free, but the distances
    // below are fixed counts from the dash.
    std::string_view key = text.substr(at, 3);
    auto value = [&](std::size_t distance) { return values.At(at + distance); };
    if (key == "-IM") {
      s.import = true;
    } else if (key == "-EP") {
      // In "-EPISODE=12" the digits start 9 characters after the dash. Reading two characters at
      // most keeps the value well inside an int.
      std::int64_t n = NumericValue(Rest(text, at, 9).substr(0, 2));
      s.episode = static_cast<int>(n);
    } else if (key == "-ER" || key == "-WA") {
      s.warnings = true;
    } else if (key == "-BA") {
      s.backups = true;
    } else if (key == "-TR") {
      s.transparency = true;
      ctx.PrintLine("Using transparency");
    } else if (key == "-PA") {
      // The distance is only where the search for the opening delimiter begins; the value itself
      // may start later.
      s.patchFileName = value(7);
      ctx.PrintLine("Using patchfile " + kit::ShownName(s.patchFileName));
    } else if (key == "-BM") {
      s.graphicsFolder = AsFolder(value(8));
      ctx.PrintLine("Graphics located in " + kit::ShownName(s.graphicsFolder) + "...");
    } else if (key == "-BI") {
      std::string name = value(8);
      FileExists(name, /*optional=*/false);
      kit::Bytes file = kit::ReadFile(name);
      // Checked now, so a file too short for a palette stops the run at its switch.
      PaletteFromBmp(file, name, Palette{});
      // The move must follow the check above, which still reads these bytes.
      s.paletteBmp = std::move(file);
      s.paletteBmpName = name;
      ctx.PrintLine("Using palette from " + kit::ShownName(name) + "...");
    } else if (key == "-FI") {
      s.filesFolder = AsFolder(value(9));
      ctx.PrintLine("Files located in " + kit::ShownName(s.filesFolder) + "...");
    }
  }
}

}  // namespace vexilo

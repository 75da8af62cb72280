#pragma once
// Vexilo's command text and its switches.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/base/context.h"

namespace vexilo {

// The command text in upper case: the arguments joined by single blanks or, with no
// arguments, the content of VEXILO.TXT in the current folder. When that file is missing it is
// created empty; when it is empty the user is told to fill it and nullopt is returned (the run
// then ends successfully).
std::optional<std::string> ReadCommandText(Context& ctx, const std::vector<std::string>& args);

// The characters between the first and the second delimiter of `text`; delimiters are
// `quote`, the double quote, CR and LF. No delimiter gives an empty text.
std::string ExtractQuoted(std::string_view text, char quote);

// The delimiters of ExtractQuoted found once for a whole text, so that values can be taken at
// many places of a long text without scanning its rest again and again.
class QuotedValues {
 public:
  QuotedValues(std::string_view text, char quote);
  // ExtractQuoted(text from position `from`); empty past the end.
  std::string At(std::size_t from) const;

 private:
  std::string_view text_;
  std::vector<std::size_t> nextDelimiter_;  // for each position, the first delimiter at or after it
};

// The number at the start of `text` the way the switches and patch values read numbers:
// leading blanks, an optional sign, decimal digits; no digits read as 0.
std::int64_t NumericValue(std::string_view text);

// A command text ending in a name with a three-letter extension is a single file path.
bool IsSingleFilePath(std::string_view commandText);
// The folder part of a path, up to and including its last "\" (or "/") after the first
// character; empty when there is none.
std::string FolderOfPath(std::string_view path);

// Applies every switch of the command text to the settings, in the order they stand (later
// ones override earlier ones), printing the switches' messages.
void ApplySwitches(Context& ctx, std::string_view commandText);

}  // namespace vexilo

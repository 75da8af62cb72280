#pragma once
// Names as messages show them. A name comes from the command line, a list or a script and can
// be anything: a name of megabytes, NUL bytes, terminal control codes. Shown as it is, it
// would flood the console or rewrite it.

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// The most characters a shown name has.
inline constexpr std::size_t kShownNameLength = 120;

// `name` with every control character written as an escape (\t, \n, \r, \0, else \xNN; a
// backslash stays as it is, DOS names are full of them), and cut in the middle with "..." when
// it is longer than kShownNameLength characters, so that both its start and its end (the
// extension) stay readable.
std::string ShownName(std::string_view name);

}  // namespace kit

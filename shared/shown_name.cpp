#include "shared/shown_name.h"

#include <cstdio>

namespace kit {

namespace {

std::string Escaped(unsigned char c) {
  switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\0': return "\\0";
    default: break;
  }
  if (c >= 0x20 && c != 0x7F) return std::string(1, static_cast<char>(c));
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", c);
  return text;
}

// The shown form of the characters from the start of `name` that fit `budget` shown
// characters; an escape is never cut apart.
std::string Head(std::string_view name, std::size_t budget) {
  std::string out;
  for (char c : name) {
    std::string e = Escaped(static_cast<unsigned char>(c));
    if (out.size() + e.size() > budget) break;
    out += e;
  }
  return out;
}

// The same for the characters at the end of `name`.
std::string Tail(std::string_view name, std::size_t budget) {
  std::string out;
  for (std::size_t i = name.size(); i-- > 0;) {
    std::string e = Escaped(static_cast<unsigned char>(name[i]));
    if (out.size() + e.size() > budget) break;
    out.insert(0, e);
  }
  return out;
}

}  // namespace

std::string ShownName(std::string_view name) {
  if (name.size() <= kShownNameLength) {
    std::string whole = Head(name, std::string::npos);
    if (whole.size() <= kShownNameLength) return whole;
  }
  constexpr std::size_t kHead = kShownNameLength * 2 / 3, kTail = kShownNameLength - kHead - 3;
  return Head(name, kHead) + "..." + Tail(name, kTail);
}

}  // namespace kit

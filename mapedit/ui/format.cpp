/*
 * Builds a string from a printf-style format in one pass: plain characters are copied, and each
 * conversion takes the next argument and turns it into a sign, a prefix and a body, which are then
 * padded to the width. The kind stored in each argument, not the conversion letter, says which
 * value it really holds, so a mismatch gives a converted value instead of a misread one. Digits
 * does the number conversion for the signed and unsigned forms alike.
 */
#include "mapedit/ui/format.h"

#include <vector>

namespace qor5 {

unsigned long long FormatArg::asUnsigned() const {
  if (kind_ == Kind::Signed) {
    // A negative int prints as the 32-bit pattern, like printf with an int argument.
    if (signed_ < 0 && signed_ >= INT32_MIN) return static_cast<std::uint32_t>(static_cast<std::int32_t>(signed_));
    // Values below the 32-bit range keep their full 64-bit pattern.
    return static_cast<unsigned long long>(signed_);
  }
  // A text argument gives 0 here, because its number fields keep their defaults.
  return unsigned_;
}

namespace {

std::string Digits(unsigned long long v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // The loop body runs at least once, so 0 gives "0" and not an empty string. Digits come out
  // lowest first and are inserted at the front: 26 in base 16 gives "a", then "1a".
  do {
    out.insert(out.begin(), set[v % base]);
    v /= base;
  } while (v);
  return out;
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  // Text arguments are views, so the strings behind them must live until this call returns;
  // temporaries in the call expression do.
  std::vector<FormatArg> list(args);
  std::size_t next = 0;
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // A lone % at the end of the format prints nothing.
    if (++i >= format.size()) break;
    bool left = false, plus = false, space = false, zero = false, alt = false;
    // Flags may come in any order. The first character that is no flag ends them, so the 0 in
    // "%08d" is a flag while the 0 in "%10d" belongs to the width.
    for (; i < format.size(); ++i) {
      char f = format[i];
      if (f == '-') left = true;
      else if (f == '+') plus = true;
      else if (f == ' ') space = true;
      else if (f == '0') zero = true;
      else if (f == '#') alt = true;
      else break;
    }
    std::size_t width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') width = width * 10 + static_cast<std::size_t>(format[i++] - '0');
    // -1 means that no precision was given; a "." without digits means precision 0.
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      precision = 0;
      ++i;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') precision = precision * 10 + (format[i++] - '0');
    }
    while (i < format.size() && (format[i] == 'h' || format[i] == 'l' || format[i] == 'z' || format[i] == 'L')) ++i;
    if (i >= format.size()) break;
    char conv = format[i];
    if (conv == '%') {
      out += '%';
      continue;
    }
    if (next >= list.size()) continue;  // a missing argument prints nothing
    const FormatArg& arg = list[next++];
    std::string body, sign, prefix;
    bool numeric = true;
    switch (conv) {
      case 'd':
      case 'i': {
        long long v = arg.asSigned();
        // Negating in unsigned arithmetic keeps the lowest long long value from overflowing.
        unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        sign = v < 0 ? "-" : plus ? "+" : space ? " " : "";
        body = Digits(mag, 10, false);
        break;
      }
      case 'u':
        body = Digits(arg.asUnsigned(), 10, false);
        break;
      case 'x':
      case 'X':
        body = Digits(arg.asUnsigned(), 16, conv == 'X');
        if (alt && arg.asUnsigned() != 0) prefix = conv == 'X' ? "0X" : "0x";
        break;
      case 'o':
        body = Digits(arg.asUnsigned(), 8, false);
        if (alt && body[0] != '0') prefix = "0";
        break;
      case 'c':
        numeric = false;
        body = std::string(1, static_cast<char>(arg.kind() == FormatArg::Kind::Text
                                                    ? (arg.text().empty() ? ' ' : arg.text()[0])
                                                    : static_cast<char>(arg.asUnsigned())));
        break;
      case 's':
        numeric = false;
        body = arg.kind() == FormatArg::Kind::Text ? std::string(arg.text()) : std::to_string(arg.asSigned());
        if (precision >= 0 && body.size() > static_cast<std::size_t>(precision)) body.resize(static_cast<std::size_t>(precision));
        break;
      default:
        continue;  // unknown conversion: skipped with its argument
    }
    if (numeric && precision >= 0) {
      // As in printf, the value 0 with precision 0 has no digits at all.
      if (precision == 0 && body == "0") body.clear();
      while (body.size() < static_cast<std::size_t>(precision)) body.insert(body.begin(), '0');
      // A precision switches zero padding off: "%08.3d" with 5 gives five blanks and then "005".
      zero = false;
    }
    std::size_t length = sign.size() + prefix.size() + body.size();
    std::string pad = width > length ? std::string(width - length, ' ') : std::string();
    // Left alignment wins over zero padding. Zeros go between the sign or prefix and the digits,
    // so "%+05d" with 42 gives "+0042", while blanks go outside them.
    if (left)
      out += sign + prefix + body + pad;
    else if (zero && numeric)
      out += sign + prefix + std::string(pad.size(), '0') + body;
    else
      out += pad + sign + prefix + body;
  }
  return out;
}

}  // namespace qor5

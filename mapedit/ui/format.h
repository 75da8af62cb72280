#pragma once
// printf-style formatting with checked arguments: the conversions d i u x X o c s and %%,
// flags - + space 0 #, a width and a precision; length letters (h, l, ll, z) are accepted and
// ignored. An argument of the wrong kind is converted sensibly, a missing one prints nothing.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qor5 {

class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Text, Character };
  FormatArg(int v) : kind_(Kind::Signed), signed_(v) {}
  FormatArg(long v) : kind_(Kind::Signed), signed_(v) {}
  FormatArg(long long v) : kind_(Kind::Signed), signed_(v) {}
  FormatArg(short v) : kind_(Kind::Signed), signed_(v) {}
  FormatArg(unsigned v) : kind_(Kind::Unsigned), unsigned_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::Unsigned), unsigned_(v) {}
  FormatArg(unsigned long long v) : kind_(Kind::Unsigned), unsigned_(v) {}
  FormatArg(unsigned short v) : kind_(Kind::Unsigned), unsigned_(v) {}
  FormatArg(unsigned char v) : kind_(Kind::Unsigned), unsigned_(v) {}
  FormatArg(char v) : kind_(Kind::Character), unsigned_(static_cast<unsigned char>(v)) {}
  FormatArg(const char* v) : kind_(Kind::Text), text_(v ? v : "") {}
  FormatArg(std::string_view v) : kind_(Kind::Text), text_(v) {}
  FormatArg(const std::string& v) : kind_(Kind::Text), text_(v) {}

  Kind kind() const { return kind_; }
  long long asSigned() const { return kind_ == Kind::Signed ? signed_ : static_cast<long long>(unsigned_); }
  unsigned long long asUnsigned() const;
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  long long signed_ = 0;
  unsigned long long unsigned_ = 0;
  std::string_view text_;
};

std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace qor5

#pragma once
// Reading a patch script into tokens: the character reader with its line and column count,
// commands, words and quoted strings, numbers and the data list of %patch. Every read
// returns 0 or a parse error code; the position to report is the start of the token last
// read (for errors inside a quoted string, the character where the error was found).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patcher/errors.h"
#include "shared/bytes.h"

namespace splicer {

// Parse error codes.
enum ParseError : int {
  kParseOk = 0,
  kEndOfFile = 2,
  kBadNumber = 3,
  kCommandForParameter = 4,
  kTooLong = 5,
  kCommandExpected = 6,
  kOpenQuote = 7,
  kEndOfLineExpected = 8,
  kWhitespaceExpected = 9,
};
const char* ParseErrorText(int code);

constexpr std::size_t kMaxTokenLength = 255;
constexpr std::size_t kPatchBufferSize = 256;

// The script's characters as the tokenizer sees them: a tab becomes blanks up to the next
// column that is a multiple of 8, CR, LF and CR LF become one line feed, and 0x1A or the
// end of the data is the end of the file.
class CharReader {
 public:
  static constexpr int kEnd = -1;
  explicit CharReader(kit::Bytes text) : text_(std::move(text)) {}

  int Next();
  // Position of the character last read (the end of the file keeps the last position).
  ScriptPosition position() const { return {line_, column_}; }
  // Whether the character last read is the first non-blank character of its line.
  bool firstOnLine() const { return firstOnLine_; }

 private:
  kit::Bytes text_;
  std::size_t next_ = 0;
  int line_ = 1;
  int column_ = 0;
  int pendingBlanks_ = 0;
  bool lineEnded_ = false;
  int nonBlanks_ = 0;
  bool firstOnLine_ = false;
};

struct Token {
  std::string text;
  bool quoted = false;
  ScriptPosition start;
};

// A data value of %patch: 1, 2 or 4 bytes, possibly relocatable.
struct DataValue {
  std::int64_t value = 0;
  int size = 1;
  bool relocatable = false;
};

// "0x" (or "0X") at the start stands for "$"; then an optional sign and either decimal
// digits or "$" and hexadecimal digits, as a signed 32-bit number (hexadecimal takes all
// 32 bits, so $FFFFFFFF is -1).
std::optional<std::int32_t> ParseNumber(std::string_view token);
// A %patch data word: number, then R for relocatable, then W (2 bytes) or L (4 bytes).
std::optional<DataValue> ParseDataValue(std::string_view token);
// The bytes of a value: relocated, range-tested, least significant byte first. Negative
// values are written in two's complement and must fit the field as signed numbers (a byte
// -128..255, a word -32768..65535). Returns the byte count, or 0 for an invalid value.
int EncodeDataValue(const DataValue& value, std::uint16_t loadSegment, std::array<std::uint8_t, 4>& bytes);

class ScriptReader {
 public:
  explicit ScriptReader(kit::Bytes text) : chars_(std::move(text)) {}

  // The next command, letters A-Z after the "%" folded to lower case, without the "%".
  int ReadCommand(std::string& command);
  // The next word or quoted string.
  int ReadParameter(Token& token);
  int ReadNumber(std::int32_t& value);
  // The data list of %patch into `buffer`; sets `count`. When given, `relocatedWords`
  // receives the buffer offsets of the words the load segment was added to.
  int ReadPatchData(std::array<std::uint8_t, kPatchBufferSize>& buffer, std::size_t& count,
                    std::uint16_t loadSegment, std::vector<std::uint32_t>* relocatedWords = nullptr);

  ScriptPosition reportPosition() const { return report_; }

 private:
  int Peek();
  void Take() { havePeek_ = false; }
  void SkipBlanksAndComments();
  bool EndsToken(int c) const { return c == CharReader::kEnd || c == ' ' || c == '\n' || c == '#'; }
  int CollectCommand(std::string& command);
  int ReadQuoted(Token& token);

  CharReader chars_;
  bool havePeek_ = false;
  int peek_ = 0;
  ScriptPosition peekPosition_;
  bool peekFirstOnLine_ = false;
  bool heldCommand_ = false;  // a parameter read met a command; the next command read continues it
  ScriptPosition report_;
};

}  // namespace splicer

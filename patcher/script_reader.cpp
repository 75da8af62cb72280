/*
 * Turns a script's raw bytes into commands, parameters, numbers and patch bytes, in three layers.
 * CharReader evens out blanks and line ends while counting positions, ScriptReader looks one
 * character ahead and cuts tokens, and free functions turn a token's text into numbers and encoded
 * bytes. Failures come back as non-zero codes, with report_ holding the position that belongs to
 * them. A parameter list has no end mark of its own: a "%" that starts a line ends it, and
 * heldCommand_ carries that already consumed "%" over to the next ReadCommand.
 */
#include "patcher/script_reader.h"

namespace splicer {

const char* ParseErrorText(int code) {
  switch (code) {
    case kEndOfFile:
    case kCommandForParameter:
      return "Missing expected parameter";
    case kBadNumber:
      return "Invalid numeric format";
    case kTooLong:
      return "Parameter is too long";
    case kCommandExpected:
      return "Command expected here";
    case kOpenQuote:
      return "Terminating double quote missing";
    case kEndOfLineExpected:
      return "End of line expected here";
    case kWhitespaceExpected:
      return "Whitespace expected here";
    default:
      return "Unknown parse error";
  }
}

// Line and column move on only when the following character is read, so a line feed still belongs
// to the line it ends. firstOnLine_ is not reset at the end of the data, which is why Peek tests
// for kEnd before using it.
int CharReader::Next() {
  if (next_ >= text_.size() || text_[next_] == 0x1A) return kEnd;
  if (pendingBlanks_ > 0) {
    --pendingBlanks_;
    ++column_;
    firstOnLine_ = false;
    return ' ';
  }
  if (lineEnded_) {
    ++line_;
    column_ = 1;
    nonBlanks_ = 0;
    lineEnded_ = false;
  } else {
    ++column_;
  }
  firstOnLine_ = false;
  std::uint8_t c = text_[next_++];
  switch (c) {
    case '\t':
      // The blanks still owed after the one returned now: a tab at column 1 leaves 6, filling
      // columns 2 to 7, so the next character stands at column 8. A tab at column 7 leaves none.
      pendingBlanks_ = (column_ / 8 + 1) * 8 - column_ - 1;
      return ' ';
    case '\r':
      if (next_ < text_.size() && text_[next_] == '\n') ++next_;
      lineEnded_ = true;
      return '\n';
    case '\n':
      lineEnded_ = true;
      return '\n';
    case ' ':
      return ' ';
    default:
      firstOnLine_ = ++nonBlanks_ == 1;
      return c;
  }
}

namespace {

std::optional<std::int32_t> ParseSigned(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return std::nullopt;
  std::uint64_t value = 0;
  if (s[i] == '$') {
    if (++i >= s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      char c = s[i];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(digit);
      // Testing after each digit keeps the 64-bit value from overflowing, however long the token
      // is.
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    auto bits = static_cast<std::uint32_t>(value);
    // The negation wraps in 32 bits: -$1 gives -1, and -$FFFFFFFF gives 1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(s[i] - '0');
    // One more than the largest positive number may pass here, because -2147483648 is valid;
    // without the minus it is refused after the loop.
    if (value > 0x80000000u) return std::nullopt;
  }
  if (!negative && value > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

// A sign cannot stand before "0x": -0x10 keeps its "x" and fails in ParseSigned, while -$10 gives
// -16.
std::string HexPrefixToDollar(std::string_view token) {
  if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
    return "$" + std::string(token.substr(2));
  return std::string(token);
}

}  // namespace

std::optional<std::int32_t> ParseNumber(std::string_view token) { return ParseSigned(HexPrefixToDollar(token)); }

// Suffixes come off from the end, so the size is looked for before the R. $10RW is a relocatable
// word; in 10WR the W stays among the digits and the value is refused. None of these letters is a
// hexadecimal digit, so they cannot be mistaken for part of a "$" number.
std::optional<DataValue> ParseDataValue(std::string_view token) {
  std::string s = HexPrefixToDollar(token);
  DataValue value;
  if (!s.empty() && (s.back() == 'W' || s.back() == 'w')) {
    value.size = 2;
    s.pop_back();
  } else if (!s.empty() && (s.back() == 'L' || s.back() == 'l')) {
    value.size = 4;
    s.pop_back();
  }
  if (!s.empty() && (s.back() == 'R' || s.back() == 'r')) {
    value.relocatable = true;
    s.pop_back();
  }
  auto number = ParseSigned(s);
  if (!number) return std::nullopt;
  value.value = *number;
  return value;
}

int EncodeDataValue(const DataValue& value, std::uint16_t loadSegment, std::array<std::uint8_t, 4>& bytes) {
  std::int64_t v = value.value;
  // A negative value is written in two's complement, so it must fit its field as a signed
  // number: -1000 is no byte, and -70000W no word.
  if ((value.size == 1 && v < -0x80) || (value.size == 2 && v < -0x8000)) return 0;
  if (value.relocatable) {
    if (value.size == 1) return 0;
    // The sum is range-tested below: $1234 with load segment $0100 gives $1334, stored as 34 13,
    // while $F000 with $1000 reaches $10000 and is refused.
    if (value.size == 2) v += loadSegment;
    // A far pointer: the segment half is the upper word.
    else v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + (static_cast<std::uint32_t>(loadSegment) << 16));
  }
  if ((value.size == 1 && v >= 0x100) || (value.size == 2 && v >= 0x10000)) return 0;
  auto bits = static_cast<std::uint32_t>(v);
  for (int i = 0; i < value.size; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
  return value.size;
}

// Position and flag are saved together with the character, and all three stay until Take drops the
// character, so repeated peeks consume nothing.
int ScriptReader::Peek() {
  if (!havePeek_) {
    peek_ = chars_.Next();
    peekPosition_ = chars_.position();
    peekFirstOnLine_ = peek_ != CharReader::kEnd && chars_.firstOnLine();
    havePeek_ = true;
  }
  return peek_;
}

// A comment is skipped up to its line feed, which the next pass takes like a blank. Since line
// feeds are skipped too, parameters may continue on later lines.
void ScriptReader::SkipBlanksAndComments() {
  for (;;) {
    int c = Peek();
    if (c == ' ' || c == '\n') {
      Take();
    } else if (c == '#') {
      while (Peek() != '\n' && Peek() != CharReader::kEnd) Take();
    } else {
      return;
    }
  }
}

// Leaves report_ alone, so a command that is too long is reported at its "%", whichever read
// consumed that.
int ScriptReader::CollectCommand(std::string& command) {
  command.clear();
  for (int c = Peek(); !EndsToken(c); c = Peek()) {
    if (command.size() >= kMaxTokenLength) return kTooLong;
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    command.push_back(static_cast<char>(c));
    Take();
  }
  return kParseOk;
}

int ScriptReader::ReadCommand(std::string& command) {
  if (heldCommand_) {
    heldCommand_ = false;  // the "%" was read by the parameter read that met it
    return CollectCommand(command);
  }
  SkipBlanksAndComments();
  int c = Peek();
  report_ = peekPosition_;
  if (c == CharReader::kEnd) return kEndOfFile;
  // Tested before the "%", so anything left over on the previous command's line is reported as
  // such, even another "%".
  if (!peekFirstOnLine_) return kEndOfLineExpected;
  if (c != '%') return kCommandExpected;
  Take();
  return CollectCommand(command);
}

int ScriptReader::ReadQuoted(Token& token) {
  Take();  // the opening quote
  for (;;) {
    int c = Peek();
    if (c == CharReader::kEnd || c == '\n') {
      report_ = peekPosition_;
      return kOpenQuote;
    }
    Take();
    if (c == '"') break;
    if (c == '\\') {
      c = Peek();
      if (c == CharReader::kEnd || c == '\n') {
        report_ = peekPosition_;
        return kOpenQuote;
      }
      Take();
      switch (c) {
        case '0': c = 0; break;
        case 'a': c = 7; break;
        case 'b': c = 8; break;
        case 't': c = 9; break;
        case 'n': c = 10; break;
        case 'r': c = 13; break;
        default: break;
      }
    }
    if (token.text.size() >= kMaxTokenLength) return kTooLong;
    token.text.push_back(static_cast<char>(c));
  }
  // Text directly after the closing quote is an error, so "AB"12 does not pass as two parameters.
  if (!EndsToken(Peek())) {
    report_ = peekPosition_;
    return kWhitespaceExpected;
  }
  return kParseOk;
}

int ScriptReader::ReadParameter(Token& token) {
  token = Token{};
  // Until ReadCommand takes the held command, further parameter reads fail the same way and
  // report_ stays on its "%".
  if (heldCommand_) return kCommandForParameter;
  SkipBlanksAndComments();
  int c = Peek();
  report_ = peekPosition_;
  token.start = peekPosition_;
  if (c == CharReader::kEnd) return kEndOfFile;
  // Elsewhere on a line a "%" is an ordinary character of a word.
  if (c == '%' && peekFirstOnLine_) {
    Take();
    heldCommand_ = true;
    return kCommandForParameter;
  }
  if (c == '"') {
    token.quoted = true;
    return ReadQuoted(token);
  }
  for (; !EndsToken(c); c = Peek()) {
    if (token.text.size() >= kMaxTokenLength) return kTooLong;
    token.text.push_back(static_cast<char>(c));
    Take();
  }
  return kParseOk;
}

// On failure the caller's value is left unchanged.
int ScriptReader::ReadNumber(std::int32_t& value) {
  Token token;
  if (int error = ReadParameter(token)) return error;
  auto number = ParseNumber(token.text);
  if (!number) return kBadNumber;
  value = *number;
  return kParseOk;
}

int ScriptReader::ReadPatchData(std::array<std::uint8_t, kPatchBufferSize>& buffer, std::size_t& count,
                                std::uint16_t loadSegment, std::vector<std::uint32_t>* relocatedWords) {
  count = 0;
  if (relocatedWords) relocatedWords->clear();
  for (;;) {
    Token token;
    int error = ReadParameter(token);
    // Meeting the next command or the end of the file is the normal end of the list, and an error
    // only if no byte was stored.
    if (error == kEndOfFile || error == kCommandForParameter) return count == 0 ? error : kParseOk;
    if (error) return error;
    if (token.quoted) {
      for (char c : token.text) {
        if (count >= kPatchBufferSize) return kTooLong;
        buffer[count++] = static_cast<std::uint8_t>(c);
      }
      continue;
    }
    auto value = ParseDataValue(token.text);
    if (!value) return kBadNumber;
    std::array<std::uint8_t, 4> bytes{};
    int size = EncodeDataValue(*value, loadSegment, bytes);
    if (size == 0) return kBadNumber;
    if (count + static_cast<std::size_t>(size) > kPatchBufferSize - 1) return kTooLong;
    // The relocated word of a far pointer is its upper half, the segment.
    if (value->relocatable && relocatedWords)
      relocatedWords->push_back(static_cast<std::uint32_t>(count) + (size == 4 ? 2 : 0));
    // count moves on here, so the relocation offset has to be noted first: a far pointer starting
    // at offset 3 has its segment word at 5.
    for (int i = 0; i < size; ++i) buffer[count++] = bytes[static_cast<std::size_t>(i)];
  }
}

}  // namespace splicer

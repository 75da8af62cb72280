// The script's character reader, tokens, numbers and patch data.
#include <gtest/gtest.h>

#include "patcher/script_reader.h"

namespace splicer {
namespace {

ScriptReader Reader(const std::string& text) { return ScriptReader(kit::ToBytes(text)); }

// A tab comes out as blanks, here columns 2 to 7. CR LF, a lone CR and a lone LF each give one
// line end, placed in the column after the last character. Byte 1A ends the text, and reading on
// repeats the end without moving the position.
TEST(CharReader, TabsLineEndsAndEndOfFile) {
  // The literal is split so that the 'e' isn't taken as a third digit of the hex escape.
  CharReader reader(kit::ToBytes(std::string("a\tb\r\nc\rd\n\x1A" "e", 11)));
  struct Expect {
    int c, line, column;
  };
  const Expect expected[] = {{'a', 1, 1}, {' ', 1, 2}, {' ', 1, 3}, {' ', 1, 4}, {' ', 1, 5}, {' ', 1, 6},
                             {' ', 1, 7}, {'b', 1, 8}, {'\n', 1, 9}, {'c', 2, 1}, {'\n', 2, 2}, {'d', 3, 1},
                             {'\n', 3, 2}, {CharReader::kEnd, 3, 2}, {CharReader::kEnd, 3, 2}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.c);
    EXPECT_EQ(reader.Next(), e.c);
    EXPECT_EQ(reader.position(), (ScriptPosition{e.line, e.column}));
  }
}

// The character after a tab lands on the next multiple of 8 beyond the tab's own column. The tab
// in column 8 therefore puts x in 16, and the two tabs from column 17 go through 24 to 32.
TEST(CharReader, TabAtAMultipleOfEightGoesOnToTheNext) {
  CharReader reader(kit::ToBytes("1234567\tx\t\ty"));
  std::vector<int> columns;
  for (int c = reader.Next(); c != CharReader::kEnd; c = reader.Next())
    if (c != ' ') columns.push_back(reader.position().column);
  EXPECT_EQ(columns, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 16, 32}));
}

// Decimal numbers must fit a signed 32-bit value, while hex may use all 32 bits, so $FFFFFFFF is
// -1. A sign may stand before $ but not before 0x, and the whole text must be used up, blanks
// included.
TEST(ScriptNumbers, Notations) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"0", 0}, {"123", 123}, {"-5", -5}, {"+7", 7}, {"$1F", 0x1F}, {"0x1f", 0x1F}, {"0X10", 16},
      {"-$10", -16}, {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt}, {"$100000000", std::nullopt}, {"", std::nullopt}, {"$", std::nullopt},
      {"0x", std::nullopt}, {"-", std::nullopt}, {"12a", std::nullopt}, {"1.5", std::nullopt},
      {"-0x10", std::nullopt}, {"$G", std::nullopt}, {" 1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

// A bare number fills one byte, W a word and L four bytes, low byte first. R before W or L adds
// the load segment, and a single byte can't be relocated. Values from 0 up may use the field's
// full unsigned range, and for a relocated word the sum must fit too: 0x1234 plus 0x1000 is stored
// as 34 22.
TEST(ScriptNumbers, PatchDataValues) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> bytes;  // empty: invalid
  };
  const Case cases[] = {
      {"255", {0xFF}},
      {"300", {}},
      {"300W", {0x2C, 0x01}},
      {"1R", {}},
      {"-1", {0xFF}},
      {"-1W", {0xFF, 0xFF}},  // negative values are written in full two's complement
      // A negative value must fit its field as a signed number.
      {"-128", {0x80}},
      {"-129", {}},
      {"-1000", {}},
      {"-32768W", {0x00, 0x80}},
      {"-32769W", {}},
      {"-70000W", {}},
      {"-2147483648L", {0x00, 0x00, 0x00, 0x80}},
      {"-1RW", {0xFF, 0x0F}},  // relocated: -1 + 0x1000
      {"-2L", {0xFE, 0xFF, 0xFF, 0xFF}},
      {"65535w", {0xFF, 0xFF}},
      {"65536W", {}},
      {"0x1234RW", {0x34, 0x22}},  // load segment 0x1000 added
      {"$1234rw", {0x34, 0x22}},
      {"0xF000RW", {}},  // 0x10000 after relocation
      {"$10L", {0x10, 0, 0, 0}},
      {"5RL", {0x05, 0x00, 0x00, 0x10}},  // a far pointer: the segment half is relocated
      {"$FFFFFFFFL", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"0x1B", {0x1B}},
      {"W", {}},
      {"RW", {}},
      {"0x", {}},
      {"1WR", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = ParseDataValue(c.text);
    std::array<std::uint8_t, 4> bytes{};
    // A text that doesn't parse and a value that doesn't fit both end as size 0, so an empty list
    // in the table covers either refusal.
    int size = value ? EncodeDataValue(*value, 0x1000, bytes) : 0;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + size), c.bytes);
  }
}

// A comment sign ends a command even without a blank before it, and a dot belongs to the name. The
// reported position is that of the percent sign.
TEST(ScriptTokens, CommandsAreFoldedAndEndAtBlanksLineEndsAndComments) {
  auto reader = Reader("%PatchFile\n  %LEVEL.File#x\n%end");
  std::string command;
  EXPECT_EQ(reader.ReadCommand(command), kParseOk);
  EXPECT_EQ(command, "patchfile");
  EXPECT_EQ(reader.ReadCommand(command), kParseOk);
  EXPECT_EQ(command, "level.file");
  EXPECT_EQ(reader.reportPosition(), (ScriptPosition{2, 3}));
  EXPECT_EQ(reader.ReadCommand(command), kParseOk);
  EXPECT_EQ(command, "end");
  EXPECT_EQ(reader.ReadCommand(command), kEndOfFile);
}

// At the end of the text the position is that of the last character read, so an empty text reports
// column 0.
TEST(ScriptTokens, CommandReadErrors) {
  struct Case {
    const char* text;
    int error;
    ScriptPosition at;
  };
  const Case cases[] = {
      {"", kEndOfFile, {1, 0}},
      {"\n\n", kEndOfFile, {2, 1}},
      {"  foo", kCommandExpected, {1, 3}},
      {"# only a comment\n  x", kCommandExpected, {2, 3}},
      {"%a b", kEndOfLineExpected, {1, 4}},
      {"%a %b", kEndOfLineExpected, {1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto reader = Reader(c.text);
    std::string command;
    int error = reader.ReadCommand(command);
    // In the last two cases the first command reads well. The fault is what still stands on its
    // line, and only the next request for a command finds it.
    if (error == kParseOk) error = reader.ReadCommand(command);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(reader.reportPosition(), c.at);
  }
}

// Parameters may continue on later lines until a percent sign comes first on a line. That command
// is held, not consumed: asking for a parameter again gives the same answer, and ReadCommand then
// returns it.
TEST(ScriptTokens, ParametersAcrossLinesAndAHeldCommand) {
  auto reader = Reader("%a one # comment\n   two\n%b");
  std::string command;
  Token token;
  ASSERT_EQ(reader.ReadCommand(command), kParseOk);
  ASSERT_EQ(reader.ReadParameter(token), kParseOk);
  EXPECT_EQ(token.text, "one");
  ASSERT_EQ(reader.ReadParameter(token), kParseOk);
  EXPECT_EQ(token.text, "two");
  EXPECT_EQ(token.start, (ScriptPosition{2, 4}));
  EXPECT_EQ(reader.ReadParameter(token), kCommandForParameter);
  EXPECT_EQ(reader.reportPosition(), (ScriptPosition{3, 1}));
  EXPECT_EQ(reader.ReadParameter(token), kCommandForParameter);  // again at once
  ASSERT_EQ(reader.ReadCommand(command), kParseOk);
  EXPECT_EQ(command, "b");
  EXPECT_EQ(reader.ReadParameter(token), kEndOfFile);
}

// The same text would be an error for ReadCommand, which demands a new line first; as a parameter,
// %x keeps its percent sign.
TEST(ScriptTokens, PercentInsideALineIsAnOrdinaryCharacter) {
  auto reader = Reader("%patch 10 %x");
  std::string command;
  Token token;
  ASSERT_EQ(reader.ReadCommand(command), kParseOk);
  ASSERT_EQ(reader.ReadParameter(token), kParseOk);
  ASSERT_EQ(reader.ReadParameter(token), kParseOk);
  EXPECT_EQ(token.text, "%x");
}

// An unknown escape such as \q gives the character itself. An open quote is reported where the
// line or the text ends, other faults at the offending character, and a good string at its opening
// quote. A comment sign may follow the closing quote directly, but another character may not.
TEST(ScriptTokens, QuotedStrings) {
  struct Case {
    std::string text;
    int error;
    std::string value;
    ScriptPosition at;
  };
  const Case cases[] = {
      {R"("a\tb\"c\\\0\q\n\r\a\b")", kParseOk, std::string("a\tb\"c\\\0q\n\r\a\b", 12), {1, 1}},
      {R"("")", kParseOk, "", {1, 1}},
      {R"("x y"#c)", kParseOk, "x y", {1, 1}},
      {"\"abc\nd\"", kOpenQuote, "", {1, 5}},
      {"\"abc", kOpenQuote, "", {1, 4}},
      {"\"abc\\", kOpenQuote, "", {1, 5}},
      {"  \"ab\"c", kWhitespaceExpected, "", {1, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto reader = Reader(c.text);
    Token token;
    int error = reader.ReadParameter(token);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(reader.reportPosition(), c.at);
    if (error == kParseOk) {
      EXPECT_TRUE(token.quoted);
      EXPECT_EQ(token.text, c.value);
    }
  }
}

// The quotes don't count towards the limit. A token that is too long is reported at its start,
// column 3 here because of the two blanks, not where the limit was passed.
TEST(ScriptTokens, TokensHoldAtMost255Characters) {
  for (const std::string& wrap : {std::string(), std::string("\"")}) {
    SCOPED_TRACE(wrap);
    Token token;
    auto fits = Reader(wrap + std::string(255, 'x') + wrap);
    EXPECT_EQ(fits.ReadParameter(token), kParseOk);
    EXPECT_EQ(token.text.size(), 255u);
    auto over = Reader("  " + wrap + std::string(256, 'x') + wrap);
    EXPECT_EQ(over.ReadParameter(token), kTooLong);
    EXPECT_EQ(over.reportPosition(), (ScriptPosition{1, 3}));
  }
  std::string command;
  auto longCommand = Reader("%" + std::string(256, 'a'));
  EXPECT_EQ(longCommand.ReadCommand(command), kTooLong);
}

// A number must end within the first 255 bytes, while a string may bring the total to 256. So one
// byte and a string of 255 fit, but the same string followed by one byte doesn't. Empty strings
// add nothing, and a list without data returns the reason it ended: the end of the file or the
// next command.
TEST(ScriptTokens, PatchDataAndItsLimits) {
  struct Case {
    std::string data;
    int error;
    std::size_t count;
  };
  auto values = [](int n, const char* value) {
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(value) + " ";
    return out;
  };
  const Case cases[] = {
      {"1 2W \"ab\" 3L", kParseOk, 9},
      {values(255, "1"), kParseOk, 255},
      {values(256, "1"), kTooLong, 0},
      {values(127, "1W"), kParseOk, 254},
      {values(128, "1W"), kTooLong, 0},
      {"1 \"" + std::string(255, 's') + "\"", kParseOk, 256},
      {"1 2 \"" + std::string(255, 's') + "\"", kTooLong, 0},
      {"\"" + std::string(255, 's') + "\" 1", kTooLong, 0},
      {"", kEndOfFile, 0},
      {"\"\"", kEndOfFile, 0},
      {"\n%end", kCommandForParameter, 0},
      {"1 x", kBadNumber, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 40));
    auto reader = Reader(c.data);
    std::array<std::uint8_t, kPatchBufferSize> buffer{};
    std::size_t count = 0;
    EXPECT_EQ(reader.ReadPatchData(buffer, count, 0), c.error);
    // The count is compared only after success.
    if (c.error == kParseOk) {
      EXPECT_EQ(count, c.count);
    }
  }
  auto reader = Reader("1 2W \"ab\" 3L\n%end");
  std::array<std::uint8_t, kPatchBufferSize> buffer{};
  std::size_t count = 0;
  ASSERT_EQ(reader.ReadPatchData(buffer, count, 0), kParseOk);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count)),
            (std::vector<std::uint8_t>{1, 2, 0, 'a', 'b', 3, 0, 0, 0}));
  std::string command;
  // The command that ended the data was left in the reader and is still there to be read.
  EXPECT_EQ(reader.ReadCommand(command), kParseOk);
  EXPECT_EQ(command, "end");

  // Where the load segment went: a relocatable word, and the segment half of a far pointer.
  auto relocatable = Reader("1 0x10RW \"x\" 0x00200030RL 5W");
  // The old entry must be gone afterwards, so the call starts the list afresh.
  std::vector<std::uint32_t> relocated = {99};
  ASSERT_EQ(relocatable.ReadPatchData(buffer, count, 0x1000, &relocated), kParseOk);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count)),
            (std::vector<std::uint8_t>{1, 0x10, 0x10, 'x', 0x30, 0x00, 0x20, 0x10, 5, 0}));
  // Offsets count from the start of the data. The word follows one byte, so it is at 1; the far
  // pointer starts at 4 and its segment half, 0x0020 raised to 0x1020, is at 6.
  EXPECT_EQ(relocated, (std::vector<std::uint32_t>{1, 6}));
}

}  // namespace
}  // namespace splicer

/*
 * Pins down the program's numbered messages: their texts, the numbers printed for them, and the
 * two ways ReportError handles them. A warning is written to the console in a frame, and only when
 * warnings are switched on; a fatal code is thrown as a VexiloError that carries the file name and
 * values, and nothing is printed. A capturing console stands in for the terminal, so the tests can
 * count reads and clears as well as compare output. The last test covers names too long or too odd
 * to be shown as they are.
 */
#include <gtest/gtest.h>

#include "graphics/base/context.h"
#include "graphics/base/messages.h"

namespace vexilo {
namespace {
using Lines = std::vector<std::string>;

TEST(Messages, NumbersHaveABlankBeforeAndAfter) {
  EXPECT_EQ(FormatNumber(320), " 320 ");
  EXPECT_EQ(FormatNumber(0), " 0 ");
  // A minus sign takes the place of the leading blank; the trailing blank stays.
  EXPECT_EQ(FormatNumber(-8), "-8 ");
}

TEST(Messages, TableTextsWithTheirValues) {
  using enum MessageCode;
  // The numbers and texts are spelled out here instead of being taken from the table, so
  // renumbering a code or rewording a message fails the test.
  struct Case {
    MessageCode code;
    int number;  // what the program prints
    // Holds one text and a list of numbers. The blanks of FormatNumber show in the results: 320
    // becomes " 320 ", and with the blank before the x the line reads "320  x 199 ". The episode
    // message sets its number directly before a colon, so not every message pads this way.
    MessageValues values;
    Lines lines;
  } cases[] = {
      {NotAFendoScreen, 1, {"ABCD", {}}, {"File is not a Fendo screen file: ABCD"}},
      {FileNotFound, 2, {}, {"File not found!"}},
      {WrongColourCount, 5, {}, {"Image is wrong type (Wrong number of colors)"}},
      {NotWholeTiles, 6, {{}, {320, 199}},
       {"Image is not a whole number of tiles hight or wide! Size is 320  x 199 ",
        "Please resize the image to be a better width or height."}},
      {ExecutableCompressed, 8, {},
       {"Executable not decompressed. Please use UNP.EXE on the ", "executable file before extraction!"}},
      {LatchTooLarge, 12, {{}, {70000}}, {"File is too large to be properly patched! Current size is 70000 "}},
      {HeaderTooLarge, 13, {{}, {65537}}, {"File is too large to be properly patched! Current size is 65537 "}},
      {NoEndingQuote, 15, {}, {"No ending quote in patchfile line!:"}},
      {OldListFormat, 17, {},
       {"This is an old version of LIST.TXT. I can't work with it. Please export",
        "your graphics first, to create a new LIST.TXT, THEN import them."}},
      {CompressedBitmap, 20, {},
       {"Bitmap is compressed in some manner. I cannot read such bitmaps yet! I suggest",
        "you contact Quendra and get her to support this type of compression or",
        "save the bitmap in a simpler program, like Paint."}},
      {ScreenCodeTooLarge, 28, {},
       {"Screen code became too large to patch and will crash the game!",
        "Try using less color\\text changes in your screen!"}},
      {UnknownListSection, 30, {"~Odd section:", {}},
       {"Unable to identify graphis section header in file: ~Odd section:"}},
      {ImageTooComplex, 101, {},
       {"Image file is too complex\\large. Vorn will not be able to read it. Please", "use a simpler image."}},
      {SpriteTooWide, 103, {"1SPR0004.BMP", {}},
       {"Sprite 1SPR0004.BMP exceeds maximum width of 56 pixels and will not display",
        "correctly without Dorvik's sprite blitting patch!"}},
      {FileOverwritesGameData, 106, {},
       {"File is too large to be patched; unless you have found a way around this it",
        "will overwrite other important game data!"}},
      {ChunkOutOfRange, 33, {"9000: X.BMP", {3, 8000}},
       {"Chunk number out of range in LIST.TXT line: 9000: X.BMP",
        "Item chunks run from 3 to 8000 (the chunks below hold the picture tables)."}},
      {SpriteValueOutOfRange, 35, {"origin x 4000", {-2048, 2047}},
       {"Sprite origin or hit box out of range: origin x 4000",
        "The sprite table holds values from -2048 to 2047 pixels."}},
      {EpisodeOutOfRange, 37, {{}, {24}}, {"There is no episode 24: -EPISODE=nn takes the episodes 01 to 23."}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageLines(c.code, c.values), c.lines) << "code " << c.number;
    EXPECT_EQ(NumberOf(c.code), c.number);
    // The exception has to report the same number as NumberOf, since a user sees only the number.
    EXPECT_EQ(VexiloError(c.code, "F").code(), c.number) << "the error carries the printed number";
  }
  // Every code of the table has a text; the numbers between them have none.
  struct Named {
    // For these codes only the number and the presence of some text are checked; their wording can
    // change without failing here.
    MessageCode code;
    int number;
  } named[] = {{WrongWidth, 3}, {WrongHeight, 4}, {WidthNotEightPixels, 7}, {NotHuffmanCompressed, 9},
               {HuffmanDataCorrupt, 10}, {SpriteOriginFormat, 11}, {NoStartingQuote, 14},
               {PalettePatchUnreadable, 16}, {ExecutableDataMissing, 18}, {ListNamesUsedUp, 25},
               {UnknownEpisode, 26}, {ScreenTextTooLong, 27}, {ScreenNotInExecutable, 29},
               {TerminatorNotBlackAtLeft, 31}, {ListNameRefused, 32}, {ImageTooLargeForGame, 34},
               {MaskedBitmapsWithoutTable, 36}, {ClassNotFoundAgain, 38}, {TooManyFontTiles, 102},
               {HeaderLengthNotArchiveSize, 104}};
  for (const auto& n : named) {
    EXPECT_FALSE(MessageLines(n.code).empty()) << n.number;
    EXPECT_EQ(NumberOf(n.code), n.number);
  }
  // A number without a message gives an empty list and not an exception, even when it is cast to
  // the enum from outside the table.
  for (int number : {0, 19, 21, 24, 39, 100, 105, 107})
    EXPECT_TRUE(MessageLines(static_cast<MessageCode>(number)).empty()) << number;
  EXPECT_FALSE(IsWarning(MaskedBitmapsWithoutTable));
  EXPECT_TRUE(IsWarning(ImageTooComplex));
}

TEST(Messages, WarningsShowOnlyWhenSwitchedOn) {
  kit::CaptureConsole console;
  // One line of input for two ReportError calls. If the silent call waited for Enter too, it would
  // use up this line and the second call would read past the end.
  console.AddInputLine("");
  Context ctx(console);
  ctx.Print("Exporting sprites 3  entries...");
  ReportError(ctx, "4SPR0001.BMP", MessageCode::HeaderLengthNotArchiveSize);
  // With warnings off the call leaves no trace, not even a line break after the progress text.
  EXPECT_EQ(console.output(), "Exporting sprites 3  entries...");
  EXPECT_EQ(console.readsPastEnd(), 0);

  ctx.settings.warnings = true;
  ReportError(ctx, "EGAGRAPH.VN4", MessageCode::HeaderLengthNotArchiveSize);
  const std::string stars(40, '*');
  // The progress text left its line open, so the frame has to begin with a line break to put the
  // stars on a line of their own.
  EXPECT_EQ(console.output(), "Exporting sprites 3  entries...\n" + stars + "\nNonfatal error with file EGAGRAPH.VN4\n" +
                                  stars + "\n\nLast pointer in header is not EGAGRAPH size!\n");
  EXPECT_EQ(console.readsPastEnd(), 0) << "the wait took the line given";
  // A warning leaves the earlier output on the screen.
  EXPECT_EQ(console.clears(), 0);
}

TEST(Messages, FatalCodesAreThrownWithTheirValues) {
  kit::CaptureConsole console;
  Context ctx(console);
  try {
    // Warnings are still off in this context, as they are by default: a fatal code is thrown
    // whatever that setting is.
    ReportError(ctx, "TILES.BMP", MessageCode::NotWholeTiles, MessageValues{{}, {100, 50}});
    FAIL() << "no error";
  } catch (const VexiloError& e) {
    EXPECT_EQ(e.message(), MessageCode::NotWholeTiles);
    EXPECT_EQ(e.code(), 6);
    EXPECT_EQ(e.fileName(), "TILES.BMP");
    // The numbers travel unformatted; they are turned into text only when the message lines are
    // built.
    EXPECT_EQ(e.values().numbers, (std::vector<std::int64_t>{100, 50}));
  }
  EXPECT_EQ(console.output(), "") << "inner code prints nothing";
}

}  // namespace
}  // namespace vexilo

namespace vexilo {
namespace {

// A name from a command line, a list or a script can be anything: a frame shows it cut to a
// readable length, with its control characters escaped, and so do the message lines that
// quote a list line or a name.
TEST(Messages, NamesAreShownCutAndWithControlCharactersEscaped) {
  // About 52 million characters, so a frame that copied the name whole could not stay under the
  // limit below.
  const std::string huge = "GFX\\" + std::string(50u << 20, 'A') + ".BMP";
  const std::string head = FatalFrameHead(huge);
  EXPECT_LT(head.size(), 300u);
  // The end of the name survives the cut, so the extension can still be read.
  EXPECT_NE(head.find(".BMP\n"), std::string::npos);
  // The explicit length of 16 is needed because the name contains a zero byte, at which a plain C
  // string would end. ESC [2J is the terminal sequence that clears the screen.
  const std::string raw = std::string("BAD\0NAME\x1B[2J.BMP", 16);
  EXPECT_NE(WarningFrameHead(raw).find("BAD\\0NAME\\x1B[2J.BMP"), std::string::npos) << WarningFrameHead(raw);
  for (MessageCode code : {MessageCode::ListNameRefused, MessageCode::UnknownListSection, MessageCode::SpriteTooWide,
                           MessageCode::ImageTooLargeForGame, MessageCode::NotAFendoScreen}) {
    // One value is both overlong and full of control characters, so cutting and escaping are
    // tested together. The two numbers serve the messages that also print a range or a size.
    for (const std::string& line : MessageLines(code, MessageValues{raw + huge, {0, 1}})) {
      // The limit is higher than for the frame because a line may hold the message's own words
      // besides the name.
      EXPECT_LT(line.size(), 400u) << NumberOf(code);
      EXPECT_EQ(line.find('\0'), std::string::npos) << NumberOf(code);
      EXPECT_EQ(line.find('\x1B'), std::string::npos) << NumberOf(code);
    }
  }
}

}  // namespace
}  // namespace vexilo

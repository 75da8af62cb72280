/*
 * Follows the command text from its source to the settings. ReadCommandText takes it from the
 * arguments or, without any, from VEXILO.TXT, and returns it in upper case; ApplySwitches then
 * looks at each dash in it, fills the context's settings and prints a line for some switches. The
 * helpers for quoted values, numbers and paths are tested on their own first. Tests that touch
 * files work in a temporary current directory.
 */
#include <gtest/gtest.h>

#include <limits>

#include "graphics/base/error.h"
#include "graphics/frontend/command.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::TempDir;

// A value starts after the first quote and ends at the next quote, at a line end or at the end of
// the text. Single and double quotes are interchangeable here, even within one pair, and without
// an opening quote the value is empty. Quotes do not nest: '-FI='X'' gives -FI=.
TEST(Command, ExtractQuotedTakesTheTextBetweenTwoDelimiters) {
  struct Case {
    const char* text;
    char quote;
    const char* value;
  } cases[] = {
      {"='GFX' -IM", '\'', "GFX"},          {"=\"GFX\" -IM", '\'', "GFX"},  {"='GFX\" -IM", '\'', "GFX"},
      {"=GFX -IM", '\'', ""},               {"'' -IM", '\'', ""},           {"='GFX", '\'', "GFX"},
      {"'A\r\nB'", '\'', "A"},              {" EGAHEAD.MX2\r\n", ' ', "EGAHEAD.MX2"},
      {"", '\'', ""},                       {"'-FI='X''", '\'', "-FI="},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractQuoted(c.text, c.quote), c.value) << c.text;
}

// Reading stops at the first character that does not fit, so 12-3 gives 12; text without a leading
// number gives 0, and a number too large for 64 bits is held at the maximum.
TEST(Command, NumericValueReadsALeadingNumber) {
  struct Case {
    const char* text;
    std::int64_t value;
  } cases[] = {{"08", 8}, {"23", 23}, {"4 ", 4}, {" 7", 7}, {"-3", -3}, {"AB", 0}, {"", 0},
               {"1X", 1}, {"+5", 5}, {"--2", 0}, {"12-3", 12}, {"99999999999999999999999", std::numeric_limits<std::int64_t>::max()}};
  for (const auto& c : cases) EXPECT_EQ(NumericValue(c.text), c.value) << c.text;
}

TEST(Command, SingleFilePathsAndTheirFolders) {
  EXPECT_TRUE(IsSingleFilePath("C:\\GAMES\\VORN4E.EXE"));
  EXPECT_TRUE(IsSingleFilePath("DATA.BAK"));
  EXPECT_FALSE(IsSingleFilePath("-EPISODE=04"));
  EXPECT_FALSE(IsSingleFilePath(".EX"));
  // The folder keeps its last separator, so a file name can be appended to it directly.
  EXPECT_EQ(FolderOfPath("C:\\GAMES\\VORN4E.EXE"), "C:\\GAMES\\");
  EXPECT_EQ(FolderOfPath("/HOME/ME/GAMES/VORN4E.EXE"), "/HOME/ME/GAMES/");
  EXPECT_EQ(FolderOfPath("VORN4E.EXE"), "");
  EXPECT_EQ(FolderOfPath("\\VORN4E.EXE"), "") << "a separator in first place does not count";
}

struct Scanned {
  Settings settings;
  std::string output;
};

// Each call starts from a fresh context, so no switch carries over from one case to the next.
// Exceptions from ApplySwitches pass through to the caller.
Scanned Scan(const std::string& text) {
  kit::CaptureConsole console;
  Context ctx(console);
  ApplySwitches(ctx, text);
  return {ctx.settings, console.output()};
}

TEST(Switches, EachSwitchSetsItsFieldAndPrintsItsMessage) {
  Scanned s = Scan("-IMPORT -ERRORS -BACKUP -TRANSPARENT -PATCH='MY.PAT' -BMPATH='GFX' -FILEPATH='GAMES\\'");
  EXPECT_TRUE(s.settings.import);
  EXPECT_TRUE(s.settings.warnings);
  EXPECT_TRUE(s.settings.backups);
  EXPECT_TRUE(s.settings.transparency);
  EXPECT_EQ(s.settings.patchFileName, "MY.PAT");
  EXPECT_EQ(s.settings.graphicsFolder, "GFX\\");
  EXPECT_EQ(s.settings.filesFolder, "GAMES\\");
  EXPECT_EQ(s.output,
            "Using transparency\nUsing patchfile MY.PAT\nGraphics located in GFX\\...\nFiles located in GAMES\\...\n");
  // A second spelling of -ERRORS.
  EXPECT_TRUE(Scan("-WARNINGS").settings.warnings);
  // Words without a dash, an unknown switch, and a dash with nothing after it are all passed over
  // in silence.
  Scanned none = Scan("IMPORT EPISODE=04 - -X -");
  EXPECT_FALSE(none.settings.import);
  EXPECT_EQ(none.settings.episode, 0);
  EXPECT_EQ(none.output, "");
}

TEST(Switches, NamesAreShownWithTheirControlCharactersEscaped) {
  Scanned s = Scan("-PATCH='A\x1B[2J.PAT' -BMPATH='G\x07'");
  // The setting keeps the raw name, since that is what has to be opened; only the printed form is
  // escaped.
  EXPECT_EQ(s.settings.patchFileName, "A\x1B[2J.PAT");
  EXPECT_EQ(s.output, "Using patchfile A\\x1B[2J.PAT\nGraphics located in G\\x07\\...\n");
}

// The value is looked for a fixed number of places after the dash, not after the equals sign. For
// -BMPATH= that is 8, exactly where its opening quote stands. In -BMP='GFX' the same distance
// lands on X', whose quote is taken as the opening one with nothing behind it, so the value is
// empty and the folder becomes a lone backslash.
TEST(Switches, ValuesAndEpisodeNumbersAreReadAtFixedDistances) {
  struct Case {
    const char* text;
    int episode;
    const char* graphics;
    const char* files;
  } cases[] = {
      {"-EPISODE=04", 4, "", ""},
      {"-EPISODE=23", 23, "", ""},
      {"-EPISODE=7 -IM", 7, "", ""},
      {"-EPISODE=XX", 0, "", ""},                     // not a number: detection as without it
      {"-EPISODE=04 -EPISODE=15", 15, "", ""},        // the later one wins
      {"-EPISODE=99", 99, "", ""},                    // not checked here
      {"-EPISODE=", 0, "", ""},                       // value past the end of the text
      {"-BMPATH=\"MY GFX\"", 0, "MY GFX\\", ""},      // double quotes work too
      {"-BMPATH='A' -BMPATH='B\\'", 0, "B\\", ""},    // later wins; no second backslash
      {"-BMPATH=''", 0, "\\", ""},
      {"-FILEPATH=''", 0, "", "\\"},                  // an empty value is the root folder
      {"-FILEPATH='/home/x/'", 0, "", "/home/x/"},    // a slash ends a folder like a backslash
      {"-BMP=   'GFX'", 0, "GFX\\", ""},              // what stands before the quote is skipped
      {"-BMP='GFX'", 0, "\\", ""},                    // the value is read from 8 places on: X'
      {"-FILEPATH='C:\\MY-IMAGES\\'", 0, "", "C:\\MY-IMAGES\\"},
  };
  for (const auto& c : cases) {
    Scanned s = Scan(c.text);
    // All three fields are compared in each case, so a switch that also changed a setting not its
    // own would fail.
    EXPECT_EQ(s.settings.episode, c.episode) << c.text;
    EXPECT_EQ(s.settings.graphicsFolder, c.graphics) << c.text;
    EXPECT_EQ(s.settings.filesFolder, c.files) << c.text;
  }
}

TEST(Switches, DashesInsideValuesAreScannedToo) {
  // Every "-" of the command text is looked at, also inside a quoted value.
  Scanned s = Scan("-FILEPATH='C:\\OLD-IMAGES\\'");
  // The dash in OLD-IMAGES is followed by the same first letters as -IMPORT, which is enough to
  // switch import on; -STUFF matches no switch.
  EXPECT_TRUE(s.settings.import);
  EXPECT_EQ(s.settings.filesFolder, "C:\\OLD-IMAGES\\");
  EXPECT_FALSE(Scan("-FILEPATH='C:\\MY-STUFF\\'").settings.import);
}

TEST(Switches, PaletteBitmapMustExistAndIsKept) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  try {
    Scan("-BITMAP='PAL.BMP'");
    FAIL() << "no error";
  } catch (const VexiloError& e) {
    EXPECT_EQ(e.code(), 2);
    EXPECT_EQ(e.fileName(), "PAL.BMP");
  }
  // 54 bytes of headers and 256 palette entries of 4 bytes make 1078. The marked bytes are the
  // first of colour 0 and, at 54 + 16 * 4 = 118, the first of colour 16.
  kit::Bytes bmp(1078, 0);
  bmp[54] = 0x55;
  bmp[118] = 0x66;
  kit::test::WriteBytes(dir / "pal.bmp", bmp);
  Scanned s = Scan("-BITMAP='PAL.BMP'");
  ASSERT_TRUE(s.settings.paletteBmp.has_value());
  // The setting holds the file's bytes as read, not a decoded palette.
  EXPECT_EQ(*s.settings.paletteBmp, bmp);
  EXPECT_EQ(s.output, "Using palette from PAL.BMP...\n");
  kit::test::WriteBytes(dir / "short.bmp", kit::Bytes(60, 0));
  // A file too short for a palette is refused while the switches are read, before any graphics
  // work starts.
  EXPECT_THROW(Scan("-BITMAP='SHORT.BMP'"), kit::FormatError);
}

TEST(CommandText, ArgumentsAreJoinedAndUpperCasedWithoutTouchingVexiloTxt) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  kit::CaptureConsole console;
  Context ctx(console);
  // Quoted values are upper-cased along with the switches, so file names reach the lookup in
  // capitals whatever was typed.
  EXPECT_EQ(ReadCommandText(ctx, {"-episode=04", "-bm'gfx'"}), "-EPISODE=04 -BM'GFX'");
  EXPECT_FALSE(fs::exists(dir / "VEXILO.TXT"));
  kit::test::WriteText(dir / "vexilo.txt", "-im\r\n-episode=08\r\n");
  // Line breaks in the file stay in the text; the switches are found by their dashes, so they need
  // no blanks between them.
  EXPECT_EQ(ReadCommandText(ctx, {}), "-IM\r\n-EPISODE=08\r\n");
  EXPECT_EQ(console.output(), "");
}

TEST(CommandText, AnEmptyOrMissingCommandFileAsksForCommands) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  const std::string message =
      "No command file or switches! VEXILO.TXT has been created, please\n"
      "put some commands in it for me to use, thankyou.";
  // The first round creates the file and leaves it empty, which is the state the second round
  // starts from.
  for (int round = 0; round < 2; ++round) {  // first missing, then empty
    kit::CaptureConsole console;
    Context ctx(console);
    EXPECT_EQ(ReadCommandText(ctx, {}), std::nullopt);
    EXPECT_EQ(console.output(), message + "\n");
    // The program waits for Enter once, even though no input is left.
    EXPECT_EQ(console.readsPastEnd(), 1);
    EXPECT_TRUE(fs::exists(dir / "VEXILO.TXT"));
    EXPECT_EQ(fs::file_size(dir / "VEXILO.TXT"), 0u);
  }
  kit::CaptureConsole typed;
  typed.AddInputLine("");
  Context ctx(typed);
  // Runs on the empty file left by the rounds above. Here a line was read, so the program adds no
  // line break of its own after the message.
  EXPECT_EQ(ReadCommandText(ctx, {}), std::nullopt);
  EXPECT_EQ(typed.output(), message) << "Enter typed on the terminal ends the line";
}

}  // namespace
}  // namespace vexilo

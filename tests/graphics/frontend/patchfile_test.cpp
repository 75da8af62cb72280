#include <gtest/gtest.h>

#include "graphics/base/error.h"
#include "graphics/frontend/patchfile.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
using kit::test::TempDir;
using kit::test::WriteText;

// A palette patch line: the address, then `count` numbers, the first one after the blank at 9
// places after the "$" (a number right at that place would have no separator before it).
std::string PalettePatchLine(const std::string& key, int count) {
  std::string line = "%PATCH " + key + "   ";
  for (int i = 0; i < count; ++i) line += " " + std::to_string(i % 64);
  return line + "\r\n";
}

struct Applied {
  Settings settings;
  std::string output;
  int error = 0;
  std::string errorFile;
};

Applied Apply(const std::string& text) {
  kit::CaptureConsole console;
  Context ctx(console);
  Applied a;
  try {
    ApplyPatchText(ctx, text);
  } catch (const VexiloError& e) {
    a.error = e.code();
    a.errorFile = e.fileName();
  }
  a.settings = ctx.settings;
  a.output = console.output();
  return a;
}

TEST(PatchValues, NumbersAreSplitByAnythingElseAndLoneDashesDropOut) {
  struct Case {
    const char* text;
    std::size_t count;
    std::vector<std::uint32_t> values;
  } cases[] = {
      {" 1 2 3", 48, {1, 2, 3}},
      {"$00 $2A", 48, {0, 2}},  // hexadecimal is not understood: "2A" reads as 2
      {" 1 -5 7", 48, {1, static_cast<std::uint32_t>(-5), 7}},
      {" 1 - 7", 48, {1, 7}},        // a lone "-" is no number
      {"12 3", 48, {3}},             // a number in first place has no separator before it
      {" 1 2 3 4 5 6", 2, {1, 2, 3}},  // stops once more than `count` are collected
      {" 5", 48, {5}},
      {" 5 ", 48, {5}},
      {"", 48, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePatchValues(c.text, c.count), c.values) << c.text;
}

TEST(PatchValues, QuotedStringsAndTheirErrors) {
  EXPECT_EQ(ParsePatchValue("14F15 \"VN4\" 0\r\n%END"), "VN4");
  EXPECT_EQ(ParsePatchValue("\"\""), "");
  try {
    ParsePatchValue("158C1 EGAHEAD");
    FAIL();
  } catch (const VexiloError& e) {
    EXPECT_EQ(e.code(), 14);
    EXPECT_EQ(e.fileName(), "158C1 EGAHEAD");
  }
  try {
    ParsePatchValue("158C1 \"EGAHEAD");
    FAIL();
  } catch (const VexiloError& e) {
    EXPECT_EQ(e.code(), 15);
  }
}

TEST(PatchFile, KeysSetTheirFieldsAndPrintTheirMessages) {
  std::string text =
      "%EXT VN4\r\n"
      "%PATCH $14F15 \"VN9\"\r\n"
      "%PATCH $19EB8 \"MYHEAD\"\r\n"
      "%PATCH $1C05D \"MYLATCH\"\r\n"
      "%PATCH $158D4 \"MYSPRIT\"\r\n"
      "%PATCH $16166 \"PRE1.VN4\"\r\n"
      "%PATCH $1C4FC \"PRE2.VN4\"\r\n" +
      PalettePatchLine("$17784", 48) + "%";
  Applied a = Apply(text);
  ASSERT_EQ(a.error, 0);
  EXPECT_EQ(a.settings.extension, ".VN9");
  EXPECT_EQ(a.settings.headerName, "MYHEAD");
  EXPECT_EQ(a.settings.latchName, "MYLATCH");
  EXPECT_EQ(a.settings.spriteName, "MYSPRIT");
  EXPECT_EQ(a.settings.firstPreviewName, "PRE1.VN4");
  EXPECT_EQ(a.settings.secondPreviewName, "PRE2.VN4");
  ASSERT_TRUE(a.settings.palettePatch.has_value());
  EXPECT_EQ((*a.settings.palettePatch)[0], 0u);
  EXPECT_EQ((*a.settings.palettePatch)[47], 47u);
  ASSERT_TRUE(a.settings.palette.has_value());
  EXPECT_EQ(a.settings.palette->Colour(1).red, 3 * 4) << "colour 1 is values 3, 4, 5";
  EXPECT_EQ(a.output,
            "Extension is .VN9\nHeader file is MYHEAD\nEgalatch file is MYLATCH\nSprite file is MYSPRIT\n"
            "1st preview image file is PRE1.VN4\n2nd preview image file is PRE2.VN4\nPalette patch found\n");
}

TEST(PatchFile, EgaheadCommandTakesTheWordAfterIt) {
  Applied a = Apply("%EGAHEAD EGAHEAD.MX3\r\n%");
  EXPECT_EQ(a.error, 0);
  EXPECT_EQ(a.settings.headerName, "");  // the quote character is an apostrophe outside a patch file
  kit::CaptureConsole console;
  Context ctx(console);
  ctx.settings.quoteCharacter = ' ';
  ApplyPatchText(ctx, "%EGAHEAD MYHEAD.MX3\r\n%");
  EXPECT_EQ(ctx.settings.headerName, "MYHEAD.MX3");
  EXPECT_EQ(console.output(), "EGAHEAD file is MYHEAD.MX3\n");
}

TEST(PatchFile, ErrorsOfBrokenKeys) {
  struct Case {
    std::string text;
    int code;
    std::string file;
  } cases[] = {
      {"%PATCH $158C1 EGAHEAD\r\n%", 14, "158C1 EGAHEAD\r\n%"},
      {"%PATCH $158C1 \"EGAHEAD\r\n%", 15, "158C1 \"EGAHEAD\r\n%"},
      {PalettePatchLine("$13054", 47) + "%", 16, "palette"},
      {PalettePatchLine("$21850", 48) + "%", 0, ""},
  };
  for (const auto& c : cases) {
    Applied a = Apply(c.text);
    EXPECT_EQ(a.error, c.code) << c.text;
    EXPECT_EQ(a.errorFile, c.file) << c.text;
  }
}

TEST(PatchFile, OnlyTheTextBeforeTheFirstEndCounts) {
  EXPECT_EQ(PatchTextInEffect("%PATCH $14F15 \"VN4\"\r\n%END\r\n%PATCH $158C1 \"X\""), "%PATCH $14F15 \"VN4\"\r\n%");
  EXPECT_EQ(PatchTextInEffect("%PATCH $14F15 \"VN4\"\r\n"), "");

  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  std::filesystem::create_directory(dir / "games");
  WriteText(dir / "games" / "my.pat",
            "%ext vn4\n%patch $14f15 \"vn7\"\n%egahead myhead\n%end\n%patch $158C1 \"LATER\"\n");
  WriteText(dir / "games" / "noend.pat", "%patch $14f15 \"vn7\"\n");
  WriteText(dir / "games" / "binary.pat", std::string("\0\xff", 2) + "$14F15\x01\"\x80\"%END\x01");
  struct Case {
    const char* name;
    const char* extension;
    const char* header;
  } cases[] = {
      {"MY.PAT", ".VN7", "MYHEAD"},
      {"NOEND.PAT", "", "EGAHEAD"},
      {"BINARY.PAT", ".\x80", "EGAHEAD"},
  };
  for (const auto& c : cases) {
    kit::CaptureConsole console;
    Context ctx(console);
    ctx.settings.filesFolder = "GAMES\\";
    ctx.settings.patchFileName = c.name;
    ApplyPatchFile(ctx);
    EXPECT_EQ(ctx.settings.extension, c.extension) << c.name;
    EXPECT_EQ(ctx.settings.headerName, c.header) << c.name;
    EXPECT_EQ(ctx.settings.quoteCharacter, '\'') << c.name;
  }
}

// A patch file the user named and that is missing (or empty) is an error naming it: a run
// without the palette and names the user asked for would write the wrong files.
TEST(PatchFile, AMissingPatchFileIsAnErrorNamingIt) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  std::filesystem::create_directory(dir / "games");
  WriteText(dir / "games" / "empty.pat", "");
  for (const char* name : {"MISSING.PAT", "EMPTY.PAT"}) {
    kit::CaptureConsole console;
    Context ctx(console);
    ctx.settings.filesFolder = "GAMES\\";
    ctx.settings.patchFileName = name;
    try {
      ApplyPatchFile(ctx);
      ADD_FAILURE() << name << ": no error";
    } catch (const VexiloError& e) {
      EXPECT_EQ(e.message(), MessageCode::FileNotFound);
      EXPECT_EQ(e.fileName(), std::string("GAMES\\") + name);
    }
  }
}

// A patch file names data files of the files folder: a name that reaches elsewhere would make
// an import write there, so it is refused with the patch file named.
TEST(PatchFile, NamesOutsideTheFilesFolderAreRefused) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  std::filesystem::create_directory(dir / "games");
  const std::string cases[] = {
      "%PATCH $19EB8 \"..\\..\\OUTSIDE\"\r\n%END",  // header
      "%PATCH $1C05D \"/TMP/LATCH\"\r\n%END",         // latch
      "%PATCH $158D4 \"C:SPRITE\"\r\n%END",           // sprite
      "%PATCH $16166 \"..\"\r\n%END",                 // first preview
      "%PATCH $1C4FC \"A\\B.VN4\"\r\n%END",          // second preview
      "%PATCH $14F15 \"\\..\\X\"\r\n%END",           // the extension every name ends in
      "%EGAHEAD ..\\EGAHEAD.MX3\r\n%END",              // header by name
  };
  for (const std::string& text : cases) {
    WriteText(dir / "games" / "my.pat", text);
    kit::CaptureConsole console;
    Context ctx(console);
    ctx.settings.filesFolder = "GAMES\\";
    ctx.settings.patchFileName = "MY.PAT";
    try {
      ApplyPatchFile(ctx);
      ADD_FAILURE() << text << ": accepted";
    } catch (const kit::FileError& e) {
      EXPECT_EQ(e.fileName(), "GAMES\\MY.PAT") << text;
      EXPECT_NE(std::string(e.what()).find("it is refused"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace vexilo

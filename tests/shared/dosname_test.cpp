/*
 * Checks that names written the DOS way, with either slash and in any letter case, reach the files
 * that are really on disk. A typical test fills a temporary folder through std::filesystem, makes
 * it the current one, calls the name and file functions with another spelling, and looks at the
 * disk again with the exact one. The TempDir is declared before the ScopedChdir because locals end
 * in reverse order: the change of folder must end before the folder goes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#endif

#include "shared/dosname.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace kit {
namespace {
namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(DosName, FindsFilesAndFoldersWhateverTheirCase) {
  TempDir dir;
  fs::create_directory(dir / "Games");
  WriteText(dir / "Games" / "egahead.vn4", "x");
  test::ScopedChdir cd(dir.path());

  struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"GAMES\\EGAHEAD.VN4", true}, {"games/egahead.vn4", true}, {"GaMeS\\/EgaHead.Vn4", true},
      {"GAMES\\EGAHEAD.VN5", false}, {"NOPE\\EGAHEAD.VN4", false},
  };
  for (const auto& c : cases) {
    auto found = dos::FindExisting(c.name);
    EXPECT_EQ(found.has_value(), c.found) << c.name;
    if (found) {
      // The result carries the spelling on disk, not the one asked for, and stays relative. The
      // two separators in "GaMeS\\/EgaHead.Vn4" count as one.
      EXPECT_EQ(*found, fs::path("Games") / "egahead.vn4") << c.name;
    }
  }
  EXPECT_TRUE(FileExists("games\\EGAHEAD.VN4"));
  // A folder is not a file, even when its name matches; FolderExists accepts a separator at the
  // end.
  EXPECT_FALSE(FileExists("GAMES"));
  EXPECT_TRUE(FolderExists("GAMES\\"));
}

TEST(DosName, UpperCaseFoldsAsciiLettersOnly) {
  EXPECT_EQ(dos::Upper("egahead.vn4 \\ a-z {}"), "EGAHEAD.VN4 \\ A-Z {}");
  // '`', '@' and '[' lie just outside the letter ranges. A range one too wide would turn '`'
  // (0x60) into '@' (0x40).
  EXPECT_EQ(dos::Upper(std::string("\xE4\xFF`@[")), "\xE4\xFF`@[") << "bytes outside a..z stay as they are";
  for (char c : {'a', 'q', 'z'}) EXPECT_EQ(dos::Upper(c), c - 'a' + 'A');
  for (char c : {'A', '`', '{', '0', '\xE4'}) EXPECT_EQ(dos::Upper(c), c);
  EXPECT_TRUE(dos::SameNameIgnoringCase("Tiles.Vn1", "TILES.VN1"));
}

TEST(DosName, AbsoluteNamesResolveFromTheRootWhateverTheirCase) {
  TempDir dir;
  WriteText(dir / "MixedCase.Txt", "abc");
  std::string upper = dos::Upper(dir.path().string() + "/mixedcase.txt");
  // Every component of the path is matched, including the temporary folder's own.
  auto found = dos::FindExisting(upper);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(ReadText(*found), "abc");
}

TEST(DosName, NamesBeyondAsciiAreInTheSystemsCodePage) {
#ifndef _WIN32
  GTEST_SKIP() << "on Linux a name is its bytes; code pages are the Windows side of the name layer";
#else
  const fs::path folderName = L"M\u00fcller\u20ac";  // u-umlaut and the euro sign
  // With no output buffer the call only measures, but it still sets `lacking` when a character has
  // no place in the code page. WC_NO_BEST_FIT_CHARS is needed because a similar-looking character
  // could otherwise be substituted without being reported.
  BOOL lacking = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folderName.c_str(), -1, nullptr, 0, nullptr, &lacking);
  if (lacking) GTEST_SKIP() << "this system's code page has no u-umlaut or euro sign";
  TempDir dir;
  fs::create_directory(dir.path() / folderName);
  WriteText(dir.path() / folderName / "Data.txt", "x");
  WriteText(dir.path() / L"\u2603.map", "");  // a snowman, in no single-byte code page
  WriteText(dir / "A.MAP", "");
  test::ScopedChdir cd(dir.path());

  // The folder name goes through the code page as bytes, while the file name differs from the disk
  // only in case, so both conversions are tried in one lookup.
  const std::string name = dos::ToName(folderName) + "\\DATA.TXT";
  auto found = dos::FindExisting(name);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->native(), (folderName / "Data.txt").native());
  EXPECT_EQ(ToString(ReadFile(name)), "x");
  WriteFile(dos::ToName(folderName) + "\\NEW.TXT", std::string_view("y"));
  EXPECT_EQ(ReadText(dir.path() / folderName / "NEW.TXT"), "y");
  // A name the code page cannot hold is not listed, and its stand-in names no file.
  EXPECT_EQ(FindFiles("", "*.MAP"), (std::vector<std::string>{"A.MAP"}));
  EXPECT_EQ(dos::ToName(L"\u2603.map"), "?.map");
  EXPECT_FALSE(FileExists("?.map"));
#endif
}

TEST(DosName, CaseVariantsPickTheExactSpellingElseTheSmallest) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows folder cannot hold names that differ only in case, so there is no variant to pick";
#endif
  TempDir dir;
  WriteText(dir / "list.txt", "lower");
  WriteText(dir / "List.txt", "mixed");
  test::ScopedChdir cd(dir.path());
  // An exact match wins even over a smaller variant: "List.txt" sorts before "list.txt", yet is
  // not chosen here.
  EXPECT_EQ(*dos::FindExisting("list.txt"), fs::path("list.txt"));
  EXPECT_EQ(*dos::FindExisting("List.txt"), fs::path("List.txt"));
  // Neither spelt "LIST.TXT": byte-wise smallest ('L' < 'l').
  EXPECT_EQ(*dos::FindExisting("LIST.TXT"), fs::path("List.txt"));
  EXPECT_EQ(ToString(ReadFile("LIST.TXT")), "mixed");
  {
    // Cached listings must lead to the same choice as reading the folder afresh.
    dos::ListingCacheScope scope;
    EXPECT_EQ(*dos::FindExisting("LIST.TXT"), fs::path("List.txt"));
  }
}

TEST(DosName, NewFilesGetTheProgramsSpellingAndReplaceExistingVariants) {
  TempDir dir;
  fs::create_directory(dir / "gfx");
  WriteText(dir / "gfx" / "old.bmp", "old");
  test::ScopedChdir cd(dir.path());

  // OLD.BMP exists as old.bmp and is replaced under that name. NEW.BMP has no variant, so it is
  // created as spelt here, but inside the existing folder gfx.
  WriteFile("GFX\\OLD.BMP", std::string_view("new"));
  WriteFile("GFX/NEW.BMP", std::string_view("created"));
  EXPECT_EQ(ReadText(dir / "gfx" / "old.bmp"), "new");
  EXPECT_EQ(ReadText(dir / "gfx" / "NEW.BMP"), "created");

  // Both levels are missing and are made in one call; the trailing separator adds no further
  // level.
  CreateFolder("BACKUP\\SUB\\");
  EXPECT_TRUE(fs::is_directory(dir / "BACKUP" / "SUB"));
  CreateFolder("backup");  // exists already: no error
  std::vector<std::string> leftovers;
  for (auto& e : fs::directory_iterator(dir / "gfx")) leftovers.push_back(e.path().filename().string());
  // A directory iterator promises no order, so the names are sorted; byte-wise 'N' comes before
  // 'o'.
  std::sort(leftovers.begin(), leftovers.end());
  // The replaced file keeps its spelling, and no temporary file is left behind.
  EXPECT_EQ(leftovers, (std::vector<std::string>{"NEW.BMP", "old.bmp"}));
}

TEST(DosName, CachedListingsFollowThisProcessesChanges) {
  TempDir dir;
  test::ScopedChdir cd(dir.path());
  dos::ListingCacheScope scope;
  // This miss comes first, so a listing remembered here lacks the file. The write, rename and
  // removal that follow must each show in the next lookup although the scope is still open.
  EXPECT_FALSE(FileExists("A.BIN"));
  WriteFile("a.bin", std::string_view("1"));
  EXPECT_TRUE(FileExists("A.BIN"));
  RenameFile("A.BIN", "B.BIN");
  EXPECT_FALSE(FileExists("a.bin"));
  EXPECT_TRUE(FileExists("b.bin"));
  EXPECT_TRUE(RemoveFile("B.BIN"));
  EXPECT_FALSE(FileExists("B.BIN"));
  // Removing a file that is not there is reported by the result, not by an exception.
  EXPECT_FALSE(RemoveFile("B.BIN"));
}

TEST(DosName, RenamesAndRewritesReplaceAnExistingFileInOneStep) {
  TempDir dir;
  WriteText(dir / "a.bin", "first");
  WriteText(dir / "B.BIN", "second");
  test::ScopedChdir cd(dir.path());
  // Both names are matched without regard to case: a.bin is the source, and the existing B.BIN is
  // what gets replaced.
  RenameFile("A.BIN", "b.bin");
  EXPECT_FALSE(FileExists("A.BIN"));
  EXPECT_EQ(ReadText(dir / "B.BIN"), "first");
  WriteFile("B.BIN", std::string_view("third"));
  CopyFile("B.BIN", "C.BIN");
  WriteFile("C.BIN", std::string_view("fourth"));
  EXPECT_EQ(ReadText(dir / "B.BIN"), "third");
  EXPECT_EQ(ReadText(dir / "C.BIN"), "fourth");
  // A missing source must be noticed before the target is touched, or B.BIN would be lost for
  // nothing.
  EXPECT_THROW(RenameFile("MISSING.BIN", "B.BIN"), FileError);
  EXPECT_EQ(ReadText(dir / "B.BIN"), "third");
}

TEST(DosName, ReadErrorsNameTheFile) {
  TempDir dir;
  test::ScopedChdir cd(dir.path());
  try {
    ReadFile("MISSING.DAT");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.kind(), FileError::Kind::NotFound);
    EXPECT_EQ(e.fileName(), "MISSING.DAT");
  }
}

TEST(DosName, NamesHoldingANulByteAreNeverFoundNorWritten) {
  TempDir dir;
  WriteText(dir / "A", "x");
  test::ScopedChdir cd(dir.path());
  // The length is needed: without it the string would end at the NUL and be just "A". A system
  // call taking a C string cuts the name the same way, so an unchecked write would land in the
  // existing file A.
  const std::string name("A\0B", 3);
  EXPECT_FALSE(dos::FindExisting(name).has_value());
  EXPECT_FALSE(FileExists(name));
  EXPECT_THROW(WriteFile(name, std::string_view("y")), FileError);
  EXPECT_THROW(CreateFolder(name), FileError);
  EXPECT_EQ(ReadText(dir / "A"), "x");
}

// '*' matches a run of characters, also an empty one, and '?' exactly one. In "LEVEL1.MX3" the two
// '?' use up "1.", so the pattern's dot meets 'M' and the match fails.
TEST(DosName, WildcardsMatchLikeDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.MAP", "level1.map", true}, {"*.MAP", "level1.mapx", false}, {"LEVEL??.*", "LEVEL01.MX3", true},
      {"LEVEL??.*", "LEVEL1.MX3", false}, {"*", "", true},           {"A*B*C", "AxxBxxC", true},
      {"A*B*C", "AxxBxx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  TempDir dir;
  WriteText(dir / "b.map", "");
  WriteText(dir / "A.MAP", "");
  WriteText(dir / "c.txt", "");
  // The names come back sorted and without the folder; the pattern ignores case here too.
  EXPECT_EQ(FindFiles(dir.path().string(), "*.map"), (std::vector<std::string>{"A.MAP", "b.map"}));
}

}  // namespace
}  // namespace kit

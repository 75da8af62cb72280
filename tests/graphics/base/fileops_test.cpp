/*
 * Exercises the file helpers by their effect on a real temporary folder, which the first two tests
 * make the current directory because they pass bare DOS-style names. Each checks both what the
 * call returns or throws and what is left on disk. The list-name test needs no files: it takes
 * names off the front of a string that the calls shorten.
 */
#include <gtest/gtest.h>

#include "graphics/base/error.h"
#include "graphics/base/fileops.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadText;
using kit::test::TempDir;
using kit::test::WriteText;

TEST(FileOps, FileExistsCountsEmptyFilesAsMissingAndNeverDeletesThem) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  WriteText(dir / "full.dat", "x");
  WriteText(dir / "empty.dat", "");
  fs::create_directory(dir / "FOLDER.DAT");
  // The file was written as full.dat, so the lookup has to ignore case even where the file system
  // does not.
  EXPECT_TRUE(FileExists("FULL.DAT"));
  EXPECT_FALSE(FileExists("EMPTY.DAT"));
  EXPECT_TRUE(fs::exists(dir / "empty.dat")) << "a user's empty file is left alone";
  EXPECT_FALSE(FileExists("MISSING.DAT"));
  EXPECT_FALSE(fs::exists(dir / "MISSING.DAT")) << "testing creates nothing";
  EXPECT_FALSE(FileExists("FOLDER.DAT"));
  EXPECT_TRUE(fs::is_directory(dir / "FOLDER.DAT"));
  try {
    FileExists("GAMES\\MISSING.DAT", /*optional=*/false);
    FAIL() << "no error";
  } catch (const VexiloError& e) {
    EXPECT_EQ(e.code(), 2);
    // The error carries the name as it was passed, folder and backslash included.
    EXPECT_EQ(e.fileName(), "GAMES\\MISSING.DAT");
  }
}

TEST(FileOps, OpenForWriteKeepsABakCopyOnlyWithBackupsOn) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  WriteText(dir / "EGAHEAD.VN4", "old");
  WriteText(dir / "EMPTY.VN4", "");
  kit::CaptureConsole console;
  Context ctx(console);

  OutputFile plain = OpenForWrite(ctx, "EGAHEAD.VN4");
  plain.Append("new");
  EXPECT_EQ(ReadText(dir / "EGAHEAD.VN4"), "old") << "nothing changes before Close";
  plain.Close();
  EXPECT_EQ(ReadText(dir / "EGAHEAD.VN4"), "new");
  EXPECT_FALSE(fs::exists(dir / "EGAHEAD.BAK"));

  ctx.settings.backups = true;
  OutputFile kept = OpenForWrite(ctx, "EGAHEAD.VN4");
  kept.Append("newer");
  kept.Close();
  EXPECT_EQ(ReadText(dir / "EGAHEAD.VN4"), "newer");
  // The copy holds what the file contained just before this write, not the oldest contents.
  EXPECT_EQ(ReadText(dir / "EGAHEAD.BAK"), "new");
  OpenForWrite(ctx, "EMPTY.VN4").Close();
  EXPECT_FALSE(fs::exists(dir / "EMPTY.BAK")) << "an empty file gets no copy";
  EXPECT_EQ(BackupName("4BMP0001.BMP"), "4BMP0001.BAK");
  // The last three characters give way to BAK, so a shorter name is replaced whole.
  EXPECT_EQ(BackupName("AB"), "BAK");
}

TEST(FileOps, NextListNameWalksAQuestionMarkList) {
  std::string list = std::string("S_MOXY.MX2?S_CHUNK1.MX2?S_FRANK.MX2") + "?";
  std::vector<std::string> names;
  while (list.size() > 4) names.push_back(NextListName(list));
  // Each call removes one name with its question mark; the last mark leaves the list empty, which
  // ends the loop before a call could throw.
  EXPECT_EQ(names, (std::vector<std::string>{"S_MOXY.MX2", "S_CHUNK1.MX2", "S_FRANK.MX2"}));
  EXPECT_EQ(list, "");
  try {
    NextListName(list);
    FAIL() << "no error";
  } catch (const VexiloError& e) {
    EXPECT_EQ(e.code(), 25);
    EXPECT_EQ(e.fileName(), "Vexilo.exe");
  }
}

}  // namespace
}  // namespace vexilo

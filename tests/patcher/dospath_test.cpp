// The redirection tables as DOS paths for the game in DOSBox: names in the game folder, the
// game folder's root, folders outside it on drives of their own, and names DOS cannot reach.
#include <gtest/gtest.h>

#include "patcher/dospath.h"
#include "patcher/errors.h"
#include "shared/dosname.h"
#include "tests/support/testsupport.h"

namespace splicer {
namespace {

namespace fs = std::filesystem;

// A game folder with a few folders in and next to it.
class Folders {
 public:
  Folders() {
    fs::create_directories(game() / "MODS");
    fs::create_directories(game() / "maps");
    fs::create_directories(game() / "My Mods");
    fs::create_directories(root() / "outside");
    fs::create_directories(root() / "Other");
    kit::test::WriteText(game() / "MODS" / "lev5.bin", "5");
    kit::test::WriteText(root() / "outside" / "sprites.bin", "s");
  }
  fs::path root() const { return fs::canonical(dir_.path()); }
  fs::path game() const { return root() / "game"; }

 private:
  kit::test::TempDir dir_;
};

std::string AsLevelFile(const Folders& folders, const std::string& name) {
  Redirections tables;
  AddLevelFile(tables, 1, name);
  DosRedirections dos = TranslateRedirections(tables, folders.game());
  EXPECT_TRUE(dos.mounts.empty()) << name;
  return dos.tables.levelFiles.at(0).path;
}

std::string AsLevelDirectory(const Folders& folders, const std::string& name) {
  Redirections tables;
  SetLevelDirectory(tables, name);
  DosRedirections dos = TranslateRedirections(tables, folders.game());
  EXPECT_TRUE(dos.mounts.empty()) << name;
  return dos.tables.levelDirectory;
}

TEST(TranslateRedirections, NamesInTheGameFolderStayWhereTheScriptPutsThem) {
  Folders folders;
  struct Case {
    std::string completed;
    std::string dos;
  };
  std::vector<Case> files = {
      {"MODS\\lev5.bin", "MODS\\LEV5.BIN"},  // relative to the game's current folder, C:\ .
      {"mods/sub/../lev5.bin", "MODS\\LEV5.BIN"},
      {"MODS\\missing\\x.bin", "MODS\\MISSING\\X.BIN"},  // fails in the game as a missing file
      {"EGAHEAD.MX3", "EGAHEAD.MX3"},
      {"\\GFX\\SPRIT.BIN", "C:\\GFX\\SPRIT.BIN"},  // the game folder's root
      {"C:\\a.bin", "C:\\A.BIN"},
      {"c:a.bin", "C:\\A.BIN"},
      {"MODS\\", "MODS\\"},  // an empty name in a script in MODS
      {"", ""},
  };
#ifndef _WIN32
  // A script directory given from the host; on Windows it is made relative to the game folder
  // before it completes names (ScriptDirectoryFor).
  files.push_back({folders.game().string() + "/MODS/lev5.bin", "C:\\MODS\\LEV5.BIN"});
#endif
  for (const auto& c : files) {
    SCOPED_TRACE(c.completed);
    EXPECT_EQ(AsLevelFile(folders, c.completed), c.dos);
  }
  const Case directories[] = {
      {"maps", "MAPS\\"},
      {"MODS\\maps\\", "MODS\\MAPS\\"},
      {"", ""},
      {".\\", ""},  // the game folder itself: the names stay as they are
      {"\\", "C:\\"},
  };
  for (const auto& c : directories) {
    SCOPED_TRACE(c.completed);
    EXPECT_EQ(AsLevelDirectory(folders, c.completed), c.dos);
  }
}

TEST(TranslateRedirections, FoldersOutsideTheGameFolderGetDrivesOfTheirOwn) {
  Folders folders;
  Redirections tables;
  SetLevelDirectory(tables, "../outside");
  AddLevelFile(tables, 1, "../outside/sprites.bin");
  AddLevelFile(tables, 2, "../outside/missing/x.bin");  // below the deepest folder that exists
  AddLevelFile(tables, 3, "..\\OTHER\\x.bin");            // the folder's case as it is on disk
  AddLevelFile(tables, 4, "My Mods\\x.bin");              // a folder DOS cannot spell
#ifdef _WIN32
  AddLevelFile(tables, 5, "..\\outside\\a.bin");  // how an absolute script folder completes on Windows
#else
  AddLevelFile(tables, 5, folders.root().string() + "/outside/a.bin");
#endif
  SetGraphicsTarget(tables, GraphicsKind::EgaLatch, "../nowhere/latch.bin");
  DosRedirections dos = TranslateRedirections(tables, folders.game());

  EXPECT_EQ(dos.tables.levelDirectory, "D:\\");
  std::vector<std::string> paths;
  for (const auto& entry : dos.tables.levelFiles) paths.push_back(entry.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"D:\\SPRITES.BIN", "D:\\MISSING\\X.BIN", "E:\\X.BIN", "F:\\X.BIN",
                                             "D:\\A.BIN"}));
  EXPECT_EQ(dos.tables.graphicsTargets[0], "EGAHEAD.MX3");
  EXPECT_EQ(dos.tables.graphicsTargets[2], "G:\\NOWHERE\\LATCH.BIN");
  EXPECT_EQ(dos.mounts, (std::vector<DriveMount>{{'D', folders.root() / "outside"},
                                                 {'E', folders.root() / "Other"},
                                                 {'F', folders.game() / "My Mods"},
                                                 {'G', folders.root()}}));
}

TEST(TranslateRedirections, NamesDosCannotReachAreErrors) {
  Folders folders;
  struct Case {
    std::string completed;
    std::string message;
  };
  const std::string longName = "MODS\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                               std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\" +
                               std::string(8, 'F') + "\\" + std::string(8, 'G') + "\\" + std::string(8, 'H') +
                               "\\X.BIN";
  const Case cases[] = {
      {"D:\\x.bin", "Error: D:\\x.bin cannot be reached from DOS: DOS sees the game folder as drive C: and no other drive"},
      {"MODS\\level five.bin",
       "Error: MODS\\level five.bin cannot be reached from DOS: \"level five.bin\" is not a DOS file name"},
      {"MODS\\longername.bin",
       "Error: MODS\\longername.bin cannot be reached from DOS: \"longername.bin\" is not a DOS file name"},
      {"../outside/a.b.c", "Error: ../outside/a.b.c cannot be reached from DOS: \"a.b.c\" is not a DOS file name"},
      {"MODS\\x:y", "Error: MODS\\x:y cannot be reached from DOS: a DOS name holds \":\" only after a drive letter"},
      {longName, "Error: " + longName + " cannot be reached from DOS: its DOS path " + kit::dos::Upper(longName) +
                     " is longer than 79 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.completed);
    Redirections tables;
    SetGraphicsTarget(tables, GraphicsKind::EgaHead, c.completed);
    try {
      TranslateRedirections(tables, folders.game());
      ADD_FAILURE() << "no error";
    } catch (const SplicerError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }

  // One drive per outside folder, from D: to X:.
  Redirections tables;
  for (int i = 0; i < 22; ++i) {
    fs::create_directories(folders.root() / ("f" + std::to_string(i)));
    AddLevelFile(tables, static_cast<std::uint8_t>(i), "../f" + std::to_string(i) + "/x.bin");
  }
  try {
    TranslateRedirections(tables, folders.game());
    ADD_FAILURE() << "no error";
  } catch (const SplicerError& e) {
    EXPECT_EQ(e.message(), "Error: ../f21/x.bin cannot be reached from DOS: the redirected files lie in more folders "
                           "outside the game folder than DOS has drives");
  }
  tables.levelFiles.pop_back();
  EXPECT_EQ(TranslateRedirections(tables, folders.game()).mounts.back().letter, 'X');
}

TEST(IsDosName, EightDotThreeOfTheCharactersDosAllows) {
  for (const char* name : {"A", "LEVEL05.MX3", "lev5.bin", "12345678.123", "NAME.", "A-B_C~1.$$$", "{X}.(Y)"})
    EXPECT_TRUE(IsDosName(name)) << name;
  for (const char* name : {"", ".BIN", "123456789", "A.1234", "A.B.C", "A B", "A+B", "A,B", "A[1]", "A*", "A?",
                           "caf\xC3\xA9"})
    EXPECT_FALSE(IsDosName(name)) << name;
}

}  // namespace
}  // namespace splicer

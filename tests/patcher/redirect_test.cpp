// File names in the script and the name mapping of the game's file-open requests.
#include <gtest/gtest.h>

#include "patcher/redirect.h"

namespace splicer {
namespace {

// A name is joined to the script folder, then its dots are resolved. In "MODS\" plus "..\..\..\x"
// the first ".." cancels MODS and the others have nothing left to remove, which gives "x". A
// script folder outside the game folder acts as a floor instead, so "../out/" plus "..\..\x" stays
// "../out/x". A leading "/" in the name becomes "\", while later slashes keep their form: a
// completed name that still starts with "/" therefore came from the script folder, and the next
// test depends on that difference.
TEST(CompleteFileName, ScriptDirectoryGoesInFrontOfRelativeNamesAndDotsStayInside) {
  struct Case {
    const char* directory;
    const char* name;
    const char* completed;
  };
  const Case cases[] = {
      {"MODS\\", "lev5.bin", "MODS\\lev5.bin"}, {"MODS\\", "", "MODS\\"},
      {"mods/", "a/b.bin", "mods/a/b.bin"},     {"MODS\\", "\\ROOT.BIN", "\\ROOT.BIN"},
      {"MODS\\", "/tmp/x", "\\tmp/x"},          {"MODS\\", "C:X.BIN", "C:X.BIN"},
      {"", "x.bin", "x.bin"},                   {"/home/u/mods/", "lev5.bin", "/home/u/mods/lev5.bin"},
      {"MODS\\", "ab:c", "MODS\\ab:c"},        {"MODS\\", "D:..\\x", "D:..\\x"},  // refused where used
      // "." and ".." are resolved as DOS resolves them, and never lead out of the game folder,
      // nor out of a script folder outside it.
      {"", "..\\..\\x", "x"},                   {"MODS\\", "..\\x", "x"},
      {"MODS\\", "..\\..\\..\\x", "x"},          {"MODS\\SUB\\", "..\\x", "MODS\\x"},
      {"mods/", "./a/../b", "mods/b"},          {"MODS\\", "sub\\..\\maps\\", "MODS\\maps\\"},
      {"MODS\\", "..\\", ""},                   {"MODS\\", "..", ""},
      {"MODS\\", "\\..\\..\\secret.txt", "\\secret.txt"},
      {"MODS\\", "/../../x", "\\x"},           {"MODS\\", "\\a\\..\\..\\b\\", "\\b\\"},
      {"MODS\\", "C:..\\..\\x", "C:\\x"},      {"MODS\\", "c:\\..\\..\\x", "c:\\x"},
      {"../out/", "..\\..\\x", "../out/x"},    {"/home/u/mods/", "../x", "/home/u/mods/x"},
      {"..\\OTHER\\", "a\\..\\..\\x", "..\\OTHER\\x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompleteFileName(c.directory, c.name), c.completed);
  }
}

// Takes names as the completion step leaves them. A leading "\" or "C:" is dropped, because the
// host name is relative to the game folder, while a leading "/" marks a host path and passes
// unchanged. The drive check looks at what directly follows the root, so "\MODS\D:x.bin" passes
// although "\D:\x.bin" gives no name.
TEST(NativeFileName, TheRootAndDriveCAreTheGameFolder) {
  struct Case {
    const char* completed;
    std::optional<std::string> native;
  };
  const Case cases[] = {
      {"MODS\\lev5.bin", "MODS\\lev5.bin"},
      {"\\ROOT.BIN", "ROOT.BIN"},
      {"\\\\GFX\\A.BIN", "GFX\\A.BIN"},
      {"C:\\GFX\\A.BIN", "GFX\\A.BIN"},
      {"c:/x.bin", "x.bin"},
      {"C:x.bin", "x.bin"},
      {"D:\\x.bin", std::nullopt},
      // A drive after the root is none of the game folder's names (on Windows it would be a
      // drive of the host's).
      {"\\D:\\x.bin", std::nullopt},
      {"\\\\Z:\\x.bin", std::nullopt},
      {"C:\\C:\\x.bin", std::nullopt},
      {"C:D:x.bin", std::nullopt},
      {"\\c:x.bin", std::nullopt},
      {"\\MODS\\D:x.bin", "MODS\\D:x.bin"},
      {"/home/u/mods/lev5.bin", "/home/u/mods/lev5.bin"},
      {"../other/x.bin", "../other/x.bin"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.completed);
    // The comparison keeps an empty name apart from no name: "" must come back as "", not as
    // nullopt.
    EXPECT_EQ(NativeFileName(c.completed), c.native);
  }
}

TEST(MapFileName, LevelsGraphicsAndEverythingElse) {
  Redirections tables;
  SetLevelDirectory(tables, "maps");
  EXPECT_EQ(tables.levelDirectory, "maps\\");
  ASSERT_TRUE(AddLevelFile(tables, 5, "MODS\\lev5.bin"));
  // A second file for a level is accepted and stored, but the lookup stops at the first.
  ASSERT_TRUE(AddLevelFile(tables, 5, "MODS\\second.bin"));
  ASSERT_TRUE(AddLevelFile(tables, 0, "zero.bin"));
  // The target is found by the name before the dot, so "egasprit.whatever" reaches it too.
  // EGALATCH has no target set here and falls back to its own name with the extension added.
  SetGraphicsTarget(tables, GraphicsKind::EgaSprit, "new\\sprites.mx3");
  struct Case {
    const char* name;
    const char* mapped;
  };
  const Case cases[] = {
      {"LEVEL05.MX3", "MODS\\lev5.bin"},  // the first registration wins
      {"level05.mx3", "MODS\\lev5.bin"},
      {"LEVEL00.MX3", "zero.bin"},
      {"LEVEL12.MX3", "maps\\LEVEL12.MX3"},
      {"LEVEL5", "maps\\LEVEL5"},
      {"LEVELAB.MX3", "maps\\LEVELAB.MX3"},
      {"EGAHEAD.MX3", "EGAHEAD.MX3"},
      {"egasprit.whatever", "new\\sprites.mx3"},
      {"EGALATCH", "EGALATCH.MX3"},
      {"EGAHEA.MX3", "EGAHEA.MX3"},
      {"EGAGRAPH.MX3", "EGAGRAPH.MX3"},
      {"CONFIG.MX3", "CONFIG.MX3"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapFileName(tables, c.name), c.mapped);
  }
}

TEST(MapFileName, EmptyLevelDirectoryLeavesNamesUnchanged) {
  Redirections tables;
  SetLevelDirectory(tables, "");
  // No separator may be added to an empty directory: "\LEVEL12.MX3" would be a name from the root.
  EXPECT_EQ(MapFileName(tables, "LEVEL12.MX3"), "LEVEL12.MX3");
  SetLevelDirectory(tables, "maps/");
  EXPECT_EQ(MapFileName(tables, "LEVEL12.MX3"), "maps/LEVEL12.MX3");
}

TEST(MapFileName, LevelTableHoldsTwentyFour) {
  Redirections tables;
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(AddLevelFile(tables, static_cast<std::uint8_t>(i), "f"));
  // Level 50 is not in the table yet, so the refusal comes from the count of 24 and not from a
  // repeated level.
  EXPECT_FALSE(AddLevelFile(tables, 50, "g"));
  EXPECT_EQ(tables.levelFiles.size(), 24u);
}

}  // namespace
}  // namespace splicer

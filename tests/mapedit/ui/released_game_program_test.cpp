// A released game from import to play and back, through the real programs: the tests' own
// DOS game (tests/mapedit/core/dos/released_game.asm) keeps its map header in its image and
// writes what it reads of a map into PLAYED.TXT. The editor, driven by an event script,
// changes cells and launches it: the maps go into the game's files first, and the game in
// DOSBox sees the edited map; --restore-game then gives the release back byte for byte. A
// launch the game's files cannot take shows why and changes nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "mapedit/core/game_release.h"
#include "mapedit/core/mapfiles.h"
#include "shared/files.h"
#include "shared/process.h"
#include "tests/mapedit/core/game_fixture.h"
#include "tests/mapedit/ui/editor_fixture.h"
#include "tests/mapedit/ui/rig.h"
#include "tests/patcher/exe_builder.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;

constexpr const char* kQuit = "press ALT+X\nwait 300\npress ENTER\nwait 500\n";

class ReleasedGameProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QOR5_XMS", "private", 1);
    unsetenv("QOR5_BACKEND");
    unsetenv("QOR5_DOSBOX");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The game's graphics header and dictionary are files; its map header is in its image.
    spec.graphicsHeaderInExe = spec.dictionaryInExe = false;
    spec.executable = [](std::span<const std::uint8_t> block) { return test::ReleasedGameProgram("VN4", block); };
    g = test::MakeReleasedGame(folder, spec);
    release = kit::test::FilesBelow(dir.path());
    const auto imported = kit::test::RunProgram("qor5", {"--import-game", "VN4"}, dir.path());
    EXPECT_EQ(imported.status, 0) << imported.output;
    EXPECT_NE(imported.output.find("map header from VORN4E.EXE at byte " + std::to_string(test::kReleasedGameHeaderAt)),
              std::string::npos)
        << imported.output;
  }

  // The editor with the game as its launch name, driven by `script`.
  kit::test::RunResult Edit(const std::string& script) {
    kit::test::WriteText(dir / "RUN.TXT", script);
    return kit::test::RunProgram("qor5", {"--script", "RUN.TXT", "--shots", "OUT", "NOABOUT", "VORN4E.EXE"},
                                 dir.path(), "", 300);
  }
  std::string Screen(const std::string& name) { return kit::test::ReadText(dir / "OUT" / (name + ".txt")); }
  MapData SavedMap(int slot) {
    MapProject project("VN4", MapProjectOptions{folder, nullptr, nullptr, nullptr});
    project.Open(false);
    return project.ReadMap(slot);
  }

  kit::test::TempDir dir;
  std::string folder = test::FolderOf(dir.path());
  test::ReleasedGameSpec spec;
  test::ReleasedGame g;
  std::map<std::string, kit::Bytes> release;  // the game's folder as it came
};

TEST_F(ReleasedGameProgram, TheGameLaunchedFromTheEditorPlaysTheEditedMapAndTheReleaseComesBack) {
  ASSERT_TRUE(kit::process::FindOnPath("dosbox")) << "DOSBox is missing: ./kit installs the Debian package dosbox";
  // Map 0: the background plane made active beside the foreground, three cells drawn with
  // background tile 0 and no foreground, the map saved; then the launch.
  const std::pair<int, int> cells[] = {{2, 2}, {5, 3}, {9, 6}};
  std::string script = "wait 800\npress 1\nwait 200\n";
  for (const auto& [x, y] : cells)
    script += "click " + std::to_string(x * 16 + 8) + " " + std::to_string(8 + y * 16 + 8) + "\nwait 200\n";
  script += "press ALT+S\nwait 800\npress ALT+L\nwait 1500\ntext BACK\n" + std::string(kQuit);
  const auto run = Edit(script);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.output.ends_with("Thanks for using QOR5!\n")) << run.output;

  // The map as saved: the original but for the cells drawn.
  const MapData& original = g.maps.at(0);
  const MapData saved = SavedMap(0);
  for (std::size_t p = 0; p < 3; ++p) {
    std::vector<std::uint16_t> expected = original.planes[p];
    if (p < 2)
      for (const auto& [x, y] : cells) expected[static_cast<std::size_t>(y * original.record.width + x)] = 0;
    EXPECT_EQ(saved.planes[p], expected) << "plane " << p;
  }
  ASSERT_NE(saved.planes, original.planes) << "the cells drawn held other tiles";

  // The game, started by the launch in DOSBox, read the edited map through the header in its
  // own image.
  ASSERT_TRUE(fs::exists(dir / test::kPlayedName)) << "the game did not run:\n" << run.output;
  EXPECT_EQ(kit::test::ReadText(dir / test::kPlayedName), test::PlayedText("VN4", 0, saved));
  EXPECT_NE(test::PlayedText("VN4", 0, saved), test::PlayedText("VN4", 0, original));
  EXPECT_NE(kit::ReadFile(folder + "VORN4E.EXE"), release.at("VORN4E.EXE"));

  // The release back, byte for byte.
  const auto restored = kit::test::RunProgram("qor5", {"--restore-game", "VN4"}, dir.path());
  ASSERT_EQ(restored.status, 0) << restored.output;
  EXPECT_NE(restored.output.find("Restored VORN4E.EXE"), std::string::npos) << restored.output;
  EXPECT_NE(restored.output.find("Restored GAMEMAPS.VN4"), std::string::npos) << restored.output;
  for (const auto& [name, bytes] : release) EXPECT_EQ(kit::ReadFile(folder + name), bytes) << name;
}

TEST_F(ReleasedGameProgram, ALaunchTheGamesFilesCannotTakeShowsWhyAndChangesNothing) {
  const std::string exe = folder + "VORN4E.EXE";
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<std::string> lines;      // of the launch's message box
    std::vector<std::string> torvicize;  // of the box of Torvicize Maps
  };
  const Case cases[] = {
      {"the header's place overwritten by hand",
       [&] {
         kit::Bytes b = kit::ReadFile(exe);
         std::fill_n(b.begin() + test::kReleasedGameHeaderAt, 40, 0x90);
         kit::WriteFile(exe, b);
       },
       {"VORN4E.EXE no longer holds", "the map header where", "QORGAME.VN4 says!", "The launch is off."},
       {"Torvicize Maps is off:", "VORN4E.EXE no longer holds", "the map header where", "QORGAME.VN4 says!"}},
      {"a packed executable",
       [&] {
         splicer::test::PackSpec pack;
         pack.image = kit::ReadFile(exe);
         pack.stack = {0x1000, 0x200};
         kit::WriteFile(exe, splicer::test::PackLz91(pack));
       },
       {"VORN4E.EXE is packed", "(LZEXE): its map", "header can't be written!", "The launch is off."},
       {"Torvicize Maps is off:", "VORN4E.EXE is packed", "(LZEXE): its map", "header can't be written!"}},
      {"a read-only executable",
       [&] { fs::permissions(fs::path(exe), fs::perms::owner_read | fs::perms::group_read); },
       {"I may not write", "VORN4E.EXE!", "The launch is off."},
       {"Torvicize Maps is off:", "I couldn't save VORN4E.EXE!", "cannot write: permission"}},
      // The game's files could take the maps, but the game could not be started with them.
      {"DOSBox missing",
       [&] { setenv("QOR5_DOSBOX", "no-such-dosbox -conf none", 1); },
       {"DOSBox is missing: no", "\"no-such-dosbox\" on the", "The launch is off."},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsetenv("QOR5_DOSBOX");
    fs::permissions(fs::path(exe), fs::perms::owner_read | fs::perms::owner_write);
    kit::WriteFile(exe, release.at("VORN4E.EXE"));
    c.damage();
    // "Torvicize Maps" from the File menu, refused; an edit in the map, then the launch:
    // refused before anything is saved; the quit after it does not save the map.
    const auto before = kit::test::FilesBelow(dir.path());
    // The " No " of "The map has been modified. ..." (a dialog of 26 x 6 cells).
    const std::string torvicizeMaps = "move 52 3\nmousedown\nwait 300\nmove 200 83\nwait 300\nmouseup\nwait 800\n"
                                      "text TORVICIZE\npress ENTER\nwait 300\n";
    const auto run = Edit("wait 800\n" + (c.torvicize.empty() ? std::string() : torvicizeMaps) +
                          "press 1\nwait 200\nclick 40 56\nwait 200\npress ALT+L\nwait 800\ntext REFUSED\n"
                          "press ENTER\nwait 300\npress ALT+X\nwait 300\npress ENTER\nwait 300\nclick " +
                          test::DialogAt(26, 6, 17, 4) + "\nwait 500\n");
    unsetenv("QOR5_DOSBOX");
    EXPECT_EQ(run.status, 0) << run.output;
    if (!c.torvicize.empty()) {
      const std::string torvicize = Screen("TORVICIZE");
      for (const std::string& line : c.torvicize) EXPECT_NE(torvicize.find(line), std::string::npos) << torvicize;
    }
    const std::string refused = Screen("REFUSED");
    for (const std::string& line : c.lines) EXPECT_NE(refused.find(line), std::string::npos) << refused;
    const auto after = kit::test::FilesBelow(dir.path());
    for (const char* name : {"VORN4E.EXE", "GAMEMAPS.VN4", "MAPTEMP.VN4", "MAPTHEAD.VN4"})
      EXPECT_EQ(after.at(name), before.at(name)) << name;
    EXPECT_FALSE(fs::exists(dir / test::kPlayedName));
    EXPECT_FALSE(fs::exists(dir / "MTEMP.TMP"));
  }
}

}  // namespace
}  // namespace qor5

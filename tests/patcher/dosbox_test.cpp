// SPLICER running the game in DOSBox: the stand-in game of dos/probe.asm reports what it
// finds in memory and what its file opens give, for the plain and the packed executable; and
// the runner's failures (DOSBox missing or failing, the loader refusing a write) end with a
// message, with the run's temporary files gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "patcher/dosbox.h"
#include "patcher/errors.h"
#include "patcher/startup.h"
#include "shared/console.h"
#include "tests/patcher/probe_game.h"
#include "tests/support/testsupport.h"

namespace splicer {
namespace {

namespace fs = std::filesystem;

bool DosBoxInstalled() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    if (::access((folders.substr(start, end - start) + "/dosbox").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// DOSBox without a window or sound, stopped if a run hangs, with its run folder in `scratch`.
DosBoxOptions Headless(const fs::path& scratch) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  return {"dosbox", scratch, std::chrono::milliseconds(60000)};
}

bool Empty(const fs::path& folder) { return fs::is_empty(folder); }

struct GameRun {
  int status;
  std::string output;
  std::string result;  // RESULT.TXT, the probe's report
};

GameRun RunGame(const fs::path& game, const std::vector<std::string>& args, const fs::path& scratch) {
  DosBoxRunner runner(Headless(scratch));
  kit::CaptureConsole console;
  int status = 0;
  {
    kit::test::ScopedChdir cd(game);
    status = RunSplicer(args, console, runner);
  }
  std::string result = fs::exists(game / "RESULT.TXT") ? kit::test::ReadText(game / "RESULT.TXT") : "";
  return {status, console.output(), result};
}

// What the probe reports of its start and of the patched image; the script's patches are the
// same in both runs below.
std::string StartReport(const std::string& tail, const std::string& fcb1, const std::string& fcb2) {
  return "registers: 0000 0000 0000 0000 0000 0000 0000\n"
         "DS and ES hold the process record: yes\n"
         "stack: 3300 0800\n"
         "tail: [" + tail + "] ended by a carriage return: yes\n"
         "fcb1: [" + fcb1 + "]\n"
         "fcb2: [" + fcb2 + "]\n"
         "program: [C:\\MOXY.EXE]\n"
         "image 00010: 0111\n"    // relocated by DOS: its value less the load segment
         "image 00012: 4321\n"    // a relocated word a plain patch overwrote stays as patched
         "image 25000: 0333\n"
         "image 20000: [PATCHED!]\n"
         "image 20010: 1234\n"    // 0x1234RW
         "image 20012: 0078 0056\n"  // 0x00560078RL: offset as written, segment relocated
         "image 31000: [0123456789abcdef]\n";  // %patchfile
}

const char* const kPatches =
    "%patch 0x20000 \"PATCHED!\"\n"
    "%patch 0x20010 0x1234RW 0x00560078RL\n"
    "%patch 0x12 0x4321W\n"
    "%patchfile 0x31000 data.bin\n";

TEST(SplicerInDosBox, PlainGameWithAScriptInMods) {
  ASSERT_TRUE(DosBoxInstalled()) << "DOSBox is missing: ./kit installs the Debian package dosbox";
  kit::test::TempDir dir, scratch;
  const fs::path game = dir.path();
  kit::test::WriteBytes(game / "MOXY.EXE", test::ProbeGame(false));
  fs::create_directories(game / "mods");
  fs::create_directories(game / "gfx");
  kit::test::WriteText(game / "mods" / "PATCH.PAT",
                       std::string("%ext MX3\n") + kPatches +
                           "%level.file 5 lev5.bin\n"
                           "%level.file 5 other.bin\n"
                           "%level.file 7 missing.bin\n"
                           "%egahead head.bin\n"
                           "%egasprit \\gfx\\sprit.bin\n"
                           "%egalatch C:\\latch.bin\n"
                           "%end\n");
  kit::test::WriteText(game / "mods" / "data.bin", "0123456789abcdef");
  kit::test::WriteText(game / "mods" / "lev5.bin", "lev5 in MODS");
  kit::test::WriteText(game / "mods" / "other.bin", "other");
  kit::test::WriteText(game / "mods" / "head.bin", "head in MODS");
  kit::test::WriteText(game / "gfx" / "SPRIT.BIN", "sprites in gfx");
  kit::test::WriteText(game / "latch.bin", "latch at the root");
  kit::test::WriteText(game / "LEVEL05.MX3", "decoy 5");
  kit::test::WriteText(game / "LEVEL07.MX3", "decoy 7");
  kit::test::WriteText(game / "LEVEL12.MX3", "level 12 in game");
  kit::test::WriteText(game / "EGAHEAD.MX3", "head in game");
  kit::test::WriteText(game / "CONFIG.MX3", "config");

  GameRun run = RunGame(game, {"mods", "hello.dat", "-level", "5"}, scratch.path());
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 0);  // the probe itself ends with 42
  EXPECT_EQ(run.result, StartReport("hello.dat -level 5", "HELLO   DAT", "-LEVEL     ") +
                            "open LEVEL05.MX3 mode 00: lev5 in MODS\n"  // the first entry for level 5
                            "open level07.mx3 mode 02: error 0002\n"    // redirected to a missing file
                            "open LEVEL12.MX3 mode 40: level 12 in game\n"
                            "open EGAHEAD.MX3 mode 00: head in MODS\n"
                            "open EgaSprit.MX3 mode 12: sprites in gfx\n"
                            "open EGALATCH.XYZ mode 00: latch at the root\n"
                            "open CONFIG.MX3 mode 00: config\n"
                            "create LEVEL05.MX3: ok\n"
                            "open LEVEL05.MX3 mode 00: lev5 in MODS\n");
  // The create went to the game's own name; the redirected file is untouched.
  EXPECT_EQ(kit::test::ReadText(game / "LEVEL05.MX3"), "created");
  EXPECT_EQ(kit::test::ReadText(game / "mods" / "lev5.bin"), "lev5 in MODS");
  EXPECT_TRUE(Empty(scratch.path()));
}

TEST(SplicerInDosBox, PackedGameWithALevelDirectoryAndAFolderOutside) {
  ASSERT_TRUE(DosBoxInstalled()) << "DOSBox is missing: ./kit installs the Debian package dosbox";
  kit::test::TempDir dir, scratch;
  const fs::path game = dir.path() / "game";
  fs::create_directories(game / "maps");
  fs::create_directories(dir.path() / "outside");
  kit::test::WriteBytes(game / "MOXY.EXE", test::ProbeGame(true));
  kit::test::WriteText(game / "PATCH.PAT", std::string("%ext MX3\n") + kPatches +
                                               "%level.dir maps\n"
                                               "%egahead ..\\outside\\head.bin\n"
                                               "%end\n");
  kit::test::WriteText(game / "data.bin", "0123456789abcdef");
  kit::test::WriteText(game / "maps" / "LEVEL05.MX3", "level 5 in maps");
  kit::test::WriteText(game / "maps" / "level12.mx3", "level 12 in maps");
  kit::test::WriteText(game / "LEVEL07.MX3", "decoy 7");
  kit::test::WriteText(game / "LEVEL12.MX3", "level 12 in game");
  kit::test::WriteText(dir.path() / "outside" / "head.bin", "head outside");
  kit::test::WriteText(game / "EGASPRIT.MX3", "sprites in game");
  kit::test::WriteText(game / "EGALATCH.MX3", "latch in game");
  kit::test::WriteText(game / "CONFIG.MX3", "config");

  GameRun run = RunGame(game, {"PATCH.PAT"}, scratch.path());
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.result, StartReport("", "           ", "           ") +
                            "open LEVEL05.MX3 mode 00: level 5 in maps\n"
                            "open level07.mx3 mode 02: error 0002\n"  // not in maps
                            "open LEVEL12.MX3 mode 40: level 12 in maps\n"
                            "open EGAHEAD.MX3 mode 00: head outside\n"
                            "open EgaSprit.MX3 mode 12: sprites in game\n"
                            "open EGALATCH.XYZ mode 00: latch in game\n"  // whatever follows the prefix
                            "open CONFIG.MX3 mode 00: config\n"
                            "create LEVEL05.MX3: ok\n"
                            "open LEVEL05.MX3 mode 00: level 5 in maps\n");
  EXPECT_EQ(kit::test::ReadText(game / "LEVEL05.MX3"), "created");
  EXPECT_TRUE(Empty(scratch.path()));
}

// A run whose one write lies beyond all conventional memory: the loader refuses it before the
// game starts and says why.
TEST(SplicerInDosBox, LoaderReportsAWriteOutsideTheGamesMemory) {
  ASSERT_TRUE(DosBoxInstalled()) << "DOSBox is missing: ./kit installs the Debian package dosbox";
  kit::test::TempDir game, scratch;
  const kit::Bytes executable = test::ProbeGame(false);
  LoadedGame loaded = LoadGame(executable, "C:\\MOXY.EXE", "", kGameVersions[0]);
  const ImageWrite write{0xA0000, {1, 2}, {}};
  PreparedRun run;
  run.executable = BuildRunExecutable(loaded.placeable());
  run.runFile = BuildRunFile(loaded.placeable(), {&write, 1}, Redirections{}, {"C:\\MOXY.EXE", "", game.path()});
  run.gameFolder = game.path();
  DosBoxRunner runner(Headless(scratch.path()));
  try {
    runner.Run(run);
    ADD_FAILURE() << "the run did not fail";
  } catch (const SplicerError& e) {
    EXPECT_EQ(e.message(), "Error: A patch at image address 0xA0000 lies outside the memory DOS gave MOXY.EXE");
  }
  EXPECT_FALSE(fs::exists(game / "RESULT.TXT"));
  EXPECT_TRUE(Empty(scratch.path()));
}

TEST(SplicerDosBoxRunner, MissingOrFailingDosBoxIsAnErrorAndLeavesNoFiles) {
  kit::test::TempDir game, scratch;
  PreparedRun run;
  run.gameFolder = game.path();
  struct Case {
    const char* command;
    std::string message;
  };
  const Case cases[] = {
      {"no-such-dosbox", "Error: DOSBox (no-such-dosbox) is not installed: install the Debian package dosbox, or set "
                         "SPLICER_DOSBOX to the DOSBox program"},
      {"/nowhere/dosbox", "Error: DOSBox (/nowhere/dosbox) is not installed: install the Debian package dosbox, or "
                          "set SPLICER_DOSBOX to the DOSBox program"},
      {"false", "Error: DOSBox ended without starting the game (exit status 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    DosBoxRunner runner({c.command, scratch.path(), std::chrono::milliseconds(10000)});
    try {
      runner.Run(run);
      ADD_FAILURE() << "the run did not fail";
    } catch (const SplicerError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_TRUE(Empty(scratch.path()));
    EXPECT_TRUE(Empty(game.path()));
  }
}

TEST(SplicerDosBoxRunner, TheBuiltProgramTakesDosBoxFromItsVariable) {
  kit::test::TempDir dir;
  kit::test::WriteBytes(dir / "MOXY.EXE", test::ProbeGame(false));
  kit::test::WriteText(dir / "PATCH.PAT", "%ext MX3\n%end\n");
  ::setenv(kDosBoxVariable, "true", 1);
  auto result = kit::test::RunProgram("splicer", {"PATCH.PAT"}, dir.path());
  ::unsetenv(kDosBoxVariable);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "Error: DOSBox ended without starting the game\n");
}

}  // namespace
}  // namespace splicer

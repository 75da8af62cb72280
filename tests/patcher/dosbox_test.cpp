// SPLICER running the game in DOSBox: the stand-in game of dos/probe.asm reports what it
// finds in memory and what its file opens give, for the plain and the packed executable; and
// the runner's course with a stand-in for DOSBox (dosbox_standin.cpp), also where there is no
// DOSBox: how DOSBox is found, what it is given, its failures (DOSBox missing or failing, the
// loader refusing a write) ending with a message, and the run's temporary files gone.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "patcher/dosbox.h"
#include "patcher/errors.h"
#include "patcher/loader/loader_image.h"
#include "patcher/startup.h"
#include "shared/console.h"
#include "shared/dosname.h"
#include "shared/process.h"
#include "tests/patcher/probe_game.h"
#include "tests/support/testsupport.h"

namespace splicer {
namespace {

namespace fs = std::filesystem;
using kit::dos::ToName;

#ifdef _WIN32
constexpr bool kOnWindows = true;
constexpr char kPathSeparator = ';';
const std::string kProgramSuffix = ".exe";
constexpr const char* kTemporaryVariables[] = {"TMP", "TEMP"};
#else
constexpr bool kOnWindows = false;
constexpr char kPathSeparator = ':';
const std::string kProgramSuffix;
constexpr const char* kTemporaryVariables[] = {"TMPDIR"};
#endif

// The Windows suite runs under wine, where no Windows DOSBox is installed: the game's runs in
// DOSBox are the Linux suite's, the runner's course is tested on both with the stand-in.
#ifdef _WIN32
#define SKIP_WITHOUT_DOSBOX() \
  GTEST_SKIP() << "no Windows DOSBox runs under wine: the game's runs in DOSBox are tested on Linux"
#else
#define SKIP_WITHOUT_DOSBOX() \
  ASSERT_TRUE(kit::process::FindOnPath("dosbox")) << "DOSBox is missing: ./kit installs the Debian package dosbox"
#endif

// Sets an environment variable, or with nullopt removes it.
void SetVariable(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  ::_putenv_s(name, value ? value->c_str() : "");  // an empty value removes it
#else
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
#endif
}

// Sets (or removes) an environment variable for the lifetime of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    SetVariable(name, value);
  }
  ~ScopedVariable() { SetVariable(name_, old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// DOSBox without a window or sound, stopped if a run hangs, with its run folder in `scratch`.
DosBoxOptions Headless(const fs::path& scratch) {
  SetVariable("SDL_VIDEODRIVER", "dummy");
  SetVariable("SDL_AUDIODRIVER", "dummy");
  DosBoxOptions options;
  options.temporaryParent = scratch;
  options.timeoutSeconds = 60;
  return options;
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
         "image 31000: [0123456789abcdef]\n"  // %patchfile
         // A %patchfile of two copy records in the run file: each lands at its own place.
         "image 02000: [<00000:abcdefgh>]\n"
         "image 11FE8: [bcdefgh><0FFF0:a]\n"
         "image 1FFF0: [<1DFF0:abcdefgh>]\n";
}

const char* const kPatches =
    "%patch 0x20000 \"PATCHED!\"\n"
    "%patch 0x20010 0x1234RW 0x00560078RL\n"
    "%patch 0x12 0x4321W\n"
    "%patchfile 0x31000 data.bin\n"
    "%patchfile 0x2000 big.bin\n";

// big.bin: 0x1E000 bytes in lines of 16 that begin with their own offset, so that every
// stretch of it says where in the file it lies.
std::string BigPatch() {
  std::string out;
  char line[17];
  for (unsigned offset = 0; offset < 0x1E000; offset += 16) {
    std::snprintf(line, sizeof line, "<%05X:abcdefgh>", offset);
    out += line;
  }
  return out;
}

TEST(SplicerInDosBox, PlainGameWithAScriptInMods) {
  SKIP_WITHOUT_DOSBOX();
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
  kit::test::WriteText(game / "mods" / "big.bin", BigPatch());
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
  SKIP_WITHOUT_DOSBOX();
  kit::test::TempDir dir, scratch;
  const fs::path game = dir.path() / "game";
  fs::create_directories(game / "maps");
  fs::create_directories(dir.path() / "outside");
  kit::test::WriteBytes(game / "MOXY.EXE", test::ProbeGame(true));
  // The script lies outside the game folder: its own names reach its folder, on a drive of its
  // own; names from the root reach the game folder.
  kit::test::WriteText(dir.path() / "outside" / "PATCH.PAT", std::string("%ext MX3\n") + kPatches +
                                                                 "%level.dir \\maps\n"
                                                                 "%egahead head.bin\n"
                                                                 "%end\n");
  kit::test::WriteText(dir.path() / "outside" / "data.bin", "0123456789abcdef");
  kit::test::WriteText(dir.path() / "outside" / "big.bin", BigPatch());
  kit::test::WriteText(game / "maps" / "LEVEL05.MX3", "level 5 in maps");
  kit::test::WriteText(game / "maps" / "level12.mx3", "level 12 in maps");
  kit::test::WriteText(game / "LEVEL07.MX3", "decoy 7");
  kit::test::WriteText(game / "LEVEL12.MX3", "level 12 in game");
  kit::test::WriteText(dir.path() / "outside" / "head.bin", "head outside");
  kit::test::WriteText(game / "EGASPRIT.MX3", "sprites in game");
  kit::test::WriteText(game / "EGALATCH.MX3", "latch in game");
  kit::test::WriteText(game / "CONFIG.MX3", "config");

  GameRun run = RunGame(game, {kit::dos::ToName(fs::path("..") / "outside" / "PATCH.PAT")}, scratch.path());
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
  SKIP_WITHOUT_DOSBOX();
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

// The stand-in for DOSBox (dosbox_standin.cpp), as the runner is to start it.
std::string StandIn() { return ToName(kit::test::TestProgram("splicer_dosbox_standin")); }

// What the stand-in is to do; unset fields leave its variables unset.
struct StandInPart {
  std::optional<std::string> report = {};  // written where the loader writes its status
  std::optional<std::string> status = {};  // its exit status
  std::optional<std::string> say = {};     // a line on its standard output
  bool hang = false;
  bool interrupt = false;
  bool linger = false;
};

// The stand-in's variables for the lifetime of the object; it records into `record`.
class StandInSteering {
 public:
  StandInSteering(const fs::path& record, const StandInPart& part)
      : record_("STANDIN_RECORD", ToName(record)),
        report_("STANDIN_REPORT", part.report),
        status_("STANDIN_STATUS", part.status),
        say_("STANDIN_SAY", part.say),
        hang_("STANDIN_HANG", part.hang ? std::optional<std::string>("1") : std::nullopt),
        interrupt_("STANDIN_INTERRUPT", part.interrupt ? std::optional<std::string>("1") : std::nullopt),
        linger_("STANDIN_LINGER", part.linger ? std::optional<std::string>("1") : std::nullopt) {}

 private:
  ScopedVariable record_, report_, status_, say_, hang_, interrupt_, linger_;
};

std::string NotInstalledMessage(const std::string& command) {
#ifdef _WIN32
  return "Error: DOSBox (" + command +
         ") was not found: set SPLICER_DOSBOX to the DOSBox program (DOSBox.exe in the folder DOSBox was installed "
         "to), or add that folder to the PATH";
#else
  return "Error: DOSBox (" + command +
         ") is not installed: install the Debian package dosbox, or set SPLICER_DOSBOX to the DOSBox program";
#endif
}

// The folder the stand-in ran in, from the first line of its record.
fs::path RecordedFolder(const std::string& record) {
  const std::string start = "folder [";
  const auto end = record.find("]\n");
  if (record.rfind(start, 0) != 0 || end == std::string::npos) return {};
  return record.substr(start.size(), end - start.size());
}

// A small prepared run of the probe game in `game`, with `outside` as drive D:.
PreparedRun ProbeRun(const fs::path& game, const std::optional<fs::path>& outside = std::nullopt) {
  const kit::Bytes executable = test::ProbeGame(false);
  LoadedGame loaded = LoadGame(executable, "C:\\MOXY.EXE", "", kGameVersions[0]);
  PreparedRun run;
  run.executable = BuildRunExecutable(loaded.placeable());
  run.runFile = BuildRunFile(loaded.placeable(), {}, Redirections{}, {"C:\\MOXY.EXE", "", game});
  run.gameFolder = game;
  if (outside) run.mounts.push_back({'D', *outside});
  return run;
}

TEST(SplicerDosBoxRunner, MissingOrFailingDosBoxIsAnErrorAndLeavesNoFiles) {
  kit::test::TempDir game, scratch, record;
  PreparedRun run;
  run.gameFolder = game.path();
  struct Case {
    std::string command;
    StandInPart part;
    std::string message;
    int timeoutSeconds = 10;
  };
  std::vector<Case> cases = {
      {"no-such-dosbox", {}, NotInstalledMessage("no-such-dosbox")},
      {"/nowhere/dosbox", {}, NotInstalledMessage("/nowhere/dosbox")},
      {StandIn(), {.status = "1"}, "Error: DOSBox ended without starting the game (exit status 1)"},
      {StandIn(),
       {.status = "3", .say = "DOSBox: no display to open"},
       "Error: DOSBox ended without starting the game (exit status 3); DOSBox said:\nDOSBox: no display to open"},
      {StandIn(), {.report = "half a word"}, "Error: DOSBox ended without starting the game"},
      {StandIn(),
       {.report = "Error: A patch at image address 0xA0000 lies outside the memory DOS gave MOXY.EXE"},
       "Error: A patch at image address 0xA0000 lies outside the memory DOS gave MOXY.EXE"},
      {StandIn(), {.report = "RUN", .hang = true}, "Error: DOSBox did not end within 1 s and was stopped", 1},
      // The patched game can write the report and make DOSBox say things: neither reaches the
      // terminal as control codes.
      {StandIn(), {.report = "Error: \x1B]0;title\x07 and \x1B[2J"}, "Error: \\x1B]0;title\\x07 and \\x1B[2J"},
      {StandIn(),
       {.status = "2", .say = "line \x1B[31mred"},
       "Error: DOSBox ended without starting the game (exit status 2); DOSBox said:\nline \\x1B[31mred"},
  };
#ifndef _WIN32
  cases.push_back({"false", {}, "Error: DOSBox ended without starting the game (exit status 1)"});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.message);
    StandInSteering steering(record.path(), c.part);
    DosBoxOptions options;
    options.command = c.command;
    options.temporaryParent = scratch.path();
    options.timeoutSeconds = c.timeoutSeconds;
    try {
      DosBoxRunner(options).Run(run);
      ADD_FAILURE() << "the run did not fail";
    } catch (const SplicerError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_TRUE(Empty(scratch.path()));
    EXPECT_TRUE(Empty(game.path()));
  }
}

// The whole course with the stand-in in DOSBox's place: it runs in a fresh run folder of its
// own, gets the configuration, finds the game folder as C:, the outside folder as D: and the
// run's files on Y:, and once its "loader" has reported the start the run is over and the
// folder gone. Two runs get two different folders.
TEST(SplicerDosBoxRunner, DosBoxGetsTheRunsFilesAndFoldersAndTheRunFolderGoesAfterwards) {
  kit::test::TempDir dir, scratch, record;
  const fs::path game = dir.path() / "game", outside = dir.path() / "outside";
  fs::create_directories(game / "LEVELS");
  fs::create_directories(outside);
  kit::test::WriteText(game / "MOXY.EXE", "the game");
  kit::test::WriteText(outside / "HEAD.BIN", "a header");
  const PreparedRun run = ProbeRun(game, outside);
  StandInSteering steering(record.path(), {.report = "RUN"});
  DosBoxOptions options;
  options.command = StandIn();
  options.temporaryParent = scratch.path();

  std::vector<fs::path> runFolders;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(record.path() / "Y");
    DosBoxRunner(options).Run(run);  // returns: the game was started
    const std::string said = kit::test::ReadText(record.path() / "record.txt");
    const fs::path runFolder = RecordedFolder(said);
    ASSERT_EQ(runFolder.parent_path(), scratch.path()) << said;
    const std::string name = runFolder.filename().string();
    EXPECT_EQ(name.size(), 24u) << name;
    EXPECT_EQ(name.rfind("splicer-", 0), 0u) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 8), std::string::npos) << name;
    runFolders.push_back(runFolder);

    const fs::path c = kOnWindows ? game : runFolder / "C", d = kOnWindows ? outside : runFolder / "D";
    std::string expected = "folder [" + ToName(runFolder) + "]\n" +
                           "argument [-conf]\n"
                           "argument [" + ToName(runFolder / "dosbox.conf") + "]\n" +
                           (kOnWindows ? "argument [-noconsole]\n" : "") +
                           "drive c [" + ToName(c) + "]: LEVELS/ MOXY.EXE\n" +
                           "drive d [" + ToName(d) + "]: HEAD.BIN\n" +
                           "drive y [" + ToName(runFolder / "Y") + "]: LOADER.COM MOXY.EXE RUN.DAT\n";
    if (!kOnWindows) expected += "SIGINT [default] SIGQUIT [default]\n";
    EXPECT_EQ(said, expected);
    EXPECT_EQ(kit::test::ReadBytes(record.path() / "Y" / "LOADER.COM"), kit::Bytes(LoaderImage().begin(), LoaderImage().end()));
    EXPECT_EQ(kit::test::ReadBytes(record.path() / "Y" / "MOXY.EXE"), run.executable);
    EXPECT_EQ(kit::test::ReadBytes(record.path() / "Y" / "RUN.DAT"), run.runFile);
    EXPECT_EQ(kit::test::ReadText(record.path() / "dosbox.conf"), DosBoxRunner::Configuration(runFolder, run));
    EXPECT_TRUE(Empty(scratch.path()));
    // The folders it was given are as they were.
    EXPECT_EQ(kit::test::ReadText(game / "MOXY.EXE"), "the game");
    EXPECT_EQ(kit::test::ReadText(outside / "HEAD.BIN"), "a header");
  }
  EXPECT_NE(runFolders[0], runFolders[1]);
}

// On Linux DOSBox's configuration names only the run folder's links, so a game folder may hold
// any character; on Windows DOSBox is given the folders themselves and a path its
// configuration would misread is refused before anything starts. The run folder is checked on
// both, with advice on the variable that moves it.
TEST(SplicerDosBoxRunner, PathsDosBoxWouldMisreadAreRefusedBeforeTheRun) {
  kit::test::TempDir dir, scratch, record;
  StandInSteering steering(record.path(), {.report = "RUN"});
  struct Case {
    std::string what;
    fs::path game;
    std::optional<fs::path> outside;
    fs::path parent;
    std::string message;  // empty: the run succeeds
  };
  const std::string tmp = kTemporaryVariables[0];
  std::vector<Case> cases = {
      {"run folder", dir.path() / "game", std::nullopt, scratch.path() / "50%",
       "Error: DOSBox cannot mount " + ToName(scratch.path() / "50%" / "splicer-*") +
           ": its path holds the character '%'; set " + tmp + " to another folder"},
  };
#ifdef _WIN32
  cases.push_back({"game folder", dir.path() / "50%", std::nullopt, scratch.path() / "plain",
                   "Error: DOSBox cannot mount " + ToName(dir.path() / "50%") + ": its path holds the character '%'"});
  const fs::path snowman = dir.path() / L"\u2603";
  BOOL lacking = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, snowman.c_str(), -1, nullptr, 0, nullptr, &lacking);
  if (lacking)
    cases.push_back({"outside folder", dir.path() / "game", snowman, scratch.path() / "plain",
                     "Error: DOSBox cannot mount " + ToName(snowman) +
                         ": its path holds a character the system's code page lacks"});
#else
  cases.push_back({"game folder", dir.path() / "say \"hi\" 50% <a|b>\t", dir.path() / "%PATH%", scratch.path() / "plain", ""});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.game);
    fs::create_directories(c.parent);
    if (c.outside) fs::create_directories(*c.outside);
    kit::test::WriteText(c.game / "MOXY.EXE", "the game");
    fs::remove(record.path() / "record.txt");
    DosBoxOptions options;
    options.command = StandIn();
    options.temporaryParent = c.parent;
    try {
      DosBoxRunner(options).Run(ProbeRun(c.game, c.outside));
      EXPECT_EQ(c.message, "") << "the run did not fail";
      const std::string said = kit::test::ReadText(record.path() / "record.txt");
      EXPECT_NE(said.find("]: MOXY.EXE\n"), std::string::npos) << said;
    } catch (const SplicerError& e) {
      // The run folder's random part is not known in advance.
      std::string message = e.message();
      const auto random = message.find("splicer-");
      if (random != std::string::npos) message.replace(random, 24, "splicer-*");
      EXPECT_EQ(message, c.message);
      EXPECT_FALSE(fs::exists(record.path() / "record.txt"));
    }
    EXPECT_TRUE(Empty(c.parent));
  }
}

// Ctrl+C at the terminal reaches DOSBox and SPLICER alike: DOSBox ends, SPLICER outlives it and
// removes the run folder. DOSBox gets the signals as SPLICER was given them.
TEST(SplicerDosBoxRunner, AnInterruptReachesDosBoxWhileSplicerWaitsAndCleansUp) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows console interrupts cannot be sent to a test under wine; the signals are tested on Linux";
#else
  kit::test::TempDir dir, scratch, record;
  StandInSteering steering(record.path(), {.report = "RUN", .interrupt = true});
  DosBoxOptions options;
  options.command = StandIn();
  options.temporaryParent = scratch.path();
  for (const bool ignoredBefore : {false, true}) {
    SCOPED_TRACE(ignoredBefore);
    struct sigaction before {}, old {};
    before.sa_handler = ignoredBefore ? SIG_IGN : SIG_DFL;
    ::sigemptyset(&before.sa_mask);
    ::sigaction(SIGINT, &before, &old);
    DosBoxRunner(options).Run(ProbeRun(dir.path()));  // this process survives the stand-in's signals
    struct sigaction after {};
    ::sigaction(SIGINT, &old, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    const std::string said = kit::test::ReadText(record.path() / "record.txt");
    EXPECT_NE(said.find(std::string("SIGINT [") + (ignoredBefore ? "ignored" : "default") + "] SIGQUIT [default]\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(Empty(scratch.path()));
  }
#endif
}

// The built program takes DOSBox from SPLICER_DOSBOX (a path as given, on Windows with ".exe"
// added; a plain name on the PATH), else as "dosbox" from the PATH, never from the current
// folder; its run folder lies in the system's temporary folder and is gone afterwards.
TEST(SplicerDosBoxRunner, TheBuiltProgramFindsDosBoxByItsVariableOrOnThePath) {
  kit::test::TempDir game, scratch, record, bin, nothing;
  kit::test::WriteBytes(game / "MOXY.EXE", test::ProbeGame(false));
  kit::test::WriteText(game / "PATCH.PAT", "%ext MX3\n%end\n");
  const fs::path standIn = kit::test::TestProgram("splicer_dosbox_standin");
  fs::copy_file(standIn, bin / ("dosbox" + kProgramSuffix));
  fs::copy_file(standIn, game / ("dosbox" + kProgramSuffix));  // never taken from there
  std::vector<std::unique_ptr<ScopedVariable>> temporaries;
  for (const char* variable : kTemporaryVariables)
    temporaries.push_back(std::make_unique<ScopedVariable>(variable, ToName(scratch.path())));
  StandInSteering steering(record.path(), {.report = "RUN"});

  const std::string sep(1, kPathSeparator);
  struct Case {
    const char* what;
    std::optional<std::string> variable;
    std::string path;
    bool found;
  } cases[] = {
      {"variable with a path", ToName(fs::path(standIn).replace_extension()), ToName(nothing.path()), true},
      {"variable with a name", "dosbox", ToName(bin.path()), true},
      {"empty variable", "", ToName(bin.path()), true},
      {"on the PATH", std::nullopt, sep + ToName(nothing.path()) + sep + sep + ToName(bin.path()) + sep, true},
      {"nowhere", std::nullopt, sep + ToName(nothing.path()) + sep, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(record.path() / "record.txt");
    ScopedVariable variable(kDosBoxVariable, c.variable), path("PATH", c.path);
    const auto result = kit::test::RunProgram("splicer", {"PATCH.PAT"}, game.path());
    if (c.found) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.output, "");
      ASSERT_TRUE(fs::exists(record.path() / "record.txt"));
      EXPECT_EQ(RecordedFolder(kit::test::ReadText(record.path() / "record.txt")).parent_path(), scratch.path());
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.output, NotInstalledMessage("dosbox") + "\n");
      EXPECT_FALSE(fs::exists(record.path() / "record.txt"));
    }
    EXPECT_TRUE(Empty(scratch.path()));
  }
}

// The process id a stand-in wrote into `name` in `record`, once it is there (0 if never).
unsigned long WrittenProcessId(const fs::path& record, const std::string& name) {
  for (int wait = 0; wait < 3000; ++wait) {
    std::error_code ec;
    if (fs::exists(record / name, ec)) return std::stoul(kit::test::ReadText(record / name));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// The run folder in `scratch` once SPLICER has written its DOSBox configuration there.
fs::path PreparedRunFolder(const fs::path& scratch) {
  for (int wait = 0; wait < 3000; ++wait) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(scratch, ec))
      if (fs::exists(e.path() / "dosbox.conf")) return e.path();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

// SPLICER killed while DOSBox runs takes DOSBox with it. Its run folder stays as long as
// anything of that DOSBox still runs (on POSIX here a process of its own that DOSBox left
// behind), however the next SPLICER is started meanwhile, and goes with the first SPLICER run
// after that.
TEST(SplicerDosBoxRunner, AKilledSplicerTakesDosBoxWithItAndItsRunFolderGoesOnceNothingUsesIt) {
  kit::test::TempDir game, scratch, record;
  kit::test::WriteBytes(game / "MOXY.EXE", test::ProbeGame(false));
  kit::test::WriteText(game / "PATCH.PAT", "%ext MX3\n%end\n");
  std::vector<std::unique_ptr<ScopedVariable>> temporaries;
  for (const char* variable : kTemporaryVariables)
    temporaries.push_back(std::make_unique<ScopedVariable>(variable, ToName(scratch.path())));
  ScopedVariable dosbox(kDosBoxVariable, StandIn());
  StandInSteering steering(record.path(), {.report = "RUN", .hang = true, .linger = !kOnWindows});
  const fs::path splicer = fs::path(KIT_BIN_DIR) / ("splicer" + kProgramSuffix);

#ifdef _WIN32
  std::wstring commandLine = L"\"" + splicer.wstring() + L"\" PATCH.PAT";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(::CreateProcessW(splicer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               game.path().c_str(), &startup, &started));
  ::CloseHandle(started.hThread);
  const fs::path runFolder = PreparedRunFolder(scratch.path());
  const unsigned long standIn = WrittenProcessId(record.path(), "pid.txt");
  ::TerminateProcess(started.hProcess, 137);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  ::CloseHandle(started.hProcess);
  const unsigned long linger = 0;
#else
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // whatever is left of the run is killed in one go at the end
    if (::chdir(game.path().c_str()) == 0) ::execl(splicer.c_str(), "splicer", "PATCH.PAT", nullptr);
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  const fs::path runFolder = PreparedRunFolder(scratch.path());
  const unsigned long standIn = WrittenProcessId(record.path(), "pid.txt");
  const unsigned long linger = WrittenProcessId(record.path(), "linger.txt");
  ::kill(pid, SIGKILL);  // SPLICER alone
  int status = 0;
  ::waitpid(pid, &status, 0);
  struct KillTheRest {
    pid_t group;
    ~KillTheRest() { ::kill(-group, SIGKILL); }
  } killTheRest{pid};
#endif
  ASSERT_FALSE(runFolder.empty()) << "SPLICER never prepared its run";
  ASSERT_NE(standIn, 0u) << "DOSBox never started";
  const bool ended = kit::test::EndsWithin(standIn, 10);
  EXPECT_TRUE(ended) << "DOSBox outlived SPLICER";
#ifdef _WIN32
  if (!ended) {
    const HANDLE left = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(standIn));
    if (left) {
      ::TerminateProcess(left, 137);
      ::WaitForSingleObject(left, 10000);
      ::CloseHandle(left);
    }
  }
#endif

  if (linger != 0) {
    EXPECT_EQ(kit::test::RunProgram("splicer", {}, game.path()).status, 1);  // its usage
    EXPECT_TRUE(fs::exists(runFolder)) << "the run folder went while DOSBox's own process still ran";
#ifndef _WIN32
    ::kill(static_cast<pid_t>(linger), SIGKILL);
#endif
    EXPECT_TRUE(kit::test::EndsWithin(linger, 10));
  }
  EXPECT_EQ(kit::test::RunProgram("splicer", {}, game.path()).status, 1);
  EXPECT_FALSE(fs::exists(runFolder));
  EXPECT_TRUE(Empty(scratch.path()));
}

TEST(SplicerDosBoxRunner, TheBuiltProgramTakesDosBoxFromItsVariable) {
#ifdef _WIN32
  GTEST_SKIP() << "this case starts the POSIX program true; the stand-in's cases cover Windows";
#else
  kit::test::TempDir dir;
  kit::test::WriteBytes(dir / "MOXY.EXE", test::ProbeGame(false));
  kit::test::WriteText(dir / "PATCH.PAT", "%ext MX3\n%end\n");
  ScopedVariable variable(kDosBoxVariable, "true");
  auto result = kit::test::RunProgram("splicer", {"PATCH.PAT"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "Error: DOSBox ended without starting the game\n");
#endif
}

}  // namespace
}  // namespace splicer

// "Launch Project" and "Visit DOS" through the real program, in generated project folders with
// extended memory in a shared file, so that the graphics kept for the next start survive the
// run as they do on a PC. The launch targets are generated scripts that record what they are
// given and see; the return is a start with LAUNCH, by the target itself (a native game) or
// by the editor once DOSBox or the shell has ended (the script then goes on in the restarted
// editor).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "mapedit/core/launch.h"
#include "mapedit/platform/xms_driver.h"
#include "mapedit/ui/handoff.h"
#include "shared/process.h"
#include "tests/mapedit/core/run_external.h"
#include "tests/mapedit/ui/launch_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using kit::test::ReadText;
using kit::test::RunProgram;
using kit::test::TempDir;

constexpr const char* kQuit = "press ALT+X\nwait 300\npress ENTER\nwait 500\n";

class LaunchProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QOR5_XMS", memory.c_str(), 1);
    unsetenv("QOR5_XMS_KB");
    unsetenv("QOR5_BACKEND");
    unsetenv("QOR5_DOSBOX");
  }
  void TearDown() override { setenv("QOR5_XMS", "private", 1); }

  kit::test::RunResult Run(const std::string& script, const std::vector<std::string>& args = {}) {
    kit::test::WriteText(dir / "RUN.TXT", script);
    std::vector<std::string> all = {"--script", "RUN.TXT", "--shots", "OUT", "NOABOUT"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("qor5", all, dir.path(), "", 300);
  }
  std::string Screen(const std::string& name) { return ReadText(dir / "OUT" / (name + ".txt")); }
  std::vector<std::string> Rows(const std::string& name) { return test::ScreenTextRows(Screen(name)); }
  RgbImage Shot(const std::string& name) { return DecodePng(kit::test::ReadBytes(dir / "OUT" / (name + ".png"))); }

  // Every block of the shared extended memory is free again.
  void ExpectMemoryAllFree() {
    auto driver = MappedXmsDriver::Attach(memory, {});
    std::uint32_t largest = 0, total = 0;
    driver->QueryFree(largest, total);
    EXPECT_EQ(total, driver->totalKB()) << "a block was left in extended memory";
  }

  TempDir dir;
  fs::path memory = dir / "XMS";
};

// The view of map 7 in the 640 x 480 mode: 40 x 28 cells of 16 x 16 pixels.
constexpr int kWideColumns = 40, kWideRows = 28;

TEST_F(LaunchProgram, ANativeGameGetsTheCommandLineAndTheNextStartComesBackOnTheSameMapViewAndMode) {
  // The modder works on map 7 in the 640 x 480 mode (the start after an earlier launch), with
  // the PARMS string "-a  -b" of that launch.
  ProjectInfo info;
  info.videoMode = 2;
  info.scrollX = 5;
  info.scrollY = 3;
  info.planeSwitches = 0x57;  // background and info active, all planes visible
  info.SetLaunchName("GAME.SH");
  info.SetParms("-a  -b");
  test::TileArchive archive = test::WriteLaunchProject(dir.path(), info);
  kit::test::WriteBytes(dir / "QORINFO.TMP", HandOver{2, "VN4"}.Serialize());
  // The game: records what it gets, then (like a modder's launcher script) starts QOR5 again
  // with LAUNCH. Without the dictionary only the tiles kept in extended memory can be shown.
  test::WriteRecorder(dir.path(), "game.sh",
                      "rm -f EGADICT.VN4\nexec " + test::Quoted(test::Qor5Path()) +
                          " --script BACK.TXT --shots OUT LAUNCH\n");
  kit::test::WriteText(dir / "BACK.TXT", "wait 800\nshot BACK nopointer\ntext BACK\n" + std::string(kQuit));
  // Shift and Ctrl held over view cell 10, 6 = map cell 15, 9.
  auto r = Run("wait 800\nshot BEFORE nopointer\nmove 168 112\ndown LSHIFT\ndown CTRL\nwait 100\npress ALT+L\n"
               "wait 100\nup CTRL\nup LSHIFT\nwait 500\n",
               {"LAUNCH"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n") << "the restarted editor ended normally";

  // The game's command line: the level switch, the slot, the Shift cell, the PARMS parts.
  EXPECT_EQ(test::RecordedArguments(dir.path()),
            (std::vector<std::string>{"/QORLEVEL", "7", "15", "9", "-a", "", "-b"}));
  EXPECT_TRUE(fs::equivalent(test::ScreenTextRows(ReadText(dir / "PWD.TXT"))[0], dir.path()));
  // What it found on disk: the hand-over, the settings with the kept graphics and the icon's
  // home cell, and map 7 saved with the icon under the pointer.
  EXPECT_EQ(kit::test::ReadBytes(dir / "SEEN" / "QORINFO.TMP"), (kit::Bytes{2, 0, 'V', 'N', '4', 0}));
  kit::Bytes seenBytes = kit::test::ReadBytes(dir / "SEEN" / "QORINFO.VN4");
  const ProjectInfo seen = ProjectInfo::Parse(kit::ByteReader(seenBytes, "QORINFO"));
  EXPECT_EQ(seen.mapSlot, 7);
  EXPECT_EQ(seen.videoMode, 2);
  EXPECT_EQ(seen.scrollX, 5);
  EXPECT_EQ(seen.scrollY, 3);
  EXPECT_EQ(seen.planeSwitches, 0x57);
  EXPECT_EQ(seen.Parms(), "-a  -b");
  EXPECT_NE(seen.graphicsHandle[kEgaFamily], 0);
  EXPECT_EQ(seen.graphicsBytes[kEgaFamily], test::kLaunchTiles * 128 + test::kLaunchMasked * 160);
  EXPECT_NE(seen.offsetTableHandle[kEgaFamily], 0);
  EXPECT_EQ(seen.graphicsHandle[kCgaFamily], 0);
  EXPECT_TRUE(seen.HasLaunchHome());
  EXPECT_EQ(seen.LaunchHomeColumn(), test::kIconHomeX);
  EXPECT_EQ(seen.LaunchHomeRow(), test::kIconHomeY);
  {
    const std::vector<std::uint16_t> launched = test::SavedInfoPlane(dir / "SEEN", 7);
    EXPECT_EQ(launched[9 * 60 + 15], test::kLaunchIcon);
    EXPECT_EQ(launched[test::kIconHomeY * 60 + test::kIconHomeX], 0);
  }

  // Back: map 7 in the same mode at the same place, the icon home and saved so.
  const std::vector<std::uint16_t> home = test::SavedInfoPlane(dir.path(), 7);
  EXPECT_EQ(home[test::kIconHomeY * 60 + test::kIconHomeX], test::kLaunchIcon);
  EXPECT_EQ(home[9 * 60 + 15], 0);
  const RgbImage back = Shot("BACK");
  ASSERT_EQ(back.width, 640);
  ASSERT_EQ(back.height, 480);
  EXPECT_EQ(test::WrongViewPixels(back, archive, 7, 5, 3, kWideColumns, kWideRows, home, 60), 0);
  EXPECT_EQ(test::WrongViewPixels(Shot("BEFORE"), archive, 7, 5, 3, kWideColumns, kWideRows, home, 60), 0);
  const ProjectInfo after = test::ReadProjectInfo(dir.path());
  EXPECT_EQ(after.planeSwitches, 0x57);
  EXPECT_FALSE(after.HasLaunchHome());
  EXPECT_EQ(after.graphicsHandle, (std::array<std::uint16_t, 3>{}));
  EXPECT_FALSE(fs::exists(dir / "QORINFO.TMP"));
  ExpectMemoryAllFree();
}

// A DOS program that writes its command tail to ARGS.TXT, assembled with nasm into `file`.
void AssembleTailRecorder(const fs::path& file, const fs::path& scratch) {
  ASSERT_TRUE(test::OnPath("nasm")) << "nasm is missing: ./kit installs the Debian package nasm";
  kit::test::WriteText(scratch / "tail.asm",
                       "org 100h\n"
                       "  mov ah, 3Ch\n  xor cx, cx\n  mov dx, name\n  int 21h\n  jc failed\n"
                       "  mov bx, ax\n  mov ah, 40h\n  xor ch, ch\n  mov cl, [80h]\n  mov dx, 81h\n  int 21h\n"
                       "  mov ah, 3Eh\n  int 21h\n  mov ax, 4C00h\n  int 21h\n"
                       "failed:\n  mov ax, 4C01h\n  int 21h\n"
                       "name: db 'ARGS.TXT', 0\n");
  test::External nasm;
  nasm.argv = {"nasm", "-f", "bin", "-o", file.string(), (scratch / "tail.asm").string()};
  nasm.errors = scratch / "nasm.log";
  ASSERT_EQ(test::RunExternal(nasm), 0) << ReadText(scratch / "nasm.log");
}

// The editor's screen: the menu bar and the status bar of a project with masked tiles.
void ExpectEditorScreen(const std::vector<std::string>& rows) {
  ASSERT_GE(rows.size(), 24u);
  EXPECT_EQ(rows[0], "  ?   File  Edit  Modes  Misc");
  EXPECT_EQ(rows[23].substr(2, 5), "$0000");
}

TEST_F(LaunchProgram, ADosGameRunsInDosBoxAndTheEditorStartsAgainOnItsMap) {
  ASSERT_TRUE(kit::process::FindOnPath("dosbox")) << "DOSBox is missing: ./kit installs the Debian package dosbox";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempDir scratch;
  struct Case {
    const char* launchName;
    const char* tail;  // what the DOS program got
  } cases[] = {
      {"GAME.COM", " /QORLEVEL 7 -A  -B"},
      // A batch file's parameters are cut at blanks by DOS itself.
      {"GO.BAT", " /QORLEVEL 7 -A -B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launchName);
    ProjectInfo info;
    info.scrollX = 9;
    info.scrollY = 4;
    test::TileArchive archive = test::WriteLaunchProject(dir.path(), info);
    AssembleTailRecorder(dir / "game.com", scratch.path());
    kit::test::WriteText(dir / "go.bat", "@GAME.COM %1 %2 %3 %4\r\n");
    fs::remove(dir / "ARGS.TXT");
    // The script goes on in the restarted editor; DOSBox takes no time of the script's clock.
    auto r = Run("wait 800\npress ALT+L\nwait 1500\ntext BACK\nshot BACK nopointer\n" + std::string(kQuit),
                 {"PARMS=-A  -B", c.launchName});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("DOSBox"), std::string::npos) << "DOSBox's own lines: " << r.output;
    EXPECT_TRUE(r.output.ends_with("\nThanks for using QOR5!\n")) << r.output;
    ASSERT_TRUE(fs::exists(dir / "ARGS.TXT")) << "the game did not run:\n" << r.output;
    EXPECT_EQ(ReadText(dir / "ARGS.TXT"), c.tail);
    ExpectEditorScreen(Rows("BACK"));
    EXPECT_EQ(test::WrongViewPixels(Shot("BACK"), archive, 7, 9, 4, 20, 11, test::SavedInfoPlane(dir.path(), 7), 60), 0)
        << "back on map 7 at its scroll position";
    EXPECT_FALSE(fs::exists(dir / "QORINFO.TMP"));
    ExpectMemoryAllFree();
  }
}

TEST_F(LaunchProgram, ALaunchThatFailsToStartSaysWhyAndTheEditorStartsAgain) {
  // A stand-in for DOSBox that cannot open its window, and a Linux program that is none.
  kit::test::WriteText(dir / "baddosbox", "#!/bin/sh\necho 'no display' >&2\nexit 3\n");
  ::chmod((dir / "baddosbox").c_str(), 0755);
  struct Case {
    const char* launchName;
    std::string dosbox;
    const char* why;     // the line the failure box gives
    const char* output;  // what the runs print (DOSBox's own complaint included)
  } cases[] = {
      // Found missing before the editor ends: the box over the editor's screen.
      {"GAME.EXE", "no-such-dosbox", "DOSBox is missing: no", "Thanks for using QOR5!\n"},
      // Failures once the editor has ended: the box on a display of its own.
      {"GAME.EXE", (dir / "baddosbox").string(), "DOSBox ended with status 3.", "no display\nThanks for using QOR5!\n"},
      {"BROKEN", "", "Exec format error", "Thanks for using QOR5!\n"},
  };
  kit::test::WriteText(dir / "GAME.EXE", "MZ a DOS program");
  kit::test::WriteText(dir / "broken", std::string("\x7F" "ELF but no program"));
  ::chmod((dir / "broken").c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    test::WriteLaunchProject(dir.path());
    setenv("QOR5_DOSBOX", c.dosbox.c_str(), 1);
    auto r = Run("wait 800\npress ALT+L\nwait 800\ntext FAILED\npress ENTER\nwait 1500\ntext BACK\n" +
                     std::string(kQuit),
                 {c.launchName});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, c.output);
    const std::string failed = Screen("FAILED");
    for (const char* line : {"LAUNCHing failed. QOR5 will", "now restart.", c.why, "I have gubs"})
      EXPECT_NE(failed.find(line), std::string::npos) << line << "\n" << failed;
    ExpectEditorScreen(Rows("BACK"));
    ExpectMemoryAllFree();
  }
  unsetenv("QOR5_DOSBOX");
}

// An error while the failure box is on its own display (here the screen text cannot be
// written: a folder has its name) ends the program with the reason, as it would in the editor.
TEST_F(LaunchProgram, AnErrorWhileTheFailureBoxIsShownEndsTheProgramWithItsReason) {
  const fs::path blocked = dir / "OUT" / "FAILED.txt";
  kit::test::WriteText(dir / "baddosbox", "#!/bin/sh\nmkdir -p '" + blocked.string() + "'\nexit 3\n");
  ::chmod((dir / "baddosbox").c_str(), 0755);
  kit::test::WriteText(dir / "GAME.EXE", "MZ a DOS program");
  test::WriteLaunchProject(dir.path());
  setenv("QOR5_DOSBOX", (dir / "baddosbox").c_str(), 1);
  auto r = Run("wait 800\npress ALT+L\nwait 800\ntext FAILED\npress ENTER\nwait 1500\n" + std::string(kQuit),
               {"GAME.EXE"});
  unsetenv("QOR5_DOSBOX");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("QOR5 ERROR: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("FAILED.txt"), std::string::npos) << r.output;
  for (const auto& e : fs::directory_iterator(dir / "OUT"))
    EXPECT_FALSE(e.path().filename().string().starts_with(".kit-")) << "a temporary was left: " << e.path();
}

TEST_F(LaunchProgram, VisitDosRunsTheShellInTheProjectFolderAndComesBack) {
  ProjectInfo info;
  info.scrollX = 2;
  info.scrollY = 1;
  test::TileArchive archive = test::WriteLaunchProject(dir.path(), info);
  fs::create_directory(dir / "elsewhere");
  test::WriteRecorder(dir.path(), "shell.sh");
  setenv("SHELL", (dir / "shell.sh").c_str(), 1);
  // "Visit DOS" is the eighth item of the " ? " menu, on text row 8: open the menu with the
  // button held, release it there.
  auto r = Run("wait 800\nmove 12 3\nmousedown\nwait 300\nmove 40 68\nwait 200\nmouseup\nwait 1000\ntext BACK\nshot BACK nopointer\n" + std::string(kQuit));
  unsetenv("SHELL");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "The QOR5 DOS shell. Type 'EXIT' to return to QOR5.\nThanks for using QOR5!\n");
  EXPECT_EQ(test::RecordedArguments(dir.path()), std::vector<std::string>{});
  EXPECT_TRUE(fs::equivalent(test::ScreenTextRows(ReadText(dir / "PWD.TXT"))[0], dir.path()));
  EXPECT_EQ(kit::test::ReadBytes(dir / "SEEN" / "QORINFO.TMP"), (kit::Bytes{1, 0, 'V', 'N', '4', 0}));
  ExpectEditorScreen(Rows("BACK"));
  EXPECT_EQ(test::WrongViewPixels(Shot("BACK"), archive, 7, 2, 1, 20, 11, test::SavedInfoPlane(dir.path(), 7), 60), 0);
  ExpectMemoryAllFree();
}

TEST_F(LaunchProgram, WithBatTheEditorEndsWithTheSlotPlusTwoAndStartsNothing) {
  test::WriteLaunchProject(dir.path());
  test::WriteRecorder(dir.path(), "GAME.SH");
  // Ctrl does not move the launch icon for a batch file's game.
  auto r = Run("wait 800\nmove 100 100\ndown CTRL\npress ALT+L\nup CTRL\nwait 500\n", {"BAT", "GAME.SH"});
  EXPECT_EQ(r.status, BatExitStatus(7));
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.output, "");
  EXPECT_FALSE(fs::exists(dir / "ARGS.TXT")) << "the batch file starts the game, not the editor";
  EXPECT_EQ(kit::test::ReadBytes(dir / "QORINFO.TMP"), (kit::Bytes{1, 0, 'V', 'N', '4', 0}));
  const ProjectInfo saved = test::ReadProjectInfo(dir.path());
  EXPECT_EQ(saved.mapSlot, 7);
  EXPECT_FALSE(saved.HasLaunchHome());
  EXPECT_NE(saved.graphicsHandle[kEgaFamily], 0) << "the graphics wait in extended memory for the batch file's QOR5";
  EXPECT_EQ(test::SavedInfoPlane(dir.path(), 7)[test::kIconHomeY * 60 + test::kIconHomeX], test::kLaunchIcon);

  // The batch file's "qor5 LAUNCH" takes them back.
  auto back = Run("wait 800\ntext BACK\n" + std::string(kQuit), {"LAUNCH"});
  EXPECT_EQ(back.status, 0) << back.output;
  ExpectEditorScreen(Rows("BACK"));
  ExpectMemoryAllFree();
}

// The kept graphics are gone when the batch file's "qor5 LAUNCH" starts: the memory file was
// removed (a reboot, a cleared runtime folder), and QORINFO may name handles that the new
// memory gives to the blocks the starting editor takes first (the map cache, the undo copies).
// The editor installs the graphics again and runs.
TEST_F(LaunchProgram, AStartWhoseKeptGraphicsAreGoneInstallsThemAgain) {
  struct Case {
    const char* what;
    std::uint16_t graphics = 0, table = 0;  // the handles QORINFO names (0: as the launch wrote)
  } cases[] = {
      {"the memory file is gone"},
      {"handles the new run holds: 1 and 2", 1, 2},
      {"handles the new run holds: 3 and 4", 3, 4},
      {"handles the new run holds: 2 and 1", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(memory);
    test::WriteLaunchProject(dir.path());
    test::WriteRecorder(dir.path(), "GAME.SH");
    ASSERT_EQ(Run("wait 800\npress ALT+L\nwait 500\n", {"BAT", "GAME.SH"}).status, 9);
    ProjectInfo info = test::ReadProjectInfo(dir.path());
    ASSERT_NE(info.graphicsHandle[kEgaFamily], 0);
    if (c.graphics) {
      info.graphicsHandle[kEgaFamily] = c.graphics;
      info.offsetTableHandle[kEgaFamily] = c.table;
      test::WriteProjectInfo(dir.path(), info);
    }
    fs::remove(memory);
    auto back = Run("wait 800\ntext BACK\n" + std::string(kQuit), {"LAUNCH"});
    EXPECT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(back.output, "Thanks for using QOR5!\n");
    ExpectEditorScreen(Rows("BACK"));
    ExpectMemoryAllFree();
  }
}

TEST_F(LaunchProgram, PrivateExtendedMemoryFreesTheGraphicsAndTheNextStartInstallsThemAgain) {
  setenv("QOR5_XMS", "private", 1);
  test::WriteLaunchProject(dir.path());
  test::WriteRecorder(dir.path(), "GAME.SH");
  auto r = Run("wait 800\npress ALT+L\nwait 500\n", {"GAME.SH"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  const ProjectInfo seen = [&] {
    kit::Bytes bytes = kit::test::ReadBytes(dir / "SEEN" / "QORINFO.VN4");
    return ProjectInfo::Parse(kit::ByteReader(bytes, "QORINFO"));
  }();
  EXPECT_EQ(seen.graphicsHandle, (std::array<std::uint16_t, 3>{}));
  EXPECT_EQ(seen.graphicsBytes, (std::array<std::int32_t, 3>{}));
  EXPECT_EQ(seen.offsetTableHandle, (std::array<std::uint16_t, 3>{}));
  auto back = Run("wait 800\ntext BACK\n" + std::string(kQuit), {"LAUNCH"});
  EXPECT_EQ(back.status, 0) << back.output;
  EXPECT_EQ(back.output, "Thanks for using QOR5!\n");
  ExpectEditorScreen(Rows("BACK"));
}

// The editor killed while DOSBox runs the game (the editor waits to start again) takes DOSBox
// with it; so does SPLICER (tests/patcher/dosbox_test.cpp): both start it the one way.
TEST_F(LaunchProgram, AKilledEditorTakesTheDosBoxItLaunchedWithIt) {
  const fs::path id = dir / "DOSBOX.PID";
  kit::test::WriteText(dir / "sleepybox", "#!/bin/sh\necho $$ > '" + id.string() + ".new' && mv '" + id.string() +
                                              ".new' '" + id.string() + "' && exec sleep 60\n");
  ::chmod((dir / "sleepybox").c_str(), 0755);
  kit::test::WriteText(dir / "GAME.EXE", "MZ a DOS program");
  test::WriteLaunchProject(dir.path());
  kit::test::WriteText(dir / "RUN.TXT", "wait 800\npress ALT+L\nwait 60000\n");
  kit::test::ScopedEnv dosbox("QOR5_DOSBOX", (dir / "sleepybox").c_str());
  const std::string qor5 = std::string(KIT_BIN_DIR) + "/qor5";
  const pid_t editor = ::fork();
  if (editor == 0) {
    const int log = ::open((dir / "qor5.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0 && ::dup2(log, 1) >= 0 && ::dup2(log, 2) >= 0 && ::chdir(dir.path().c_str()) == 0)
      ::execl(qor5.c_str(), "qor5", "--script", "RUN.TXT", "--shots", "OUT", "NOABOUT", "GAME.EXE", nullptr);
    ::_exit(127);
  }
  unsigned long started = 0;
  for (int wait = 0; wait < 3000 && started == 0; ++wait) {
    if (fs::exists(id)) started = std::stoul(ReadText(id));
    if (started == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(editor, SIGKILL);
  int status = 0;
  ::waitpid(editor, &status, 0);
  ASSERT_NE(started, 0u) << "DOSBox never started: " << ReadText(dir / "qor5.log");
  const bool ended = kit::test::EndsWithin(started, 10);
  if (!ended) ::kill(static_cast<pid_t>(started), SIGKILL);
  EXPECT_TRUE(ended) << "DOSBox outlived the editor";
}

}  // namespace
}  // namespace qor5

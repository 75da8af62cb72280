// The qor5 program's platform options: the platform test in a headless run writes one
// screenshot per mode, scripts drive it, and every wrong option or missing piece ends with a
// clear message and a non-zero status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "mapedit/platform/png.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using kit::test::RunProgram;
using kit::test::TempDir;

class Qor5Program : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QOR5_XMS", "private", 1);
    unsetenv("QOR5_BACKEND");
  }
  TempDir dir;
};

TEST_F(Qor5Program, HeadlessPlatformTestWritesOneScreenshotPerMode) {
  auto r = RunProgram("qor5", {"--platform-test", "--headless", "--shots", "SHOTS"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  struct Size {
    int width, height;
  } sizes[] = {{320, 200}, {320, 200}, {640, 480}, {320, 200}, {640, 200}};
  for (int mode = 0; mode < 5; ++mode) {
    RgbImage img = DecodePng(kit::test::ReadBytes(dir / "SHOTS" / ("MODE" + std::to_string(mode) + ".PNG")));
    EXPECT_EQ(img.width, sizes[mode].width);
    EXPECT_EQ(img.height, sizes[mode].height);
    int lit = 0;
    for (auto p : img.pixels) lit += p != 0;
    EXPECT_GT(lit, img.width * img.height / 10) << "mode " << mode;
  }
  // Mode 4 is the text screen: its title bar is white on blue.
  RgbImage text = DecodePng(kit::test::ReadBytes(dir / "SHOTS" / "MODE4.PNG"));
  EXPECT_EQ(text.At(630, 4), 0x0000AAu);
}

TEST_F(Qor5Program, AScriptDrivesItAndEscapeEndsIt) {
  kit::test::WriteText(dir / "RUN.TXT",
                       "wait 500\nshot early\npress SPACE\nwait 500\nmove 30 40\nclick\nwait 200\nshot clicked\n"
                       "press ESC\nwait 500\n");
  auto r = RunProgram("qor5", {"--script", "RUN.TXT", "--shots", "OUT", "--platform-test"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "OUT" / "MODE0.PNG"));
  EXPECT_TRUE(std::filesystem::exists(dir / "OUT" / "MODE1.PNG"));
  EXPECT_FALSE(std::filesystem::exists(dir / "OUT" / "MODE2.PNG"));  // Escape came first
  RgbImage early = DecodePng(kit::test::ReadBytes(dir / "OUT" / "early.png"));
  RgbImage clicked = DecodePng(kit::test::ReadBytes(dir / "OUT" / "clicked.png"));
  EXPECT_EQ(early.width, 320);
  // The click in mode 1 put a cell (tile 0) at cell 16 x 32 under the pointer, and the
  // read-out shows the position.
  int changed = 0;
  RgbImage mode1 = DecodePng(kit::test::ReadBytes(dir / "OUT" / "MODE1.PNG"));
  for (int y = 32; y < 48; ++y)
    for (int x = 16; x < 32; ++x) changed += mode1.At(x, y) != clicked.At(x, y);
  EXPECT_GT(changed, 0);
}

// --help and -h answer with the usage and status 0 before any window, memory or project file
// is opened, whatever other arguments stand beside them; /? keeps the editor's own text.
TEST_F(Qor5Program, HelpShowsTheUsageAndTouchesNothing) {
  setenv("QOR5_XMS", "none", 1);  // the usage needs no extended memory
  std::optional<std::string> first;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"-H"}, {"/EXT=VN4", "--HELP"}, {"--ui-test", "-h"}, {"--headless", "--help"}}) {
    auto r = RunProgram("qor5", args, dir.path());
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.output.rfind("QOR5: the kit's tile map editor.", 0), 0u) << r.output;
    for (const char* line : {"qor5 /?", "qor5 --torvicize EXT", "qor5 --dump-map EXT SLOT", "--script FILE"})
      EXPECT_NE(r.output.find(line), std::string::npos) << line;
    if (!first) first = r.output;
    EXPECT_EQ(r.output, *first) << "the same text for every way of asking";
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is written";
  auto own = RunProgram("qor5", {"/?"}, dir.path());
  EXPECT_EQ(own.status, 0);
  EXPECT_EQ(own.output.rfind("QOR5 v", 0), 0u) << own.output;
}

TEST_F(Qor5Program, FailuresEndWithAMessageAndAStatus) {
  kit::test::WriteText(dir / "BAD.TXT", "wait 10\nfly away\n");
  struct Case {
    std::vector<std::string> args;
    const char* xms;
    int status;
    std::string output;
  } cases[] = {
      {{"EXT=CK4", "--headless"}, "private", 2, "QOR5: no script events, and QOR5 is waiting for input\n"},
      {{"--ui-test", "--headless"}, "private", 2, "QOR5: no script events, and QOR5 is waiting for input\n"},
      {{"--platform-test", "--script", "BAD.TXT"}, "private", 2, "QOR5: BAD.TXT line 2: unknown command \"fly\"\n"},
      {{"--platform-test", "--script", "NONE.TXT"}, "private", 2, "QOR5: cannot read the script NONE.TXT\n"},
      {{"--platform-test", "--script"}, "private", 2, "QOR5: --script needs a file name\n"},
      {{"--platform-test", "--headless"}, "none", 1, "QOR5 ERROR: No Extended Memory Driver found!\n"},
  };
  for (const auto& c : cases) {
    setenv("QOR5_XMS", c.xms, 1);
    auto r = RunProgram("qor5", c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(r.output, c.output);
  }
}

using kit::test::ScopedEnv;

TEST_F(Qor5Program, WithoutADisplayItRunsHeadlessAndEndsByItself) {
  // Nothing forced: no display variable and no SDL driver chosen, as in a plain shell.
  ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
  auto r = RunProgram("qor5", {"--platform-test"}, dir.path(), "", 120);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "QOR5: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running headless\n"
            "Thanks for using QOR5!\n");
  // Without --shots a headless run keeps its pictures in the current folder.
  for (int mode = 0; mode < 5; ++mode)
    EXPECT_TRUE(std::filesystem::exists(dir / ("MODE" + std::to_string(mode) + ".PNG"))) << mode;
}

TEST_F(Qor5Program, ADisplayVariableWithoutADisplayRunsHeadlessToo) {
  // SDL cannot reach the display and falls back to a driver that shows nothing; the run goes
  // headless with one line and none of SDL's complaints. (SDL's message bus keeps a buffer
  // at exit that the leak checker of the sanitizer build would report.)
  kit::test::WriteText(dir / "lsan.supp", "leak:libdbus-1.so\n");
  std::string suppressions = "suppressions=" + (dir / "lsan.supp").string() + ":print_suppressions=0";
  ScopedEnv display("DISPLAY", ":9999"), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr),
      lsan("LSAN_OPTIONS", suppressions.c_str());
  auto r = RunProgram("qor5", {"--platform-test"}, dir.path(), "", 120);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.rfind("QOR5: no display (", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("); running headless\nThanks for using QOR5!\n"), std::string::npos) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 2) << r.output;
}

TEST_F(Qor5Program, TheBackendVariable) {
  setenv("QOR5_BACKEND", "headless", 1);
  auto r = RunProgram("qor5", {"--platform-test"}, dir.path());
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  setenv("QOR5_BACKEND", "vga", 1);
  r = RunProgram("qor5", {"--platform-test"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, "QOR5: QOR5_BACKEND must be \"headless\" or \"sdl\"\n");
}

}  // namespace
}  // namespace qor5

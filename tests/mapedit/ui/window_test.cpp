// QOR5's own window: the real program with its SDL backend on a virtual X server (Xvfb), the
// mouse and keys sent by xdotool, the window captured by ImageMagick's import. The sample MOX
// project opens and is worked on through the window; at every moment of a run the window
// shows exactly what a headless run of the same steps writes as its screenshot, scaled up by
// whole factors (every pixel repeated; nothing of the window's own, no border, no smoothing).
// Besides the pictures: the window's title is the one the headless run names, text typed with
// taps quicker than the editor polls arrives whole, a quick Alt-X still quits, and the editor
// takes next to no processor time while nothing happens. Every wait is for a condition, with
// deadlines long enough for a loaded machine.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "levconv/sample/mox_game.h"
#include "levconv/zunder3.h"
#include "mapedit/platform/png.h"
#include "shared/console.h"
#include "shared/process.h"
#include "tests/support/testsupport.h"

extern char** environ;

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The window is sized so that the 320 x 200 EGA screen fills it by whole factors: 5 across
// and 6 down (the window keeps the 4:3 shape of a PC screen).
constexpr int kScaleX = 5, kScaleY = 6;
constexpr int kWindowWidth = 320 * kScaleX, kWindowHeight = 200 * kScaleY;

// The programs the test needs besides QOR5, with the Debian package of each.
struct Tool {
  const char* program;
  const char* package;
};
constexpr Tool kTools[] = {{"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"import", "imagemagick"}};

// A program started in the background, its output in a file; stopped and waited for when the
// object goes. `settings` ("NAME=value") replace the variables of this process's environment.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const fs::path& cwd, const std::vector<std::string>& settings,
             const fs::path& output) {
    std::vector<std::string> env;
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=') + 1); };
    for (char** e = environ; *e; ++e) {
      bool replaced = false;
      for (const std::string& s : settings) replaced = replaced || nameOf(s) == nameOf(*e);
      if (!replaced) env.emplace_back(*e);
    }
    for (const std::string& s : settings) env.push_back(s);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGTERM);
    if (!Wait(2)) {
      ::kill(pid_, SIGKILL);
      Wait(2);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit status once the program has ended (128 + signal for a signal), waiting at most
  // `seconds`; nothing while it still runs.
  std::optional<int> Wait(double seconds) {
    if (status_ || pid_ <= 0) return status_;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    do {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < end);
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A virtual X server on a display number it picks itself (-displayfd), so that tests running
// at the same time never meet.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const fs::path& folder) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) + "x24",
                                             "-nolisten", "tcp"},
                    folder, std::vector<std::string>{}, folder / "xvfb.log");
    ::close(fds[1]);
    std::string number;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && server_->started()) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  std::optional<Background> server_;
  std::string name_;
};

int RunTool(std::vector<std::string> argv, const fs::path& output = {}) {
  argv[0] = kit::process::FindOnPath(argv[0])->string();
  kit::process::Options options;
  options.output = output;
  options.timeoutSeconds = 60;
  return kit::process::Run(argv, options);
}

// Deadlines of the waits for a condition: far longer than an idle machine needs, so that a
// loaded one passes too; a wait that succeeds ends at once.
constexpr double kPatienceSeconds = 60;

// Waits until `done` holds, looking again every 50 ms; false when the deadline passed.
bool WaitFor(const std::function<bool()>& done, double seconds = kPatienceSeconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The processor time a process has used so far (user and system), in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command's name in parentheses: state is field 3, utime 14, stime 15.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n)
    if (n >= 14) ticks += std::stod(field);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The screen pixel (x, y) of the EGA screen as a point of the window: the middle of the
// pixel's block.
std::string WindowX(int x) { return std::to_string(x * kScaleX + kScaleX / 2); }
std::string WindowY(int y) { return std::to_string(y * kScaleY + kScaleY / 2); }

// The pixels of the window that differ from the screenshot scaled by whole factors, and where
// the first one is.
struct Difference {
  long pixels = 0;
  std::string first;
};
Difference Compare(const RgbImage& window, const RgbImage& shot) {
  Difference d;
  if (window.width != shot.width * kScaleX || window.height != shot.height * kScaleY) {
    d.pixels = -1;
    d.first = "the window is " + std::to_string(window.width) + " x " + std::to_string(window.height) + ", not " +
              std::to_string(shot.width * kScaleX) + " x " + std::to_string(shot.height * kScaleY);
    return d;
  }
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x)
      if (window.At(x, y) != shot.At(x / kScaleX, y / kScaleY) && d.pixels++ == 0)
        d.first = "window pixel " + std::to_string(x) + "," + std::to_string(y);
  return d;
}

// One moment of the run: what the script does to reach it (then "shot NAME"), and the same
// done to the window with xdotool; a moment with an empty name is not compared (its steps
// are done, as in a typing stretch whose end the next moment shows).
struct Moment {
  std::string name;
  std::string script;
  std::vector<std::vector<std::string>> xdotool;
};

// The window's actions of a moment after one at the EGA pixel (x, y).
std::vector<std::string> MoveTo(int x, int y) { return {"mousemove", "--window", "WINDOW", WindowX(x), WindowY(y)}; }

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Tool& t : kTools)
      ASSERT_TRUE(kit::process::FindOnPath(t.program))
          << t.program << " is missing: the window test needs it (./kit installs the Debian package " << t.package
          << ")";
    // The sample MOX game with its levels extracted: the project MOX.
    zunder3::sample::WriteSampleGame(Folder());
    kit::CaptureConsole console;
    ASSERT_EQ(zunder3::RunZunder3(zunder3::Zunder3Context{console, Folder()}), 0) << console.output();
    setenv("QOR5_XMS", "private", 1);
    unsetenv("QOR5_BACKEND");
  }
  std::string Folder() const { return dir.path().string() + "/"; }

  // The headless run of the moments' scripts (each ending in its screenshot and title), then
  // `ending`, on a copy of the project in HEADLESS-RUN: the window's run starts from the same
  // files. The screenshots and titles go into HEADLESS.
  void RunHeadless(const std::vector<Moment>& moments, const std::string& ending) {
    std::string script;
    for (const Moment& m : moments)
      script += m.script + (m.name.empty() ? "" : "shot " + m.name + "\ntitle " + m.name + "\n");
    script += ending;
    const fs::path run = dir / "HEADLESS-RUN";
    fs::create_directory(run);
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
      if (e.is_regular_file()) fs::copy_file(e.path(), run / e.path().filename());
    kit::test::WriteText(run / "STEPS.TXT", script);
    const auto headless = kit::test::RunProgram(
        "qor5", {"--script", "STEPS.TXT", "--shots", (dir / "HEADLESS").string(), "NOABOUT"}, run, "", 120);
    ASSERT_EQ(headless.status, 0) << headless.output;
  }

  // QOR5 in its window on a virtual display, the window found by its title and put at the
  // screen's corner at the size of whole factors.
  void OpenWindow() {
    display_.emplace(dir.path());
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start:\n" << kit::test::ReadText(dir / "xvfb.log");
    x_.emplace("DISPLAY", display_->name().c_str());
    // SDL keeps a little memory of libdbus and of the X libraries it loads to the end of the
    // process (a bare SDL program that opens and closes a window shows the same), and those
    // libraries have no frame pointers to name them in a suppression: this run is not checked
    // for leaks. The headless runs of the same code are.
    editor_.emplace(std::vector<std::string>{std::string(KIT_BIN_DIR) + "/qor5", "NOABOUT"}, dir.path(),
                    std::vector<std::string>{"DISPLAY=" + display_->name(), "ASAN_OPTIONS=detect_leaks=0"},
                    dir / "window.log");
    ASSERT_TRUE(editor_->started());
    ASSERT_EQ(RunTool({"xdotool", "search", "--sync", "--name", "^QOR5"}, dir / "window.id"), 0)
        << "QOR5's window did not appear: " << kit::test::ReadText(dir / "window.log");
    id_ = kit::test::ReadText(dir / "window.id");
    id_ = id_.substr(0, id_.find('\n'));
    ASSERT_EQ(RunTool({"xdotool", "windowmove", id_, "0", "0"}), 0);
    ASSERT_EQ(RunTool({"xdotool", "windowsize", id_, std::to_string(kWindowWidth), std::to_string(kWindowHeight)}), 0);
  }

  // The moment's actions on the window ("WINDOW" stands for its id).
  void Act(const Moment& m) {
    for (std::vector<std::string> command : m.xdotool) {
      for (std::string& a : command)
        if (a == "WINDOW") a = id_;
      command.insert(command.begin(), "xdotool");
      ASSERT_EQ(RunTool(command), 0) << command[1];
    }
  }

  // Waits until the window shows what the headless run wrote as the moment's screenshot.
  void ExpectShown(const Moment& m) {
    const RgbImage shot = DecodePng(kit::test::ReadBytes(dir / "HEADLESS" / (m.name + ".png")));
    Difference last;
    const fs::path capture = dir / ("WINDOW-" + m.name + ".png");
    WaitFor([&] {
      if (RunTool({"import", "-window", id_, "PNG24:" + capture.string()}) != 0) return false;
      last = Compare(DecodePng(kit::test::ReadBytes(capture)), shot);
      return last.pixels == 0;
    });
    EXPECT_EQ(last.pixels, 0) << "the window differs from the headless screenshot; first at " << last.first;
    // The title the headless run named at that moment.
    std::string headless = kit::test::ReadText(dir / "HEADLESS" / (m.name + ".txt")), shown;
    WaitFor([&] {
      if (RunTool({"xdotool", "getwindowname", id_}, dir / "title.txt") != 0) return false;
      shown = kit::test::ReadText(dir / "title.txt");
      return shown == headless;
    });
    EXPECT_EQ(shown, headless) << "the window's title";
  }

  void Run(const std::vector<Moment>& moments) {
    for (const Moment& m : moments) {
      SCOPED_TRACE(m.name);
      Act(m);
      if (!m.name.empty()) ExpectShown(m);
    }
  }

  // Enter in the quit box (and, for a modified map, again when asked to save it): QOR5 ends
  // with its last line and nothing else.
  void ExpectQuitByEnter(bool modified = false) {
    ASSERT_EQ(RunTool({"xdotool", "key", "--delay", "0", "Return"}), 0);
    if (modified) {
      ASSERT_EQ(RunTool({"xdotool", "key", "--delay", "0", "Return"}), 0);
    }
    EXPECT_EQ(editor_->Wait(kPatienceSeconds), 0) << kit::test::ReadText(dir / "window.log");
    EXPECT_EQ(kit::test::ReadText(dir / "window.log"), "Thanks for using QOR5!\n")
        << "nothing but QOR5's own last line, no complaint of SDL or the libraries under it";
  }

  pid_t pid() const { return editor_->pid(); }

  kit::test::TempDir dir;

 private:
  std::optional<VirtualDisplay> display_;
  std::optional<kit::test::ScopedEnv> x_;
  std::optional<Background> editor_;
  std::string id_;
};

// The moments every run starts with: the map as it opens, the pointer on it.
Moment Start() { return {"START", "wait 1500\nmove 160 100\nwait 300\n", {MoveTo(160, 100)}}; }
// A quick Alt-X: the window hands the keys over so that Alt is still down when the editor
// reads the X.
Moment QuitBox() { return {"QUIT", "press ALT+X\nwait 400\n", {{"key", "--delay", "0", "alt+x"}}}; }

// Green Hills, the sample's level 0, is 40 x 12 cells of 16 x 16 pixels; the view shows
// 20 x 11 of them.
TEST_F(EditorWindow, ShowsWhatTheHeadlessRunShowsAtEveryStep) {
  auto key = [](const char* keys) { return std::vector<std::string>{"key", "--delay", "0", keys}; };
  const std::vector<Moment> moments = {
      Start(),
      // The button held on "File": its menu is pulled down.
      {"MENU", "move 52 3\nwait 200\nmousedown\nwait 400\n", {MoveTo(52, 3), {"mousedown", "1"}}},
      // Released on the bar beside the titles: the menu closes, nothing is chosen.
      {"CLOSED", "move 300 3\nwait 200\nmouseup\nwait 400\n", {MoveTo(300, 3), {"mouseup", "1"}}},
      // End to the right edge (20, 0); Shift+wheel up two cells back (18, 0); PgDn a view down,
      // as far as the map goes (18, 1); Ctrl+Home to the corner; the wheel down (0, 1).
      {"END", "move 160 100\nwait 200\npress END\nwait 400\n", {MoveTo(160, 100), key("End")}},
      {"SIDEWAYS", "down LSHIFT\nwait 100\nwheel up\nwait 100\nup LSHIFT\nwait 300\n",
       {{"keydown", "shift"}, {"click", "4"}, {"keyup", "shift"}}},
      {"PGDN", "press PGDN\nwait 400\n", {key("Next")}},
      {"CTRLHOME", "press CTRL+HOME\nwait 400\n", {key("ctrl+Home")}},
      {"WHEEL", "wheel down\nwait 400\n", {{"click", "5"}}},
      // A click on the first coin (cell 10, 3, on the screen at 10, 2) draws the selection,
      // which has no foreground: the coin goes, and the title shows the unsaved edit.
      {"DRAW", "move 168 48\nwait 200\nclick\nwait 400\n", {MoveTo(168, 48), {"click", "1"}}},
      {"UNDONE", "press CTRL+Z\nwait 400\n", {key("ctrl+z")}},
      {"REDONE", "press CTRL+Y\nwait 400\n", {key("ctrl+y")}},
      QuitBox(),
  };
  RunHeadless(moments, "press ENTER\nwait 300\npress ENTER\nwait 500\n");
  const auto title = [&](const char* name) { return kit::test::ReadText(dir / "HEADLESS" / name); };
  EXPECT_EQ(title("START.txt"), "QOR5 - MOX - map 0: Green Hills\n");
  EXPECT_EQ(title("DRAW.txt"), "QOR5 - MOX - map 0: Green Hills *\n");
  OpenWindow();
  Run(moments);
  // The quit box, then the question about the unsaved map: Enter saves it.
  ExpectQuitByEnter(true);
}

// Thirty letters typed with xdotool's quickest taps into the PARM string's entry all arrive,
// in order, and are saved into QORINFO.MOX; before that, with nothing happening, the editor
// uses less than 2% of a processor.
TEST_F(EditorWindow, TypedTextArrivesWholeAndTheIdleEditorRests) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123";
  const std::vector<Moment> moments = {
      Start(),
      // "Change PARM string", the Edit menu's fourth item, highlighted with the button held.
      {"EDIT", "move 108 3\nwait 200\nmousedown\nwait 300\nmove 112 36\nwait 300\n",
       {MoveTo(108, 3), {"mousedown", "1"}, MoveTo(112, 36)}},
      {"ENTRY", "mouseup\nwait 600\n", {{"mouseup", "1"}}},
      {"", "type " + text + "\npress ENTER\nwait 300\n",
       {{"type", "--delay", "20", text}, {"key", "--delay", "0", "Return"}}},
      {"TYPED", "move 160 100\nwait 300\n", {MoveTo(160, 100)}},
      QuitBox(),
  };
  RunHeadless(moments, "press ENTER\nwait 500\n");
  const auto parms = [&](const fs::path& folder) {
    const kit::Bytes info = kit::test::ReadBytes(folder / "QORINFO.MOX");
    std::string p;
    for (std::size_t i = 40; i < 104 && i < info.size() && info[i] != 0; ++i) p += static_cast<char>(info[i]);
    return p;
  };
  ASSERT_EQ(parms(dir / "HEADLESS-RUN"), text) << "the headless run, the same steps";

  OpenWindow();
  Run({moments[0]});
  // Idle: once the start-up's work is over (the processor time has stopped growing), five
  // seconds without input take less than a tenth of a second of it.
  double before = CpuSeconds(pid());
  ASSERT_TRUE(WaitFor([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double now = CpuSeconds(pid());
    const bool still = now - before < 0.05;
    before = now;
    return still;
  }));
  before = CpuSeconds(pid());
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_LT(CpuSeconds(pid()) - before, 0.1) << "processor seconds in five idle seconds";

  Run({moments.begin() + 1, moments.end()});
  EXPECT_EQ(parms(dir.path()), text);
  ExpectQuitByEnter();
}

}  // namespace
}  // namespace qor5

// The editor holds its project's folder while it is on the screen: a run started while
// another program holds the folder waits for it and says whom it waits for, at once on
// standard error even into a file; a command that only reads waits for nobody.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/mapedit/ui/project_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {
namespace fs = std::filesystem;

constexpr const char* kQuit = "wait 500\npress ALT+X\nwait 300\npress ENTER\nwait 500\n";

class EditorFolderLock : public test::ProgramTest {};

TEST_F(EditorFolderLock, TheEditorWaitsForTheProgramHoldingItsFolder) {
  test::WriteArchive(dir.path(), 40, 30);
  test::WriteMapFiles(dir.path(), {{0, "Locked", 20, 12}}, 40, 30, 40);
  kit::test::TempDir scratch;
  auto probe = kit::test::HoldFolderWithProbe(dir.path(), 700, scratch / "probe.txt");
  const auto start = std::chrono::steady_clock::now();
  auto r = Run(kQuit, {"NOABOUT"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("QOR5: The current folder is in use by PROBE (process "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Thanks for using QOR5!"), std::string::npos) << r.output;
  EXPECT_EQ(probe.get(), 0);
  EXPECT_FALSE(fs::exists(dir / ".kit-lock")) << "the lock file goes with the lock";
}

// The built qor5 with its standard output and standard error going to files of their own.
class RedirectedRun {
 public:
  RedirectedRun(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& out, const fs::path& err) {
    std::vector<std::string> argv{std::string(KIT_BIN_DIR) + "/qor5"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

TEST_F(EditorFolderLock, AWaitingCommandSaysSoAtOnceOnStandardErrorAndAReadingOneWaitsForNobody) {
  test::WriteArchive(dir.path(), 40, 30);
  test::WriteMapFiles(dir.path(), {{0, "Locked", 20, 12}}, 40, 30, 40);
  kit::test::TempDir scratch;
  // The folder held as an editor holds it, for longer than the waiting line may take to come.
  auto probe = kit::test::HoldFolderWithProbe(dir.path(), 3000, scratch / "probe.txt");
  RedirectedRun waits({"--torvicize", "VN4"}, dir.path(), scratch / "out.txt", scratch / "err.txt");
  bool toldWhileWaiting = false;
  for (int i = 0; i < 300 && !toldWhileWaiting; ++i) {
    toldWhileWaiting = kit::test::ReadText(scratch / "err.txt").find("is in use by PROBE (process ") != std::string::npos &&
                       probe.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(toldWhileWaiting) << "the waiting line is in the file while the run waits";
  EXPECT_EQ(kit::test::ReadText(scratch / "out.txt"), "") << "nothing on standard output before the work";

  const auto dump = kit::test::RunProgram("qor5", {"--dump-map", "VN4", "0"}, dir.path(), "", 60);
  EXPECT_EQ(probe.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "the dump did not wait for the folder's holder";
  EXPECT_EQ(dump.status, 0) << dump.output;
  EXPECT_EQ(dump.output.rfind("name: Locked\nwidth: 20\nheight: 12\n", 0), 0u) << dump.output;

  EXPECT_EQ(waits.Wait(), 0);
  EXPECT_EQ(probe.get(), 0);
  EXPECT_NE(kit::test::ReadText(scratch / "out.txt").find("Torvicized Map Lengths for .VN4"), std::string::npos)
      << kit::test::ReadText(scratch / "out.txt");
}

}  // namespace
}  // namespace qor5

/*
 * Starts a helper program through process::Run, process::FindOnPath and process::Replace and
 * judges each call by what the helper printed and the status it ended with. RunProbe is the usual
 * path: it sends the output to a file, waits in Run, then reads the file back. Replace does not
 * come back when it works, so ReplacedChild calls it in a forked child and turns the result of
 * waitpid into one number. That last part is built only where fork exists.
 */
#include "shared/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "shared/dosname.h"
#include "tests/support/testsupport.h"

namespace kit {
namespace {
namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::TestProgram;
using test::WriteText;

#ifdef _WIN32
constexpr char kPathSeparator = ';';
const std::string kProgramSuffix = ".exe";
#else
constexpr char kPathSeparator = ':';
const std::string kProgramSuffix;
#endif

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before Set, because the pointer from getenv may not survive a change
    // of the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(old_.value_or("")); }

 private:
  void Set(const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name_, value.c_str());
#else
    ::setenv(name_, value.c_str(), 1);
#endif
  }
  // Only the pointer is kept, so the name must outlive the object; the tests here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// An empty `output` means "none given" to RunProbe, which then puts its own file there. Cases that
// call process::Run directly pass the options on unchanged.
process::Options Redirected(fs::path input, fs::path output, fs::path folder = {}) {
  process::Options options;
  options.workingFolder = std::move(folder);
  options.input = std::move(input);
  options.output = std::move(output);
  return options;
}

// Runs the probe with `args` and returns what it wrote.
std::string RunProbe(const std::vector<std::string>& args, process::Options options, int* status = nullptr) {
  // Removed when the function returns, which is after ReadText has copied the output into the
  // result.
  TempDir scratch;
  if (options.output.empty()) options.output = scratch / "out";
  std::vector<std::string> argv{dos::ToName(TestProgram("kit_process_probe"))};
  argv.insert(argv.end(), args.begin(), args.end());
  const int result = process::Run(argv, options);
  if (status) *status = result;
  return ReadText(options.output);
}

TEST(Process, ArgumentsArriveExactlyAsGivenWithoutAShell) {
  // Spaces, quotes, backslashes before quotes and at the end, empty arguments, and what a shell
  // would expand or act on.
  const std::vector<std::string> args = {
      "plain",
      "two words",
      "",
      "say \"hi\"",
      "trailing\\",
      "C:\\GAMES\\",
      "odd\\\\\"quote",
      "tab\there",
      "*.BMP",
      "$HOME %PATH%",
      "a;b&c|d>e",
      "'single'",
      "\\\\server\\share",
  };
  // All the expected lines are searched for as one block, so a split, dropped or reordered
  // argument breaks the match: "two words" split in two would give "argument [two]" and "argument
  // [words]".
  std::string expected;
  for (const auto& a : args) expected += "argument [" + a + "]\n";
  const std::string out = RunProbe(args, {});
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST(Process, RunsInTheGivenFolderWithTheGivenInputAndReturnsTheStatus) {
  TempDir dir;
  fs::create_directory(dir / "game");
  // A bare line feed, a CR LF pair and byte 0x1A, which Windows text mode would translate or take
  // for the end of input.
  WriteText(dir / "in", "first line\nsecond\r\n\x1a end");
  // 200 does not fit a signed byte, so a status cut down to one would come back negative.
  for (int expected : {0, 1, 3, 200}) {
    int status = -1;
    const std::string out =
        RunProbe({"--status", std::to_string(expected)}, Redirected(dir / "in", {}, dir / "game"), &status);
    EXPECT_EQ(status, expected);
    // The output opens with "folder [", eight characters, so the path runs from 8 to the first "]"
    // that ends a line. For "folder [/tmp/x/game]" that bracket is at 19 and the path is 11
    // characters long.
    const auto folderEnd = out.find("]\n");
    ASSERT_NE(folderEnd, std::string::npos) << out;
    // Compared as folders and not as text, since the system may report the same folder under
    // another spelling, for example with symbolic links resolved.
    EXPECT_TRUE(fs::equivalent(out.substr(8, folderEnd - 8), dir / "game")) << out;
    EXPECT_NE(out.find("input [first line\nsecond\r\n\x1a end]\n"), std::string::npos) << out;
  }
}

TEST(Process, AProgramThatCannotStartIsAStartErrorNamingIt) {
  TempDir dir;
  WriteText(dir / ("data" + kProgramSuffix), "not a program");
  // The first two cases have a bad program, one absent and one present but not executable. The
  // other three have a good program with an input, output or working folder that cannot be used,
  // and the error must still name the program.
  struct Case {
    std::string program;
    process::Options options;
  } cases[] = {
      {dos::ToName(dir / ("missing" + kProgramSuffix)), {}},
      {dos::ToName(dir / ("data" + kProgramSuffix)), {}},
      {dos::ToName(TestProgram("kit_process_probe")), Redirected(dir / "no-such-input", {})},
      {dos::ToName(TestProgram("kit_process_probe")), Redirected({}, dir / "no-such-folder" / "out")},
      {dos::ToName(TestProgram("kit_process_probe")), Redirected({}, dir / "out", dir / "no-such-folder")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    try {
      process::Run({c.program}, c.options);
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test.
      ADD_FAILURE() << "started";
    } catch (const process::StartError& e) {
      EXPECT_EQ(e.program(), c.program);
    }
  }
}

TEST(Process, FindOnPathTakesTheFirstPathFolderHoldingTheProgramAndNeverTheCurrentOne) {
  TempDir dir;
  // b and c hold the same program, so getting the one in b proves the order. The file in a must be
  // passed over, and the copy in game is the one a search of the current folder would find.
  for (const char* folder : {"a", "b", "c", "game"}) fs::create_directory(dir / folder);
  const fs::path probe = TestProgram("kit_process_probe");
  fs::copy_file(probe, dir / "b" / ("kitprobe" + kProgramSuffix));
  fs::copy_file(probe, dir / "c" / ("kitprobe" + kProgramSuffix));
  fs::copy_file(probe, dir / "game" / ("kitprobe" + kProgramSuffix));
  WriteText(dir / "a" / "kitprobe", "a file of that name that is no program");
  // Declared after `dir`, so it is destroyed first and the process has left the folder before it
  // is removed.
  test::ScopedChdir cd(dir / "game");

  const std::string sep(1, kPathSeparator);
  {
    // The doubled separator makes an empty entry between a and b. If it stood for the current
    // folder, the copy in game would be found before the one in b.
    ScopedVariable path("PATH",
                        dos::ToName(dir / "a") + sep + sep + dos::ToName(dir / "b") + sep + dos::ToName(dir / "c"));
    auto found = process::FindOnPath("kitprobe");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, dir / "b" / ("kitprobe" + kProgramSuffix));
    EXPECT_FALSE(process::FindOnPath("nosuchprogram").has_value());
    EXPECT_FALSE(process::FindOnPath("").has_value());
    // A name with a folder is taken as it is.
    auto given = process::FindOnPath(dos::ToName(dir / "c" / "kitprobe") + kProgramSuffix);
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(*given, dir / "c" / ("kitprobe" + kProgramSuffix));
    // What is found can be run.
    EXPECT_EQ(process::Run({dos::ToName(*found), "--status", "9"}, Redirected({}, dir / "out")), 9);
  }
  {
    // Empty entries do not stand for the current folder, where a copy waits.
    ScopedVariable path("PATH", sep + dos::ToName(dir / "a") + sep);
    // Besides the two empty entries only a is searched, and its file is no program, so nothing is
    // left to find.
    EXPECT_FALSE(process::FindOnPath("kitprobe").has_value());
  }
}

#ifndef _WIN32
// Replace in a child of the test: its exit status, with standard output in `output`.
int ReplacedChild(const std::vector<std::string>& argv, const fs::path& output, const fs::path& inherited,
                  const std::string& program = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A file opened without close-on-exec, as a library might leave one: Replace must keep
    // it from the program all the same.
    const int leaked = ::open(inherited.c_str(), O_RDONLY);
    // The copy gets the fixed number 9 so that the test can ask for it by name, and dup2 leaves
    // close-on-exec off on it. Status 120 means this preparation failed.
    if (out < 0 || leaked < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(leaked, 9) < 0) ::_exit(120);
    try {
      // On success the program takes over here and its own status reaches the parent. 121 stands
      // for a StartError and 122 for a Replace that returned.
      process::Replace(argv, program);
    } catch (const process::StartError& e) {
      // Written with write, not through a buffered stream, because _exit does not flush stream
      // buffers.
      const std::string line = "StartError [" + e.program() + "]\n";
      [[maybe_unused]] ssize_t w = ::write(STDOUT_FILENO, line.data(), line.size());
      ::_exit(121);  // this process went on after the failed start
    }
    ::_exit(122);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal is told apart from an exit by adding 128, so SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Process, ReplaceRunsTheProgramInThisProcessWithoutItsOtherDescriptors) {
  TempDir dir;
  WriteText(dir / "kept", "a file this process holds");
  const std::string probe = dos::ToName(TestProgram("kit_process_probe"));
  EXPECT_EQ(ReplacedChild({probe, "two words", "", "--status", "5"}, dir / "out", dir / "kept"), 5);
  EXPECT_NE(ReadText(dir / "out").find("argument [two words]\nargument []\nargument [--status]\n"), std::string::npos)
      << ReadText(dir / "out");
  // /usr/bin/test -e /proc/self/fd/9 succeeds only when descriptor 9 reached the program.
  ASSERT_TRUE(fs::exists("/usr/bin/test"));
  EXPECT_EQ(ReplacedChild({"/usr/bin/test", "-e", "/proc/self/fd/9"}, dir / "out", dir / "kept"), 1)
      << "the program inherited a descriptor other than standard input, output and error";
  // The counterpart of the check above: descriptor 1 is seen, so the 1 returned for descriptor 9
  // does mean that it is absent.
  EXPECT_EQ(ReplacedChild({"/usr/bin/test", "-e", "/proc/self/fd/1"}, dir / "out", dir / "kept"), 0);

  // The program's own name in argv[0] may differ from its path.
  EXPECT_EQ(ReplacedChild({"/no/such/test", "-e", "/proc/self/fd/1"}, dir / "out", dir / "kept", "/usr/bin/test"), 0);

  const std::string missing = dos::ToName(dir / "missing");
  // 121 shows that control came back to the caller after the failed start, with its standard
  // output still usable for the message.
  EXPECT_EQ(ReplacedChild({missing}, dir / "out", dir / "kept"), 121);
  EXPECT_EQ(ReadText(dir / "out"), "StartError [" + missing + "]\n");
}
#endif

}  // namespace
}  // namespace kit

/*
 * Works as the harness the tests share: it starts built programs as separate processes, feeds and
 * captures them through files in temporary folders, and hands back plain data to compare. The
 * scoped objects change state of the whole process (current folder, environment), and a program
 * started while one lives inherits that change, so each has to outlive the run it is meant for.
 * Runs that need a held lock, separate output streams or a kill at a given moment start their
 * processes by hand; the others go through process::Run.
 */
#include "tests/support/testsupport.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the child the
// variables set here at that moment.
extern char** environ;
#endif

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "shared/dosname.h"
#include "shared/journal.h"
#include "shared/process.h"

#ifndef KIT_BIN_DIR
#define KIT_BIN_DIR ""
#endif
#ifndef KIT_TESTS_DIR
#define KIT_TESTS_DIR ""
#endif

namespace kit::test {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int ProcessId() { return ::_getpid(); }

// Windows test binaries may run from anywhere (under wine the build's paths are not Windows
// paths): the tests' folder is the one the running binary sits in, the programs' folder is
// beside it.
fs::path TestsFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A return value equal to the buffer size means the path was cut off, so only a smaller one is
    // accepted. Otherwise the buffer doubles, from 260 to 520 characters and so on, and the call
    // is repeated.
    DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return fs::path(path).parent_path();
}
fs::path DefaultBinFolder() { return TestsFolder().parent_path() / "bin"; }
fs::path ProgramFile(const fs::path& folder, const std::string& program) { return folder / (program + ".exe"); }

// The programs' text output has Windows line ends; tests compare it with "\n".
std::string PlainLineEnds(std::string text) {
  std::string out;
  // Only a "\r" directly before "\n" is dropped: "a\r\nb" becomes "a\nb", while a lone "\r", also
  // one at the very end, stays in the text.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}
#else
int ProcessId() { return static_cast<int>(::getpid()); }
fs::path TestsFolder() { return KIT_TESTS_DIR; }
fs::path DefaultBinFolder() { return KIT_BIN_DIR; }
fs::path ProgramFile(const fs::path& folder, const std::string& program) { return folder / program; }
std::string PlainLineEnds(std::string text) { return text; }
#endif

}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("kit-test-" + std::to_string(ProcessId()) + "-" + std::to_string(rd()));
    std::error_code ec;
    // create_directory gives false for a folder that exists already as well as for an error, so
    // the object takes only a folder it made itself. That matters because the destructor deletes
    // everything in it.
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

// The error code keeps a failed removal from throwing out of a destructor.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// The old folder is stored before the change. When the target is a TempDir, declare this object
// after it, so that the current folder is left before it is removed.
ScopedChdir::ScopedChdir(const fs::path& to) : old_(fs::current_path()) { fs::current_path(to); }
ScopedChdir::~ScopedChdir() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                     const std::string& input, int timeoutSeconds) {
  const char* binDir = std::getenv("KIT_BIN_DIR");
  // A non-empty environment variable goes before the folder set at build time; an empty one counts
  // as unset.
  const fs::path exe = ProgramFile(binDir && *binDir ? fs::path(binDir) : DefaultBinFolder(), program);
  // The input and output files get a folder of their own, so `cwd` holds only what the program
  // leaves there and a test can check that it is still empty.
  TempDir scratch;
  process::Options options;
  options.workingFolder = cwd;
  options.input = scratch / "stdin";
  options.output = scratch / "stdout";
  options.timeoutSeconds = timeoutSeconds;
  WriteText(options.input, input);
  std::vector<std::string> argv{dos::ToName(exe)};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult result;
  result.status = process::Run(argv, options);
  result.output = PlainLineEnds(ReadText(options.output));
  return result;
}

fs::path TestProgram(const std::string& name) { return ProgramFile(TestsFolder(), name); }

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
  // The value is copied before the change, as the pointer from getenv may not survive it. An empty
  // old_ means the variable was absent, which differs from being set to an empty text.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
#ifdef _WIN32
  ::_putenv_s(name_.c_str(), value.c_str());
#else
  ::setenv(name_.c_str(), value.c_str(), 1);
#endif
}

ScopedEnvironment::~ScopedEnvironment() {
#ifdef _WIN32
  ::_putenv_s(name_.c_str(), old_ ? old_->c_str() : "");
#else
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
#endif
}

std::future<int> HoldFolderWithProbe(const fs::path& folder, int ms, const fs::path& output, int timeoutSeconds,
                                     const fs::path& release) {
  // The lambda copies its arguments because it goes on running after this function has returned.
  // The future comes from std::async, so its destructor waits for the probe to end: dropping it at
  // once would block the caller for the whole holding time.
  auto run = std::async(std::launch::async, [=] {
    process::Options options;
    options.output = output;
    options.timeoutSeconds = timeoutSeconds;
    std::vector<std::string> argv{dos::ToName(TestProgram("kit_lock_probe")), dos::ToName(folder), std::to_string(ms)};
    if (!release.empty()) argv.push_back(dos::ToName(release));
    return process::Run(argv, options);
  });
  // Polls for about ten seconds (1000 times 10 ms), then returns even if the probe has said
  // nothing. `output` should be a fresh file, since old text in it could end the wait too early.
  for (int i = 0; i < 1000; ++i) {
    std::error_code ec;
    if (fs::exists(output, ec)) {
      const std::string text = ReadText(output);
      if (text.find("held") != std::string::npos || text.find("waiting: ") != std::string::npos) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return run;
}

#ifndef _WIN32
HeldFolderRun RunWhileFolderHeld(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                                 const fs::path& held, const std::string& line) {
  TempDir scratch;
  const fs::path release = scratch / "release", out = scratch / "out.txt", err = scratch / "err.txt";
  // The probe's two minutes outlast the 60-second wait below, so normally it is the release file
  // that ends the hold.
  std::future<int> probe = HoldFolderWithProbe(held, 120000, scratch / "probe.txt", 0, release);
  const char* binDir = std::getenv("KIT_BIN_DIR");
  std::vector<std::string> argv{ProgramFile(binDir && *binDir ? fs::path(binDir) : DefaultBinFolder(), program).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers lead into the strings of argv, which must not change or grow until the spawn is
  // done; the null ends the list.
  std::vector<char*> a;
  for (std::string& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder changes before the program is started, so a relative program path would be looked
  // up from `cwd`.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);

  HeldFolderRun result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::exists(err, ec) && ReadText(err).find(line) != std::string::npos) {
      // A probe that has not ended yet proves that the line came during the hold. Standard output
      // is read before the release file is written, while the run is still kept waiting.
      result.toldWhileHeld = probe.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
      result.outWhileHeld = ReadText(out);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  WriteText(release, "");
  probe.wait();
  if (pid > 0) {
    int status = 0;
    // waitpid gives 0 while the child runs. Once this loop has reaped it, the next call fails and
    // leaves `status` alone; only a child still running after about a minute is killed.
    for (int i = 0; i < 6000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}
#endif

#ifdef _WIN32
bool EndsWithin(unsigned long processId, int seconds) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
  if (!process) return true;
  const bool ended = ::WaitForSingleObject(process, static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}
#else
bool EndsWithin(unsigned long processId, int seconds) {
  const auto pid = static_cast<pid_t>(processId);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    // Signal 0 sends nothing and only asks whether the process exists. A zombie still answers,
    // hence the look at its state below.
    if (::kill(pid, 0) != 0) return true;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold ")" or blanks, so the last ")"
    // counts: in "12 (a) b) Z 1" the state is the Z two places after it.
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X'))
      return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
#endif

std::vector<std::string> JournalSteps(const std::string& program, const std::vector<std::string>& args,
                                      const fs::path& cwd, const std::string& input) {
  TempDir scratch;
  const fs::path log = scratch / "steps.txt";
  // Created empty so that a run which logs no step gives an empty list instead of a read error.
  WriteText(log, "");
  {
    ScopedEnvironment env("KIT_STEP_LOG", dos::ToName(log));
    RunProgram(program, args, cwd, input);
  }
  std::vector<std::string> steps;
  std::istringstream in(ReadText(log));
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    // Cuts the line after its first blank: "7 write A" gives "write A". A line without a blank is
    // kept whole.
    steps.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
  }
  return steps;
}

RunResult RunKilledAtStep(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                          int step, const std::string& input) {
  ScopedEnvironment env("KIT_STOP_AT_STEP", std::to_string(step));
  return RunProgram(program, args, cwd, input);
}

#ifndef _WIN32
bool RunInChildKilledAtStep(int step, const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The fork inherits the parent's count, so steps are counted from here: with a base of 40,
    // step 3 is the one numbered 43. The hook is set in the child only. Both branches leave
    // through _exit, which keeps the child from running the test program's exit handlers or
    // flushing its copied output buffers a second time.
    const int base = journal_steps::Count();
    journal_steps::SetHook([&](int now, std::string_view) {
      if (now - base == step) ::kill(::getpid(), SIGKILL);
    });
    try {
      work();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  // A `step` beyond the last one lets the work finish and gives false, so a caller can count up
  // until then. What the work changed in memory is lost with the child; only its files remain.
  if (!killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    throw std::runtime_error("the work failed in the child killed at step " + std::to_string(step));
  return killed;
}

int JournalStepsOf(const std::function<void()>& work) {
  const int before = journal_steps::Count();
  work();
  return journal_steps::Count() - before;
}

int RunKilledAfter(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                   long microseconds) {
  const char* binDir = std::getenv("KIT_BIN_DIR");
  const std::string exe = (binDir && *binDir ? fs::path(binDir) : DefaultBinFolder()) / program;
  std::vector<std::string> copies{exe};
  copies.insert(copies.end(), args.begin(), args.end());
  // All strings and pointers are ready before the fork, leaving the child only plain system calls
  // to make.
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string folder = cwd.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(folder.c_str()) == 0) ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::usleep(static_cast<useconds_t>(microseconds));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that ended before the kill stays a zombie until waitpid, so its own status is
  // returned; a killed one gives 128 + 9 = 137, and 127 can mean that the folder or program could
  // not be opened.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

std::map<std::string, Bytes> FilesBelow(const fs::path& root) {
  std::map<std::string, Bytes> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = ReadBytes(e.path());
  return out;
}

void PutFilesBelow(const fs::path& root, const std::map<std::string, Bytes>& files) {
  // Clears what is inside and keeps `root` itself; parent folders are then made anew for each
  // file.
  for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
  for (const auto& [name, content] : files) {
    fs::create_directories((root / name).parent_path());
    WriteBytes(root / name, content);
  }
}

void WriteBytes(const fs::path& path, const Bytes& data) {
  // Binary mode keeps "\n" as one byte on Windows too, so sizes and contents match what the test
  // gave.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text) { WriteBytes(path, Bytes(text.begin(), text.end())); }

Bytes ReadBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  // An empty file sets the fail bit of `ss` here, but its text is still empty, so the result is an
  // empty Bytes and no error.
  ss << f.rdbuf();
  std::string s = ss.str();
  return Bytes(s.begin(), s.end());
}

std::string ReadText(const fs::path& path) {
  Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

namespace {

// A null `value` removes the variable. On Windows an empty value does that as well, so both cases
// end alike there.
void SetVariable(const std::string& name, const char* value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value ? value : "");
#else
  if (value)
    setenv(name.c_str(), value, 1);
  else
    unsetenv(name.c_str());
#endif
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  SetVariable(name_, value);
}

// had_ tells a variable that was absent, and is removed again, from one that was set to an empty
// text.
ScopedEnv::~ScopedEnv() { SetVariable(name_, had_ ? old_.c_str() : nullptr); }

}  // namespace kit::test

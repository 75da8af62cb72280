#pragma once
// Helpers for tests: a fresh temporary folder per test, running a built program with given
// input, and small file helpers.

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace kit::test {

// A new empty folder under the system's temporary folder, removed again on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Changes the current folder for the lifetime of the object.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::filesystem::path& to);
  ~ScopedChdir();

 private:
  std::filesystem::path old_;
};

// Sets an environment variable (or removes it, for null) until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string output;  // standard output and standard error, interleaved
};

// Runs `program` (a name in the build's bin folder, e.g. "vexilo") with `args` in folder
// `cwd`, feeding `input` on standard input. With `timeoutSeconds` a program still running
// after that long is killed (status 128 + 9), so a test of "it ends by itself" cannot hang.
// Output is compared with "\n" line ends on every system.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, const std::string& input = {}, int timeoutSeconds = 0);

// Whether the process with that id ends within `seconds` (or has ended already). On POSIX a
// process nobody reaps counts as ended once it is a zombie.
bool EndsWithin(unsigned long processId, int seconds);

// An environment variable set for the lifetime of the object; programs started meanwhile
// inherit it. The old value (or its absence) comes back at the end.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Starts the test program kit_lock_probe holding the lock of `folder` (shared/folder_lock.h)
// as the program PROBE for `ms` milliseconds (killed after `timeoutSeconds` when not 0), its
// output going to `output`, and returns once it holds the lock or waits for it. Given a
// `release` file, it lets the lock go as soon as that file exists, after `ms` at the latest
// (status 3). The future gives its exit status.
std::future<int> HoldFolderWithProbe(const std::filesystem::path& folder, int ms, const std::filesystem::path& output,
                                     int timeoutSeconds = 0, const std::filesystem::path& release = {});

#ifndef _WIN32
// A run of `program` (as RunProgram's) that finds `held` locked by the probe, with its
// standard output and standard error going to files of their own, as in a batch job: the
// probe lets the folder go once standard error holds `line` (or after a minute, the run
// having said nothing), and the run goes on to its end.
struct HeldFolderRun {
  bool toldWhileHeld = false;  // `line` was in the file while the probe still held the folder
  std::string outWhileHeld;    // standard output at that moment
  int status = -1;
  std::string out, err;
};
HeldFolderRun RunWhileFolderHeld(const std::string& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& cwd, const std::filesystem::path& held,
                                 const std::string& line);
#endif

// The steps of the journal (shared/journal.h) a whole run of `program` takes, in order, as
// "what" texts; the run itself goes as RunProgram's.
std::vector<std::string> JournalSteps(const std::string& program, const std::vector<std::string>& args,
                                      const std::filesystem::path& cwd, const std::string& input = {});
// A run of `program` that kills itself, as kill -9 would, before its journal step `step`.
RunResult RunKilledAtStep(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, int step, const std::string& input = {});
#ifndef _WIN32
// Runs `work` in a child process (a fork of this one) that is killed with SIGKILL, as kill -9
// would, before the journal step `step` counted from the child's start. Returns true when it
// was killed, false when `work` ended first; a failure of `work` is a test failure.
bool RunInChildKilledAtStep(int step, const std::function<void()>& work);
// The journal steps `work` takes in this process.
int JournalStepsOf(const std::function<void()>& work);

// A run of `program` killed with SIGKILL `microseconds` after its start (or ending first);
// returns its status (128 + 9 when the kill came first). Output goes nowhere.
int RunKilledAfter(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, long microseconds);
#endif

// The files below `root`, by their paths relative to it ("/" separated), with their bytes.
std::map<std::string, Bytes> FilesBelow(const std::filesystem::path& root);
// Makes `root` hold exactly these files (the folder itself stays).
void PutFilesBelow(const std::filesystem::path& root, const std::map<std::string, Bytes>& files);

// The file of a helper program built with the tests into their own folder (name without
// ".exe", e.g. "kit_process_probe").
std::filesystem::path TestProgram(const std::string& name);

void WriteBytes(const std::filesystem::path& path, const Bytes& data);
void WriteText(const std::filesystem::path& path, const std::string& text);
Bytes ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);

}  // namespace kit::test

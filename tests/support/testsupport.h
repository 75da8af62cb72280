#pragma once
// Helpers for tests: a fresh temporary folder per test, running a built program with given
// input, and small file helpers.

#include <filesystem>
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

// The file of a helper program built with the tests into their own folder (name without
// ".exe", e.g. "kit_process_probe").
std::filesystem::path TestProgram(const std::string& name);

void WriteBytes(const std::filesystem::path& path, const Bytes& data);
void WriteText(const std::filesystem::path& path, const std::string& text);
Bytes ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);

}  // namespace kit::test

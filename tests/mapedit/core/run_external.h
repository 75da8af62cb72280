#pragma once
// Running outside programs (netpbm, nasm, DOSBox) from tests: found along PATH, started with
// an argument list (no shell), standard input and output redirected to files, stopped when
// they take too long.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qor5::test {

inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

struct External {
  std::vector<std::string> argv;                            // argv[0] is looked up along PATH
  std::vector<std::pair<std::string, std::string>> env;     // set in the child only
  std::filesystem::path cwd;                                // empty: the test's folder
  std::filesystem::path input = "/dev/null", output = "/dev/null", errors = "/dev/null";
  std::chrono::seconds timeout{120};
};

// The exit status; 127 when the program could not be started, -1 when it was stopped after
// the timeout.
inline int RunExternal(const External& e) {
  const pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    const int in = ::open(e.input.c_str(), O_RDONLY);
    const int out = ::open(e.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = e.errors == e.output ? out : ::open(e.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || (!e.cwd.empty() && ::chdir(e.cwd.c_str()) != 0)) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : e.env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> copies = e.argv;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + e.timeout;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace qor5::test

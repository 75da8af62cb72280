#include "patcher/dosbox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "patcher/errors.h"
#include "patcher/loader/loader_image.h"
#include "shared/files.h"

extern char** environ;

namespace splicer {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Stop(const std::string& line) { throw SplicerError::Message(line); }

// The run's temporary folder, removed with everything in it when the run ends. The drive
// links are removed first, so that nothing could ever follow them into the folders they name.
class RunFolder {
 public:
  explicit RunFolder(const fs::path& parent) {
    std::string pattern = ((parent.empty() ? fs::temp_directory_path() : parent) / "splicer-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Stop("Error: Cannot create a temporary folder in " + parent.string());
    path_ = pattern;
  }
  ~RunFolder() {
    std::error_code ec;
    for (const fs::path& link : links_) fs::remove(link, ec);
    fs::remove_all(path_, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const fs::path& path() const { return path_; }
  void Link(const std::string& name, const fs::path& target) {
    fs::path link = path_ / name;
    std::error_code ec;
    fs::create_directory_symlink(target, link, ec);
    if (ec) Stop("Error: Cannot give DOSBox the folder " + target.string() + ": " + ec.message());
    links_.push_back(link);
  }

 private:
  fs::path path_;
  std::vector<fs::path> links_;
};

// SIGINT and SIGQUIT from the terminal reach DOSBox as well; SPLICER waits for it to end
// rather than leaving the run folder behind.
class IgnoreTerminalSignals {
 public:
  IgnoreTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInterrupt_);
    ::sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~IgnoreTerminalSignals() {
    ::sigaction(SIGINT, &oldInterrupt_, nullptr);
    ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
  IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;

 private:
  struct sigaction oldInterrupt_ {};
  struct sigaction oldQuit_ {};
};

// Characters DOSBox's command line would read as something other than part of a path.
void CheckMountable(const fs::path& folder) {
  for (char c : folder.string())
    if (c == '"' || c == '%' || c == '<' || c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20)
      Stop("Error: DOSBox cannot mount " + folder.string() + ": its path holds the character '" + std::string(1, c) +
           "'; set TMPDIR to another folder");
}

std::string MountLine(char letter, const fs::path& folder) {
  return std::string("mount ") + static_cast<char>(letter - 'A' + 'a') + " \"" + folder.string() + "\"\n";
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string TextOf(const std::optional<kit::Bytes>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Starts DOSBox and returns its wait status.
int StartAndWait(const DosBoxOptions& options, const fs::path& configuration, const fs::path& log) {
  std::vector<std::string> args = {options.command, "-conf", configuration.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t defaults;
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGINT);
  ::sigaddset(&defaults, SIGQUIT);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  IgnoreTerminalSignals ignore;
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, options.command.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (started == ENOENT)
    Stop("Error: DOSBox (" + options.command + ") is not installed: install the Debian package dosbox, or set " +
         kDosBoxVariable + " to the DOSBox program");
  if (started != 0) Stop("Error: Cannot start DOSBox (" + options.command + "): " + std::strerror(started));

  int status = 0;
  if (!options.timeout) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }
  const auto deadline = std::chrono::steady_clock::now() + *options.timeout;
  for (;;) {
    pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return status;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      Stop("Error: DOSBox did not end within " + std::to_string(options.timeout->count()) + " ms and was stopped");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::string DosBoxCommand() {
  const char* value = std::getenv(kDosBoxVariable);
  return value && *value ? std::string(value) : std::string("dosbox");
}

std::string DosBoxRunner::Configuration(const fs::path& runFolder, const PreparedRun& run) {
  std::string text =
      "# DOSBox settings for one run of the game by SPLICER.\n"
      "[sdl]\n"
      "fullscreen=false\n"
      "waitonerror=false\n"
      "[cpu]\n"
      "cycles=max\n"
      "[mixer]\n"
      "nosound=true\n"
      "[speaker]\n"
      "pcspeaker=false\n"
      "tandy=off\n"
      "disney=false\n"
      "[sblaster]\n"
      "sbtype=none\n"
      "[gus]\n"
      "gus=false\n"
      "[midi]\n"
      "mpu401=none\n"
      "mididevice=none\n"
      "[autoexec]\n"
      "@echo off\n";
  text += MountLine('C', runFolder / "C");
  for (const auto& mount : run.mounts) text += MountLine(mount.letter, runFolder / std::string(1, mount.letter));
  text += MountLine(kRunDrive, runFolder / std::string(1, kRunDrive));
  const std::string drive = std::string(1, kRunDrive) + ":\\";
  text += "c:\n";
  text += drive + kLoaderName + " " + drive + kRunFileName + " " + drive + kStatusName + "\n";
  text += "exit\n";
  return text;
}

void DosBoxRunner::Run(const PreparedRun& run) {
  RunFolder folder(options_.temporaryParent);
  CheckMountable(folder.path());
  const fs::path own = folder.path() / std::string(1, kRunDrive);
  fs::create_directory(own);
  auto write = [](const fs::path& path, std::span<const std::uint8_t> bytes) { kit::WriteFile(path.string(), bytes); };
  write(own / kLoaderName, LoaderImage());
  write(own / kRunExecutableName, run.executable);
  write(own / kRunFileName, run.runFile);
  folder.Link("C", run.gameFolder);
  for (const auto& mount : run.mounts) folder.Link(std::string(1, mount.letter), mount.folder);
  const fs::path configuration = folder.path() / "dosbox.conf";
  kit::WriteFile(configuration.string(), Configuration(folder.path(), run));
  const fs::path log = folder.path() / "dosbox.log";

  const int status = StartAndWait(options_, configuration, log);

  const std::string report = Trimmed(TextOf(kit::ReadFileIfExists((own / kStatusName).string())));
  if (report == kGameStarted) return;
  if (report.rfind("Error:", 0) == 0) Stop(report);
  std::string message = "Error: DOSBox ended without starting the game";
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) message += " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  if (WIFSIGNALED(status)) message += " (signal " + std::to_string(WTERMSIG(status)) + ")";
  const std::string said = Trimmed(TextOf(kit::ReadFileIfExists(log.string())));
  if (!said.empty()) message += "; DOSBox said:\n" + said;
  Stop(message);
}

}  // namespace splicer

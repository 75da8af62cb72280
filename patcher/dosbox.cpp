#include "patcher/dosbox.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "patcher/errors.h"
#include "patcher/loader/loader_image.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/process.h"
#include "shared/shown_name.h"
#include "shared/tempfile.h"

namespace splicer {

namespace {

namespace fs = std::filesystem;
using kit::dos::ToName;

[[noreturn]] void Stop(const std::string& line) { throw SplicerError::Message(line); }

#ifdef _WIN32
// The variable the system's temporary folder is taken from first.
constexpr const char* kTemporaryVariable = "TMP";
#else
constexpr const char* kTemporaryVariable = "TMPDIR";
#endif

// A path as DOSBox is to read it: absolute, in the bytes the DOS-name layer gives names (on
// Windows the system's code page, which DOSBox reads its configuration in).
std::string DosBoxPath(const fs::path& path) { return ToName(fs::absolute(path)); }

// 64 bits from the system's random source, in hexadecimal.
std::string RandomHex() {
  std::random_device random;
  char text[20];
  std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
  return text;
}

// A new folder with a random name under `parent`. Creating it fails on a folder that exists
// already, so a folder someone else prepared under a name they guessed is never used; only its
// owner may enter it.
fs::path MakeUniqueFolder(const fs::path& parent) {
  const std::string failed = "Error: Cannot create a temporary folder in " + ToName(parent) + ": ";
  for (int attempt = 0; attempt < 32; ++attempt) {
    std::string name;
    try {
      name = "splicer-" + RandomHex();
    } catch (const std::exception& e) {
      Stop(failed + e.what());
    }
    const fs::path folder = parent / name;
    std::error_code ec;
    if (fs::create_directory(folder, ec)) {
#ifndef _WIN32
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      if (ec) {
        fs::remove(folder);
        Stop(failed + ec.message());
      }
#endif
      return folder;
    }
    if (ec) Stop(failed + ec.message());
  }
  Stop(failed + "every name tried was taken");
}

// The run's temporary folder, held while the run lives (so that the next SPLICER removes it
// when this one is killed) and removed with everything in it when the run ends. DOSBox shares
// the hold while it runs, so a folder stays as long as a DOSBox uses it. The drive links are
// removed first, so that nothing could ever follow them into the folders they name.
class RunFolder {
 public:
  explicit RunFolder(const fs::path& parent) {
    fs::path under = parent;
    if (under.empty()) {
      std::error_code ec;
      under = fs::temp_directory_path(ec);
      if (ec)
        Stop(std::string("Error: Cannot find the temporary folder (") + kTemporaryVariable + "): " + ec.message());
    }
    path_ = MakeUniqueFolder(under);
    try {
      held_.emplace(kit::HeldFolder::Hold(path_));
    } catch (const kit::FileError& e) {
      Stop(std::string("Error: Cannot create a temporary folder: ") + e.what());
    }
  }
  ~RunFolder() {
    std::error_code ec;
    for (const fs::path& link : links_) fs::remove(link, ec);
    held_.reset();  // removes the folder
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const fs::path& path() const { return path_; }
  const kit::os::File& lock() const { return held_->lock(); }
  void Link(const std::string& name, const fs::path& target) {
    fs::path link = path_ / name;
    std::error_code ec;
    fs::create_directory_symlink(target, link, ec);
    if (ec) Stop("Error: Cannot give DOSBox the folder " + ToName(target) + ": " + ec.message());
    links_.push_back(link);
  }

 private:
  fs::path path_;
  std::optional<kit::HeldFolder> held_;
  std::vector<fs::path> links_;
};

// Refuses a folder whose path DOSBox's configuration would read as something other than a
// path: a quote ends it, "%" expands a variable in the autoexec, "<", ">" and "|" redirect,
// control characters end or garble the line. On Windows a "?" in the converted path is a
// character the code page lacks (no Windows name holds one), which would name another folder.
void CheckMountable(const fs::path& folder, const std::string& advice = {}) {
  const std::string path = DosBoxPath(folder);
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    std::string what;
    if (c == '"' || c == '%' || c == '<' || c == '>' || c == '|') what = "the character '" + std::string(1, c) + "'";
    if (byte < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", byte);
      what = std::string("the control character ") + code;
    }
#ifdef _WIN32
    if (c == '?') what = "a character the system's code page lacks";
#endif
    if (!what.empty()) Stop("Error: DOSBox cannot mount " + path + ": its path holds " + what + advice);
  }
}

// The folder DOSBox mounts as drive `letter`: on Linux the link of that name in the run
// folder, on Windows the folder itself.
fs::path DriveFolder([[maybe_unused]] const fs::path& runFolder, [[maybe_unused]] char letter,
                     [[maybe_unused]] const fs::path& folder) {
#ifdef _WIN32
  return folder;
#else
  return runFolder / std::string(1, letter);
#endif
}

std::string MountLine(char letter, const fs::path& folder) {
  return std::string("mount ") + static_cast<char>(letter - 'A' + 'a') + " \"" + DosBoxPath(folder) + "\"\n";
}

// DOSBox's own words for an error message: "\r\n" line ends become "\n", as the console
// writes them.
std::string PlainLines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}

// The logs the run left as SPLICER shows them: the patched game may have written into them,
// so their control characters are escaped, line by line.
std::string Shown(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out += (at > 0 ? "\n" : "") + kit::ShownName(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string TextOf(const fs::path& file) {
  const std::optional<kit::Bytes> bytes = kit::ReadFileIfExists(ToName(file));
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string NotInstalled(const std::string& command) {
#ifdef _WIN32
  return "Error: DOSBox (" + command + ") was not found: set " + kDosBoxVariable +
         " to the DOSBox program (DOSBox.exe in the folder DOSBox was installed to), or add that folder to the PATH";
#else
  return "Error: DOSBox (" + command + ") is not installed: install the Debian package dosbox, or set " +
         kDosBoxVariable + " to the DOSBox program";
#endif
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
  text += MountLine('C', DriveFolder(runFolder, 'C', run.gameFolder));
  for (const auto& mount : run.mounts)
    text += MountLine(mount.letter, DriveFolder(runFolder, mount.letter, mount.folder));
  text += MountLine(kRunDrive, runFolder / std::string(1, kRunDrive));
  const std::string drive = std::string(1, kRunDrive) + ":\\";
  text += "c:\n";
  text += drive + kLoaderName + " " + drive + kRunFileName + " " + drive + kStatusName + "\n";
  text += "exit\n";
  return text;
}

void DosBoxRunner::Run(const PreparedRun& run) {
  const std::optional<fs::path> program = kit::process::FindOnPath(options_.command);
  if (!program) Stop(NotInstalled(options_.command));

  RunFolder folder(options_.temporaryParent);
  CheckMountable(folder.path(), std::string("; set ") + kTemporaryVariable + " to another folder");
#ifdef _WIN32
  CheckMountable(run.gameFolder);
  for (const auto& mount : run.mounts) CheckMountable(mount.folder);
#endif
  const fs::path own = folder.path() / std::string(1, kRunDrive);
  fs::create_directory(own);
  auto write = [](const fs::path& path, std::span<const std::uint8_t> bytes) { kit::WriteFile(ToName(path), bytes); };
  write(own / kLoaderName, LoaderImage());
  write(own / kRunExecutableName, run.executable);
  write(own / kRunFileName, run.runFile);
#ifndef _WIN32
  folder.Link("C", run.gameFolder);
  for (const auto& mount : run.mounts) folder.Link(std::string(1, mount.letter), mount.folder);
#endif
  const fs::path configuration = folder.path() / "dosbox.conf";
  kit::WriteFile(ToName(configuration), Configuration(folder.path(), run));

  // DOSBox runs in the run folder, where it may leave files of its own (on Windows its
  // stdout.txt and stderr.txt), and its output goes to a log there; all of it goes with the
  // folder.
  std::vector<std::string> argv = {DosBoxPath(*program), "-conf", DosBoxPath(configuration)};
#ifdef _WIN32
  argv.push_back("-noconsole");  // no status window of its own beside SPLICER's console
#endif
  kit::process::Options start;
  start.workingFolder = folder.path();
  start.output = folder.path() / "dosbox.log";
  start.timeoutSeconds = options_.timeoutSeconds;
  start.ignoreInterruptsWhileWaiting = true;  // an interrupted DOSBox ends; SPLICER then cleans up
  start.sharedLocks = {&folder.lock()};
  const auto began = std::chrono::steady_clock::now();
  int status = 0;
  try {
    status = kit::process::Run(argv, start);
  } catch (const kit::process::StartError& e) {
    Stop("Error: Cannot start DOSBox (" + options_.command + "): " + e.why());
  }
  if (options_.timeoutSeconds > 0 && status == kit::process::kKilledStatus &&
      std::chrono::steady_clock::now() - began >= std::chrono::seconds(options_.timeoutSeconds))
    Stop("Error: DOSBox did not end within " + std::to_string(options_.timeoutSeconds) + " s and was stopped");

  const std::string report = Trimmed(TextOf(own / kStatusName));
  if (report == kGameStarted) return;
  if (report.rfind("Error:", 0) == 0) Stop(kit::ShownName(report));
  std::string message = "Error: DOSBox ended without starting the game";
  if (status != 0) message += " (exit status " + std::to_string(status) + ")";
  std::string said;
  for (const char* log : {"dosbox.log", "stdout.txt", "stderr.txt"}) {
    const std::string text = Shown(Trimmed(PlainLines(TextOf(folder.path() / log))));
    if (!text.empty()) said += (said.empty() ? "" : "\n") + text;
  }
  if (!said.empty()) message += "; DOSBox said:\n" + said;
  Stop(message);
}

}  // namespace splicer

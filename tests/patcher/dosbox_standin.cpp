// A stand-in for DOSBox in the runner's tests, so that the runner's whole course (finding the
// program, the run folder, the configuration, the wait, the status, the clean-up) is tested on
// systems without DOSBox too. It reads the configuration named after "-conf" and does what the
// runner expects of DOSBox and the loader, steered by environment variables:
//   STANDIN_RECORD     a folder to record into: record.txt (current folder, arguments, each
//                      mounted drive with the names it holds, on POSIX the dispositions of
//                      SIGINT and SIGQUIT), dosbox.conf (the configuration) and Y/ (a copy of
//                      the files on the run's drive)
//   STANDIN_REPORT     written into the status file the autoexec's loader line names
//   STANDIN_SAY        a line written to standard output
//   STANDIN_STATUS     the exit status
//   STANDIN_HANG       wait a minute before doing anything (for a timeout, or to be killed),
//                      after writing its process id into pid.txt in the record folder
//   STANDIN_LINGER     (POSIX, with STANDIN_HANG) first start a process of its own with all
//                      its descriptors, which writes its id into linger.txt and waits a
//                      minute: a part of DOSBox that outlives the rest
//   STANDIN_INTERRUPT  (POSIX) send SIGINT and SIGQUIT to the process that started it
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// The names in a folder, sorted, folders marked with a trailing "/".
std::string Listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  if (ec) return "(cannot list: " + ec.message() + ")";
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& name : names) out += " " + name;
  return out;
}

#ifndef _WIN32
std::string Disposition(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  if (action.sa_handler == SIG_DFL) return "default";
  if (action.sa_handler == SIG_IGN) return "ignored";
  return "handled";
}
#endif

// Writes this process's id into `name` in the record folder, whole or not at all.
void WriteProcessId(const std::string& name) {
  const fs::path folder = Variable("STANDIN_RECORD");
  if (folder.empty()) return;
#ifdef _WIN32
  const unsigned long id = ::GetCurrentProcessId();
#else
  const unsigned long id = static_cast<unsigned long>(::getpid());
#endif
  Write(folder / (name + ".new"), std::to_string(id) + "\n");
  fs::rename(folder / (name + ".new"), folder / name);
}

}  // namespace

int main(int argc, char** argv) {
  if (!Variable("STANDIN_HANG").empty()) {
#ifndef _WIN32
    if (!Variable("STANDIN_LINGER").empty() && ::fork() == 0) {
      WriteProcessId("linger.txt");
      std::this_thread::sleep_for(std::chrono::seconds(60));
      return 0;
    }
#endif
    WriteProcessId("pid.txt");
    std::this_thread::sleep_for(std::chrono::seconds(60));
  }

  std::string record = "folder [" + fs::current_path().string() + "]\n";
  fs::path configuration;
  for (int i = 1; i < argc; ++i) {
    record += "argument [" + std::string(argv[i]) + "]\n";
    if (std::string(argv[i]) == "-conf" && i + 1 < argc) configuration = argv[i + 1];
  }
  const std::string config = configuration.empty() ? "" : Read(configuration);

  // "mount x "folder"" lines give the drives; "Y:\LOADER.COM Y:\RUN.DAT Y:\STATUS.TXT" the
  // status file.
  std::map<char, fs::path> drives;
  std::string statusName;
  std::istringstream lines(config);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("mount ", 0) == 0 && line.size() > 8) {
      const auto open = line.find('"'), close = line.rfind('"');
      if (open != std::string::npos && close > open) drives[line[6]] = line.substr(open + 1, close - open - 1);
    }
    if (line.rfind("Y:\\LOADER.COM ", 0) == 0) statusName = line.substr(line.rfind(' ') + 1);
  }
  for (const auto& [letter, folder] : drives)
    record += std::string("drive ") + letter + " [" + folder.string() + "]:" + Listing(folder) + "\n";
#ifndef _WIN32
  record += "SIGINT [" + Disposition(SIGINT) + "] SIGQUIT [" + Disposition(SIGQUIT) + "]\n";
#endif

  const fs::path recordFolder = Variable("STANDIN_RECORD");
  if (!recordFolder.empty()) {
    Write(recordFolder / "record.txt", record);
    Write(recordFolder / "dosbox.conf", config);
    if (drives.count('y')) {
      fs::create_directories(recordFolder / "Y");
      // Removed first: replacing a file in copy_file fails with some Windows runtimes.
      for (const auto& entry : fs::directory_iterator(drives['y'])) {
        const fs::path copy = recordFolder / "Y" / entry.path().filename();
        fs::remove(copy);
        fs::copy_file(entry.path(), copy);
      }
    }
  }

#ifndef _WIN32
  if (!Variable("STANDIN_INTERRUPT").empty()) {
    ::kill(::getppid(), SIGINT);
    ::kill(::getppid(), SIGQUIT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let them arrive while the parent waits
  }
#endif

  const std::string report = Variable("STANDIN_REPORT");
  if (!report.empty() && statusName.rfind("Y:\\", 0) == 0 && drives.count('y'))
    Write(drives['y'] / statusName.substr(3), report + "\r\n");
  const std::string say = Variable("STANDIN_SAY");
  if (!say.empty()) std::printf("%s\n", say.c_str());
  return std::atoi(Variable("STANDIN_STATUS").c_str());
}

#include "shared/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

#include "shared/dosname.h"
#include "shared/oserror.h"

namespace kit::process {
namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

#ifdef _WIN32

namespace {

// A handle closed when it goes out of scope.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() {
    if (h_) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(HANDLE h) {
    if (h_) ::CloseHandle(h_);
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
    return *this;
  }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
};

// A Windows program receives one command-line string and splits it itself, by the rules of the
// C runtime: quotes group, a backslash escapes a quote only when it precedes one, and 2n
// backslashes before a quote stand for n. This quotes one argument so that it comes back
// exactly as given, spaces, quotes and trailing backslashes included.
std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == argument.size()) {
      out.append(backslashes * 2, L'\\');  // the closing quote follows
      break;
    }
    if (argument[i] == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out.push_back(argument[i]);
  }
  out.push_back(L'"');
  return out;
}

// Tells the console that this process has dealt with Ctrl+C and Ctrl+Break, so they do not end
// it; other events (closing the console window, logging off) keep their default.
BOOL WINAPI IgnoreInterrupt(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE; }

// While alive, Ctrl+C and Ctrl+Break do not end this process. A handler routine is not
// inherited, unlike the console's own "ignore Ctrl+C" flag, so a started program still gets them.
class InterruptsIgnored {
 public:
  explicit InterruptsIgnored(bool active) : active_(active && ::SetConsoleCtrlHandler(IgnoreInterrupt, TRUE)) {}
  ~InterruptsIgnored() {
    if (active_) ::SetConsoleCtrlHandler(IgnoreInterrupt, FALSE);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  bool active_;
};

// The job every started program is put in. It ends what it holds when its last handle closes,
// which this process holds alone (it is not inheritable): so the programs end with this
// process, however it ends. Null when the system gives no such job.
HANDLE ProgramsJob() {
  static const HANDLE job = [] {
    HANDLE created = ::CreateJobObjectW(nullptr, nullptr);
    if (!created) return HANDLE{nullptr};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      ::CloseHandle(created);
      return HANDLE{nullptr};
    }
    return created;
  }();
  return job;
}

// A child's standard handle: inheritable, and this process's own when not redirected.
HANDLE InheritableCopy(DWORD which) {
  HANDLE own = ::GetStdHandle(which), copy = nullptr;
  if (!own || own == INVALID_HANDLE_VALUE) return nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

}  // namespace

int Run(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) throw StartError("", "no program given");
  const std::wstring application = dos::ToPath(argv[0]).native();
  // Names and arguments are text in the system's code page, converted as the DOS-name layer
  // converts names. The program's name is not parsed for escapes; a path holds no quote, so
  // plain quotes do.
  std::wstring commandLine = L"\"" + application + L"\"";
  for (std::size_t i = 1; i < argv.size(); ++i) commandLine += L" " + QuoteArgument(dos::ToPath(argv[i]).native());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  Handle input, output, error;
  const bool redirect = !options.input.empty() || !options.output.empty();
  if (redirect) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!options.input.empty()) {
      input = ::CreateFileW(options.input.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (!input.get()) throw StartError(argv[0], "cannot open " + dos::ToName(options.input) + ": " + LastErrorText());
    } else {
      input = InheritableCopy(STD_INPUT_HANDLE);
    }
    if (!options.output.empty()) {
      output = ::CreateFileW(options.output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (!output.get())
        throw StartError(argv[0], "cannot create " + dos::ToName(options.output) + ": " + LastErrorText());
    } else {
      output = InheritableCopy(STD_OUTPUT_HANDLE);
      error = InheritableCopy(STD_ERROR_HANDLE);
    }
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = error.get() ? error.get() : output.get();
  }

  const std::wstring folder =
      options.workingFolder.empty() ? std::wstring() : fs::absolute(options.workingFolder).wstring();
  InterruptsIgnored interrupts(options.ignoreInterruptsWhileWaiting);
  PROCESS_INFORMATION child{};
  // Started suspended, so that it runs only once it is in the job (and nothing it starts is
  // left out). Where the system cannot put it there, it runs anyway.
  if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, redirect ? TRUE : FALSE,
                        CREATE_SUSPENDED, nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &child))
    throw StartError(argv[0], LastErrorText());
  Handle process(child.hProcess), thread(child.hThread);
  if (const HANDLE job = ProgramsJob()) ::AssignProcessToJobObject(job, process.get());
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    const std::string why = LastErrorText();
    ::TerminateProcess(process.get(), kKilledStatus);
    throw StartError(argv[0], why);
  }
  DWORD status = 0;
  const DWORD wait = options.timeoutSeconds > 0 ? static_cast<DWORD>(options.timeoutSeconds) * 1000 : INFINITE;
  DWORD waited = ::WaitForSingleObject(process.get(), wait);
  if (waited == WAIT_TIMEOUT) {
    ::TerminateProcess(process.get(), kKilledStatus);
    waited = ::WaitForSingleObject(process.get(), INFINITE);
  }
  if (waited != WAIT_OBJECT_0 || !::GetExitCodeProcess(process.get(), &status))
    throw StartError(argv[0], "lost the program: " + LastErrorText());
  return static_cast<int>(status);
}

void KeepDescriptorsFromPrograms() {}

void Replace(const std::vector<std::string>& argv, const std::string& program) {
  throw StartError(!program.empty() ? program : argv.empty() ? std::string() : argv[0],
                   "Windows cannot replace a running program");
}

std::optional<fs::path> FindOnPath(std::string_view program) {
  if (program.empty()) return std::nullopt;
  const fs::path name = dos::ToPath(program);
  const fs::path file = name.has_extension() ? name : fs::path(name).concat(L".exe");
  auto firstIn = [&](const fs::path& folder) -> std::optional<fs::path> {
    if (IsRegularFile(folder / file)) return folder / file;
    return std::nullopt;
  };
  if (program.find_first_of("\\/:") != std::string_view::npos) return firstIn({});
  // The system's own copy of the variable: the one a started program inherits.
  std::wstring folders(::GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
  if (folders.empty()) return std::nullopt;
  folders.resize(::GetEnvironmentVariableW(L"PATH", folders.data(), static_cast<DWORD>(folders.size())));
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(L';', start);
    if (end == std::wstring::npos) end = folders.size();
    std::wstring folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
      folder = folder.substr(1, folder.size() - 2);
    if (folder.empty()) continue;
    if (auto found = firstIn(folder)) return found;
  }
  return std::nullopt;
}

#else

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

bool IsProgramFile(const fs::path& p) { return IsRegularFile(p) && ::access(p.c_str(), X_OK) == 0; }

// While alive, SIGINT and SIGQUIT are ignored, as a shell's system() does while it waits. The
// child puts them back to what exec would have given it: their default, or ignored if they were
// ignored before.
class InterruptsIgnored {
 public:
  explicit InterruptsIgnored(bool active) : active_(active) {
    if (!active_) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInterrupt_);
    ::sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~InterruptsIgnored() {
    if (!active_) return;
    ::sigaction(SIGINT, &oldInterrupt_, nullptr);
    ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

  // Between fork and exec: sigaction is safe there.
  void RestoreInChild() const {
    if (!active_) return;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    if (!WasIgnored(oldInterrupt_)) ::sigaction(SIGINT, &byDefault, nullptr);
    if (!WasIgnored(oldQuit_)) ::sigaction(SIGQUIT, &byDefault, nullptr);
  }

 private:
  static bool WasIgnored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
  }
  bool active_;
  struct sigaction oldInterrupt_ {};
  struct sigaction oldQuit_ {};
};

}  // namespace

int Run(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) throw StartError("", "no program given");
  // Everything the child needs is prepared before fork: between fork and exec only calls that
  // are safe in a copy of a process are made.
  std::vector<std::string> copies(argv);
  std::vector<char*> args;
  for (auto& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string folder = options.workingFolder.string();

  Descriptor input, output;
  if (!options.input.empty()) {
    input.reset(::open(options.input.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) throw StartError(argv[0], "cannot open " + dos::ToName(options.input) + ": " + ErrnoText());
  }
  if (!options.output.empty()) {
    output.reset(::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (output.get() < 0)
      throw StartError(argv[0], "cannot create " + dos::ToName(options.output) + ": " + ErrnoText());
  }
  // The child reports a failed exec through this pipe; a successful exec closes it unwritten.
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw StartError(argv[0], ErrnoText());
  Descriptor failureIn(pipeEnds[0]), failureOut(pipeEnds[1]);

  std::vector<int> shared;
  for (const os::File* file : options.sharedLocks)
    if (file && file->descriptor() >= 0) shared.push_back(file->descriptor());

  InterruptsIgnored interrupts(options.ignoreInterruptsWhileWaiting);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw StartError(argv[0], ErrnoText());
  if (pid == 0) {
#ifdef __linux__
    // Killed when this process ends, however it ends; a parent that ended before the request
    // took hold has already been missed.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
#endif
    interrupts.RestoreInChild();
    bool ok = true;
    for (int fd : shared) {
      const int flags = ::fcntl(fd, F_GETFD);
      ok = ok && flags >= 0 && ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) == 0;
    }
    if (input.get() >= 0) ok = ok && ::dup2(input.get(), STDIN_FILENO) >= 0;
    if (output.get() >= 0)
      ok = ok && ::dup2(output.get(), STDOUT_FILENO) >= 0 && ::dup2(output.get(), STDERR_FILENO) >= 0;
    if (ok && !folder.empty()) ok = ::chdir(folder.c_str()) == 0;
    if (ok) ::execv(args[0], args.data());
    const int failure = errno;
    [[maybe_unused]] ssize_t written = ::write(failureOut.get(), &failure, sizeof failure);
    ::_exit(127);
  }
  failureOut.reset();
  input.reset();
  output.reset();
  int childFailure = 0;
  ssize_t got;
  do got = ::read(failureIn.get(), &childFailure, sizeof childFailure);
  while (got < 0 && errno == EINTR);
  int status = 0;
  if (options.timeoutSeconds > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    for (;;) {
      const pid_t ended = ::waitpid(pid, &status, WNOHANG);
      if (ended == pid) break;
      if (ended < 0 && errno != EINTR) throw StartError(argv[0], "lost the program: " + ErrnoText());
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0)
          if (errno != EINTR) throw StartError(argv[0], "lost the program: " + ErrnoText());
        return kKilledStatus;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } else {
    while (::waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) throw StartError(argv[0], "lost the program: " + ErrnoText());
  }
  if (got == static_cast<ssize_t>(sizeof childFailure)) throw StartError(argv[0], std::strerror(childFailure));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void KeepDescriptorsFromPrograms() {
#ifdef CLOSE_RANGE_CLOEXEC
  if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  // Without close_range (an older kernel): every open descriptor, as /proc lists them.
  std::error_code ec;
  std::vector<int> open;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    char* end = nullptr;
    const long fd = std::strtol(name.c_str(), &end, 10);
    if (end && *end == '\0' && fd > STDERR_FILENO) open.push_back(static_cast<int>(fd));
  }
  for (int fd : open) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

void Replace(const std::vector<std::string>& argv, const std::string& program) {
  if (argv.empty()) throw StartError(program, "no program given");
  const std::string path = program.empty() ? argv[0] : program;
  std::vector<std::string> copies(argv);
  std::vector<char*> args;
  for (auto& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  KeepDescriptorsFromPrograms();
  ::execv(path.c_str(), args.data());
  throw StartError(path, ErrnoText());
}

std::optional<fs::path> FindOnPath(std::string_view program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) {
    fs::path given{std::string(program)};
    if (IsProgramFile(given)) return given;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  const std::string_view folders(path);
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string_view::npos) end = folders.size();
    const std::string_view folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    fs::path candidate = fs::path(std::string(folder)) / std::string(program);
    if (IsProgramFile(candidate)) return candidate;
  }
  return std::nullopt;
}

#endif

}  // namespace kit::process

#include "tests/support/testsupport.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "shared/dosname.h"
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
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ScopedChdir::ScopedChdir(const fs::path& to) : old_(fs::current_path()) { fs::current_path(to); }
ScopedChdir::~ScopedChdir() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                     const std::string& input, int timeoutSeconds) {
  const char* binDir = std::getenv("KIT_BIN_DIR");
  const fs::path exe = ProgramFile(binDir && *binDir ? fs::path(binDir) : DefaultBinFolder(), program);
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

void WriteBytes(const fs::path& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text) { WriteBytes(path, Bytes(text.begin(), text.end())); }

Bytes ReadBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  ss << f.rdbuf();
  std::string s = ss.str();
  return Bytes(s.begin(), s.end());
}

std::string ReadText(const fs::path& path) {
  Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

namespace {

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

ScopedEnv::~ScopedEnv() { SetVariable(name_, had_ ? old_.c_str() : nullptr); }

}  // namespace kit::test

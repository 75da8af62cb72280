#include "shared/console.h"

#ifdef _WIN32
#include <conio.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <exception>
#include <iostream>
#include <vector>

#include "shared/dosname.h"
#include "shared/version.h"

namespace kit {

std::string FormatNumber(std::int64_t value) {
  std::string digits = std::to_string(value);
  return (value < 0 ? digits : " " + digits) + " ";
}

int SampleWriterMain(std::string_view program, std::string_view usage, int argc, char** argv,
                     const std::function<std::string(const std::string& folder)>& write) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (AsksForHelp(args)) {
    std::cout << usage;
    return 0;
  }
  if (AsksForVersion(args)) {
    std::cout << VersionLine(program) << "\n";
    return 0;
  }
  if (args.size() > 1) {
    std::cerr << usage;
    return 2;
  }
  try {
    std::cout << write(args.empty() ? std::string() : args[0]) << "\n";
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

bool AsksForHelp(std::span<const std::string> args) {
  if (args.empty()) return false;
  const std::string first = dos::Upper(args.front());
  return first == "--HELP" || first == "-H";
}

void StdConsole::Write(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

void StdConsole::Flush() { std::fflush(stdout); }

void StdConsole::Notice(std::string_view line) {
  Flush();
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::optional<std::string> StdConsole::ReadLine() {
  Flush();
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

// One character from standard input when it is a pipe or a file; nullopt at its end.
std::optional<char> ReadCharacter() {
  int c = std::cin.get();
  if (c == EOF) return std::nullopt;
  return static_cast<char>(c);
}

}  // namespace

#ifdef _WIN32

namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

std::optional<char> StdConsole::ReadKey() {
  Flush();
  if (!IsConsole(STD_INPUT_HANDLE)) return ReadCharacter();
  // A console: one key press, without echo and without waiting for Enter. Function and arrow
  // keys arrive as a prefix byte and a code; both are taken, the prefix stands for the key.
  int c = ::_getch();
  if (c == 0 || c == 0xE0) ::_getch();
  return static_cast<char>(c);
}

void StdConsole::Clear() {
  // Only a console is cleared; a pipe or file keeps plain text.
  if (!IsConsole(STD_OUTPUT_HANDLE)) return;
  Flush();
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(out, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home = {0, 0};
  DWORD written = 0;
  ::FillConsoleOutputCharacterA(out, ' ', cells, home, &written);
  ::FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &written);
  ::SetConsoleCursorPosition(out, home);
}

#else

std::optional<char> StdConsole::ReadKey() {
  Flush();
  if (!::isatty(STDIN_FILENO)) return ReadCharacter();
  // A terminal: read one key without waiting for Enter and without echo.
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return ReadCharacter();
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char c = 0;
  ssize_t n = ::read(STDIN_FILENO, &c, 1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (n != 1) return std::nullopt;
  return c;
}

void StdConsole::Clear() {
  // Only a terminal is cleared; a pipe or file keeps plain text.
  if (::isatty(STDOUT_FILENO)) Write("\x1b[2J\x1b[H");
}

#endif

std::optional<std::string> CaptureConsole::ReadLine() {
  if (lines_.empty()) {
    ++readsPastEnd_;
    return std::nullopt;
  }
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

std::optional<char> CaptureConsole::ReadKey() {
  if (keys_.empty()) {
    ++readsPastEnd_;
    return std::nullopt;
  }
  char c = keys_.front();
  keys_.erase(keys_.begin());
  return c;
}

}  // namespace kit

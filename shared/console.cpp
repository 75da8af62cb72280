#include "shared/console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace kit {

void StdConsole::Write(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

void StdConsole::Flush() { std::fflush(stdout); }

std::optional<std::string> StdConsole::ReadLine() {
  Flush();
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<char> StdConsole::ReadKey() {
  Flush();
  if (!::isatty(STDIN_FILENO)) {
    int c = std::cin.get();
    if (c == EOF) return std::nullopt;
    return static_cast<char>(c);
  }
  // A terminal: read one key without waiting for Enter and without echo.
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    int c = std::cin.get();
    return c == EOF ? std::nullopt : std::optional<char>(static_cast<char>(c));
  }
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

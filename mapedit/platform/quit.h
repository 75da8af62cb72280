#pragma once
// The editor ends through Quit: a fatal error prints "QOR5 ERROR: " and the message and ends
// with status 1; a normal end prints "Thanks for using QOR5!" and ends with status 0. Inner
// code throws QuitRequest so that every ending is testable; the program's main catches it,
// restores the platform and prints the last message.

#include <stdexcept>
#include <string>
#include <string_view>

namespace qor5 {

class QuitRequest : public std::runtime_error {
 public:
  explicit QuitRequest(std::string message)
      : std::runtime_error(message.empty() ? "normal end" : message), message_(std::move(message)) {}
  bool fatal() const { return !message_.empty(); }
  const std::string& message() const { return message_; }
  int status() const { return fatal() ? 1 : 0; }
  // The console line the program prints as it ends.
  std::string lastLine() const { return fatal() ? "QOR5 ERROR: " + message_ : "Thanks for using QOR5!"; }

 private:
  std::string message_;
};

// Ends the program; an empty message is a normal end.
[[noreturn]] inline void Quit(std::string_view error) { throw QuitRequest(std::string(error)); }

}  // namespace qor5

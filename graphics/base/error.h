#pragma once
// The one error type Vexilo's inner code throws. It carries what the message table needs: the
// message code, the file concerned and the values some messages append. Only the outer layer
// (RunVexilo) prints it, waits for Enter and chooses the exit status.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexilo {

// Values a message appends to its fixed text.
struct MessageValues {
  std::string text;                   // code 1: the 4 characters; code 30: the LIST.TXT line; 103: the sprite
  std::vector<std::int64_t> numbers;  // code 6: width, height; codes 12 and 13: the size
};

class VexiloError : public std::runtime_error {
 public:
  VexiloError(int code, std::string fileName, MessageValues values = {});

  static VexiloError WithText(int code, std::string fileName, std::string text) {
    return VexiloError(code, std::move(fileName), MessageValues{std::move(text), {}});
  }
  static VexiloError WithNumbers(int code, std::string fileName, std::vector<std::int64_t> numbers) {
    return VexiloError(code, std::move(fileName), MessageValues{{}, std::move(numbers)});
  }

  int code() const { return code_; }
  const std::string& fileName() const { return fileName_; }
  const MessageValues& values() const { return values_; }

 private:
  int code_;
  std::string fileName_;
  MessageValues values_;
};

// A job this build of Vexilo has no code for yet (a driver still to be written). The outer
// layer prints `what()` as one line and ends with a status of its own.
class NotAvailable : public std::runtime_error {
 public:
  explicit NotAvailable(const std::string& what) : std::runtime_error(what) {}
};

// A job that ended after printing its own message (the LZW decoder's "LZW error in Vorn
// data!"). The outer layer adds nothing and ends with the fatal status.
class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(const std::string& why) : std::runtime_error(why) {}
};

}  // namespace vexilo

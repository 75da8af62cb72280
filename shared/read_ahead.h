#pragma once
// A run's many input files (an import's thousands of pictures) read ahead, in the order the run
// will take them, on threads of their own while the run converts the ones before:
//
//   kit::ReadAhead files(names, [](const std::string& name) { return ReadIt(name); });
//   for (const std::string& name : names) Convert(files.Take(name));
//
// Each file is read by `read`, whose result (or failure) Take hands over in its turn: a failure
// is thrown when the run comes to that file, as if it read the file then. The run must leave
// the file system to the readers while they live (what they read is what the run would have
// read in its turn only while nothing else changes it), and take the names in the order given.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/bytes.h"

namespace kit {

class ReadAhead {
 public:
  using Read = std::function<std::optional<Bytes>(const std::string& name)>;
  ReadAhead(std::vector<std::string> names, Read read);
  // Stops the readers; what is not taken is dropped.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next file's content as `read` gave it; `name` must be the next name (std::logic_error).
  std::optional<Bytes> Take(const std::string& name);

 private:
  struct Slot {
    bool done = false;
    std::optional<Bytes> data;
    std::exception_ptr failure;
  };
  void Run();

  const std::vector<std::string> names_;
  const Read read_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a slot is done
  std::condition_variable room_;   // the run has taken files
  std::size_t next_ = 0;           // the next name to read
  std::size_t taken_ = 0;          // the names taken
  std::size_t aheadBytes_ = 0;     // read and not taken
  bool waiting_ = false;           // the run waits for a file
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kit

#pragma once
// The one object a Vexilo run passes around: its settings and its console. Nothing of a run
// lives outside it, so two runs can share a process.

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/base/error.h"
#include "graphics/base/settings.h"
#include "shared/bytes.h"
#include "shared/console.h"

namespace kit {
class FileWriter;
class ReadAhead;
}  // namespace kit

namespace vexilo {

class Context {
 public:
  explicit Context(kit::Console& console) : console_(console) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Settings settings;

  // The BMP files one run may create in all. Any real episode's pictures come to a few
  // megabytes, but a damaged or hostile picture table can ask for thousands of the largest
  // pictures from a few bytes of data (or all from the same bytes).
  static constexpr std::uint64_t kPictureBytesLimit = std::uint64_t{256} << 20;
  std::uint64_t pictureBytesLimit = kPictureBytesLimit;
  std::uint64_t pictureBytesCreated = 0;

  // The writer of an export's files while the export has one (WriteDataFile): they are then
  // written on a thread of its own, and nothing else of the run touches the file system or
  // the console until it is flushed.
  kit::FileWriter* fileWriter = nullptr;
  // The reader of an import's listed files while the import has one (the archive items read
  // through it): they are then read ahead on threads of its own, and nothing else of the run
  // touches the file system.
  kit::ReadAhead* readAhead = nullptr;

  // Console output. The context knows whether the cursor stands inside a line, so that
  // messages can start on a fresh one.
  void Print(std::string_view text);
  void PrintLine(std::string_view text = {});
  void EndLine();                        // a line break unless at the start of a line
  void Clear();
  // Shows `prompt` and waits for Enter; at the end of input it goes on.
  void WaitForEnter(std::string_view prompt = {});
  // Shows `prompt` and reads one line of input; at the end of input the answer is empty.
  std::string ReadAnswer(std::string_view prompt);

  // A nonfatal message (numbers from 101 up): shown in its frame, with a wait for Enter, only when
  // warnings are on; otherwise nothing happens.
  void Warn(MessageCode code, std::string_view fileName, const MessageValues& values = {});

  kit::Console& console() { return console_; }

 private:
  kit::Console& console_;
  bool midLine_ = false;
};

// Points one of the context's helpers of a run (fileWriter, readAhead) at `helper` while it
// lives, and at nothing afterwards.
template <class Helper>
class UsedByRun {
 public:
  UsedByRun(Helper*& slot, Helper& helper) : slot_(slot) { slot_ = &helper; }
  ~UsedByRun() { slot_ = nullptr; }
  UsedByRun(const UsedByRun&) = delete;
  UsedByRun& operator=(const UsedByRun&) = delete;

 private:
  Helper*& slot_;
};

// Fatal codes throw VexiloError; warnings go to Context::Warn and return.
void ReportError(Context& ctx, std::string_view fileName, MessageCode code, const MessageValues& values = {});

}  // namespace vexilo

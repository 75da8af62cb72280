#pragma once
// The console the command-line programs talk through. All output goes through one sink so
// tests can capture exactly what a user would see; input waits never hang a run whose input
// has ended.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit {

// A number as the console programs show it: a blank (or a minus sign) before it and a blank
// after it, so "Size is" + 320 reads "Size is 320 ".
std::string FormatNumber(std::int64_t value);

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
  // One line of input without its line end; nullopt at end of input.
  virtual std::optional<std::string> ReadLine() = 0;
  // One key from a terminal, one character from a pipe; nullopt at end of input.
  virtual std::optional<char> ReadKey() = 0;
  virtual void Clear() = 0;

  void WriteLine(std::string_view text) {
    Write(text);
    Write("\n");
  }
  // Shows `prompt` and waits for Enter; end of input counts as Enter.
  void WaitForEnter(std::string_view prompt = {}) {
    Write(prompt);
    Flush();
    ReadLine();
  }
  virtual void Flush() {}
  // A line that must be seen at once even when the output goes to a file or a pipe (a run
  // waiting for another): on standard error, flushed, after what was written before it.
  virtual void Notice(std::string_view line) {
    WriteLine(line);
    Flush();
  }
};

// True when the first argument asks for a program's usage text: "--help" or "-h", in any
// case. Only the first argument counts, so a later one (a game argument) passes through.
bool AsksForHelp(std::span<const std::string> args);

// The whole main of a program that writes a sample game: --help and --version as every
// program answers them, at most one argument (the folder, empty for the current one), then
// `write` on it, whose line is printed. A failure is printed under `program`'s name with status
// 1; a wrong call shows `usage` with status 2.
int SampleWriterMain(std::string_view program, std::string_view usage, int argc, char** argv,
                     const std::function<std::string(const std::string& folder)>& write);

// The process's standard input and output.
class StdConsole : public Console {
 public:
  void Write(std::string_view text) override;
  std::optional<std::string> ReadLine() override;
  std::optional<char> ReadKey() override;
  void Clear() override;
  void Flush() override;
  void Notice(std::string_view line) override;
};

// Output collected into a string, input taken from given lines and keys: what tests and
// batch runs use.
class CaptureConsole : public Console {
 public:
  void Write(std::string_view text) override { output_ += text; }
  std::optional<std::string> ReadLine() override;
  std::optional<char> ReadKey() override;
  void Clear() override { ++clears_; }

  void AddInputLine(std::string line) { lines_.push_back(std::move(line)); }
  void AddInputKeys(std::string_view keys) { keys_.append(keys); }
  const std::string& output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  int clears() const { return clears_; }
  int readsPastEnd() const { return readsPastEnd_; }

 private:
  std::string output_;
  std::deque<std::string> lines_;
  std::string keys_;
  int clears_ = 0;
  int readsPastEnd_ = 0;
};

}  // namespace kit

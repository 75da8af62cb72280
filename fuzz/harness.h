#pragma once
// The kit's fuzzing harnesses: one libFuzzer program holds them all and runs the one named by
// KIT_FUZZ_TARGET or by the name it is started under (through a link of your own).
// A harness feeds the input to a parser and lets through only the errors the parser promises
// for bad input (a FormatError naming the file, the program's own error types); anything
// else, and every crash or sanitizer report, is a finding.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace kit::fuzz {

using Input = std::span<const std::uint8_t>;

struct Harness {
  const char* name;
  void (*run)(Input input);
};
// Registers a harness at start-up; returns its place.
int Register(const char* name, void (*run)(Input input));
const std::vector<Harness>& Harnesses();

#define KIT_FUZZ_HARNESS(name)                                          \
  static void name##_Run(::kit::fuzz::Input input);                     \
  [[maybe_unused]] static const int name##_registered =                 \
      ::kit::fuzz::Register(#name, &name##_Run);                        \
  static void name##_Run(::kit::fuzz::Input input)

// Inputs made of several files: every part but the last is a u32 length (little-endian) and
// that many bytes (as many as there are), the last part is the rest. Missing parts are empty.
std::vector<Input> SplitInput(Input input, std::size_t parts);
Bytes JoinParts(const std::vector<Bytes>& parts);

// A folder of the harness's own for parsers that read files: made once, emptied by each
// InWorkFolder, current while it lives.
std::filesystem::path WorkFolder();
class InWorkFolder {
 public:
  InWorkFolder();
  ~InWorkFolder();
  InWorkFolder(const InWorkFolder&) = delete;
  InWorkFolder& operator=(const InWorkFolder&) = delete;

 private:
  std::filesystem::path old_;
};

// The input as text, for parsers of text.
inline std::string Text(Input input) { return std::string(input.begin(), input.end()); }

}  // namespace kit::fuzz

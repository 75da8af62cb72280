/*
 * Collects the harnesses that static initialisers register, cuts one input into several files, and
 * lends file-reading parsers a scratch folder named by process id. The parts from SplitInput are
 * views, valid only while the input's bytes live. InWorkFolder empties the folder on entry and
 * restores the previous current folder on exit.
 */
#include "fuzz/harness.h"

#include <unistd.h>

#include <cstdlib>

#include <system_error>

namespace kit::fuzz {
namespace fs = std::filesystem;

namespace {
std::vector<Harness>& All() {
  // Built on first use, since the order of static initialisers across source files is unspecified.
  static std::vector<Harness> all;
  return all;
}
}  // namespace

int Register(const char* name, void (*run)(Input input)) {
  All().push_back({name, run});
  return static_cast<int>(All().size());
}

const std::vector<Harness>& Harnesses() { return All(); }

std::vector<Input> SplitInput(Input input, std::size_t parts) {
  std::vector<Input> out;
  for (std::size_t i = 0; i + 1 < parts; ++i) {
    std::uint32_t length = 0;
    // With two parts, bytes 2 0 0 0 65 66 67 give {65, 66} and {67}; a length of 9 would be cut to
    // the three bytes left.
    for (std::size_t b = 0; b < 4 && b < input.size(); ++b) length |= std::uint32_t{input[b]} << (8 * b);
    input = input.subspan(std::min<std::size_t>(4, input.size()));
    const std::size_t n = std::min<std::size_t>(length, input.size());
    out.push_back(input.first(n));
    input = input.subspan(n);
  }
  out.push_back(input);
  return out;
}

Bytes JoinParts(const std::vector<Bytes>& parts) {
  ByteWriter w;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i + 1 < parts.size()) w.appendU32(static_cast<std::uint32_t>(parts[i].size()));
    w.appendBytes(parts[i]);
  }
  return w.take();
}

fs::path WorkFolder() {
  // Kept for the whole run (the exit handler needs it after the statics are gone).
  static const fs::path* folder = [] {
    auto* p = new fs::path(fs::temp_directory_path() / ("kit-fuzz-" + std::to_string(::getpid())));
    fs::create_directories(*p);
    // Gone at a normal end; a crash leaves it in the temporary folder the runner clears.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*folder, ec);
    });
    return p;
  }();
  return *folder;
}

InWorkFolder::InWorkFolder() : old_(fs::current_path()) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(WorkFolder(), ec)) fs::remove_all(e.path(), ec);
  fs::current_path(WorkFolder());
}

InWorkFolder::~InWorkFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed return from throwing out of the destructor.
  fs::current_path(old_, ec);
}

}  // namespace kit::fuzz

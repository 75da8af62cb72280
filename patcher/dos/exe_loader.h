#pragma once
// Loading a DOS executable into the machine without running it, as the DOS load-only call
// does: environment and program blocks allocated, the process record built, the load module
// copied behind it, its relocations applied, and the entry point and initial stack recorded.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "patcher/dos/machine.h"
#include "shared/bytes.h"

namespace splicer::dos {

// The fixed part of an MZ header (the first 28 bytes).
struct MzHeader {
  static constexpr std::size_t kSize = 28;
  static constexpr std::uint16_t kSignature = 0x5A4D;  // "MZ"
  std::uint16_t signature = 0;
  std::uint16_t lastPageBytes = 0;
  std::uint16_t pages = 0;
  std::uint16_t relocationCount = 0;
  std::uint16_t headerParagraphs = 0;
  std::uint16_t minAlloc = 0;
  std::uint16_t maxAlloc = 0;
  std::uint16_t stackSegment = 0;
  std::uint16_t stackPointer = 0;
  std::uint16_t checksum = 0;
  std::uint16_t entryOffset = 0;
  std::uint16_t entrySegment = 0;
  std::uint16_t relocationOffset = 0;
  std::uint16_t overlay = 0;
};
// Reads the fixed header; the reader must hold at least 28 bytes.
MzHeader ReadMzHeader(const kit::ByteReader& file);

// The bytes the header says the file holds, header and load module: its pages, less the
// unused end of the last one.
std::uint32_t DeclaredFileSize(const MzHeader& header);

// The bytes of the load module DOS reads from the file: the pages the header declares, less
// the unused end of the last page and the header itself, cut to what the file holds.
std::uint32_t LoadModuleSize(const MzHeader& header, std::size_t fileSize);

// A loaded program, everything a DOS layer needs to start it: SS:SP from `stack`, DS and ES
// at the process record, CS:IP from `entry`; the termination address in the process record
// is where the game's exit comes back to.
struct LoadedProgram {
  std::uint16_t processRecord = 0;  // its process record (program segment prefix)
  std::uint16_t loadSegment = 0;    // where the load module starts: process record + 16
  std::uint16_t environment = 0;
  std::uint16_t memoryTop = 0;      // first segment after the program's block
  FarPointer entry;                 // CS:IP
  FarPointer stack;                 // SS:SP
  std::uint32_t moduleSize = 0;     // bytes of the load module in memory
  // Image offsets of the words the load segment was added to, in the order applied.
  std::vector<std::uint32_t> relocations;
  // Bytes from the load segment to the end of the program's block.
  std::uint32_t imageCapacity() const { return (static_cast<std::uint32_t>(memoryTop) - loadSegment) * 16; }
};

// The load-only call failed; `code` is the DOS error code (8 not enough memory, 11 invalid
// format).
class LoadFailure : public std::runtime_error {
 public:
  static constexpr int kNotEnoughMemory = 8;
  static constexpr int kInvalidFormat = 11;
  LoadFailure(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

struct LoadRequest {
  std::string programPath;  // the DOS path the environment gives as the program's own name
  std::string commandTail;  // at most kMaxCommandTail characters
};

// Loads `file` (a whole MZ executable) as a child of the current process. On return the new
// program is the current process, as after DOS's load-only call. Throws LoadFailure; the
// machine is unchanged then.
LoadedProgram LoadProgram(Machine& machine, std::span<const std::uint8_t> file, const LoadRequest& request);

// An executable to write: its load module and the header fields that matter.
struct MzLayout {
  kit::Bytes module;
  std::vector<FarPointer> relocations;  // segments relative to the load module
  FarPointer entry;                     // segment relative to the load module
  FarPointer stack;
  std::uint16_t minAlloc = 0;  // paragraphs needed beyond the module
  std::uint16_t maxAlloc = 0xFFFF;
  std::string mark;  // up to 4 bytes at offset 28, in front of the relocation table ("LZ91")
};
// The executable file: header, relocation table, load module. Throws std::invalid_argument
// when the relocations or the file do not fit the header's fields.
kit::Bytes WriteMz(const MzLayout& layout);

// The environment block the loader hands to the game: a fixed, minimal set of variables
// (the host's own environment is never passed on), then the program's path.
kit::Bytes BuildEnvironment(const std::string& programPath);

}  // namespace splicer::dos

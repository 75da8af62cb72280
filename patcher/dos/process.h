#pragma once
// The process record (program segment prefix) DOS builds in front of every program: the
// 256 bytes a program finds at its DS and ES on entry, with the top of its memory, its
// environment, its parent, its file handle table and its command tail.

#include <cstdint>
#include <string>
#include <string_view>

#include "patcher/dos/machine.h"

namespace splicer::dos {

// Offsets inside a process record.
namespace psp {
constexpr std::uint16_t kExitCall = 0x00;         // INT 20h
constexpr std::uint16_t kMemoryTop = 0x02;        // first segment past the program's block
constexpr std::uint16_t kTerminateAddress = 0x0A;  // far pointer, copy of vector 22h
constexpr std::uint16_t kBreakAddress = 0x0E;      // far pointer, copy of vector 23h
constexpr std::uint16_t kCriticalErrorAddress = 0x12;  // far pointer, copy of vector 24h
constexpr std::uint16_t kParent = 0x16;
constexpr std::uint16_t kHandleTable = 0x18;  // 20 bytes
constexpr std::uint16_t kEnvironment = 0x2C;
constexpr std::uint16_t kHandleCount = 0x32;
constexpr std::uint16_t kHandleTablePointer = 0x34;
constexpr std::uint16_t kServiceCall = 0x50;  // INT 21h, RETF
constexpr std::uint16_t kFirstFcb = 0x5C;
constexpr std::uint16_t kSecondFcb = 0x6C;
constexpr std::uint16_t kCommandTail = 0x80;  // length byte, text, carriage return
}  // namespace psp

// The longest command tail that fits the record with its carriage return.
constexpr std::size_t kMaxCommandTail = 126;

struct ProcessRecordFields {
  std::uint16_t parent = 0;
  std::uint16_t memoryTop = 0;
  std::uint16_t environment = 0;
  std::string commandTail;  // at most kMaxCommandTail characters
};

// Builds a process record at `segment`. The termination, break and critical-error addresses
// are taken from the interrupt vectors 22h, 23h and 24h as they stand, as DOS does.
void WriteProcessRecord(Memory& memory, std::uint16_t segment, const ProcessRecordFields& fields);

// The 12-byte head of a file control block (drive, name, extension) for the first
// name of `text`, as DOS fills the two default FCBs from a command line.
std::string ParseFcbName(std::string_view text, std::size_t& position);

}  // namespace splicer::dos

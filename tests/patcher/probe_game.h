#pragma once
// The stand-in game of the DOSBox tests: the program of dos/probe.asm at the start of a game
// image of the accepted size, as a plain MOXY.EXE or one packed with the tests' LZ91 packer
// to the accepted packed size. The probe is entered at (load segment + 1):0010h with its stack
// at 3300h:0800h, and reads the words at the relocated offsets below.

#include <cstdint>
#include <span>

#include "shared/bytes.h"

namespace splicer::test {

std::span<const std::uint8_t> ProbeProgram();  // assembled by the build

inline constexpr std::uint32_t kProbeRelocations[] = {0x10, 0x12, 0x25000};

kit::Bytes ProbeGame(bool packed);

}  // namespace splicer::test

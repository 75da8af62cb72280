#pragma once
// The run-length codings of the picture and sprite files of the games without a graphics
// archive. Both start with the u32 length of the unpacked data.
//
//   0xFE coding    a byte other than 0xFE is itself; 0xFE, n, v is n copies of v. Runs of 4 to
//                  255 equal bytes become packets (longer runs several), every 0xFE of the data
//                  a packet of its own run of one to three.
//   VORN pictures  a code c < 128 is one byte repeated c + 3 times; c >= 128 is followed by
//                  c - 127 literal bytes. Runs are at most 130 bytes, literal packets 128.

#include <cstdint>
#include <span>
#include <string>

#include "shared/bytes.h"

namespace vexilo {

kit::Bytes RleFeEncode(std::span<const std::uint8_t> data);
// Expands the stream after the length to its end (the length is not used). A packet cut short
// by the end is a kit::FormatError naming `fileName`.
kit::Bytes RleFeDecode(std::span<const std::uint8_t> coded, const std::string& fileName);

// The packing of the fullscreen pictures of episodes 1-3.
kit::Bytes RleVornEncode(std::span<const std::uint8_t> data);
// Expands the packets after the length up to the stated length or the end of the data,
// whichever comes first. A file shorter than its length field, or a packet cut short, is a
// kit::FormatError naming `fileName`.
kit::Bytes RleVornDecode(std::span<const std::uint8_t> coded, const std::string& fileName);

}  // namespace vexilo

#pragma once
// Readers written from the formats' descriptions, for the tests of the picture dump: the
// binary PPM netpbm writes, and the Apple Preferred file.

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace qor5::test {

// A binary PPM as netpbm writes it: size, maximum value, then RGB triples.
struct Ppm {
  std::uint32_t width = 0, height = 0, maxValue = 0;
  kit::Bytes rgb;
};
inline Ppm ParsePpm(const kit::Bytes& file) {
  Ppm p;
  std::size_t at = 0;
  auto token = [&]() {
    while (at < file.size() && std::isspace(file[at])) ++at;
    std::string t;
    while (at < file.size() && !std::isspace(file[at])) t += static_cast<char>(file[at++]);
    return t;
  };
  if (token() != "P6") return p;
  p.width = static_cast<std::uint32_t>(std::stoul(token()));
  p.height = static_cast<std::uint32_t>(std::stoul(token()));
  p.maxValue = static_cast<std::uint32_t>(std::stoul(token()));
  p.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 1), file.end());
  return p;
}

// An Apple Preferred reader written from the format's description: the MAIN block, its
// colour table and line directory, and PackBytes lines with all four run kinds.
struct ApplePicture {
  std::string error;
  std::uint16_t masterMode = 0, pixelsPerLine = 0;
  std::vector<std::uint16_t> colours;
  std::vector<std::uint16_t> packedLengths, lineModes;
  std::vector<kit::Bytes> lines;  // unpacked, two pixels per byte
};
inline ApplePicture ReadApplePreferred(const kit::Bytes& file) {
  ApplePicture a;
  const kit::ByteReader in(file, "DUMP.APP");
  try {
    if (in.u32At(0) != file.size()) return a.error = "block length is not the file length", a;
    if (in.stringAt(4, 5) != "\x04MAIN") return a.error = "not a MAIN block", a;
    a.masterMode = in.u16At(9);
    a.pixelsPerLine = in.u16At(11);
    const std::uint16_t tables = in.u16At(13);
    std::size_t at = 15;
    for (std::size_t i = 0; i < std::size_t{tables} * 16; ++i, at += 2) a.colours.push_back(in.u16At(at));
    const std::uint16_t lines = in.u16At(at);
    at += 2;
    for (std::uint16_t i = 0; i < lines; ++i, at += 4) {
      a.packedLengths.push_back(in.u16At(at));
      a.lineModes.push_back(in.u16At(at + 2));
    }
    for (std::uint16_t i = 0; i < lines; ++i) {
      const std::size_t end = at + a.packedLengths[i];
      kit::Bytes line;
      while (at < end) {
        const std::uint8_t flag = in.u8At(at++);
        const std::size_t count = (flag & 0x3F) + 1;
        switch (flag >> 6) {
          case 0:
            for (std::size_t k = 0; k < count; ++k) line.push_back(in.u8At(at++));
            break;
          case 1:
            line.insert(line.end(), count, in.u8At(at++));
            break;
          case 2:
            for (std::size_t k = 0; k < count; ++k)
              for (std::size_t j = 0; j < 4; ++j) line.push_back(in.u8At(at + j));
            at += 4;
            break;
          default:
            line.insert(line.end(), 4 * count, in.u8At(at++));
        }
      }
      if (at != end) return a.error = "a run crosses the end of line " + std::to_string(i), a;
      a.lines.push_back(std::move(line));
    }
    if (at != file.size()) a.error = "bytes after the last line";
  } catch (const kit::FormatError& e) {
    a.error = e.what();
  }
  return a;
}

}  // namespace qor5::test

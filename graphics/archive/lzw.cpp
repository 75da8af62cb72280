#include "graphics/archive/lzw.h"

#include <algorithm>
#include <array>
#include <vector>


namespace vexilo {

namespace {

// Reads codes most significant bit first; bits past the end read as 0.
class CodeReader {
 public:
  explicit CodeReader(std::span<const std::uint8_t> bytes) : bytes_(bytes), bits_(bytes.size() * 8) {}
  bool more() const { return pos_ < bits_; }
  std::uint32_t read(int width) {
    std::uint32_t code = 0;
    for (int i = 0; i < width; ++i, ++pos_) {
      code <<= 1;
      if (pos_ < bits_) code |= (bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1u;
    }
    return code;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t bits_;
  std::size_t pos_ = 0;
};

int WidthFor(std::uint32_t nextFree) {
  if (nextFree >= 2047) return 12;
  if (nextFree >= 1023) return 11;
  if (nextFree >= 511) return 10;
  return 9;
}

// A string of the dictionary or the output: every string the decoder builds is a stretch of
// the output it has already written, so a start and a length describe it.
struct Stretch {
  std::size_t start = 0, length = 0;
};

}  // namespace

LzwResult LzwDecode(std::span<const std::uint8_t> file) {
  LzwResult r;
  kit::Bytes& out = r.output;
  // Entries 0..255 are their byte; they get a stretch the first time they are written out.
  std::vector<Stretch> entry(lzw::kDictionarySize);
  std::vector<bool> defined(lzw::kDictionarySize, false);
  for (std::size_t c = 0; c < 256; ++c) defined[c] = true;
  std::uint32_t nextFree = lzw::kFirstFree;

  // Writes out a stretch of the output again and returns where the copy lies.
  auto appendStretch = [&](const Stretch& e, std::size_t extra) {
    Stretch s{out.size(), e.length + extra};
    // Grow geometrically: an exact reserve per string would copy the whole output every time.
    if (out.capacity() < out.size() + s.length) out.reserve(std::max(out.capacity() * 2, out.size() + s.length));
    for (std::size_t i = 0; i < e.length; ++i) out.push_back(out[e.start + i]);
    if (extra) out.push_back(out[e.start]);
    return s;
  };
  auto appendEntry = [&](std::uint32_t code) {
    if (code >= 256) return appendStretch(entry[code], 0);
    out.push_back(static_cast<std::uint8_t>(code));
    return Stretch{out.size() - 1, 1};
  };

  CodeReader codes(file.size() > lzw::kHeaderBytes ? file.subspan(lzw::kHeaderBytes) : std::span<const std::uint8_t>());
  Stretch previous;
  while (codes.more()) {
    const std::uint32_t code = codes.read(WidthFor(nextFree));
    r.ended = code == lzw::kEnd;
    if (code == lzw::kUnsupported) {
      r.unsupported = true;
      return r;
    }
    if (r.ended) break;

    Stretch current;
    if (previous.length == 0) {
      // The first code (or one after codes that gave nothing): an undefined entry is empty.
      if (defined[code]) current = appendEntry(code);
    } else if (nextFree < lzw::kDictionarySize) {
      if (defined[code]) {
        current = appendEntry(code);
        // Previous + the first byte of current: the stretch running on into current.
        entry[nextFree] = Stretch{previous.start, previous.length + 1};
        defined[nextFree] = true;
        ++nextFree;
      } else {
        // The code is defined by its own use: previous + the first byte of previous.
        current = appendStretch(previous, 1);
        entry[code] = current;
        defined[code] = true;
        if (code != nextFree) ++r.disrupts;
        nextFree = code + 1;
      }
    } else {
      // A full dictionary adds nothing; an undefined code repeats the previous string.
      current = defined[code] ? appendEntry(code) : appendStretch(previous, 0);
    }
    previous = current;
    if (out.size() > lzw::kLargestOutput) {
      r.tooLarge = true;
      break;
    }
  }
  return r;
}

std::string LzwCopyName(std::string_view name, std::string_view extension) {
  return std::string(name.substr(0, 4)) + std::string(extension);
}

}  // namespace vexilo

/*
 * Packs and unpacks bytes in two run-length formats, both headed by the unpacked length in 32
 * bits. The 0xFE format writes plain bytes and marks runs with a three-byte packet; the other puts
 * a control byte before each run or literal stretch. Decoders check that a packet lies wholly
 * within the data before copying from it. The 0xFE decoder runs to the end of its input, while
 * RleVornDecode stops at the stated length.
 */
#include "graphics/images/runlength.h"

#include <algorithm>

namespace vexilo {

namespace {

constexpr std::uint8_t kFeMark = 0xFE;
// The count is one byte, hence 255. A packet takes three bytes, so four is the shortest run that
// saves space.
constexpr std::size_t kFeLongestRun = 255, kFeShortestRun = 4;
// Control bytes 0 to 127 mean runs of 3 to 130, and 128 to 255 mean literals of 1 to 128 bytes.
constexpr std::size_t kVornLongestRun = 130, kVornShortestRun = 3, kVornLongestLiteral = 128;
constexpr std::uint8_t kVornLiteralBase = 127;

// The result is at least 1, so a caller that advances by it makes progress.
std::size_t RunAt(std::span<const std::uint8_t> data, std::size_t at, std::size_t longest) {
  std::size_t n = 1;
  while (n < longest && at + n < data.size() && data[at + n] == data[at]) ++n;
  return n;
}

kit::Bytes WithLength(std::size_t length) {
  kit::ByteWriter w;
  w.appendU32(static_cast<std::uint32_t>(length));
  return w.take();
}

}  // namespace

kit::Bytes RleFeEncode(std::span<const std::uint8_t> data) {
  kit::Bytes out = WithLength(data.size());
  out.reserve(out.size() + data.size() + data.size() / 64);
  for (std::size_t at = 0; at < data.size();) {
    const std::uint8_t b = data[at];
    const std::size_t run = RunAt(data, at, kFeLongestRun);
    // A 0xFE data byte needs a packet even when alone, since the decoder would take it for a mark:
    // it becomes FE 01 FE.
    if (run >= kFeShortestRun || b == kFeMark) {
      out.insert(out.end(), {kFeMark, static_cast<std::uint8_t>(run), b});
      at += run;
    } else {
      out.push_back(b);
      ++at;
    }
  }
  return out;
}

kit::Bytes RleFeDecode(std::span<const std::uint8_t> coded, const std::string& fileName) {
  kit::ByteReader r(coded, fileName);
  r.require(0, 4, "the length of 0xFE-coded data");
  kit::Bytes out;
  // Three coded bytes yield at most 255, or 85 each; a larger stated length cannot be right and is
  // not used for the reservation.
  out.reserve(r.u32At(0) <= coded.size() * 85 ? r.u32At(0) : coded.size());
  for (std::size_t at = 4; at < coded.size();) {
    if (coded[at] != kFeMark) {
      out.push_back(coded[at++]);
      continue;
    }
    r.require(at, 3, "a 0xFE packet");
    out.insert(out.end(), coded[at + 1], coded[at + 2]);
    at += 3;
  }
  return out;
}

kit::Bytes RleVornEncode(std::span<const std::uint8_t> data) {
  kit::Bytes out = WithLength(data.size());
  // Three equal bytes at `at` start a run. The data's end acts as a byte unlike the last one,
  // so no run reaches past it.
  auto runStarts = [&](std::size_t at) {
    return at + 2 < data.size() && data[at] == data[at + 1] && data[at] == data[at + 2];
  };
  for (std::size_t at = 0; at < data.size();) {
    if (runStarts(at)) {
      const std::size_t run = RunAt(data, at, kVornLongestRun);
      out.push_back(static_cast<std::uint8_t>(run - kVornShortestRun));
      out.push_back(data[at]);
      at += run;
      continue;
    }
    // No run starts at `at`, so the literal holds at least this byte. 1, 2, 7, 7, 7 becomes 129,
    // 1, 2 and then the run 0, 7.
    std::size_t end = at + 1;
    while (end < data.size() && end - at < kVornLongestLiteral && !runStarts(end)) ++end;
    out.push_back(static_cast<std::uint8_t>(kVornLiteralBase + (end - at)));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  return out;
}

kit::Bytes RleVornDecode(std::span<const std::uint8_t> coded, const std::string& fileName) {
  kit::ByteReader r(coded, fileName);
  const std::size_t length = r.u32At(0);
  kit::Bytes out;
  // The coded size bounds the reservation, so a huge length field alone cannot demand the memory.
  out.reserve(std::min<std::size_t>(length, coded.size() * kVornLongestRun));
  for (std::size_t at = 4; at < coded.size() && out.size() < length;) {
    const std::uint8_t c = coded[at];
    if (c <= kVornLiteralBase) {
      r.require(at, 2, "a run packet");
      out.insert(out.end(), static_cast<std::size_t>(c) + kVornShortestRun, coded[at + 1]);
      at += 2;
    } else {
      const std::size_t n = c - kVornLiteralBase;
      r.require(at + 1, n, "a literal packet");
      out.insert(out.end(), coded.begin() + static_cast<std::ptrdiff_t>(at + 1),
                 coded.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
      at += 1 + n;
    }
  }
  if (out.size() < length)
    throw kit::FormatError(fileName, "the packed picture unpacks to " + std::to_string(out.size()) +
                                         " bytes, fewer than the " + std::to_string(length) + " its length field states");
  // The last packet may overshoot: with length 4, two runs of 3 unpack to 6 bytes and are cut to
  // 4.
  out.resize(length);
  return out;
}

}  // namespace vexilo

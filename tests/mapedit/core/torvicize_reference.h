#pragma once
// The coding of map planes exactly as first described: every earlier position is compared
// with the current one. Kept as the reference the fast search must agree with.

#include <algorithm>
#include <cstdint>
#include <span>

#include "shared/bytes.h"

namespace qor5::test {

inline kit::Bytes TorvicizePlaneReference(std::span<const std::uint16_t> w) {
  kit::Bytes out;
  auto word = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const std::size_t total = w.size();
  std::size_t c = 0;
  while (c < total) {
    std::size_t bestLen = 0, bestPos = 0;
    for (std::size_t p = 0; p < c; ++p) {
      if (w[p] != w[c]) continue;
      std::size_t limit = std::min({c - p, total - c, std::size_t{255}});
      std::size_t m = 0;
      while (m < limit && w[p + m] == w[c + m]) ++m;
      if (m >= bestLen) {
        bestLen = m;
        bestPos = p;
      }
    }
    if (bestLen >= 2 && c - bestPos <= 255) {
      word(0xA700 + static_cast<std::uint32_t>(bestLen));
      out.push_back(static_cast<std::uint8_t>(c - bestPos));
      c += bestLen;
    } else if (bestLen >= 3) {
      word(0xA800 + static_cast<std::uint32_t>(bestLen));
      word(static_cast<std::uint32_t>(bestPos));
      c += bestLen;
    } else {
      std::uint16_t v = w[c];
      if ((v >> 8) == 0xA7 || (v >> 8) == 0xA8) {
        word(v & 0xFF00);
        out.push_back(static_cast<std::uint8_t>(v));
      } else {
        word(v);
      }
      ++c;
    }
  }
  return out;
}

}  // namespace qor5::test

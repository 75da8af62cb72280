#include "mapedit/core/torvicize.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace qor5 {

namespace {

constexpr std::size_t kMaxCopy = 255;
constexpr std::size_t kMaxNear = 255;

void AppendWord(kit::Bytes& out, std::uint32_t w) {
  out.push_back(static_cast<std::uint8_t>(w));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

// Earlier positions indexed by the words that start there. Every match that can become a
// copy is at least two words long, so only positions whose next word also agrees are
// candidates; a copy of exactly two words must be near, so long chains are walked only for
// matches of three words and more.
class MatchIndex {
 public:
  explicit MatchIndex(std::span<const std::uint16_t> w) : w_(w), prev2_(w.size(), -1), prev3_(w.size(), -1) {
    heads2_.reserve(w.size());
    heads3_.reserve(w.size());
  }

  // Adds every position below `end`.
  void AddUpTo(std::size_t end) {
    for (; added_ < end; ++added_) {
      std::size_t p = added_;
      if (p + 1 < w_.size()) Link(heads2_, prev2_, Key2(p), p);
      if (p + 2 < w_.size()) Link(heads3_, prev3_, Key3(p), p);
    }
  }

  // Longest match for position c over all earlier positions, capped by the distance, the
  // words remaining and 255; the nearest among equal lengths. A length below 2 means none.
  std::pair<std::size_t, std::size_t> Best(std::size_t c) const {
    const std::size_t cap = std::min(kMaxCopy, w_.size() - c);
    std::size_t bestLen = 0, bestPos = 0;
    if (cap >= 3) {
      auto it = heads3_.find(Key3(c));
      if (it != heads3_.end()) {
        bestLen = 2;  // a candidate must give at least 3 to count here
        for (std::int32_t q = it->second; q >= 0; q = prev3_[static_cast<std::size_t>(q)]) {
          std::size_t p = static_cast<std::size_t>(q);
          std::size_t dist = c - p;
          if (dist <= bestLen) continue;  // the distance caps the length
          if (w_[p + bestLen] != w_[c + bestLen]) continue;
          std::size_t limit = std::min(dist, cap);
          std::size_t m = 3;
          while (m < limit && w_[p + m] == w_[c + m]) ++m;
          if (m > bestLen) {
            bestLen = m;
            bestPos = p;
            if (bestLen == cap) break;
          }
        }
        if (bestLen >= 3) return {bestLen, bestPos};
        bestLen = 0;
      }
    }
    if (cap >= 2) {
      // Only a two-word match remains possible; it is used only when near, and the nearest
      // one decides.
      auto it = heads2_.find(Key2(c));
      if (it != heads2_.end())
        for (std::int32_t q = it->second; q >= 0; q = prev2_[static_cast<std::size_t>(q)]) {
          std::size_t p = static_cast<std::size_t>(q);
          if (c - p < 2) continue;
          return {2, p};
        }
    }
    return {bestLen, bestPos};
  }

 private:
  std::uint32_t Key2(std::size_t p) const { return (std::uint32_t{w_[p]} << 16) | w_[p + 1]; }
  std::uint64_t Key3(std::size_t p) const {
    return (std::uint64_t{w_[p]} << 32) | (std::uint64_t{w_[p + 1]} << 16) | w_[p + 2];
  }
  template <class Map>
  static void Link(Map& heads, std::vector<std::int32_t>& prev, typename Map::key_type key, std::size_t p) {
    auto [it, fresh] = heads.try_emplace(key, static_cast<std::int32_t>(p));
    if (!fresh) {
      prev[p] = it->second;
      it->second = static_cast<std::int32_t>(p);
    }
  }

  std::span<const std::uint16_t> w_;
  std::vector<std::int32_t> prev2_, prev3_;
  std::unordered_map<std::uint32_t, std::int32_t> heads2_;
  std::unordered_map<std::uint64_t, std::int32_t> heads3_;
  std::size_t added_ = 0;
};

}  // namespace

std::optional<kit::Bytes> TorvicizePlane(std::span<const std::uint16_t> words, TorvicizeProgress* progress) {
  kit::Bytes out;
  out.reserve(words.size() * 2 + 16);
  MatchIndex index(words);
  std::size_t c = 0;
  std::size_t tokens = 0;
  while (c < words.size()) {
    index.AddUpTo(c);
    auto [n, p] = index.Best(c);
    if (n >= 2 && c - p <= kMaxNear) {
      AppendWord(out, 0xA700 + static_cast<std::uint32_t>(n));
      out.push_back(static_cast<std::uint8_t>(c - p));
      c += n;
    } else if (n >= 3) {
      AppendWord(out, 0xA800 + static_cast<std::uint32_t>(n));
      AppendWord(out, static_cast<std::uint32_t>(p));
      c += n;
    } else {
      std::uint16_t v = words[c];
      std::uint8_t high = static_cast<std::uint8_t>(v >> 8);
      if (high == 0xA7 || high == 0xA8) {
        AppendWord(out, v & 0xFF00);
        out.push_back(static_cast<std::uint8_t>(v));
      } else {
        AppendWord(out, v);
      }
      ++c;
    }
    if (progress && ++tokens % 10 == 0) {
      progress->Toggle();
      if (progress->EscapePressed()) return std::nullopt;
    }
  }
  return out;
}

std::vector<std::uint16_t> TorvicizeExpand(std::span<const std::uint8_t> tokens, std::size_t wordCount,
                                           std::string_view fileName) {
  std::vector<std::uint16_t> out;
  out.reserve(wordCount);
  std::size_t pos = 0;
  auto fail = [&](const std::string& what) -> void {
    throw kit::FormatError(std::string(fileName), "compressed map plane " + what);
  };
  auto need = [&](std::size_t n) {
    if (pos + n > tokens.size())
      fail("ends after " + std::to_string(out.size()) + " of " + std::to_string(wordCount) + " words");
  };
  auto word = [&]() {
    need(2);
    std::uint16_t w = static_cast<std::uint16_t>(tokens[pos] | (tokens[pos + 1] << 8));
    pos += 2;
    return w;
  };
  auto byte = [&]() {
    need(1);
    return tokens[pos++];
  };
  while (out.size() < wordCount) {
    std::uint16_t w = word();
    std::uint8_t high = static_cast<std::uint8_t>(w >> 8);
    std::size_t n = w & 0xFF;
    if (high != 0xA7 && high != 0xA8) {
      out.push_back(w);
      continue;
    }
    if (n == 0) {
      out.push_back(static_cast<std::uint16_t>(w | byte()));
      continue;
    }
    std::size_t from;
    if (high == 0xA7) {
      std::size_t d = byte();
      if (d == 0 || d > out.size()) fail("has a near copy from before its start");
      from = out.size() - d;
    } else {
      from = word();
    }
    if (from + n > out.size()) fail("has a copy of words not yet decoded");
    if (n > wordCount - out.size()) fail("expands past its size of " + std::to_string(wordCount) + " words");
    for (std::size_t k = 0; k < n; ++k) out.push_back(out[from + k]);
  }
  return out;
}

}  // namespace qor5

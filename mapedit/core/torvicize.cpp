#include "mapedit/core/torvicize.h"

#include <algorithm>
#include <array>
#include <string>

namespace qor5 {

namespace {

constexpr std::size_t kMaxCopy = 255;
constexpr std::size_t kMaxNear = 255;

void AppendWord(kit::Bytes& out, std::uint32_t w) {
  out.push_back(static_cast<std::uint8_t>(w));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

// Earlier positions chained by a hash of the k words that start there, for a few window
// lengths k. A match longer than the best so far must repeat the best length plus one word,
// so the search moves to the chain of the longest window that allows as soon as the best
// grows: in repetitive planes the candidates left there are few. Chains run from the nearest
// position backwards, and every candidate is compared word by word, so hash collisions cost
// time but never change the result. Two-word matches count only when near and are looked up
// in a chain of their own.
class MatchIndex {
 public:
  explicit MatchIndex(std::span<const std::uint16_t> w) : w_(w), run_(w.size()), prefix_(w.size() + 1), power_(kMaxWindow + 1) {
    // run_[i]: how many words from i on equal w[i], so equal stretches are compared at once.
    for (std::size_t i = w.size(); i-- > 0;) run_[i] = (i + 1 < w.size() && w[i + 1] == w[i]) ? run_[i + 1] + 1 : 1;
    runStart_.resize(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) runStart_[i] = (i > 0 && w[i - 1] == w[i]) ? runStart_[i - 1] : static_cast<std::uint32_t>(i);
    power_[0] = 1;
    for (std::size_t k = 1; k <= kMaxWindow; ++k) power_[k] = power_[k - 1] * kBase;
    for (std::size_t i = 0; i < w.size(); ++i) prefix_[i + 1] = prefix_[i] * kBase + w[i] + 1;
    for (auto& level : levels_) {
      level.heads.assign(kTableSize, -1);
      level.prev.assign(w.size(), -1);
    }
    pairHeads_.assign(kTableSize, -1);
    pairPrev_.assign(w.size(), -1);
  }

  // Adds every position below `end`.
  void AddUpTo(std::size_t end) {
    for (; added_ < end; ++added_) {
      std::size_t p = added_;
      if (p + 2 > w_.size()) continue;
      Link(pairHeads_, pairPrev_, Bucket(p, 2), p);
      for (std::size_t l = 0; l < kLevels && p + kWindow[l] <= w_.size(); ++l)
        Link(levels_[l].heads, levels_[l].prev, Bucket(p, kWindow[l]), p);
    }
  }

  // Longest match for position c over all earlier positions, capped by the distance, the
  // words remaining and 255; the nearest among equal lengths. A length below 2 means none.
  std::pair<std::size_t, std::size_t> Best(std::size_t c) const {
    const std::size_t cap = std::min(kMaxCopy, w_.size() - c);
    std::size_t bestLen = 2, bestPos = 0;  // only lengths of 3 and more count here
    std::size_t level = 0;
    bool restart = true;
    std::int32_t q = -1;
    while (cap >= 3) {
      if (restart) {
        // The longest window that a better match must repeat.
        while (level + 1 < kLevels && kWindow[level + 1] <= bestLen + 1 && kWindow[level + 1] <= cap) ++level;
        q = levels_[level].heads[Bucket(c, kWindow[level])];
        restart = false;
      }
      if (q < 0) break;
      std::size_t p = static_cast<std::size_t>(q);
      const std::size_t k = kWindow[level];
      if (run_[p] >= k && run_[c] >= k && w_[p] == w_[c]) {
        // Both windows lie inside runs of the same word. The chain holds the positions of
        // p's run one after the other; only one of them can be the best, so the run is
        // weighed at once and skipped whole.
        std::size_t start = runStart_[p];
        q = levels_[level].prev[start];
        p = RunCandidate(start, p + run_[p], c, cap);
      } else {
        q = levels_[level].prev[p];
      }
      std::size_t dist = c - p;
      if (dist <= bestLen) continue;  // the distance caps the length
      if (w_[p + bestLen] != w_[c + bestLen] || w_[p] != w_[c]) continue;
      std::size_t m = Extend(p, c, 0, std::min(dist, cap));
      if (m > bestLen) {
        bestLen = m;
        bestPos = p;
        if (bestLen == cap) break;
        restart = level + 1 < kLevels && kWindow[level + 1] <= bestLen + 1 && kWindow[level + 1] <= cap;
      }
    }
    if (bestLen >= 3) return {bestLen, bestPos};
    if (cap >= 2) {
      // Only a two-word match remains possible; it is used only when near, and the nearest
      // one decides.
      for (std::int32_t r = pairHeads_[Bucket(c, 2)]; r >= 0; r = pairPrev_[static_cast<std::size_t>(r)]) {
        std::size_t p = static_cast<std::size_t>(r);
        if (c - p > kMaxNear) break;
        if (c - p >= 2 && w_[p] == w_[c] && w_[p + 1] == w_[c + 1]) return {2, p};
      }
    }
    return {0, 0};
  }

 private:
  static constexpr std::size_t kLevels = 3;
  static constexpr std::size_t kWindow[kLevels] = {3, 12, 64};
  static constexpr std::size_t kMaxWindow = 64;
  static constexpr std::size_t kTableBits = 14;
  static constexpr std::size_t kTableSize = std::size_t{1} << kTableBits;
  static constexpr std::uint64_t kBase = 0x100000001B3ull;

  struct Level {
    std::vector<std::int32_t> heads, prev;
  };

  // Length of the common prefix of the words at p and c, from `m` known equal words up to
  // `limit`. Where both sides sit in a run of the same word, the shorter run is skipped whole.
  std::size_t Extend(std::size_t p, std::size_t c, std::size_t m, std::size_t limit) const {
    while (m < limit && w_[p + m] == w_[c + m]) m += std::min(run_[p + m], run_[c + m]);
    return std::min(m, limit);
  }
  // The one position of the run [start, end) of c's word that can give the longest match for
  // c (nearest among equals), where c itself starts rc equal words. In c's own run the match
  // is limited by the distance; in an earlier run a position with exactly rc words left
  // matches the whole run of c and possibly more, any other position less or no further.
  std::size_t RunCandidate(std::size_t start, std::size_t end, std::size_t c, std::size_t cap) const {
    const std::size_t rc = run_[c];
    const std::size_t r = std::min(rc, cap);
    if (start <= c && c < end) return c - start >= r ? c - r : start;
    return end - start >= r ? end - r : start;
  }

  std::uint32_t Bucket(std::size_t p, std::size_t k) const {
    std::uint64_t h = prefix_[p + k] - prefix_[p] * power_[k];
    return static_cast<std::uint32_t>((h * 0x9E3779B97F4A7C15ull) >> (64 - kTableBits));
  }
  static void Link(std::vector<std::int32_t>& heads, std::vector<std::int32_t>& prev, std::uint32_t bucket,
                   std::size_t p) {
    prev[p] = heads[bucket];
    heads[bucket] = static_cast<std::int32_t>(p);
  }

  std::span<const std::uint16_t> w_;
  std::vector<std::uint32_t> run_, runStart_;
  std::vector<std::uint64_t> prefix_, power_;
  std::array<Level, kLevels> levels_;
  std::vector<std::int32_t> pairHeads_, pairPrev_;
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

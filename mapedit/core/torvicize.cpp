#include "mapedit/core/torvicize.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace qor5 {

namespace {

constexpr std::size_t kMaxCopy = 255;
constexpr std::size_t kMaxNear = 255;
constexpr std::size_t kMaxWords = 65535;

// Both conditions, evaluated without a branch: the hot loops test several comparisons whose
// outcome no predictor learns, and a jump per test costs more than computing them all.
constexpr bool Both(bool a, bool b) { return static_cast<unsigned>(a) & static_cast<unsigned>(b); }

void AppendWord(kit::Bytes& out, std::uint32_t w) {
  out.push_back(static_cast<std::uint8_t>(w));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

// Finds, for a position c, the match the exhaustive search takes: the largest
// min(common length, c - p, words remaining, 255) over every earlier p, the nearest p among
// equal lengths.
//
// The plane is seen as runs of one word. Let c start rc equal words v (the rest of its run).
// An earlier p holding v matches min(the rest of p's run, rc) words, unless the rest of p's
// run is exactly rc words too: only then can the match go on past rc words. So:
//  - Matches of at most rc words come from c's own run or the earlier runs of v and depend
//    only on their lengths. Each run is linked to the nearest earlier run of its word that
//    is longer; the first long enough along those links is the nearest that gives the most.
//  - A match longer than the best so far must agree with c on every run boundary it covers
//    (the last word of a run and the word after it). Boundaries are chained nearest first by
//    that word pair, and where the whole run before the boundary lies in the match and is
//    longer than one word, also by the run's length. Each time the best grows, the rarest
//    covered boundary is chosen.
// Every candidate is compared word by word, so colliding table entries only cost time.
//
// The index is kept small so that it stays in the processor's second-level cache: positions
// and run numbers are 16-bit (a plane has at most 65535 words), a link and the position it
// leads to sit side by side, and all tables share one allocation, of which only the tables
// are cleared (of the table by word, only the entries of the plane's words).
class MatchFinder {
 public:
  explicit MatchFinder(std::span<const std::uint16_t> w) : w_(w) {
    const std::size_t size = w.size();
    // Runs, and runs of more than one word (their second word follows a different one).
    std::size_t runs = size > 0, longRuns = size > 1 && w[1] == w[0];
    for (std::size_t i = 1; i < size; ++i) runs += w[i] != w[i - 1];
    // Both tests are made on every word: the comparisons are combined without a branch.
    for (std::size_t i = 2; i < size; ++i) longRuns += Both(w[i] == w[i - 1], w[i - 1] != w[i - 2]);
    const unsigned pairBits = TableBits(runs), lengthBits = TableBits(longRuns);
    const std::size_t pairTable = std::size_t{2} << pairBits, lengthTable = std::size_t{2} << lengthBits;

    arena_.reset(new std::uint16_t[(runs + 1) + runs + kWords + 2 * runs + 2 * longRuns + pairTable + lengthTable]);
    std::uint16_t* next = arena_.get();
    auto take = [&next](std::size_t n) {
      std::uint16_t* part = next;
      next += n;
      return part;
    };
    runStart_ = take(runs + 1);
    longerPrev_ = take(runs);
    lastRun_ = take(kWords);
    pairs_.Init(take(2 * runs), take(pairTable), pairBits);
    lengths_.Init(take(2 * longRuns), take(lengthTable), lengthBits);

    runStart_[0] = 0;
    std::size_t j = size > 0;
    for (std::size_t i = 1; i < size; ++i) {
      runStart_[j] = static_cast<std::uint16_t>(i);
      j += w[i] != w[i - 1];
    }
    runStart_[runs] = static_cast<std::uint16_t>(size);
    // Only the words the plane holds are ever looked up: a small plane clears a few entries,
    // not all 65536.
    for (std::size_t r = 0; r < runs; ++r) lastRun_[w[runStart_[r]]] = kNone;
  }

  // Moves to position c; positions only move forward. Every run that ends at or before c
  // becomes searchable.
  void MoveTo(std::size_t c) {
    for (std::size_t end; (end = runStart_[run_ + 1]) <= c; ++run_) {
      const std::size_t j = run_;
      const std::size_t start = runStart_[j];
      const std::size_t len = end - start;
      // The run is followed by another one (it ends at or before c < size).
      const std::uint32_t pair = PairKey(end);
      pairs_.Link(pair, end - 1);
      if (len > 1) {
        // Only runs of two words or more can give a copy from within a run.
        std::uint16_t& last = lastRun_[w_[start]];
        std::uint16_t q = last;
        while (q != kNone && Length(q) <= len) q = longerPrev_[q];
        longerPrev_[j] = q;
        last = static_cast<std::uint16_t>(j);
        lengths_.Link(LengthKey(pair, len), end - 1);
      }
    }
    c_ = c;
  }

  // The best match at the current position: {length, position}; a length below 2 means none.
  std::pair<std::size_t, std::size_t> Best() const {
    const std::size_t c = c_;
    const std::size_t cap = std::min(kMaxCopy, w_.size() - c);
    const std::size_t rc = runStart_[run_ + 1] - c;
    if (cap > rc) {
      auto longer = LongerThanRun(c, rc, cap);
      if (longer.first > rc) return longer;
    }
    return WithinRun(c, std::min(rc, cap));
  }

 private:
  static constexpr std::uint16_t kNone = 0xFFFF;
  static constexpr std::size_t kWords = std::size_t{1} << 16;

  // Boundaries chained by a hash, newest first. links[2k] is the entry before entry k in
  // its chain, links[2k + 1] the boundary's position (the last word of its run); table[2b]
  // the newest entry of bucket b, table[2b + 1] how many it holds (that only guides the
  // choice of boundary, so it may saturate).
  struct Chains {
    std::uint16_t* links = nullptr;
    std::uint16_t* table = nullptr;
    unsigned shift = 0;
    std::uint16_t entries = 0;

    void Init(std::uint16_t* l, std::uint16_t* t, unsigned bits) {
      links = l;
      table = t;
      shift = 32 - bits;
      for (std::size_t b = 0; b < (std::size_t{1} << bits); ++b) {
        table[2 * b] = kNone;
        table[2 * b + 1] = 0;
      }
    }
    const std::uint16_t* Bucket(std::uint32_t key) const { return table + 2 * ((key * 0x9E3779B1u) >> shift); }
    void Link(std::uint32_t key, std::size_t last) {
      std::uint16_t* b = table + 2 * ((key * 0x9E3779B1u) >> shift);
      links[2 * entries] = b[0];
      links[2 * entries + 1] = static_cast<std::uint16_t>(last);
      b[0] = entries++;
      if (b[1] != kNone) ++b[1];
    }
  };

  static unsigned TableBits(std::size_t entries) {
    unsigned bits = 6;
    while (bits < 16 && (std::size_t{1} << bits) < entries) ++bits;
    return bits;
  }
  std::size_t Length(std::size_t j) const { return static_cast<std::size_t>(runStart_[j + 1] - runStart_[j]); }
  // The boundary before position `end` (the last word of a run and the next word), and the
  // same with the run's length.
  std::uint32_t PairKey(std::size_t end) const { return static_cast<std::uint32_t>(w_[end - 1]) << 16 | w_[end]; }
  static std::uint32_t LengthKey(std::uint32_t pair, std::size_t len) {
    return pair ^ (static_cast<std::uint32_t>(std::min<std::size_t>(len, 255)) * 0x2545F491u);
  }

  // Best of the matches of at most t = min(rc, cap) words: min(rest of p's run, c - p, t).
  // Lengths below 2 give a literal whatever their position, so runs of one word are left out.
  std::pair<std::size_t, std::size_t> WithinRun(std::size_t c, std::size_t t) const {
    if (t < 2) return {0, 0};
    const std::size_t start = runStart_[run_];
    // In c's own run every earlier p matches all rc words, limited by the distance.
    std::size_t bestLen = std::min(c - start, t);
    std::size_t bestPos = c - bestLen;
    if (bestLen == t) return {bestLen, bestPos};
    // An earlier run of v of length l gives min(l, t), nearest at its end minus that length.
    for (std::uint16_t q = lastRun_[w_[c]]; q != kNone; q = longerPrev_[q]) {
      std::size_t len = std::min(Length(q), t);
      if (len > bestLen) {
        bestLen = len;
        bestPos = runStart_[q + 1] - len;
        if (len == t) break;
      }
    }
    return {bestLen, bestPos};
  }

  // Best of the matches longer than rc words (rc < cap), or a length of rc if none.
  std::pair<std::size_t, std::size_t> LongerThanRun(std::size_t c, std::size_t rc, std::size_t cap) const {
    std::size_t bestLen = rc, bestPos = 0;
    // Boundaries that a match one word longer than the best covers: the run r ends at
    // offset o with o + 1 <= best. The first one (c's own run) is met by a run of v of any
    // length of at least rc, a later one by a run of the same length.
    std::size_t r = run_;
    std::size_t anchor = 0, anchorCount = SIZE_MAX;
    const std::uint16_t* links = nullptr;
    const std::uint16_t* anchorBucket = nullptr;
    auto cover = [&]() {
      bool changed = false;
      for (std::size_t end; (end = runStart_[r + 1]) <= c + bestLen; ++r) {
        const std::uint32_t pair = PairKey(end);
        const std::size_t len = end - runStart_[r];
        const bool byLength = r != run_ && len > 1;
        const Chains& chains = byLength ? lengths_ : pairs_;
        const std::uint16_t* bucket = chains.Bucket(byLength ? LengthKey(pair, len) : pair);
        if (bucket[1] < anchorCount) {
          anchorCount = bucket[1];
          anchorBucket = bucket;
          links = chains.links;
          anchor = end - 1 - c;
          changed = true;
        }
      }
      return changed;
    };
    cover();
    const std::uint16_t first = w_[c], runEnd = w_[c + rc];
    std::uint16_t after = w_[c + bestLen];
    std::uint16_t k = anchorBucket[0];
    while (k != kNone) {
      const std::size_t x = links[2 * k + 1];  // the candidate's word at the boundary's offset
      k = links[2 * k];
      if (x < anchor) break;  // the chain only goes further back
      const std::size_t p = x - anchor;
      const std::size_t dist = c - p;
      // A candidate no further than the best is limited to it by the distance. A longer
      // match has the same word after the best, and the same first run (of v, ending rc
      // words on); every word read here lies before p + bestLen < size.
      if (Both(Both(dist > bestLen, w_[p + bestLen] == after), Both(w_[p] == first, w_[p + rc] == runEnd))) {
        const std::size_t m = CommonLength(p, c, std::min(dist, cap));
        if (m > bestLen) {
          bestLen = m;
          bestPos = p;
          if (bestLen == cap) break;
          after = w_[c + bestLen];
          if (cover()) k = anchorBucket[0];  // a rarer boundary: walk it from the nearest
        }
      }
    }
    return {bestLen, bestPos};
  }

  // Number of equal words at p and c, at most limit (p + limit <= c, c + limit <= size).
  // Four words are compared at a time; the first differing one is found from the lowest
  // differing bits of the little-endian load.
  std::size_t CommonLength(std::size_t p, std::size_t c, std::size_t limit) const {
    const std::uint16_t* a = w_.data() + p;
    const std::uint16_t* b = w_.data() + c;
    std::size_t m = 0;
    for (; m + 4 <= limit; m += 4) {
      std::uint64_t x, y;
      std::memcpy(&x, a + m, 8);
      std::memcpy(&y, b + m, 8);
      if (x != y) {
        if constexpr (std::endian::native == std::endian::little)
          return m + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 16;
        break;
      }
    }
    while (m < limit && a[m] == b[m]) ++m;
    return m;
  }

  std::span<const std::uint16_t> w_;
  std::unique_ptr<std::uint16_t[]> arena_;
  std::uint16_t* runStart_ = nullptr;    // first position of each run, then the plane's size
  // Among runs of two words or more: the nearest earlier one of the same word that is longer,
  // and the newest searchable one of each word.
  std::uint16_t* longerPrev_ = nullptr;
  std::uint16_t* lastRun_ = nullptr;
  Chains pairs_, lengths_;
  std::size_t run_ = 0;  // run holding the current position
  std::size_t c_ = 0;
};

}  // namespace

std::optional<kit::Bytes> TorvicizePlane(std::span<const std::uint16_t> words, TorvicizeProgress* progress) {
  if (words.size() > kMaxWords) throw std::invalid_argument("a map plane to compress has at most 65535 words");
  kit::Bytes out;
  out.reserve(words.size() * 2 + 16);
  MatchFinder finder(words);
  std::size_t c = 0;
  std::size_t tokens = 0;
  while (c < words.size()) {
    finder.MoveTo(c);
    auto [n, p] = finder.Best();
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

/*
 * Checks the coder TorvicizePlane and the decoder TorvicizeExpand on planes of 16-bit words.
 * Hand-worked cases pin the exact bytes of literals, escapes, near copies and far copies.
 * Generated planes are coded and compared byte for byte with the exhaustive reference, then
 * expanded again, so a wrong choice of match and a wrong decoding both show up. The remaining
 * tests cover the 65535-word limit, stopping through a progress object, and the rejection of
 * damaged token streams.
 */
#include "mapedit/core/torvicize.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <stdexcept>

#include "tests/mapedit/core/map_generators.h"
#include "tests/mapedit/core/torvicize_reference.h"

namespace qor5 {
namespace {

using Words = std::vector<std::uint16_t>;

// Distinct words that never repeat and have no 0xA7/0xA8 high byte.
Words Distinct(std::size_t n, std::uint16_t from) {
  // Values run from from to from + n - 1, so callers must keep that range below 0xA700. For
  // example, 297 words from 0x200 end at 0x328.
  Words w(n);
  std::iota(w.begin(), w.end(), from);
  return w;
}

TEST(TorvicizeTest, CodesTheDocumentedSmallCases) {
  struct Case {
    const char* what;
    Words in;
    kit::Bytes out;
  } cases[] = {
      {"a copy never reaches past its own start", {5, 6, 5, 6, 5, 6},
       {0x05, 0x00, 0x06, 0x00, 0x02, 0xA7, 0x02, 0x02, 0xA7, 0x02}},
      {"a literal with high byte A7 is escaped", {0xA7FF}, {0x00, 0xA7, 0xFF}},
      {"a literal with high byte A8 is escaped", {0xA800}, {0x00, 0xA8, 0x00}},
      {"a run becomes a growing near copy", {9, 9, 9, 9, 9}, {0x09, 0x00, 0x09, 0x00, 0x02, 0xA7, 0x02, 0x09, 0x00}},
      {"empty", {}, {}},
  };
  // In the first case a copy at word 2 may take only 2 words, since its source starts 2 back, so
  // the repeat costs two tokens. In the run of nines, word 1 can match just one word and stays a
  // literal, words 2 and 3 are a copy, and the last word is a literal again.
  for (const auto& c : cases) EXPECT_EQ(TorvicizePlane(c.in).value(), c.out) << c.what;
}

TEST(TorvicizeTest, FarCopiesNeedThreeWordsBeyondNearReach) {
  Words three = {0x100, 0x101, 0x102};
  Words filler = Distinct(297, 0x200);
  Words in = three;
  in.insert(in.end(), filler.begin(), filler.end());  // the repeat starts 300 words later
  in.insert(in.end(), three.begin(), three.end());
  kit::Bytes out = TorvicizePlane(in).value();
  // The 300 distinct words cost two bytes each and the far copy four: 0xA803 with its low byte
  // first, then position 0.
  ASSERT_EQ(out.size(), 300 * 2 + 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(out.end() - 4, out.end()), (std::vector<std::uint8_t>{0x03, 0xA8, 0x00, 0x00}));

  Words pair = {0x100, 0x101};
  Words in2 = pair;
  in2.insert(in2.end(), filler.begin(), filler.end());
  // This word moves the second pair to index 300. 0x300 also occurs in the filler, but 0x301
  // follows it there and 0x100 here, so the match is one word long and no copy results.
  in2.push_back(0x300);
  in2.insert(in2.end(), pair.begin(), pair.end());
  kit::Bytes out2 = TorvicizePlane(in2).value();
  EXPECT_EQ(out2.size(), in2.size() * 2) << "a far pair stays two literals";
}

TEST(TorvicizeTest, PicksTheNearestAmongEqualLengths) {
  // 1 2 3 x 1 2 3 y 1 2 3: the last three words match both earlier copies; the nearer wins.
  Words in = {1, 2, 3, 0x50, 1, 2, 3, 0x60, 1, 2, 3};
  kit::Bytes out = TorvicizePlane(in).value();
  // At index 8 the sources at 0 and 4 both give three words; distance 4 in the last byte shows
  // that the later one was taken.
  EXPECT_EQ(std::vector<std::uint8_t>(out.end() - 3, out.end()), (std::vector<std::uint8_t>{0x03, 0xA7, 0x04}));
}

TEST(TorvicizeTest, AgreesWithTheExhaustiveSearchOnGeneratedPlanes) {
  std::vector<std::pair<std::string, Words>> planes;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    planes.emplace_back("map-like " + std::to_string(seed), test::MapLikePlane(40 + 7 * seed, 30, seed));
    planes.emplace_back("small alphabet " + std::to_string(seed), test::SmallAlphabetPlane(1500, 2 + seed % 3, seed));
    planes.emplace_back("escape-heavy " + std::to_string(seed), test::EscapeHeavyPlane(1200, seed));
    planes.emplace_back("repeat-heavy " + std::to_string(seed), test::RepeatHeavyPlane(2500, seed));
  }
  // Each literal of this word needs the three-byte escape, while copies of it do not.
  planes.emplace_back("one word", Words(3000, 0xA7A7));
  for (std::size_t n = 1; n < 8; ++n) planes.emplace_back("short " + std::to_string(n), test::SmallAlphabetPlane(n, 2, 9));
  for (const auto& [what, words] : planes) {
    auto fast = TorvicizePlane(words);
    // The result is empty when coding was stopped, so it must be checked before it is dereferenced
    // below.
    ASSERT_TRUE(fast) << what;
    EXPECT_EQ(*fast, test::TorvicizePlaneReference(words)) << what;
    // Matching the reference says nothing about the decoder, so the round trip is checked
    // separately.
    EXPECT_EQ(TorvicizeExpand(*fast, words.size()), words) << what;
  }
}

// Planes built around the run structure the search relies on: a run can be matched from an
// earlier run of the same word that is longer, shorter or as long, ends where c's does or
// not, is followed by the same word or not; and copies at the 255-word limit.
std::vector<std::pair<std::string, Words>> RunStructurePlanes() {
  std::vector<std::pair<std::string, Words>> planes;
  // Each pair is a run length followed by the word to repeat.
  auto runs = [](std::initializer_list<std::pair<std::size_t, std::uint16_t>> parts) {
    Words w;
    for (auto [len, v] : parts) w.insert(w.end(), len, v);
    return w;
  };
  // The second run starts at index 15 and its best source is index 4, inside the nine fives: five
  // fives, then 6, 7, 8 make 8 words. Starting at index 0 would match only five.
  planes.emplace_back("a shorter run ends where a longer earlier one does",
                      runs({{9, 5}, {1, 6}, {1, 7}, {1, 8}, {3, 9}, {5, 5}, {1, 6}, {1, 7}, {1, 8}}));
  planes.emplace_back("earlier runs of every length before the same ending",
                      runs({{1, 5}, {1, 6}, {2, 5}, {1, 6}, {3, 5}, {1, 6}, {4, 5}, {1, 6}, {5, 5}, {1, 6}, {6, 5},
                            {1, 6}, {7, 5}, {1, 7}, {4, 5}, {1, 6}, {1, 9}, {6, 5}, {1, 6}, {6, 5}, {1, 7}}));
  // The third group starts at index 16 and matches 7 words from both 0 and 8, so the copy must
  // have distance 8.
  planes.emplace_back("equal runs with equal endings: the nearest wins",
                      runs({{4, 5}, {1, 6}, {2, 7}, {1, 9}, {4, 5}, {1, 6}, {2, 7}, {1, 8}, {4, 5}, {1, 6}, {2, 7}}));
  planes.emplace_back("a run inside a match must be as long",
                      runs({{2, 5}, {3, 6}, {1, 7}, {1, 9}, {2, 5}, {4, 6}, {1, 7}, {1, 9}, {2, 5}, {3, 6}, {1, 7}}));
  planes.emplace_back("runs longer than a copy, followed by the same word",
                      runs({{300, 5}, {1, 6}, {1, 7}, {2, 9}, {300, 5}, {1, 6}, {1, 7}, {700, 5}, {1, 6}}));
  planes.emplace_back("a run of exactly 255 and 256 words",
                      runs({{255, 5}, {1, 6}, {256, 5}, {1, 6}, {255, 5}, {1, 6}, {256, 5}}));
  planes.emplace_back("a run that reaches the end of the plane", runs({{20, 5}, {1, 6}, {30, 5}, {1, 6}, {25, 5}}));
  planes.emplace_back("a periodic stretch that copies itself",
                      runs({{1, 5}, {1, 6}, {1, 7}, {1, 5}, {1, 6}, {1, 7}, {1, 5}, {1, 6}, {1, 7}, {1, 5}, {1, 6}, {1, 9},
                            {1, 5}, {1, 6}, {1, 7}, {1, 5}, {1, 6}, {1, 7}, {1, 5}}));
  for (std::size_t n = 0; n <= 4; ++n) {
    planes.emplace_back("one word, length " + std::to_string(n), Words(n, 0x0102));
    Words alternating(n);
    // Both words need escaping as literals. At length 4 the first two are escaped and the other
    // two become one near copy, so escapes and copies meet in one short plane.
    for (std::size_t i = 0; i < n; ++i) alternating[i] = static_cast<std::uint16_t>(i % 2 ? 0xA801 : 0xA7FF);
    planes.emplace_back("two words alternating, length " + std::to_string(n), alternating);
  }
  return planes;
}

TEST(TorvicizeTest, AgreesWithTheExhaustiveSearchOnRunsAndPatterns) {
  auto planes = RunStructurePlanes();
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    planes.emplace_back("runs " + std::to_string(seed), test::RunsPlane(3000, seed));
    planes.emplace_back("periodic " + std::to_string(seed), test::PeriodicPlane(3000, seed));
    planes.emplace_back("textured " + std::to_string(seed), test::TexturedMapPlane(48, 40, seed));
  }
  // Many distinct word pairs, so that unrelated boundaries share the tables' buckets.
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    std::mt19937 rng(seed);
    Words w(4000);
    // Values stay below 5000, so no literal here needs an escape.
    for (auto& v : w) v = static_cast<std::uint16_t>(rng() % 5000);
    for (int k = 0; k < 60; ++k) {
      // The target lies after the source and at most at index 3999, so the copy below always reads
      // from earlier words.
      std::size_t len = 3 + rng() % 60, from = rng() % 3000, to = from + 1 + rng() % (3999 - from);
      // Copying upwards matters when the target is less than len words ahead: the loop then
      // rereads words it has just written and leaves a periodic stretch.
      for (std::size_t i = 0; i < len && to + i < w.size(); ++i) w[to + i] = w[from + i];
    }
    planes.emplace_back("wide alphabet " + std::to_string(seed), w);
  }
  for (const auto& [what, words] : planes) {
    auto fast = TorvicizePlane(words);
    ASSERT_TRUE(fast) << what;
    EXPECT_EQ(*fast, test::TorvicizePlaneReference(words)) << what;
    EXPECT_EQ(TorvicizeExpand(*fast, words.size()), words) << what;
  }
}

TEST(TorvicizeTest, CodesCopiesAtTheLimitsOfDistanceAndLength) {
  auto join = [](std::initializer_list<Words> parts) {
    Words w;
    for (const auto& part : parts) w.insert(w.end(), part.begin(), part.end());
    return w;
  };
  auto tail = [](const kit::Bytes& b, std::size_t n) { return kit::Bytes(b.end() - static_cast<std::ptrdiff_t>(n), b.end()); };
  const Words pair = {0x100, 0x101}, three = {0x100, 0x101, 0x102};

  // The second pair starts at 2 + 253 = 255, the largest distance that fits the single distance
  // byte.
  kit::Bytes out = TorvicizePlane(join({pair, Distinct(253, 0x200), pair})).value();
  EXPECT_EQ(tail(out, 3), (kit::Bytes{0x02, 0xA7, 0xFF})) << "a pair 255 words back is a near copy";
  out = TorvicizePlane(join({pair, Distinct(254, 0x200), pair})).value();
  EXPECT_EQ(out.size(), 258u * 2) << "a pair 256 words back stays two literals";
  out = TorvicizePlane(join({three, Distinct(252, 0x200), three})).value();
  EXPECT_EQ(tail(out, 3), (kit::Bytes{0x03, 0xA7, 0xFF})) << "three words 255 back: near";
  out = TorvicizePlane(join({three, Distinct(253, 0x200), three})).value();
  EXPECT_EQ(tail(out, 4), (kit::Bytes{0x03, 0xA8, 0x00, 0x00})) << "three words 256 back: far";

  const Words block = Distinct(300, 0x100);
  out = TorvicizePlane(join({block, block})).value();
  // The first copy takes the maximum of 255 words from position 0. The second takes the other 0x2D
  // = 45 from position 255, stored as FF 00.
  EXPECT_EQ(tail(out, 8), (kit::Bytes{0xFF, 0xA8, 0x00, 0x00, 0x2D, 0xA8, 0xFF, 0x00}))
      << "a 300-word repeat is a copy of 255 and one of 45";

  out = TorvicizePlane(join({{1, 2, 3, 4, 0x50}, {1, 2, 3, 4}})).value();
  EXPECT_EQ(tail(out, 3), (kit::Bytes{0x04, 0xA7, 0x05})) << "a match ending at the last word";

  // A run of 600 words copies itself in doubling steps up to 255, then the 89 words left.
  out = TorvicizePlane(Words(600, 0x0707)).value();
  // After two literals, copies of 2, 4, 8 and so on up to 128 reach index 256. A copy of 255 leads
  // to 511, and 600 - 511 = 89 = 0x59 words remain.
  EXPECT_EQ(out, (kit::Bytes{0x07, 0x07, 0x07, 0x07, 0x02, 0xA7, 0x02, 0x04, 0xA7, 0x04, 0x08, 0xA7, 0x08, 0x10, 0xA7, 0x10,
                             0x20, 0xA7, 0x20, 0x40, 0xA7, 0x40, 0x80, 0xA7, 0x80, 0xFF, 0xA7, 0xFF, 0x59, 0xA7, 0x59}));
}

TEST(TorvicizeTest, CodesTheLargestPlaneWithSixteenBitPositions) {
  // 65000 distinct words (none with high byte 0xA7 or 0xA8), then 535 of them again.
  Words w;
  // Skipping 512 values makes the last one 65511, which still fits 16 bits, so the words stay
  // distinct.
  for (std::uint32_t v = 0; w.size() < 65000; ++v)
    if ((v >> 8) != 0xA7 && (v >> 8) != 0xA8) w.push_back(static_cast<std::uint16_t>(v));
  w.insert(w.end(), w.begin() + 64000, w.begin() + 64535);
  ASSERT_EQ(w.size(), 65535u);
  kit::Bytes out = TorvicizePlane(w).value();
  ASSERT_EQ(out.size(), 65000u * 2 + 12);
  // The 535 repeated words split into 255, 255 and 25, copied from 64000 (0xFA00), 64255 (0xFAFF)
  // and 64510 (0xFBFE).
  EXPECT_EQ(kit::Bytes(out.end() - 12, out.end()),
            (kit::Bytes{0xFF, 0xA8, 0x00, 0xFA, 0xFF, 0xA8, 0xFF, 0xFA, 0x19, 0xA8, 0xFE, 0xFB}));
  EXPECT_EQ(TorvicizeExpand(out, w.size()), w);

  // One more word makes 65536, which must be refused.
  w.push_back(0);
  EXPECT_THROW(TorvicizePlane(w), std::invalid_argument);
}

// Records the characters shown and reports Escape at one chosen poll. Polls count from 1, so 0
// means Escape is never reported.
class ScriptedProgress : public TorvicizeProgress {
 public:
  explicit ScriptedProgress(int escapeAtPoll) : escapeAt_(escapeAtPoll) {}
  void ShowProgress(char c) override { shown += c; }
  bool EscapePressed() override { return ++polls == escapeAt_; }
  std::string shown;
  int polls = 0;

 private:
  int escapeAt_;
};

TEST(TorvicizeTest, TogglesProgressEveryTenTokensAndStopsOnEscape) {
  Words in = Distinct(35, 0x10);  // 35 literal tokens
  ScriptedProgress never(0);
  EXPECT_TRUE(TorvicizePlane(in, &never));
  EXPECT_EQ(never.shown, "+-+");
  ScriptedProgress second(2);
  // Escape at the second poll must give an empty result, with both characters already shown.
  EXPECT_FALSE(TorvicizePlane(in, &second));
  EXPECT_EQ(second.shown, "+-");
}

TEST(TorvicizeTest, ExpandRejectsDamagedTokenStreams) {
  struct Case {
    const char* what;
    kit::Bytes tokens;
    std::size_t words;
  } cases[] = {
      {"near copy before the start", {0x01, 0x00, 0x02, 0xA7, 0x05}, 3},
      {"near copy of distance 0", {0x01, 0x00, 0x02, 0xA7, 0x00}, 3},
      {"far copy of words not yet decoded", {0x01, 0x00, 0x03, 0xA8, 0x00, 0x00}, 4},
      {"copy past the size", {0x01, 0x00, 0x02, 0x00, 0x02, 0xA7, 0x02}, 3},
      {"stream ends early", {0x01, 0x00}, 2},
      {"escape without its byte", {0x00, 0xA7}, 1},
  };
  // Each stream fails for its own reason. In the size case, two literals and a copy of two make
  // four words where three are allowed.
  for (const auto& c : cases) {
    try {
      TorvicizeExpand(c.tokens, c.words, "GAMEMAPS.VN4");
      // Reached only if nothing was thrown; it records the failure and lets the other cases run.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const kit::FormatError& e) {
      EXPECT_EQ(e.fileName(), "GAMEMAPS.VN4") << c.what;
    }
  }
}

}  // namespace
}  // namespace qor5

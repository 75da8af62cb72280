#include "mapedit/core/torvicize.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/mapedit/core/map_generators.h"
#include "tests/mapedit/core/torvicize_reference.h"

namespace qor5 {
namespace {

using Words = std::vector<std::uint16_t>;

// Distinct words that never repeat and have no 0xA7/0xA8 high byte.
Words Distinct(std::size_t n, std::uint16_t from) {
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
  for (const auto& c : cases) EXPECT_EQ(TorvicizePlane(c.in).value(), c.out) << c.what;
}

TEST(TorvicizeTest, FarCopiesNeedThreeWordsBeyondNearReach) {
  Words three = {0x100, 0x101, 0x102};
  Words filler = Distinct(297, 0x200);
  Words in = three;
  in.insert(in.end(), filler.begin(), filler.end());  // the repeat starts 300 words later
  in.insert(in.end(), three.begin(), three.end());
  kit::Bytes out = TorvicizePlane(in).value();
  ASSERT_EQ(out.size(), 300 * 2 + 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(out.end() - 4, out.end()), (std::vector<std::uint8_t>{0x03, 0xA8, 0x00, 0x00}));

  Words pair = {0x100, 0x101};
  Words in2 = pair;
  in2.insert(in2.end(), filler.begin(), filler.end());
  in2.push_back(0x300);
  in2.insert(in2.end(), pair.begin(), pair.end());
  kit::Bytes out2 = TorvicizePlane(in2).value();
  EXPECT_EQ(out2.size(), in2.size() * 2) << "a far pair stays two literals";
}

TEST(TorvicizeTest, PicksTheNearestAmongEqualLengths) {
  // 1 2 3 x 1 2 3 y 1 2 3: the last three words match both earlier copies; the nearer wins.
  Words in = {1, 2, 3, 0x50, 1, 2, 3, 0x60, 1, 2, 3};
  kit::Bytes out = TorvicizePlane(in).value();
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
  planes.emplace_back("one word", Words(3000, 0xA7A7));
  for (std::size_t n = 1; n < 8; ++n) planes.emplace_back("short " + std::to_string(n), test::SmallAlphabetPlane(n, 2, 9));
  for (const auto& [what, words] : planes) {
    auto fast = TorvicizePlane(words);
    ASSERT_TRUE(fast) << what;
    EXPECT_EQ(*fast, test::TorvicizePlaneReference(words)) << what;
    EXPECT_EQ(TorvicizeExpand(*fast, words.size()), words) << what;
  }
}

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
  for (const auto& c : cases) {
    try {
      TorvicizeExpand(c.tokens, c.words, "GAMEMAPS.VN4");
      ADD_FAILURE() << c.what << ": no error";
    } catch (const kit::FormatError& e) {
      EXPECT_EQ(e.fileName(), "GAMEMAPS.VN4") << c.what;
    }
  }
}

}  // namespace
}  // namespace qor5

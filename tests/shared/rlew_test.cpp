/*
 * Checks the word and the byte run-length packing against tokens written out by hand, then expands
 * the result and compares it with the input. A token is the tag, a count and the value to repeat;
 * everything else stands for itself. Damaged data must raise a FormatError.
 */
#include "shared/rlew.h"

#include <gtest/gtest.h>

#include <random>

namespace kit {
namespace {

using Words = std::vector<std::uint16_t>;
constexpr std::uint16_t kTag = 0xABCD;

// A token takes three words, so a run is packed only from four words on. The tag is the exception:
// even one must become a token, or the expansion would read it as the start of one. In "mixed" the
// five 2s become tag, 5, 2 between the literal 1 and 3.
TEST(RlewTest, CompressesRunsAndTagWordsAsTheFormatRequires) {
  struct Case {
    const char* what;
    Words in;
    Words out;
  } cases[] = {
      {"four equal words become one token", {7, 7, 7, 7}, {kTag, 4, 7}},
      {"three equal words stay literal", {7, 7, 7}, {7, 7, 7}},
      {"a lone tag word is escaped", {kTag}, {kTag, 1, kTag}},
      {"a run of tag words is one token", {kTag, kTag}, {kTag, 2, kTag}},
      {"mixed", {1, 2, 2, 2, 2, 2, 3}, {1, kTag, 5, 2, 3}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    Bytes packed = RLEWCompress(c.in, kTag);
    EXPECT_EQ(WordsFromBytes(packed), c.out) << c.what;
    // The expanded size is given in bytes, two for each word.
    EXPECT_EQ(RLEWExpand(packed, c.in.size() * 2, kTag), c.in) << c.what;
  }
}

TEST(RlewTest, RunsOfWordsHaveNoLimitBelowThePlaneSize) {
  // 32768 is 0x8000, one more than a signed 16-bit count can hold, and still has to fit one token.
  Words plane(32768, 0x0012);
  EXPECT_EQ(WordsFromBytes(RLEWCompress(plane, kTag)), (Words{kTag, 0x8000, 0x0012}));
}

TEST(RlewTest, RoundTripsRandomPlanesWithManyTagWords) {
  // The fixed seed makes each run test the same planes.
  std::mt19937 rng(5);
  for (int round = 0; round < 50; ++round) {
    Words plane(1 + rng() % 2000);
    // About a quarter of the words are tags and the rest lie between 0 and 4, so escapes and short
    // runs are frequent.
    for (auto& w : plane) w = (rng() % 4 == 0) ? kTag : static_cast<std::uint16_t>(rng() % 5);
    EXPECT_EQ(RLEWExpand(RLEWCompress(plane, kTag), plane.size() * 2, kTag), plane);
  }
}

TEST(RlewTest, ExpandRejectsDataThatEndsEarlyOrRunsPastTheSize) {
  // Two words are four bytes, but six are asked for.
  Bytes shortData = BytesFromWords(Words{1, 2});
  try {
    RLEWExpand(shortData, 6, kTag, "MAPTEMP.VN4");
    FAIL() << "expected an error";
  } catch (const FormatError& e) {
    EXPECT_EQ(e.fileName(), "MAPTEMP.VN4");
  }
  // A run of five words against room for four (8 bytes), then a token that stops before its value.
  EXPECT_THROW(RLEWExpand(BytesFromWords(Words{kTag, 5, 1}), 8, kTag, "X"), FormatError);
  EXPECT_THROW(RLEWExpand(BytesFromWords(Words{kTag, 2}), 4, kTag, "X"), FormatError);
  // A zero count writes nothing; the expansion goes on.
  EXPECT_EQ(RLEWExpand(BytesFromWords(Words{kTag, 0, 9, 4}), 2, kTag), (Words{4}));
}

// An odd byte length asks for its whole words only: the half word is not produced.
TEST(RlewTest, AnOddByteLengthExpandsToTheWholeWordsBelowIt) {
  // 7 bytes hold three whole words; below, 1 byte holds none.
  EXPECT_EQ(RLEWExpand(BytesFromWords(Words{1, 2, 3, 4}), 7, kTag), (Words{1, 2, 3}));
  // A run that fills the three words ends the expansion; a fourth word is not read.
  EXPECT_EQ(RLEWExpand(BytesFromWords(Words{kTag, 3, 9}), 7, kTag), (Words{9, 9, 9}));
  EXPECT_TRUE(RLEWExpand(BytesFromWords(Words{5}), 1, kTag).empty());
}

// The count is a single byte, so 600 is split into 255 + 255 + 90. The three 2s stay literal while
// the lone tag still costs a full token.
TEST(ByteRleTest, SplitsLongRunsAt255AndEscapesTheTag) {
  Bytes plane(600, 0x11);
  EXPECT_EQ(ByteRLECompress(plane, 0xCD), (Bytes{0xCD, 255, 0x11, 0xCD, 255, 0x11, 0xCD, 90, 0x11}));
  EXPECT_EQ(ByteRLEExpand(ByteRLECompress(plane, 0xCD), 600, 0xCD), plane);
  EXPECT_EQ(ByteRLECompress(Bytes{1, 0xCD, 2, 2, 2}, 0xCD), (Bytes{1, 0xCD, 1, 0xCD, 2, 2, 2}));
  EXPECT_THROW(ByteRLEExpand(Bytes{0xCD, 10, 1}, 5, 0xCD, "MAPTHEAD.VN4"), FormatError);
  EXPECT_THROW(ByteRLEExpand(Bytes{1, 2}, 5, 0xCD, "MAPTHEAD.VN4"), FormatError);
}

}  // namespace
}  // namespace kit

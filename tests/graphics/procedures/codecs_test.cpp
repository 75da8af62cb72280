// The LZW decoder and the run-length codings of the episodes without a graphics archive.
#include <gtest/gtest.h>

#include <random>

#include "graphics/archive/archive_files.h"
#include "graphics/archive/lzw.h"
#include "graphics/images/runlength.h"
#include "shared/files.h"
#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/graphics/procedures/own_files_support.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::Bytes;
using test::PackLzwCodes;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The fixed seed gives the same bytes in each run, so a failure can be repeated. A small range
// makes long repeats likely, while 256 gives data that hardly packs.
Bytes RandomBytes(std::size_t n, unsigned seed, int range = 256) {
  std::mt19937 r(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(r() % static_cast<unsigned>(range));
  return b;
}

// Codes start at 9 bits; 257 ends the stream and 258 is the first free entry. In the second case
// 258 is used before it exists, so it stands for the previous string plus its own first byte: "A",
// then "AA". Code 300 is handled the same way but counted as a disruption.
TEST(Lzw, CodeCases) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> codes;
    std::string output;
    // True when the decoder stopped at code 257 rather than by running out of bits.
    bool ended;
    int disrupts;
  };
  const Case cases[] = {
      {"a dictionary entry", {65, 66, 258, 257}, "ABAB", true, 0},
      {"a code defined by its own use", {65, 258, 257}, "AAA", true, 0},
      {"an undefined code beyond the next free one", {65, 66, 300, 257}, "ABBB", true, 1},
      // The 5 bits after the last code are read as one more code, its missing bits 0.
      {"no end code", {65, 66, 67}, std::string("ABC\0", 4), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LzwResult r = LzwDecode(PackLzwCodes(c.codes));
    // The comparison includes zero bytes, which the case without an end code needs: 27 bits of
    // codes leave 5 in the fourth byte, and they decode to a 0.
    EXPECT_EQ(kit::ToString(r.output), c.output);
    EXPECT_EQ(r.ended, c.ended);
    EXPECT_EQ(r.disrupts, c.disrupts);
    EXPECT_FALSE(r.unsupported);
  }
}

TEST(Lzw, CodesWidenAfter253EntriesAndTheDictionaryFillsUp) {
  // 300 single-byte codes: the 255th is read with 10 bits, after 253 entries.
  std::vector<std::uint32_t> codes;
  // All values are below 256, so none needs the dictionary, and a wrong code width would show
  // directly as a wrong byte. The first code adds no entry; after 254 codes the entries 258 to 510
  // are in use.
  for (std::uint32_t i = 0; i < 300; ++i) codes.push_back((i * 7) % 256);
  codes.push_back(257);
  LzwResult r = LzwDecode(PackLzwCodes(codes));
  ASSERT_EQ(r.output.size(), 300u);
  for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(r.output[i], (i * 7) % 256) << i;
  EXPECT_TRUE(r.ended);

  // Enough data for every width up to 12 bits and a full dictionary.
  for (int range : {4, 256}) {
    const Bytes data = RandomBytes(40000, 7, range);
    LzwResult big = LzwDecode(test::LzwEncode(data));
    EXPECT_EQ(big.output, data) << range;
    EXPECT_TRUE(big.ended);
  }
}

TEST(Lzw, AStreamThatUnpacksToMoreThanAnyGameFileIsRefused) {
  // After the dictionary is full, every code repeats the longest entry (a run of one byte).
  std::vector<std::uint32_t> codes = {0};
  // Each code names the entry that is just being defined, so every string is one zero longer than
  // the last: 258 is 2 bytes, 4095 is 3839.
  for (std::uint32_t c = 258; c < 4096; ++c) codes.push_back(c);
  // 6000 more codes of 3839 bytes add about 23 million bytes to the roughly 7.4 million before
  // them.
  codes.resize(codes.size() + 6000, 4095);
  LzwResult r = LzwDecode(PackLzwCodes(codes));
  EXPECT_TRUE(r.tooLarge);
  // The output may pass the limit by the entry being written; 4096 leaves room for the longest
  // one.
  EXPECT_LE(r.output.size(), lzw::kLargestOutput + 4096);
}

TEST(Lzw, ALastCodeCutShortReadsItsMissingBitsAsZero) {
  Bytes packed = PackLzwCodes({65, 66});  // 6 + 3 bytes: 18 bits of codes
  packed.pop_back();                       // 16 bits: the second code has 7 of its 9 bits
  LzwResult r = LzwDecode(packed);
  // 66 is 001000010; without its last two bits it reads as 001000000, which is 64, the "@".
  EXPECT_EQ(kit::ToString(r.output), "A@");  // 0010000 + 00
  EXPECT_FALSE(r.ended);
}

TEST(Lzw, UnpackFileWritesTheCopyAndReportsTheEnd) {
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  kit::CaptureConsole console;
  Context ctx(console);
  ctx.settings.extension = ".VN2";
  kit::test::WriteBytes(dir / "EGALATCH.VN2", PackLzwCodes({65, 66, 258, 257}));
  kit::test::WriteBytes(dir / "EGASPRIT.VN2", PackLzwCodes({65, 66}));
  // The copy's name is the first four letters of the packed file's name plus the extension.
  EXPECT_EQ(LzwUnpackFile(ctx, "EGALATCH.VN2"), "EGAL.VN2");
  EXPECT_EQ(LzwUnpackFile(ctx, "EGASPRIT.VN2"), "EGAS.VN2");
  EXPECT_EQ(console.output(),
            "EGALATCH.VN2 is LZW compressed, decompressing...done\n"
            "EGASPRIT.VN2 is LZW compressed, decompressing...out of data.\n");
  EXPECT_EQ(kit::test::ReadText(dir / "EGAL.VN2"), "ABAB");
  EXPECT_EQ(kit::test::ReadText(dir / "EGAS.VN2"), std::string("AB\0", 3));  // padding bits read as a code

  // A copy that would be the packed file itself is refused and the file left alone.
  kit::test::WriteBytes(dir / "GFXS.VN2", PackLzwCodes({65, 257}));
  // GFXS has just four letters, so the shortened name is the name of the packed file.
  EXPECT_THROW(LzwUnpackFile(ctx, "GFXS.VN2"), kit::FileError);
  EXPECT_EQ(kit::test::ReadBytes(dir / "GFXS.VN2"), PackLzwCodes({65, 257}));
}

TEST(Lzw, Code256EndsTheRunWithErrorDat) {
  // Code 256 comes once before any output and once after "AB", so ERROR.DAT must be empty in the
  // first case and hold those two bytes in the second.
  for (const std::vector<std::uint32_t>& codes : {std::vector<std::uint32_t>{256, 65}, {65, 66, 256, 67}}) {
    test::GameFolder f;
    test::OwnGame g = test::BuildLatchGame(2, {.lzw = true});
    f.Put(g);
    // Must follow f.Put(g), which would otherwise overwrite this damaged file with the game's own.
    f.Put("EGALATCH.VN2", PackLzwCodes(codes));
    test::Outcome o = test::RunOn(2);
    EXPECT_EQ(o.status, kExitFatal);
    EXPECT_NE(o.output.find("EGALATCH.VN2 is LZW compressed, decompressing...\nLZW error in Vorn data!\n"),
              std::string::npos)
        << o.output;
    EXPECT_EQ(kit::test::ReadText(f.dir / "ERROR.DAT"), codes[0] == 256 ? "" : "AB");
    // The run has to stop before the first picture is exported.
    EXPECT_FALSE(fs::exists(f.gfx() / "1BMP0000.BMP"));
  }
}

// A packet is 0xFE, a count and a byte. It takes 3 bytes, so it pays from four equal bytes on, but
// 0xFE itself needs one even when it stands alone, or it would be read as a packet's start. The
// count is at most 255, so 259 bytes become packets of 255 and 4.
TEST(RleFe, PacketCases) {
  struct Case {
    const char* what;
    Bytes data;
    Bytes stream;  // after the length
  };
  auto run = [](std::size_t n, std::uint8_t b) { return Bytes(n, b); };
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"255 equal bytes", run(255, 7), {0xFE, 255, 7}},
      {"256 equal bytes", run(256, 7), {0xFE, 255, 7, 7}},
      {"259 equal bytes", run(259, 7), {0xFE, 255, 7, 0xFE, 4, 7}},
      {"three equal bytes stay literal", run(3, 7), {7, 7, 7}},
      {"four make a packet", run(4, 7), {0xFE, 4, 7}},
      {"a single 0xFE", run(1, 0xFE), {0xFE, 1, 0xFE}},
      {"two 0xFE", run(2, 0xFE), {0xFE, 2, 0xFE}},
      {"three 0xFE", run(3, 0xFE), {0xFE, 3, 0xFE}},
      {"a mixture", join(join(Text("AB"), run(5, 0)), Text("C")), {'A', 'B', 0xFE, 5, 0, 'C'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The length is little-endian; two bytes are enough for these cases, with 259 as 3, 1, 0, 0.
    Bytes expected = {static_cast<std::uint8_t>(c.data.size()), static_cast<std::uint8_t>(c.data.size() >> 8), 0, 0};
    expected.insert(expected.end(), c.stream.begin(), c.stream.end());
    EXPECT_EQ(RleFeEncode(c.data), expected);
    EXPECT_EQ(RleFeDecode(expected, "X"), c.data);
  }
}

TEST(RleFe, RoundTripAndCutPackets) {
  for (int range : {2, 256}) {
    Bytes data = RandomBytes(5000, 3, range);
    // 700 bytes of 0xFE need several packets in a row: 255, 255 and 190.
    data.insert(data.end(), 700, 0xFE);
    EXPECT_EQ(RleFeDecode(RleFeEncode(data), "X"), data);
  }
  // The packet ends after its count, without the byte to repeat.
  EXPECT_THROW(RleFeDecode(Bytes{1, 0, 0, 0, 0xFE, 3}, "X"), kit::FormatError);
  // Two bytes are too short even for the 4-byte length.
  EXPECT_THROW(RleFeDecode(Bytes{1, 0}, "X"), kit::FormatError);
}

// A control byte below 128 means a run of that value plus 3, so 127 stands for 130 bytes and 5 for
// 8. The first four bytes are the length, 0x8000.
TEST(RleVorn, OneColourPacksToRunsOf130) {
  const Bytes packed = RleVornEncode(Bytes(32768, 0));
  Bytes expected = {0x00, 0x80, 0, 0};
  for (int i = 0; i < 252; ++i) expected.insert(expected.end(), {127, 0});
  expected.insert(expected.end(), {5, 0});  // 32768 = 252 * 130 + 8
  EXPECT_EQ(packed, expected);
  EXPECT_EQ(RleVornDecode(packed, "X"), Bytes(32768, 0));
}

TEST(RleVorn, PacketCases) {
  Bytes counting(300);
  // Neighbouring values differ, even where the count wraps from 255 to 0, so there is no run to
  // pack.
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
  // A control byte n from 128 up announces n - 127 literals, at most 128. The 300 bytes (0x012C)
  // are therefore split into 128, 128 and 44.
  Bytes literals = {0x2C, 0x01, 0, 0, 255};
  literals.insert(literals.end(), counting.begin(), counting.begin() + 128);
  literals.push_back(255);
  literals.insert(literals.end(), counting.begin() + 128, counting.begin() + 256);
  literals.push_back(127 + 44);
  literals.insert(literals.end(), counting.begin() + 256, counting.end());
  EXPECT_EQ(RleVornEncode(counting), literals);
  // Two equal bytes stay literal (129 is two literals), while three make a run with control byte
  // 0.
  EXPECT_EQ(RleVornEncode(Text("AABBBC")), (Bytes{6, 0, 0, 0, 129, 'A', 'A', 0, 'B', 128, 'C'}));
  // The pair "BB" joins the literal before it, giving one packet of three.
  EXPECT_EQ(RleVornEncode(Text("ABB")), (Bytes{3, 0, 0, 0, 130, 'A', 'B', 'B'}));

  for (int range : {2, 256}) {
    const Bytes data = RandomBytes(32768, 11, range);
    EXPECT_EQ(RleVornDecode(RleVornEncode(data), "X"), data);
  }
  EXPECT_THROW(RleVornDecode(Bytes{8, 0, 0, 0, 2, 1}, "X"), kit::FormatError);      // 5 of 8 bytes
  // 135 announces 8 literals, but two follow.
  EXPECT_THROW(RleVornDecode(Bytes{8, 0, 0, 0, 135, 1, 2}, "X"), kit::FormatError);  // literals cut short
}

}  // namespace
}  // namespace vexilo

// The archive reader's pieces: names, header widths, chunk cutting, the searches in the
// executable, and class discovery on archives the end-to-end tests do not build.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/archive/executable.h"
#include "graphics/archive/graphics_archive.h"
#include "graphics/base/error.h"
#include "tests/graphics/archive/archive_fixture.h"

namespace vexilo {
namespace {

using test::BuildArchive;
using test::Explicit;
using test::EmptyChunk;
using test::Implicit;

TEST(ArchiveNames, ExtensionIsAddedUnlessTheNameHasOne) {
  EXPECT_EQ(ArchiveDataName("EGAGRAPH", ".VN4"), "EGAGRAPH.VN4");
  EXPECT_EQ(ArchiveDataName("LUMBRIX.EGA", ".LBX"), "LUMBRIX.EGA");
  EXPECT_EQ(ArchiveDataName(".EGA", ".LBX"), ".EGA.LBX");  // a point in the first place does not count
  EXPECT_EQ(HeaderDataName("EGAHEAD", ".KRP"), "EGAHEAD.KRP");
  EXPECT_EQ(HeaderDataName("MYHEAD.DAT", ".KRP"), "MYHEAD.DAT");
}

TEST(ArchiveHeader, EntriesAreWidenedFromThreeBytes) {
  struct Case {
    const char* what;
    kit::Bytes header;
    std::vector<std::uint32_t> entries;
  } cases[] = {
      {"3-byte entries with an empty one", {0, 0, 0, 0x10, 0, 0, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x05},
       {0, 0x10, archive::kEmptyEntry, 0x051234}},
      {"4-byte entries", {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 0x20, archive::kEmptyEntry}},
      // A 3-byte header whose chunk 1 offset (0x100) has a low byte of 0 reads as 4-byte entries.
      {"low byte 0 misread", {0, 0, 0, 0x00, 0x01, 0, 0x20, 0x01, 0}, {0, 0x01200001}},
      {"incomplete last entry ignored", {0, 0, 0, 0x10, 0, 0, 0x20}, {0, 0x10}},
  };
  for (const auto& c : cases) EXPECT_EQ(HeaderEntries(c.header, "H"), c.entries) << c.what;
  EXPECT_THROW(HeaderEntries(kit::Bytes{0, 0, 0}, "H"), kit::FormatError);
}

TEST(ArchiveChunks, AChunkEndsAtTheNextPositiveOffset) {
  const kit::Bytes archive = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::uint32_t> entries = {0, archive::kEmptyEntry, 0, 3, 6, 8};
  auto cut = [&](std::size_t i) {
    auto s = CutChunk(archive, entries, i, "A");
    return kit::Bytes(s.begin(), s.end());
  };
  EXPECT_EQ(cut(0), (kit::Bytes{1, 2, 3}));  // the empty entry and the entry of 0 are passed over
  EXPECT_EQ(cut(3), (kit::Bytes{4, 5, 6}));
  EXPECT_EQ(cut(4), (kit::Bytes{7, 8}));
  EXPECT_TRUE(cut(5).empty());  // the last entry: the archive's end
  EXPECT_THROW(CutChunk(archive, {0, 9}, 0, "A"), kit::FormatError);
  EXPECT_THROW(CutChunk(archive, {9, 12}, 0, "A"), kit::FormatError);
  EXPECT_THROW(CutChunk(archive, {5, 2}, 0, "A"), kit::FormatError);
  try {
    CutChunk(archive, {0, 9}, 0, "GAME\\EGAGRAPH.VN4");
  } catch (const kit::FormatError& e) {
    EXPECT_EQ(e.fileName(), "GAME\\EGAGRAPH.VN4");
  }
}

GameExecutable Exe(kit::Bytes bytes) { return GameExecutable{"GAME.EXE", std::move(bytes)}; }

TEST(ExecutableSearch, HeaderIsWalkedBackToItsZeroEntry) {
  // 3-byte entries: the byte before the length's occurrence equals its third byte.
  kit::Bytes narrow = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0x34, 0x12, 0x00};
  EXPECT_EQ(HeaderFromExecutable(Exe(test::BuildExecutable(narrow, {})), 0x1234), narrow);
  // 4-byte entries: the byte before (0) differs from the length's third byte (1).
  kit::Bytes wide = {0, 0, 0, 0, 0x10, 0, 0, 0, 0x34, 0x12, 0x01, 0};
  EXPECT_EQ(HeaderFromExecutable(Exe(test::BuildExecutable(wide, {})), 0x011234), wide);

  auto code18 = [](const GameExecutable& exe, std::uint32_t length) {
    try {
      HeaderFromExecutable(exe, length);
    } catch (const VexiloError& e) {
      return e.code() == 18 && e.fileName() == exe.path;
    }
    return false;
  };
  EXPECT_TRUE(code18(Exe(test::BuildExecutable(narrow, {})), 0x4321));  // the length is nowhere
  // No zero entry before position 1000: the walk runs off.
  kit::Bytes early(1100, 0x11);
  early[1050] = 0x34, early[1051] = 0x12, early[1052] = 0x00;
  EXPECT_TRUE(code18(Exe(early), 0x1234));
}

TEST(ExecutableSearch, FirstDictionaryThatReadsThePictureTableIsTaken) {
  const auto e = test::MakeSyntheticEpisode(true);
  const auto a = BuildArchive(e.chunks);
  const std::span<const std::uint8_t> sample = std::span<const std::uint8_t>(a.graph).subspan(4, 10);
  std::string output;
  const ProgressText progress = [&](std::string_view text) { output += text; };

  // A mark too close to the start to hold a dictionary, a dictionary that decodes to zeros,
  // a mark whose tree points outside itself, then the real one.
  kit::Bytes broken = test::ZeroDictionary();
  broken[0] = 0xFF, broken[1] = 0x7F;
  kit::Bytes exe = test::BuildExecutable({}, {test::ZeroDictionary(), broken, a.dictionary});
  const kit::Bytes mark = {0xFD, 0x01, 0, 0, 0, 0};
  std::copy(mark.begin(), mark.end(), exe.begin() + 100);
  const kit::HuffmanDictionary found = FindDictionaryInExecutable(Exe(exe), sample, progress);
  EXPECT_EQ(found.ToBytes(), a.dictionary);
  EXPECT_EQ(output, "Found a DICT, testing...\nFound a DICT, testing...\nFound a DICT, testing...\n"
                    "Found a DICT, testing...\n");

  try {
    FindDictionaryInExecutable(Exe(test::BuildExecutable({}, {test::ZeroDictionary()})), sample, progress);
    ADD_FAILURE() << "no dictionary should pass";
  } catch (const VexiloError& err) {
    EXPECT_EQ(err.code(), 18);
  }
  EXPECT_TRUE(LooksLikePictureTable(kit::Bytes{1, 0, 2, 0, 255, 0, 9, 0}));
  EXPECT_FALSE(LooksLikePictureTable(kit::Bytes{1, 0, 2, 0, 255, 0, 9}));
  EXPECT_FALSE(LooksLikePictureTable(kit::Bytes{1, 0, 0, 0, 255, 0, 9, 0}));
  EXPECT_FALSE(LooksLikePictureTable(kit::Bytes{1, 0, 2, 1, 255, 0, 9, 0}));
}

// A small archive: tables, one font, one bitmap, no sprites, the two 8x8 chunks, then `tiles`.
struct Small {
  std::vector<test::FixtureChunk> chunks;
  Small() {
    kit::Bytes font(800, 0);
    font[66] = 0x02, font[67] = 0x03;  // 770
    chunks = {Explicit({1, 0, 1, 0}), Explicit({}), Explicit(font), Explicit({0, 0, 0, 0}), Implicit(kit::Bytes(32, 1)),
              Implicit(kit::Bytes(40, 2))};
  }
  GraphicsArchive Decode(std::string* output = nullptr) const {
    const auto a = BuildArchive(chunks, /*identity=*/true);
    std::string text;
    auto archive = DecodeArchive(a.graph, HeaderEntries(a.header, "H"), kit::HuffmanDictionary(), "A", "H",
                                 [&](std::string_view t) { text += t; });
    if (output) *output = text;
    return archive;
  }
};

TEST(ArchiveDiscovery, MissingClassesAreEmptyAndEmptyEntriesStayEmpty) {
  // No masked 16x16 tile and no misc chunk: both classes end at the last entry.
  Small s;
  for (int i = 0; i < 3; ++i) s.chunks.push_back(Implicit(kit::Bytes(128, 3)));
  s.chunks.push_back(EmptyChunk());
  std::string output;
  const GraphicsArchive a = s.Decode(&output);
  EXPECT_EQ(output,
            "Decompressing...Fonts start at 2 ...\nBitmaps start at 3 ...\nTherefore masked bitmaps start at 4 ...\n"
            "Sprites start at 4 ...\n8x8 tiles start at 4 ...\nTotal number of chunks is 10 \n");
  EXPECT_EQ(a.classes.masked16Start, 10);
  EXPECT_EQ(a.classes.miscStart, 10);
  EXPECT_TRUE(a.Chunk(9).empty());
  EXPECT_EQ(a.Chunk(6).size(), 128u);
  EXPECT_TRUE(a.Chunk(4000).empty());
}

TEST(ArchiveDiscovery, ArchivesThatDoNotFitTheirTablesAreRefused) {
  auto fails = [](const Small& s) {
    try {
      s.Decode();
    } catch (const kit::FormatError& e) {
      return e.fileName() == "A";
    }
    return false;
  };
  Small noFont;
  noFont.chunks[2] = Explicit(kit::Bytes(800, 1));
  EXPECT_TRUE(fails(noFont));
  Small bigTable;  // 300 bitmaps in a table, but the archive ends long before
  bigTable.chunks[0] = Explicit(kit::Bytes(1200, 1));
  EXPECT_TRUE(fails(bigTable));
  Small absurd;  // the bitmap states a length its 4 coded bytes cannot hold
  auto a = BuildArchive(absurd.chunks, true);
  a.graph[HeaderEntries(a.header, "H")[3] + 3] = 0x10;
  for (auto extent : {kit::DecodeExtent::Everything, kit::DecodeExtent::Classes})
    EXPECT_THROW(DecodeArchive(a.graph, HeaderEntries(a.header, "H"), kit::HuffmanDictionary(), "A", "H",
                               [](std::string_view) {}, extent),
                 kit::FormatError);
}

// Decoding only what the discovery reads finds what decoding everything finds, and says so the
// same way; the 8x8 tile chunks come whole, the pictures are not decoded until asked for.
TEST(ArchiveDiscovery, TheClassesAloneAreFoundAsFromEveryChunk) {
  const std::pair<const char*, std::vector<test::FixtureChunk>> archives[] = {
      {"episode", test::MakeSyntheticEpisode(true).chunks},
      {"episode without masked bitmaps", test::MakeSyntheticEpisode(false).chunks},
      {"large archive", test::MakeLargeArchive()},
  };
  for (const auto& [what, chunks] : archives) {
    const auto a = BuildArchive(chunks);
    const auto dictionary = kit::HuffmanDictionary::Load(a.dictionary, "D");
    std::string allText, classesText;
    const GraphicsArchive all = DecodeArchive(a.graph, HeaderEntries(a.header, "H"), dictionary, "A", "H",
                                              [&](std::string_view t) { allText += t; });
    const GraphicsArchive classes = DecodeArchive(a.graph, HeaderEntries(a.header, "H"), dictionary, "A", "H",
                                                  [&](std::string_view t) { classesText += t; },
                                                  kit::DecodeExtent::Classes);
    const kit::ChunkClasses &x = all.classes, &y = classes.classes;
    EXPECT_EQ(std::vector({x.fontsStart, x.bitmapsStart, x.maskedStart, x.spritesStart, x.tile8Start, x.masked16Start,
                           x.miscStart, x.last}),
              std::vector({y.fontsStart, y.bitmapsStart, y.maskedStart, y.spritesStart, y.tile8Start, y.masked16Start,
                           y.miscStart, y.last}))
        << what;
    EXPECT_EQ(classesText, allText) << what;
    for (int t : {x.tile8Start, x.tile8Start + 1})
      EXPECT_TRUE(std::ranges::equal(classes.Chunk(t), all.Chunk(t))) << what << ", chunk " << t;
    // The first bitmap is read as far as a font's glyph offset, the next not at all.
    EXPECT_LE(classes.Chunk(x.bitmapsStart).size(), 68u) << what;
    EXPECT_FALSE(all.Chunk(x.bitmapsStart + 1).empty()) << what;
    EXPECT_TRUE(classes.Chunk(x.bitmapsStart + 1).empty()) << what;
    EXPECT_TRUE(classes.Chunk(x.miscStart).empty()) << what;
    // Decoded when asked for, every chunk is the one decoding everything gives.
    DecodingArchive lazy(a.graph, HeaderEntries(a.header, "H"), dictionary, "A", "H", [](std::string_view) {});
    EXPECT_EQ(lazy.classes().miscStart, x.miscStart) << what;
    for (int i = static_cast<int>(all.chunks.size()); i-- > 0;)
      EXPECT_TRUE(std::ranges::equal(lazy.Chunk(i), all.Chunk(i))) << what << ", chunk " << i;
  }
}

}  // namespace
}  // namespace vexilo

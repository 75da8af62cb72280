// The sample released episode is a game the kit takes for a released one: released_sample
// writes its three files, the import finds the graphics header, the dictionary and the map
// header inside its executable, the project holds the MOX game's levels as they were drawn
// (their foreground pictures after one row of icons), and the masked tiles the maps use come
// right after that row.

#include "mapedit/sample/sample_episode.h"

#include <gtest/gtest.h>

#include "levconv/sample/mox_game.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/records.h"
#include "shared/chunk_header.h"
#include "shared/files.h"
#include "shared/huffman.h"
#include "tests/support/testsupport.h"

namespace qor5::sample {
namespace {

const char* const kRelease[] = {"VORN5E.EXE", "GAMEMAPS.VN5", "EGAGRAPH.VN5"};

// The sample is followed from end to end: the program writes it, qor5 imports it, and the maps and
// tiles read back from the project are compared with the drawings they were made from.
TEST(SampleEpisode, ImportsWithEveryHeaderFoundInItsExecutableAndHoldsTheSampleLevels) {
  kit::test::TempDir dir;
  const auto written = kit::test::RunProgram("released_sample", {"GAME"}, dir.path());
  ASSERT_EQ(written.status, 0) << written.output;
  EXPECT_EQ(written.output, "Sample released episode written in GAME: VORN5E.EXE, GAMEMAPS.VN5, EGAGRAPH.VN5\n");
  const std::string folder = dir.path().string() + "/GAME/";
  kit::test::TempDir other;
  // The same episode written by a direct call into another folder. Its files must equal the
  // program's byte for byte, and its maps serve for the comparison further down.
  const ReleasedGame made = WriteSampleEpisode(other.path().string());
  // Read before the import, which adds files of its own to the folder; the count of three thus
  // also shows that the program writes nothing else.
  const std::map<std::string, kit::Bytes> release = kit::test::FilesBelow(dir.path() / "GAME");
  ASSERT_EQ(release.size(), 3u);
  for (const char* name : kRelease) EXPECT_EQ(release.at(name), kit::ReadFile(other.path().string() + "/" + name)) << name;

  // The import runs inside the game's folder and has just the three files to work from, so the
  // headers and the dictionary must come out of the executable.
  const auto imported = kit::test::RunProgram("qor5", {"--import-game", "VN5"}, dir.path() / "GAME");
  ASSERT_EQ(imported.status, 0) << imported.output;
  for (const char* line : {"Wrote EGAHEAD.VN5: the graphics header found in VORN5E.EXE",
                           "Wrote EGADICT.VN5: the dictionary found in VORN5E.EXE",
                           "map header from VORN5E.EXE at byte 48)",
                           "Icon rows: 1 (18 icons). The info values below 18, the smallest foreground tile the maps "
                           "use, count as icons: 3 values, 1 to 3.",
                           "GAMEMAPS.VN5: qor5 --torvicize VN5 writes it back byte for byte."})
    EXPECT_NE(imported.output.find(line), std::string::npos) << line << "\n" << imported.output;

  // The levels as drawn for the MOX game, the foreground's pictures numbered from tile 18.
  MapProject project(kSampleExt, MapProjectOptions{folder, nullptr, nullptr, nullptr});
  project.Open(false);
  const std::vector<zunder3::sample::SampleLevel> levels = zunder3::sample::SampleLevels();
  ASSERT_EQ(made.maps.size(), levels.size());
  // Planes 0 and 2 must come back unchanged. Plane 1 is renumbered, so its cells are compared one
  // by one.
  for (const auto& l : levels) {
    SCOPED_TRACE(l.name);
    const MapData map = project.ReadMap(l.slot);
    EXPECT_EQ(map.record.Name(), l.name);
    EXPECT_EQ(map.record.width, l.width);
    EXPECT_EQ(map.record.height, l.height);
    EXPECT_EQ(map.planes[0], l.planes[0]);
    EXPECT_EQ(map.planes[2], l.planes[2]);
    ASSERT_EQ(map.planes[1].size(), l.planes[1].size());
    for (std::size_t c = 0; c < l.planes[1].size(); ++c) {
      const std::uint16_t mox = l.planes[1][c];
      // Zero means no foreground tile and stays zero. Other values are moved by a fixed distance:
      // the MOX game's first foreground tile becomes kSampleFirstPicture, the next one the number
      // after it.
      EXPECT_EQ(map.planes[1][c], mox ? mox - zunder3::sample::kFirstForegroundTile + kSampleFirstPicture : 0)
          << "cell " << c;
    }
    EXPECT_EQ(map.planes, made.maps.at(l.slot).planes);
  }

  // The tiles' chunks: the Vexilo sample's 16x16 tiles, and masked tile 18 the first picture.
  const GfxInfo gfx = GfxInfo::Parse(kit::ByteReader(kit::ReadFile(folder + "GFXINFOE.VN5"), "GFXINFOE.VN5"));
  const zunder3::sample::SampleTiles drawn = zunder3::sample::DrawnTiles();
  EXPECT_EQ(gfx.tiles[1], drawn.tiles.size());
  // Masked tiles come in whole rows of 18, so the count must divide evenly.
  EXPECT_EQ(gfx.maskedTiles[1] % 18, 0);
  // The offsets and the dictionary are the files the import wrote, while the archive is the one
  // released; the tiles expand correctly only if these fit together.
  const auto offsets = kit::ReadChunkOffsets3(kit::ReadFile(folder + "EGAHEAD.VN5"), "EGAHEAD.VN5");
  const auto dictionary = kit::HuffmanDictionary::Load(kit::ReadFile(folder + "EGADICT.VN5"), "EGADICT.VN5");
  EXPECT_FALSE(dictionary.IsIdentity()) << "the archive is packed with a code fitted to it";
  const kit::Bytes& archive = release.at("EGAGRAPH.VN5");
  // Expands one chunk from its offset in the archive to the given number of bytes. A 16x16 tile
  // takes 2 bytes for each of 16 rows in 4 planes, 128 in all; a masked tile has a mask plane as
  // well, which makes 160.
  auto tile = [&](std::size_t chunk, std::size_t bytes) { return kit::HuffmanExpand(dictionary, archive, offsets.at(chunk), bytes); };
  EXPECT_EQ(tile(gfx.firstTile[1] + 1u, 128), drawn.tiles[1]);
  EXPECT_EQ(tile(gfx.firstMaskedTile[1] + 1u, 160), drawn.masked[1]) << "the first icon";
  // The first picture after the icon row must be the drawing of the MOX game's first foreground
  // tile, which ties the renumbering of the maps to the order of the tiles.
  EXPECT_EQ(tile(gfx.firstMaskedTile[1] + kSampleFirstPicture, 160), drawn.masked[zunder3::sample::kFirstForegroundTile]);
}

// The expected file is put together here from its parts, the program image, the archive's header,
// its dictionary and four zero bytes, and compared with the executable that was written.
TEST(SampleEpisode, ItsExecutableIsTheReleasedGameWithTheArchivesHeaderAndDictionaryAfterItsLoadModule) {
  kit::test::TempDir dir;
  const ReleasedGame g = WriteSampleEpisode(dir.path().string());
  const ReleasedArchive archive = SampleArchive();
  const std::span<const std::uint8_t> program = ReleasedGameImage();
  // The MZ header's size of the file: the program alone, which DOS loads.
  const kit::ByteReader in(g.executable, kSampleExecutable);
  // An MZ header keeps the number of 512-byte pages at byte 4 and the bytes used in the last page
  // at byte 2. Three pages with 100 bytes in the last would make 2 * 512 + 100 = 1124. The
  // appended data must not be counted, or DOS would take it for part of the program.
  EXPECT_EQ((in.u16At(4) - 1u) * 512u + in.u16At(2), program.size());
  kit::Bytes after = archive.header;
  after.insert(after.end(), archive.dictionary.begin(), archive.dictionary.end());
  after.insert(after.end(), 4, 0);
  // The size is settled first because the comparison after it reads as many bytes from the
  // executable as "after" holds.
  ASSERT_EQ(g.executable.size(), program.size() + after.size());
  EXPECT_TRUE(std::equal(after.begin(), after.end(), g.executable.begin() + static_cast<std::ptrdiff_t>(program.size())));
  // Just the first kOffsetsSize bytes of the map header are looked for in the image.
  EXPECT_TRUE(std::equal(g.gameHeader.begin(), g.gameHeader.begin() + GameHeader::kOffsetsSize,
                         g.executable.begin() + kReleasedGameHeaderAt))
      << "the map header in the image";
  // Twelve characters are the length of the name without a closing zero.
  EXPECT_EQ(std::string(g.executable.begin() + kReleasedGameModule, g.executable.begin() + kReleasedGameModule + 12),
            "GAMEMAPS.VN5");
}

// Asking for help succeeds in capitals too, while two folders are a wrong call with status 2. Both
// print the usage, and the fresh folder of each case must still be empty afterwards.
TEST(SampleEpisode, ReleasedSampleAnswersHelpWithItsUsageAndWritesNothingOnAWrongCall) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {{{"--help"}, 0}, {{"-h"}, 0}, {{"--HELP"}, 0}, {{"A", "B"}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    kit::test::TempDir dir;
    const auto r = kit::test::RunProgram("released_sample", c.args, dir.path());
    EXPECT_EQ(r.status, c.status);
    // Searching backwards from position 0 can match at the start alone, so this checks that the
    // output begins with the usage line.
    EXPECT_EQ(r.output.rfind("Usage: released_sample [FOLDER]\n", 0), 0u) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

}  // namespace
}  // namespace qor5::sample

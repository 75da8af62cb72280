/*
 * Tests the unpacking of tiles from a packed archive into extended memory, and their recovery
 * after a launch. A typical test builds an archive in memory, writes its header, dictionary and
 * graph files to the temporary folder, runs InstallGraphics through Install and compares the block
 * with the source tiles in ExpectTiles. The fake extended memory outlives the call, so leaked
 * blocks and free space can be checked after success, refusal, escape or an exception. KeptLaunch
 * plays a whole first run and leaves its blocks behind for ReclaimKeptGraphics, which must come
 * before the second InstallGraphics.
 */
#include "mapedit/core/tile_install.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>

#include "shared/chunk_header.h"
#include "shared/files.h"
#include "tests/mapedit/core/fixtures.h"
#include "tests/mapedit/core/project_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using test::FakeExtendedMemory;
using test::MakeTileArchive;
using test::TileArchive;
using test::WriteTileArchive;

// Records what the installation shows and answers the escape poll.
struct RecordingHooks : InstallHooks {
  std::vector<int> modes;
  int installing = 0, closed = 0, reinitialised = 0, polls = 0;
  int escapeAtPoll = -1;  // the poll (from 1) that answers true
  std::vector<std::size_t> left;
  void VideoModeFound(int mode) override { modes.push_back(mode); }
  void ShowInstalling() override { ++installing; }
  void ShowTilesLeft(std::size_t tiles) override { left.push_back(tiles); }
  // The increment comes first, so the first poll is number 1; the default -1 is never reached and
  // means no escape.
  bool EscapePressed() override { return ++polls == escapeAtPoll; }
  void CloseInstalling() override { ++closed; }
  void ShowReinitializing() override { ++reinitialised; }
};

// One installation's extended memory, installed graphics and hooks.
struct Install {
  FakeExtendedMemory xms;
  InstalledGraphics installed;
  RecordingHooks hooks;
  explicit Install(std::uint32_t freeKB = 4096) : xms(freeKB) {}
  InstallResult operator()(const InstallRequest& r) { return InstallGraphics(r, installed, xms, hooks); }
};

// Rounds up, as extended memory is handed out in whole KB: 1024 bytes give 1, 1025 give 2, 0 gives
// 0.
std::uint32_t KB(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + 1023) / 1024); }

class TileInstallTest : public ::testing::Test {
 protected:
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};

  static InstallRequest Request(const TileArchive& a, int mode = 1, bool fromMenu = true,
                                std::uint64_t conventional = 1u << 20) {
    InstallRequest r;
    r.ext = "VN4";
    r.videoMode = mode;
    r.fromMenu = fromMenu;
    r.gfx = a.gfx;
    r.tileSize = a.tileSize;
    // Decides where the packed data is read from. Passing 0 rules out conventional memory, since
    // no archive is smaller than 0 bytes.
    r.freeConventionalBytes = conventional;
    return r;
  }
  // The installed tiles read back from the block and compared with the archive's.
  static void ExpectTiles(const TileArchive& a, const InstalledTiles& got, FakeExtendedMemory& xms) {
    ASSERT_EQ(got.offsets.size(), a.Count());
    // Present tiles lie one after another with no gaps. An empty one is marked -1 and doesn't
    // advance the expected offset, and the final value must equal the block's size in bytes.
    std::int64_t expectAt = 0;
    for (std::size_t t = 0; t < a.Count(); ++t) {
      auto tile = a.Tile(t);
      if (!tile) {
        EXPECT_EQ(got.offsets[t], -1) << "tile " << t;
        continue;
      }
      ASSERT_EQ(got.offsets[t], expectAt) << "tile " << t;
      const kit::Bytes& block = xms.block(got.block);
      kit::Bytes stored(block.begin() + expectAt, block.begin() + expectAt + static_cast<std::ptrdiff_t>(tile->size()));
      EXPECT_EQ(stored, *tile) << "tile " << t;
      expectAt += static_cast<std::int64_t>(tile->size());
    }
    EXPECT_EQ(got.blockBytes, static_cast<std::uint32_t>(expectAt));
  }
};

TEST(TileBytes, EveryFamilyAndSizeHasItsDecodedSize) {
  struct Case {
    // A tile has a side of 8, 16 or 32 pixels for sizes 1 to 3. CGA takes 2 bits a pixel, EGA 4
    // planes and VGA a byte, so 8x8 needs 16, 32 and 64 bytes. The mask doubles CGA and VGA tiles
    // but adds one plane to EGA: 32 + 8 = 40.
    int family, size;
    std::size_t unmasked, masked;
  } cases[] = {
      {kCgaFamily, 1, 16, 32},  {kCgaFamily, 2, 64, 128},   {kCgaFamily, 3, 256, 512},
      {kEgaFamily, 1, 32, 40},  {kEgaFamily, 2, 128, 160},  {kEgaFamily, 3, 512, 640},
      {kVgaFamily, 1, 64, 128}, {kVgaFamily, 2, 256, 512},  {kVgaFamily, 3, 1024, 2048},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TileByteSize(c.family, c.size, false), c.unmasked) << c.family << "/" << c.size;
    EXPECT_EQ(TileByteSize(c.family, c.size, true), c.masked) << c.family << "/" << c.size;
  }
  EXPECT_EQ(LastIconValue(100, 4, 2), 100 + 4 * 18);
  EXPECT_EQ(LastIconValue(30, 2, 1), 30 + 2 * 36);
  EXPECT_EQ(LastIconValue(30, 3, 3), 30 + 3 * 7);
}

TEST_F(TileInstallTest, PackedSizesRunToTheNextNonEmptyChunk) {
  // Empty chunks between unmasked tiles, at the end of the unmasked ones, at the start of the
  // masked ones and as the last masked tile.
  const std::set<std::size_t> empty = {3, 4, 11, 12, 17};
  // Tiles 0 to 11 are unmasked and 12 to 17 masked. An empty chunk has no offset to measure to, so
  // the size of tile 2 runs to chunk 5, and that of tile 10 to chunk 13.
  TileArchive a = MakeTileArchive(2, kEgaFamily, 12, 6, empty);
  const ArchiveFileNames names = ArchiveFileNames::For("", 'E', "VN4");
  auto entries = kit::ReadChunkOffsets3(a.built.header, names.header);
  TileLayout layout = LayoutTiles(entries, a.gfx, 2, kEgaFamily, a.built.graph.size(), names);
  ASSERT_EQ(layout.TileCount(), 18u);
  std::uint64_t needed = 0;
  for (std::size_t t = 0; t < 18; ++t) {
    EXPECT_EQ(layout.Present(t), !empty.count(t)) << t;
    EXPECT_EQ(layout.packed[t], a.PackedSize(t)) << "tile " << t;
    // Nine unmasked and four masked tiles remain: 9 * 128 + 4 * 160 = 1792 bytes.
    if (!empty.count(t)) needed += t < 12 ? 128 : 160;
  }
  EXPECT_EQ(layout.NeededBytes(), needed);
  // The code was fitted to the data: tiles do not all pack to the same size.
  std::set<std::uint32_t> sizes(layout.packed.begin(), layout.packed.end());
  // More than three distinct sizes means the packed sizes vary within a kind, rather than being
  // one value each for empty, unmasked and masked tiles.
  EXPECT_GT(sizes.size(), 3u);
}

TEST_F(TileInstallTest, EveryPackedDataSourceInstallsTheSameTiles) {
  TileArchive a = MakeTileArchive(2, kEgaFamily, 40, 12, {5, 41});
  WriteTileArchive(a, "", 'E', "VN4");
  const std::uint64_t archive = a.built.graph.size();
  const std::uint64_t needed = 38 * 128 + 11 * 160;
  struct Case {
    const char* what;
    // The archive must be strictly smaller than the free conventional memory to be held there; at
    // equal size it goes to extended memory. In the last case extended memory is 1 KB short of
    // tiles plus copy, which leaves reading from the file.
    std::uint64_t conventional;
    std::uint32_t freeKB;
    PackedSource source;
  } cases[] = {
      {"archive smaller than conventional memory", archive + 1, 4096, PackedSource::Conventional},
      {"archive as large as conventional memory", archive, 4096, PackedSource::ExtendedCopy},
      {"no room in extended memory for a copy", 0, KB(needed) + KB(archive + 1) - 1, PackedSource::FileReads},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Install run(c.freeKB);
    InstallResult r = run(Request(a, 1, true, c.conventional));
    ASSERT_EQ(r.status, InstallStatus::Ok);
    EXPECT_EQ(r.source, c.source);
    EXPECT_FALSE(r.reused);
    ASSERT_TRUE(run.installed.Has(kEgaFamily));
    ExpectTiles(a, run.installed.Get(kEgaFamily), run.xms);
    EXPECT_EQ(run.xms.liveBlocks(), 1u) << "the temporary copy is freed";
    EXPECT_EQ(run.xms.FreeKB(), c.freeKB - KB(needed));
    EXPECT_EQ(run.hooks.modes, std::vector<int>{1});
    EXPECT_EQ(run.hooks.installing, 1);
    EXPECT_EQ(run.hooks.closed, 1);
  }
}

TEST_F(TileInstallTest, AFrequencyCodeAndTheIdentityDictionaryBothDecode) {
  for (bool identity : {false, true}) {
    SCOPED_TRACE(identity ? "identity" : "fitted code");
    TileArchive a = MakeTileArchive(3, kVgaFamily, 5, 3, {}, identity, 7, identity ? 40 : 50);
    WriteTileArchive(a, "", 'V', "VN4");
    Install run;
    ASSERT_EQ(run(Request(a, 3)).status, InstallStatus::Ok);
    ExpectTiles(a, run.installed.Get(kVgaFamily), run.xms);
  }
}

TEST_F(TileInstallTest, AnEmptyChunkGetsMinusOneAndNoMemory) {
  TileArchive full = MakeTileArchive(2, kEgaFamily, 10, 4);
  TileArchive gap = MakeTileArchive(2, kEgaFamily, 10, 4, {5});
  std::uint32_t fullBytes = 0;
  {
    WriteTileArchive(full, "", 'E', "VN4");
    Install run;
    ASSERT_EQ(run(Request(full)).status, InstallStatus::Ok);
    fullBytes = run.installed.Get(kEgaFamily).blockBytes;
  }
  WriteTileArchive(gap, "", 'E', "VN4");
  Install run;
  ASSERT_EQ(run(Request(gap)).status, InstallStatus::Ok);
  const InstalledTiles& tiles = run.installed.Get(kEgaFamily);
  EXPECT_EQ(tiles.offsets[5], -1);
  // Tile 4 starts at 4 * 128 = 512 and tile 6 at 640, where tile 5 would have been.
  EXPECT_EQ(tiles.offsets[6], tiles.offsets[4] + 128) << "tile 6 follows tile 4 directly";
  EXPECT_EQ(tiles.blockBytes, fullBytes - 128);
  EXPECT_EQ(tiles.blockBytes, 9u * 128 + 4 * 160);
  ExpectTiles(gap, tiles, run.xms);
}

TEST_F(TileInstallTest, StagedTilesMoveIntoTheBlockWhenTheNextWouldNotFit) {
  // The staging buffer holds 100 masked EGA 16x16 tiles: 16000 bytes, 125 unmasked tiles.
  struct Case {
    std::size_t tiles, masked;
    // A move is made when the next tile doesn't fit, not when the buffer is full: 125 tiles fill
    // 16000 bytes exactly and go in one move. In the fourth case 125 of 150 tiles go first,
    // leaving 25, then 5 * 128 + 20 * 160 = 3840 bytes follow. The last move reports no count, so
    // `left` is one shorter than `moves`.
    std::vector<std::uint32_t> moves;  // bytes of each move into the block
    std::vector<std::size_t> left;     // tiles still to do at each move before the last
  } cases[] = {
      {125, 0, {16000}, {}},
      {126, 0, {16000, 128}, {1}},
      {300, 0, {16000, 16000, 50 * 128}, {175, 50}},
      {130, 20, {16000, 5 * 128 + 20 * 160}, {25}},
      {0, 101, {16000, 160}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tiles) + " + " + std::to_string(c.masked));
    TileArchive a = MakeTileArchive(2, kEgaFamily, c.tiles, c.masked);
    WriteTileArchive(a, "", 'E', "VN4");
    Install run(8192);
    ASSERT_EQ(run(Request(a)).status, InstallStatus::Ok);
    const XmsHandle block = run.installed.Get(kEgaFamily).block;
    std::vector<std::uint32_t> moves;
    std::uint32_t expectOffset = 0;
    for (const auto& s : run.xms.stores) {
      // Writes to a different block, such as a copy of the archive, aren't moves of staged tiles.
      if (s.handle != block) continue;
      EXPECT_EQ(s.offset, expectOffset);
      expectOffset += s.length;
      moves.push_back(s.length);
    }
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(run.hooks.left, c.left);
    ExpectTiles(a, run.installed.Get(kEgaFamily), run.xms);
  }
}

TEST_F(TileInstallTest, EscapeFreesWhatWasTaken) {
  TileArchive a = MakeTileArchive(2, kEgaFamily, 200, 20);
  WriteTileArchive(a, "", 'E', "VN4");
  for (bool fromMenu : {true, false}) {
    // With 0 bytes the archive is copied to extended memory, so an escape then has two blocks to
    // give back instead of one.
    for (std::uint64_t conventional : {std::uint64_t{1} << 20, std::uint64_t{0}}) {
      SCOPED_TRACE(std::string(fromMenu ? "menu" : "start-up") + (conventional ? ", in memory" : ", copied"));
      Install run;
      run.hooks.escapeAtPoll = 150;
      InstallResult r = run(Request(a, 1, fromMenu, conventional));
      EXPECT_EQ(r.status, InstallStatus::None);
      EXPECT_EQ(r.message.text, "");
      EXPECT_EQ(r.message.quitText, fromMenu ? "" : "XMS LOADING ABORTED!");
      EXPECT_EQ(run.hooks.polls, 150);
      EXPECT_FALSE(run.installed.Has(kEgaFamily));
      EXPECT_EQ(run.xms.liveBlocks(), 0u);
      EXPECT_EQ(run.xms.FreeKB(), 4096u);
      EXPECT_EQ(run.hooks.closed, 1);
    }
  }
}

TEST_F(TileInstallTest, EightByEightTilesInOneChunkAreRefused) {
  // Forty 8x8 tiles in one chunk and twenty masked ones in the next, as an archive keeps them.
  TileArchive a = MakeTileArchive(1, kEgaFamily, 1, 1);
  // The archive still has two chunks; raising the counts alone makes them stand for 40 and 20
  // tiles, without adding data for them.
  a.gfx.tiles[0] = 40;
  a.gfx.maskedTiles[0] = 20;
  WriteTileArchive(a, "", 'E', "VN4");
  ASSERT_TRUE(EightByEightInOneChunk(a.gfx, 1));
  for (bool fromMenu : {true, false}) {
    Install run;
    InstallResult r = run(Request(a, 1, fromMenu));
    EXPECT_EQ(r.status, InstallStatus::None);
    EXPECT_EQ(r.message.text,
              "I'm sorry, but you need to\ncapture your 8x8 tiles\nindividually, and not in a\nbig chunk.");
    EXPECT_EQ(r.message.button, " Alright ");
    EXPECT_EQ(r.message.quitText, fromMenu ? "" : "Regrab-time, bag o' shit!");
    EXPECT_EQ(run.xms.liveBlocks(), 0u);
  }
  // One chunk per 8x8 tile: unmasked ones first, then the masked ones.
  TileArchive single = MakeTileArchive(1, kEgaFamily, 6, 4);
  EXPECT_FALSE(EightByEightInOneChunk(single.gfx, 1));
  WriteTileArchive(single, "", 'E', "VN4");
  Install run;
  ASSERT_EQ(run(Request(single)).status, InstallStatus::Ok);
  ExpectTiles(single, run.installed.Get(kEgaFamily), run.xms);
}

TEST_F(TileInstallTest, AMissingHeaderTriesTheOtherLettersOnlyAtStartUp) {
  TileArchive cga = MakeTileArchive(2, kCgaFamily, 8, 2);
  WriteTileArchive(cga, "", 'C', "VN4");
  {
    Install run;
    InstallResult r = run(Request(cga, 2, true));
    EXPECT_EQ(r.status, InstallStatus::None);
    EXPECT_EQ(r.videoMode, 2);
    EXPECT_EQ(r.message.text, "Can't find the EGAHEAD.VN4\nfile! Maybe you didn't\ncopy it from the graphics\nsubdirectory?");
    EXPECT_EQ(r.message.button, " OK ");
    EXPECT_EQ(r.message.quitText, "");
    EXPECT_TRUE(run.hooks.modes.empty());
  }
  {
    Install run;
    // At start-up mode 3 first looks for the V header; finding just the C one, the installation
    // switches to mode 0 and reports that mode.
    InstallResult r = run(Request(cga, 3, false));
    ASSERT_EQ(r.status, InstallStatus::Ok);
    EXPECT_EQ(r.videoMode, 0);
    EXPECT_EQ(run.hooks.modes, std::vector<int>{0});
    ExpectTiles(cga, run.installed.Get(kCgaFamily), run.xms);
  }
  // Now no letter has a header, so the start-up search fails too; the other C files alone don't
  // count.
  std::filesystem::remove(dir / "CGAHEAD.VN4");
  Install run;
  InstallResult r = run(Request(cga, 2, false));
  EXPECT_EQ(r.status, InstallStatus::None);
  EXPECT_EQ(r.message.quitText, "You're stupid! Copy the damn file!");
}

TEST_F(TileInstallTest, AMissingDictionaryOrArchiveIsNamed) {
  TileArchive a = MakeTileArchive(2, kEgaFamily, 8, 2);
  for (const char* missing : {"EGADICT.VN4", "EGAGRAPH.VN4"}) {
    // Written again for each name, because the round before removed one of the files. The header
    // is present in both rounds, so the search for other letters plays no part.
    WriteTileArchive(a, "", 'E', "VN4");
    std::filesystem::remove(dir / missing);
    for (bool fromMenu : {true, false}) {
      Install run;
      InstallResult r = run(Request(a, 1, fromMenu));
      EXPECT_EQ(r.status, InstallStatus::None);
      EXPECT_EQ(r.message.text, std::string("I can't find the \n") + missing + " file!");
      EXPECT_EQ(r.message.quitText, fromMenu ? "" : "Look in the graphics grab directory!");
      EXPECT_EQ(run.xms.liveBlocks(), 0u);
    }
  }
}

TEST_F(TileInstallTest, DamagedFilesGiveAnErrorNamingThem) {
  TileArchive a = MakeTileArchive(2, kEgaFamily, 20, 5);
  struct Case {
    const char* what;
    const char* file;
    std::function<void()> damage;
  } cases[] = {
      {"archive cut short", "EGAGRAPH.VN4",
       [&] { kit::WriteFile("EGAGRAPH.VN4", kit::Bytes(a.built.graph.begin(), a.built.graph.begin() + 200)); }},
      {"header without the tiles' chunks", "EGAHEAD.VN4",
       [&] { kit::WriteFile("EGAHEAD.VN4", kit::Bytes(a.built.header.begin(), a.built.header.begin() + 3 * 10)); }},
      {"offsets going backwards", "EGAHEAD.VN4",
       [&] {
         kit::Bytes h = a.built.header;
         // Header entries take 3 bytes, so this exchanges entries 8 and 9 (bytes 24 to 26 and 27
         // to 29) and leaves an offset larger than the one after it.
         std::swap_ranges(h.begin() + 3 * 8, h.begin() + 3 * 9, h.begin() + 3 * 9);
         kit::WriteFile("EGAHEAD.VN4", h);
       }},
      {"dictionary cut short", "EGADICT.VN4", [&] { kit::WriteFile("EGADICT.VN4", kit::Bytes(1000, 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The order matters: writing the archive undoes the damage of the previous case before the
    // next is done.
    WriteTileArchive(a, "", 'E', "VN4");
    c.damage();
    // Declared outside the try block so its extended memory can still be checked after the
    // exception.
    Install run;
    try {
      run(Request(a));
      ADD_FAILURE() << "no error";
    } catch (const kit::FormatError& e) {
      EXPECT_EQ(e.fileName(), c.file);
    }
    EXPECT_EQ(run.xms.liveBlocks(), 0u);
  }
}

TEST(TileMemory, DecisionsAndSources) {
  // Sizes are in bytes and free memory in KB; the last argument is what the other families would
  // give back. 1025 bytes need 2 KB, so 1 free and 1 freed are enough, while 5 KB can't come from
  // 2 + 2.
  EXPECT_EQ(DecideMemory(1024, 1, 0), MemoryDecision::Fits);
  EXPECT_EQ(DecideMemory(1025, 1, 0), MemoryDecision::NotEnough);
  EXPECT_EQ(DecideMemory(1025, 1, 1), MemoryDecision::FreeOtherFamilies);
  EXPECT_EQ(DecideMemory(5 * 1024, 2, 2), MemoryDecision::NotEnough);
  EXPECT_EQ(ChoosePackedSource(999, 1000, 0), PackedSource::Conventional);
  EXPECT_EQ(ChoosePackedSource(1000, 1000, 1), PackedSource::ExtendedCopy);
  EXPECT_EQ(ChoosePackedSource(1023, 0, 1), PackedSource::ExtendedCopy);
  EXPECT_EQ(ChoosePackedSource(1024, 0, 1), PackedSource::FileReads) << "the copy has one byte more";
}

TEST_F(TileInstallTest, OtherFamiliesAreFreedOnlyWhenThatMakesRoom) {
  TileArchive cga = MakeTileArchive(2, kCgaFamily, 40, 0);  // 40 x 64 bytes: 3 KB
  TileArchive ega = MakeTileArchive(2, kEgaFamily, 40, 0);  // 40 x 128 bytes: 5 KB
  WriteTileArchive(cga, "", 'C', "VN4");
  WriteTileArchive(ega, "", 'E', "VN4");
  struct Case {
    // The CGA tiles take 3 KB first and EGA needs 5. With 8 KB both fit; with 7, 4 are left and
    // freeing CGA makes room; with 4, even freeing it wouldn't do, so the CGA tiles must stay
    // untouched.
    std::uint32_t freeKB;
    InstallStatus status;
    bool cgaKept;
  } cases[] = {{8, InstallStatus::Ok, true}, {7, InstallStatus::Ok, false}, {4, InstallStatus::NoMemory, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.freeKB);
    Install run(c.freeKB);
    ASSERT_EQ(run(Request(cga, 0)).status, InstallStatus::Ok);
    InstallResult r = run(Request(ega, 1, true, 0));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(run.installed.Has(kCgaFamily), c.cgaKept);
    EXPECT_EQ(run.installed.Has(kEgaFamily), c.status == InstallStatus::Ok);
    if (c.status == InstallStatus::NoMemory) {
      EXPECT_EQ(r.message.text, "Not enough memory to load\nrequested graphics.\n");
      EXPECT_EQ(r.message.quitText, "");
      EXPECT_EQ(run.xms.liveBlocks(), 1u);
    } else {
      ExpectTiles(ega, run.installed.Get(kEgaFamily), run.xms);
    }
  }
  Install run(2);
  InstallResult r = run(Request(ega, 2, false));
  EXPECT_EQ(r.message.quitText, "Get more Extended memory!");
  EXPECT_EQ(r.videoMode, 2) << "640 x 480 uses the E graphics";
  run.installed.FreeAll(run.xms);
}

TEST_F(TileInstallTest, ArchivesAreFoundInTheGivenFolderWhateverTheirCase) {
  TileArchive a = MakeTileArchive(2, kEgaFamily, 6, 2);
  std::filesystem::create_directory(dir / "game");
  // The folder is named with capitals and a backslash here and with small letters and a slash in
  // the request; both must lead to `game`.
  WriteTileArchive(a, "GAME\\", 'E', "VN4");
  for (const char* name : {"EGAHEAD.VN4", "EGAGRAPH.VN4", "EGADICT.VN4"}) {
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::filesystem::rename(dir / "game" / name, dir / "game" / lower);
  }
  Install run;
  InstallRequest r = Request(a);
  r.folder = "game/";
  ASSERT_EQ(run(r).status, InstallStatus::Ok);
  ExpectTiles(a, run.installed.Get(kEgaFamily), run.xms);
}

// The return from a launch: graphics kept in extended memory with a copy of their offset
// table, as a launch leaves them, and the run ended; the next run takes them back.
struct KeptLaunch {
  TileArchive a = MakeTileArchive(2, kEgaFamily, 30, 8, {4, 31});
  FakeExtendedMemory xms{4096};
  ProjectInfo info;

  KeptLaunch() {
    WriteTileArchive(a, "", 'E', "VN4");
    InstalledGraphics first;
    RecordingHooks hooks;
    InstallRequest r;
    r.ext = "VN4";
    r.gfx = a.gfx;
    r.tileSize = 2;
    r.freeConventionalBytes = 1u << 20;
    // An exception, because gtest's ASSERT macros return from the function and can't be used in a
    // constructor.
    if (InstallGraphics(r, first, xms, hooks).status != InstallStatus::Ok) throw std::runtime_error("no install");
    const InstalledTiles& tiles = first.Get(kEgaFamily);
    kit::ByteWriter table;
    // One 32-bit entry per tile, 38 * 4 = 152 bytes; -1 for an empty tile is stored as 0xFFFFFFFF.
    for (std::int32_t o : tiles.offsets) table.appendU32(static_cast<std::uint32_t>(o));
    XmsHandle tableBlock = xms.Allocate(static_cast<std::uint32_t>(table.size()));
    xms.Store(tableBlock, 0, table.bytes());
    // Both blocks have to be marked before EndRun, or the next run couldn't take them back. Once
    // `first` is gone, info holds the handles by which they are found.
    xms.Preserve(tiles.block);
    xms.Preserve(tableBlock);
    info.graphicsHandle[kEgaFamily] = tiles.block;
    info.graphicsBytes[kEgaFamily] = static_cast<std::int32_t>(tiles.blockBytes);
    info.offsetTableHandle[kEgaFamily] = tableBlock;
    xms.EndRun();
  }
  std::array<KeptGraphics, 3> Reclaim(InstalledGraphics& installed, const GfxInfo& gfx) {
    return ReclaimKeptGraphics(info, gfx, 2, "", "VN4", installed, xms);
  }
};

TEST_F(TileInstallTest, LaunchReturnTakesMatchingGraphicsBack) {
  KeptLaunch k;
  const XmsHandle block = k.info.graphicsHandle[kEgaFamily];
  InstalledGraphics installed;
  auto kept = k.Reclaim(installed, k.a.gfx);
  EXPECT_EQ(kept[kEgaFamily], KeptGraphics::Reclaimed);
  EXPECT_EQ(kept[kCgaFamily], KeptGraphics::None);
  ASSERT_TRUE(installed.Has(kEgaFamily));
  EXPECT_EQ(installed.Get(kEgaFamily).block, block);
  ExpectTiles(k.a, installed.Get(kEgaFamily), k.xms);
  EXPECT_EQ(k.xms.liveBlocks(), 1u) << "the table's copy is freed";
  EXPECT_EQ(k.info.offsetTableHandle[kEgaFamily], 0);
  EXPECT_EQ(k.info.graphicsHandle[kEgaFamily], block);

  RecordingHooks hooks;
  InstallRequest r = Request(k.a, 1, false);
  // With the graphics already in `installed`, the request is met without unpacking, so the
  // reinitialising message appears instead of the installing one.
  r.afterLaunch = true;
  InstallResult result = InstallGraphics(r, installed, k.xms, hooks);
  EXPECT_EQ(result.status, InstallStatus::Ok);
  EXPECT_TRUE(result.reused);
  EXPECT_EQ(hooks.reinitialised, 1);
  EXPECT_EQ(hooks.installing, 0);
}

TEST_F(TileInstallTest, LaunchReturnFreesWhatDoesNotMatchAndInstallsAfresh) {
  struct Case {
    // Each change makes the recorded handles, size and table disagree with the files or with
    // memory in one respect. Filling tile 4 changes the archive while the old table still has -1
    // there.
    const char* what;
    std::function<void(KeptLaunch&, GfxInfo&)> change;
  } cases[] = {
      {"recorded size differs", [](KeptLaunch& k, GfxInfo&) { k.info.graphicsBytes[kEgaFamily] -= 128; }},
      {"one masked tile less grabbed", [](KeptLaunch&, GfxInfo& g) { g.maskedTiles[1] -= 1; }},
      {"tiles grabbed again with the empty tile filled",
       [](KeptLaunch&, GfxInfo&) { WriteTileArchive(MakeTileArchive(2, kEgaFamily, 30, 8, {31}), "", 'E', "VN4"); }},
      {"table block gone", [](KeptLaunch& k, GfxInfo&) { k.xms.Free(k.info.offsetTableHandle[kEgaFamily]); }},
      {"graphics block gone", [](KeptLaunch& k, GfxInfo&) { k.xms.Free(k.info.graphicsHandle[kEgaFamily]); }},
      {"table altered",
       [](KeptLaunch& k, GfxInfo&) {
         // Byte 8 is where the entry of tile 2 begins. Its offset 2 * 128 = 256 becomes 128, the
         // start of tile 1, so the offsets no longer rise by one tile each.
         const kit::Bytes entry = {0x80, 0};
         k.xms.Store(k.info.offsetTableHandle[kEgaFamily], 8, entry);
       }},
      {"a block smaller than the recorded size",
       [](KeptLaunch& k, GfxInfo&) {
         k.xms.Free(k.info.graphicsHandle[kEgaFamily]);
         // The block now has 1024 bytes, while the recorded size is 29 * 128 + 7 * 160 = 4832;
         // reading tiles by the table would run past its end.
         XmsHandle small = k.xms.Allocate(1024);
         k.xms.Preserve(small);
         k.info.graphicsHandle[kEgaFamily] = small;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new KeptLaunch writes the archive afresh, which also undoes the refilled archive of an
    // earlier case.
    KeptLaunch k;
    GfxInfo gfx = k.a.gfx;
    c.change(k, gfx);
    InstalledGraphics installed;
    auto kept = k.Reclaim(installed, gfx);
    EXPECT_EQ(kept[kEgaFamily], KeptGraphics::Discarded);
    EXPECT_FALSE(installed.Has(kEgaFamily));
    // Discarding frees whichever of the two blocks still exists and clears the recorded values, so
    // a stale handle can't be used later.
    EXPECT_EQ(k.xms.liveBlocks(), 0u);
    EXPECT_EQ(k.xms.FreeKB(), 4096u);
    EXPECT_EQ(k.info.graphicsHandle[kEgaFamily], 0);
    EXPECT_EQ(k.info.graphicsBytes[kEgaFamily], 0);
    EXPECT_EQ(k.info.offsetTableHandle[kEgaFamily], 0);

    RecordingHooks hooks;
    InstallRequest r = Request(k.a, 1, false);
    // The fresh installation goes by the changed counts too; afterLaunch is set, but with nothing
    // taken back the tiles are unpacked as usual.
    r.gfx = gfx;
    r.afterLaunch = true;
    InstallResult result = InstallGraphics(r, installed, k.xms, hooks);
    ASSERT_EQ(result.status, InstallStatus::Ok);
    EXPECT_FALSE(result.reused);
    EXPECT_EQ(hooks.installing, 1);
  }
}

}  // namespace
}  // namespace qor5

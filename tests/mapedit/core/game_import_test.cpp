// qor5 --import-game on released-game folders built with the kit's own writers: the project it
// writes holds the game's maps cell for cell, opens as the editor opens a project, and
// compresses back to the game's files; damaged folders are left exactly as they were.
#include "mapedit/core/game_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "mapedit/core/game_release.h"
#include "mapedit/core/gamemaps.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/project_open.h"
#include "mapedit/core/project_select.h"
#include "mapedit/core/tile_install.h"
#include "mapedit/core/torvicize.h"
#include "shared/chunk_header.h"
#include "shared/files.h"
#include "shared/folder_lock.h"
#include "shared/rlew.h"
#include "tests/mapedit/core/fixtures.h"
#include "tests/mapedit/core/game_fixture.h"
#include "tests/mapedit/core/torvicize_reference.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using test::MakeReleasedGame;
using test::ReleasedGame;
using test::ReleasedGameSpec;

// Every file of a folder with its contents, names relative to the folder.
std::map<std::string, kit::Bytes> Snapshot(const fs::path& folder) {
  // Folders go into the map with empty contents, so two snapshots differ even when the change
  // between them is just a folder made or removed. An empty file and a folder of the same name
  // compare equal here.
  std::map<std::string, kit::Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    files[fs::relative(e.path(), folder).generic_string()] =
        e.is_regular_file() ? kit::test::ReadBytes(e.path()) : kit::Bytes{};
  return files;
}

// The arguments the tests pass do not name the folder; the program finds the game through the
// folder handed to RunProgram. Tests judge a run by its exit status and by the text it printed.
kit::test::RunResult Qor5(const fs::path& folder, std::vector<std::string> args) {
  return kit::test::RunProgram("qor5", args, folder);
}

// File names are appended to the result by plain string concatenation, so the closing slash has to
// be there. Tests that change into the folder pass an empty string instead, which makes the same
// concatenations give bare names.
std::string Folder(const fs::path& p) { return p.string() + "/"; }

// The GfxInfo the episode's classes give.
GfxInfo EpisodeTiles(const ReleasedGame& g) {
  // The elements of each field go by tile size: the 8-pixel tiles first, the 16-pixel ones second,
  // and 0 for a third size the game does not have. In the chunk numbering the 8-pixel tiles take
  // one chunk and the masked 8-pixel ones the next, so with tile8Start at 20 the 16-pixel tiles
  // begin at chunk 22.
  const auto& e = g.episode;
  GfxInfo gfx;
  gfx.tiles = {static_cast<std::uint16_t>(e.tiles8.size()), g.tiles, 0};
  gfx.maskedTiles = {static_cast<std::uint16_t>(e.maskedTiles8.size()), g.maskedTiles, 0};
  gfx.firstTile = {static_cast<std::uint16_t>(e.tile8Start), static_cast<std::uint16_t>(e.tile8Start + 2), 0};
  gfx.firstMaskedTile = {static_cast<std::uint16_t>(e.tile8Start + 1), static_cast<std::uint16_t>(e.masked16Start), 0};
  return gfx;
}

// Compares the four fields that EpisodeTiles fills and no others, so a field added to that
// function needs a term here too.
bool SameGfx(const GfxInfo& a, const GfxInfo& b) {
  return a.tiles == b.tiles && a.maskedTiles == b.maskedTiles && a.firstTile == b.firstTile &&
         a.firstMaskedTile == b.firstMaskedTile;
}

// Every map of the imported project against the source project's, cell for cell.
void ExpectSourceMaps(const std::string& folder, const ReleasedGame& g, std::uint16_t planeFlags) {
  // A project opened anew reads the files from disk, so what is compared is what the program wrote
  // and not anything kept in memory by the test.
  MapProject project("VN4", MapProjectOptions{folder, nullptr, nullptr, nullptr});
  project.Open(false);
  // The walk covers the empty slots as well: a map imported into a slot the game leaves empty
  // fails here, which the loop over the source maps below could not notice.
  for (int s = 0; s < kMapSlots; ++s) EXPECT_EQ(project.header.SlotUsed(s), g.maps.count(s) > 0) << "slot " << s;
  for (const auto& [slot, source] : g.maps) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const MapData got = project.ReadMap(slot);
    EXPECT_EQ(got.record.Name(), source.record.Name());
    EXPECT_EQ(got.record.width, source.record.width);
    EXPECT_EQ(got.record.height, source.record.height);
    for (int p = 0; p < kPlaneCount; ++p) {
      const std::size_t pi = static_cast<std::size_t>(p);
      // Bit p of the flags stands for plane p. With flags of 5, planes 0 and 2 are compared with
      // the source and plane 1 must be empty, meaning no cells at all rather than a plane of
      // zeros.
      if ((planeFlags >> p) & 1)
        EXPECT_EQ(got.planes[pi], source.planes[pi]) << "plane " << p;
      else
        EXPECT_TRUE(got.planes[pi].empty()) << "plane " << p;
    }
  }
}

// The layouts of a released game's files the round trips go through.
struct GameLayouts {
  // Left as ReleasedGameSpec's defaults make it, so the meaning of this layout depends on those
  // defaults keeping the three pieces inside the executable.
  ReleasedGameSpec inExe;    // header, dictionary and map header inside the executable
  ReleasedGameSpec inFiles;  // every piece in its file
  ReleasedGameSpec mixed;    // dictionary file, graphics header inside, MAPHEAD file, no foreground
  GameLayouts() {
    inFiles.graphicsHeaderInExe = inFiles.dictionaryInExe = inFiles.mapHeaderInExe = false;
    mixed.dictionaryInExe = false;
    mixed.mapHeaderInExe = false;
    mixed.planeFlags = kBackgroundPlane | kInfoPlane;
    // One TILEINFO plane and no TILEINFOM plane leave exactly one byte for each unmasked tile
    // after the offsets in MAPHEAD, the smallest tail from which planes can be recognised.
    mixed.tileInfoPlanes = 1;
    mixed.tileInfoMPlanes = 0;
    // Each entry is slot, width and height. Slot 0 stays empty, so nothing may assume that the
    // first map is in it, and 99 is the last slot of a header of 402 bytes: 2 for the tag and 4
    // for each of 100 offsets.
    mixed.maps = {{1, 30, 30}, {2, 8, 4}, {99, 128, 64}};
  }
};

TEST(GameImport, AReleasedGameBecomesAProjectThatCompressesBackToTheGamesFiles) {
  // tileInfoImported follows from where the map header is. In the executable the import looks for
  // the tag and the offsets alone, while the bytes that follow the offsets in a MAPHEAD file can
  // be taken as TILEINFO planes.
  struct Case {
    const char* what;
    ReleasedGameSpec spec;
    bool tileInfoImported;
  };
  const GameLayouts l;
  const Case cases[] = {
      {"header, dictionary and map header inside the executable", l.inExe, false},
      {"every piece in its file, TILEINFO planes in MAPHEAD", l.inFiles, true},
      {"some pieces in files, no foreground plane", l.mixed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::test::TempDir dir;
    const std::string folder = Folder(dir.path());
    const ReleasedGame g = MakeReleasedGame(folder, c.spec);

    // The extension is given in lower case on purpose: the files expected below have it in upper
    // case, so the program has to convert it before it forms names.
    const auto run = Qor5(dir.path(), {"--import-game", "vn4"});
    ASSERT_EQ(run.status, 0) << run.output;
    // One line per file written, in writing order, then the summary.
    std::vector<std::string> wrote;
    // Takes the text between "Wrote " (6 characters) and the next colon, so a line starting "Wrote
    // MAPTEMP.VN4:" yields MAPTEMP.VN4. The increment moves past the match just handled; without
    // it the search would find the same one forever.
    for (std::size_t at = 0; (at = run.output.find("Wrote ", at)) != std::string::npos; ++at)
      wrote.push_back(run.output.substr(at + 6, run.output.find(':', at) - at - 6));
    std::vector<std::string> expected;
    // A header or dictionary the game already has as a file is used where it lies and not reported
    // as written. Just the pieces taken out of the executable become new files, and they come
    // before the project's own files.
    if (c.spec.graphicsHeaderInExe) expected.push_back("EGAHEAD.VN4");
    if (c.spec.dictionaryInExe) expected.push_back("EGADICT.VN4");
    for (const char* name : {"GFXINFOE.VN4", "MAPTEMP.VN4", "MAPTHEAD.VN4", "QORGAME.VN4"}) expected.push_back(name);
    EXPECT_EQ(wrote, expected) << run.output;
    EXPECT_NE(run.output.find("Imported " + std::to_string(g.maps.size()) + " maps from GAMEMAPS.VN4"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("GAMEMAPS.VN4: qor5 --torvicize VN4 writes it back byte for byte."), std::string::npos)
        << run.output;

    // The archive's pieces: the header in 3-byte entries, the dictionary as found.
    EXPECT_EQ(kit::ReadFile(folder + "EGAHEAD.VN4"), g.archive.header);
    EXPECT_EQ(kit::ReadFile(folder + "EGADICT.VN4"), g.archive.dictionary);
    const kit::Bytes gfxFile = kit::ReadFile(folder + "GFXINFOE.VN4");
    EXPECT_TRUE(SameGfx(GfxInfo::Parse(kit::ByteReader(gfxFile, "GFXINFOE")), EpisodeTiles(g)));

    MapProject project("VN4", MapProjectOptions{folder, nullptr, nullptr, nullptr});
    project.Open(false);
    EXPECT_EQ(project.header.tileSize, 2);
    EXPECT_EQ(project.header.planeFlags, c.spec.planeFlags);
    EXPECT_EQ(project.tileCount, g.tiles);
    EXPECT_EQ(project.maskedTileCount, g.maskedTiles);
    // Besides the values, the tile information must fit the game's tile counts, because planes are
    // split out of one run of bytes by those counts alone.
    if (c.tileInfoImported) {
      EXPECT_EQ(project.tileInfo, g.tileInfo);
      EXPECT_EQ(project.tileInfoM, g.tileInfoM);
      // Two names cover the layouts used here. A layout with more than two TILEINFO planes needs
      // more entries, since the loop below indexes this list by plane.
      const std::vector<std::string> names = {"TINFO1", "TINFO2"};
      for (std::size_t i = 0; i < g.tileInfo.size(); ++i) {
        EXPECT_EQ(FieldText(project.header.tileInfo.name[i]), names[i]);
      }
      if (!g.tileInfoM.empty()) {
        EXPECT_EQ(FieldText(project.header.tileInfoM.name[0]), "TINFOM1");
      }
    } else {
      EXPECT_TRUE(project.tileInfo.empty());
      EXPECT_TRUE(project.tileInfoM.empty());
    }
    ExpectSourceMaps(folder, g, c.spec.planeFlags);

    // Where the game keeps its map header: recorded for the compressions to come.
    const GameRecord record = GameRecord::Parse(kit::ReadFile(folder + "QORGAME.VN4"), "QORGAME.VN4");
    // The recorded place is checked against the executable as it was before the import. The ASSERT
    // on headerAt has to come first, because std::equal would otherwise read past the end for a
    // wrong position.
    if (c.spec.mapHeaderInExe) {
      EXPECT_EQ(record.executable, "VORN4E.EXE");
      ASSERT_LE(record.headerAt + GameHeader::kOffsetsSize, g.executable.size());
      EXPECT_TRUE(std::equal(g.gameHeader.begin(), g.gameHeader.begin() + GameHeader::kOffsetsSize,
                             g.executable.begin() + record.headerAt));
    } else {
      // With no executable in the record, the later compression has no place to patch, which is
      // why VORN4E.EXE is expected unchanged and unmentioned further down.
      EXPECT_FALSE(record.InExecutable());
    }
    // The game's own files the kit may replace, kept as they were.
    std::vector<std::string> kept = {"EGAGRAPH.VN4", "GAMEMAPS.VN4"};
    if (!c.spec.graphicsHeaderInExe) kept.push_back("EGAHEAD.VN4");
    if (!c.spec.dictionaryInExe) kept.push_back("EGADICT.VN4");
    // Whichever file holds the game's map header is the one kept. In the layout with the header in
    // the executable there is no MAPHEAD to keep, and in the others the executable is not touched
    // and so is not listed.
    kept.push_back(c.spec.mapHeaderInExe ? "VORN4E.EXE" : "MAPHEAD.VN4");
    const KeptList list = KeptList::Parse(kit::ReadFile(folder + "RELEASE/KEPT.VN4"), "KEPT.VN4");
    // Equal counts together with each expected name being found below mean that the list holds
    // exactly these files, without extras.
    ASSERT_EQ(list.files.size(), kept.size());
    for (const std::string& name : kept) {
      SCOPED_TRACE(name);
      const auto listed = std::find_if(list.files.begin(), list.files.end(), [&](const KeptFile& f) { return f.name == name; });
      ASSERT_NE(listed, list.files.end());
      // The chain ends with the dictionary for any name not matched before, so a name added to the
      // kept list needs its own branch here or it would be compared with the wrong bytes.
      const kit::Bytes original = name == "VORN4E.EXE" ? g.executable
                                  : name == "GAMEMAPS.VN4" ? g.gameMaps
                                  : name == "MAPHEAD.VN4" ? g.gameHeader
                                  : name == "EGAGRAPH.VN4" ? g.archive.graph
                                  : name == "EGAHEAD.VN4" ? g.archive.header
                                                          : g.archive.dictionary;
      EXPECT_EQ(kit::ReadFile(folder + "RELEASE/" + name), original);
      EXPECT_EQ(listed->size, original.size());
      EXPECT_EQ(listed->hash, kit::Fnv1a(original));
    }

    // Compressed again, the maps are the game's byte for byte, and so is the game header (in
    // the executable, the same bytes written over themselves: the executable is unchanged).
    const kit::Bytes gameMaps = kit::ReadFile(folder + "GAMEMAPS.VN4");
    // With the archive gone, the comparison below can succeed just when --torvicize has created
    // the file again. In the executable layout the old file stays, and the reported write into
    // VORN4E.EXE shows that the compression did its work.
    if (!c.spec.mapHeaderInExe) kit::RemoveFile(folder + "GAMEMAPS.VN4");
    // Makes sure that the MTEMP.TMP read further down comes from the compression and was not left
    // behind by the import.
    ASSERT_FALSE(kit::FileExists(folder + "MTEMP.TMP"));
    const auto torvicize = Qor5(dir.path(), {"--torvicize", "VN4"});
    ASSERT_EQ(torvicize.status, 0) << torvicize.output;
    EXPECT_EQ(kit::ReadFile(folder + "GAMEMAPS.VN4"), gameMaps);
    EXPECT_EQ(kit::ReadFile(folder + "VORN4E.EXE"), g.executable);
    // Both sides are truth values: the message must appear when the map header is in the
    // executable and must be absent when it is not.
    EXPECT_EQ(torvicize.output.find("Wrote the map header into VORN4E.EXE") != std::string::npos,
              c.spec.mapHeaderInExe)
        << torvicize.output;
    const kit::Bytes header = kit::ReadFile(folder + "MTEMP.TMP");
    // When no TILEINFO was imported, the new header has nothing from which to rebuild the bytes
    // after the offsets, so just the tag and the offsets can be compared.
    if (c.tileInfoImported) {
      EXPECT_EQ(header, g.gameHeader);
    } else {
      ASSERT_GE(header.size(), GameHeader::kOffsetsSize);
      EXPECT_EQ(kit::Bytes(header.begin(), header.begin() + GameHeader::kOffsetsSize),
                kit::Bytes(g.gameHeader.begin(), g.gameHeader.begin() + GameHeader::kOffsetsSize));
    }
  }
}

TEST(GameImport, TheImportedFolderOpensAsTheEditorOpensAProject) {
  kit::test::TempDir dir;
  // The calls below run inside the test process with an empty folder name, so they resolve file
  // names against the current folder. The change has to come before the game is built, and it
  // lasts until the end of the test.
  kit::test::ScopedChdir cd(dir.path());
  const ReleasedGame g = MakeReleasedGame("", ReleasedGameSpec{});
  ImportGame(GameImportOptions{"", "VN4", false});

  // Start-up without the screen: the project is found, its settings and map files read, the
  // current map loaded and its tiles installed.
  const CommandLine cl = ParseCommandLine({});
  // An empty command line gives no extension, so the choice has to come from the files the import
  // left in the folder. The ASSERT guards the dereferences of search.choice that follow.
  const ProjectSearch search = SearchProjects("", cl);
  ASSERT_TRUE(search.choice.has_value());
  EXPECT_EQ(search.choice->ext, "VN4");
  ProjectSettings settings = LoadProjectInfo("", *search.choice, cl, std::nullopt);
  MapProject project("VN4");
  project.Open(false);
  // A size of 0 means the settings state none yet, in which case the map header's is taken. This
  // has to happen before the tile counts are checked and handed to FitTileInfo.
  if (settings.info.tileSize == 0) settings.SetTileSize(project.header.tileSize);
  EXPECT_EQ(settings.tileCount, g.tiles);
  EXPECT_EQ(settings.maskedTileCount, g.maskedTiles);
  // The counts from the graphics information must agree with those the map files were written for.
  // Any of the four flags being set would mean that merely opening the new project resizes its
  // tile information.
  const TileInfoFit fit = project.FitTileInfo(settings.tileCount, settings.maskedTileCount);
  EXPECT_FALSE(fit.expanded || fit.shrunk || fit.maskedExpanded || fit.maskedShrunk);
  const int slot = CurrentMapSlot(settings.info, project.header);
  // No map has been chosen in this project before, so the editor is expected to start with the
  // first map the game has.
  EXPECT_EQ(slot, g.maps.begin()->first);
  project.LoadMap(slot);
  EXPECT_EQ(project.map.planes, g.maps.begin()->second.planes);

  test::FakeExtendedMemory xms(8192);
  InstalledGraphics installed;
  InstallHooks hooks;
  InstallRequest request;
  request.ext = "VN4";
  request.videoMode = settings.StartupVideoMode();
  request.gfx = settings.gfx;
  request.tileSize = settings.info.tileSize;
  request.freeConventionalBytes = 1u << 20;
  const InstallResult result = InstallGraphics(request, installed, xms, hooks);
  ASSERT_EQ(result.status, InstallStatus::Ok) << result.message.text;
  const InstalledTiles& tiles = installed.Get(kEgaFamily);
  // One offset table serves both kinds: the unmasked tiles come first and the masked ones follow.
  // With 40 unmasked tiles, index 45 is masked tile 5, which is the subtraction made in the loop.
  ASSERT_EQ(tiles.offsets.size(), std::size_t{g.tiles} + g.maskedTiles);
  for (std::size_t t = 0; t < tiles.offsets.size(); ++t) {
    const bool masked = t >= g.tiles;
    const auto& picture = masked ? g.episode.maskedTiles16[t - g.tiles] : g.episode.tiles16[t];
    // A tile without a picture keeps its place in the table and is marked with -1. Leaving it out
    // would shift the numbers of the tiles after it, and map cells refer to tiles by number.
    if (!picture) {
      EXPECT_EQ(tiles.offsets[t], -1) << "tile " << t;
      continue;
    }
    const kit::Bytes expected = vexilo::test::PicturePlanes(*picture, masked);
    // The offset is asserted before it is used as a distance into the block, since a negative one
    // would put the iterator before the block's start.
    ASSERT_GE(tiles.offsets[t], 0) << "tile " << t;
    const kit::Bytes& block = xms.block(tiles.block);
    const auto at = block.begin() + tiles.offsets[t];
    EXPECT_EQ(kit::Bytes(at, at + static_cast<std::ptrdiff_t>(expected.size())), expected) << "tile " << t;
  }
}

// An EGAHEAD file holds 3-byte offsets, however its bytes look: one whose fourth byte is 0 (its
// chunk 1 starts at a multiple of 256) is read as the editor reads it, and the tiles the
// project gets are the archive's.
TEST(GameImport, AGraphicsHeaderFileIsReadAsTheEditorReadsIt) {
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  ReleasedGameSpec spec;
  spec.graphicsHeaderInExe = spec.dictionaryInExe = false;
  const ReleasedGame g = MakeReleasedGame("", spec);
  // Filler after chunk 0's data moves chunk 1 to the next multiple of 256.
  std::vector<std::uint32_t> entries = kit::ReadChunkOffsets3(g.archive.header, "EGAHEAD");
  // For a chunk 1 at 700 the remainder is 188, so the pad is 68 and the chunk moves to 768, whose
  // 3-byte form is 00 03 00. A start that is already a multiple of 256 moves by a full 256, which
  // keeps the low byte 0 as well.
  const std::uint32_t pad = 256 - entries[1] % 256;
  kit::Bytes graph = g.archive.graph;
  // The filler goes between chunk 0's data and chunk 1's, so chunk 0 keeps its start and each
  // later chunk with data moves by the same amount.
  graph.insert(graph.begin() + entries[1], pad, 0);
  kit::ByteWriter header;
  // The header has to follow the shift made in the graph. Entries of empty chunks hold a marker
  // instead of a position, so they are written as FFFFFF again and not increased by the pad.
  for (std::size_t i = 0; i < entries.size(); ++i)
    header.appendU24(entries[i] == kit::kEmptyChunkOffset ? 0xFFFFFF : entries[i] + (i > 0 ? pad : 0));
  // Byte 3 is the low byte of entry 1 in a header of 3-byte entries. In one of 4-byte entries it
  // would be the top byte of entry 0, which is 0 for any offset below 16 MB, so a guess by this
  // byte would take the wrong width.
  ASSERT_EQ(header.bytes()[3], 0);
  kit::WriteFile("EGAGRAPH.VN4", graph);
  kit::WriteFile("EGAHEAD.VN4", header.bytes());
  const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("4-byte"), std::string::npos) << run.output;

  test::FakeExtendedMemory xms(8192);
  InstalledGraphics installed;
  InstallHooks hooks;
  InstallRequest request;
  request.ext = "VN4";
  request.videoMode = 1;
  // The tile counts and chunk numbers come from the file the import wrote, so a header read with
  // the wrong entry width would show up in the installed pictures.
  request.gfx = LoadGfxInfo("GFXINFOE.VN4");
  request.tileSize = 2;
  request.freeConventionalBytes = 1u << 20;
  const InstallResult result = InstallGraphics(request, installed, xms, hooks);
  ASSERT_EQ(result.status, InstallStatus::Ok) << result.message.text;
  const InstalledTiles& tiles = installed.Get(kEgaFamily);
  ASSERT_EQ(tiles.offsets.size(), std::size_t{g.tiles} + g.maskedTiles);
  // The picture is optional and is dereferenced on the next line. Tile 1 lies beyond the shifted
  // chunk 1, so its pixels are right just when the new offsets were used.
  ASSERT_TRUE(g.episode.tiles16[1]);
  const kit::Bytes expected = vexilo::test::PicturePlanes(*g.episode.tiles16[1], false);
  const auto at = xms.block(tiles.block).begin() + tiles.offsets[1];
  EXPECT_EQ(kit::Bytes(at, at + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

// Planes coded with literal words only, as another map compressor might code them.
kit::Bytes LiteralTokens(std::span<const std::uint16_t> words) {
  kit::ByteWriter out;
  for (std::uint16_t w : words) {
    const unsigned high = w >> 8;
    // A word with A7 or A8 as its high byte would be taken for a copy token. It is written as a
    // count of 0, the tag byte and then the low byte: A712 becomes 00 A7 12, while 1234 is plainly
    // 34 12.
    if (high == 0xA7 || high == 0xA8) {
      out.appendU16(w & 0xFF00);
      out.appendU8(w & 0xFF);
    } else {
      out.appendU16(w);
    }
  }
  return out.take();
}

// GAMEMAPS and its game header rewritten the way another tool might lay them out: its own
// signature, literal planes (after `change` had its say on each plane's RLEW form and
// tokens) and its own marker after each record.
struct OtherFiles {
  kit::Bytes gameMaps, gameHeader;
};
using PlaneChange =
    std::function<void(int slot, std::size_t plane, std::vector<std::uint16_t>& rlewForm, kit::Bytes& tokens)>;
OtherFiles OtherCompressor(const ReleasedGame& g, const std::string& signature, const std::string& marker,
                           const PlaneChange& change = {}) {
  // The zero counts make Parse take the tag and the map offsets alone. The TILEINFO bytes stay out
  // of the parsed header and are copied over unread at the end.
  const GameHeader header = GameHeader::Parse(kit::ByteReader(g.gameHeader, "MTEMP"), 0, 0, 0, 0);
  const GameMapsReader reader(g.gameMaps, "GAMEMAPS", header);
  // Starting from a copy keeps the tag and the entries of empty slots as they were; the loop
  // replaces just the offsets of slots in use.
  GameHeader out = header;
  kit::ByteWriter maps;
  maps.appendString(signature);
  for (int s = 0; s < kMapSlots; ++s) {
    if (!reader.SlotUsed(s)) continue;
    const StoredMap stored = reader.ReadStoredMap(s);
    MapHeaderRecord rec = stored.record;
    // A plane without words is skipped, and its start and length stay as they stand in the record
    // copied from the original.
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
      if (stored.rlewForm[i].empty()) continue;
      std::vector<std::uint16_t> words = kit::WordsFromBytes(stored.rlewForm[i]);
      kit::Bytes tokens;
      // The hook may edit the words, supply the tokens, or do neither. Tokens left empty are
      // filled in with the literal coding of the words as they are after the hook, so a hook that
      // edits words alone still gets matching tokens.
      if (change) change(s, i, words, tokens);
      // Counted after the hook has run, because it may have inserted words. The value is in bytes:
      // 10 words are stored as 20.
      const std::size_t length = 2 * words.size();
      if (tokens.empty()) tokens = LiteralTokens(words);
      rec.planeStart[i] = static_cast<std::int32_t>(maps.size());
      // The stored length includes the 2-byte size in front of the tokens, so 50 bytes of tokens
      // give 52. The field is 16 bits wide, which limits how large a plane coded here may become.
      rec.planeLength[i] = static_cast<std::uint16_t>(2 + tokens.size());
      maps.appendU16(static_cast<std::uint32_t>(length));
      maps.appendBytes(tokens);
    }
    // The record follows its planes, as it has to state where they start, so the map's offset is
    // known just at this point.
    out.mapOffset[static_cast<std::size_t>(s)] = static_cast<std::int32_t>(maps.size());
    rec.AppendTo(maps);
    maps.appendString(marker);
  }
  kit::Bytes headerBytes = out.Serialize();
  // Serialize has produced the tag and offsets alone, since the header was parsed without planes.
  // The original bytes after them are appended so that the TILEINFO planes survive the rewrite.
  headerBytes.insert(headerBytes.end(), g.gameHeader.begin() + GameHeader::kOffsetsSize, g.gameHeader.end());
  return {maps.take(), headerBytes};
}

// OtherCompressor's files written into the game's folder in place of the kit's.
OtherFiles WriteOtherFiles(const std::string& folder, const ReleasedGame& g, const std::string& signature,
                           const std::string& marker, const PlaneChange& change = {}) {
  OtherFiles files = OtherCompressor(g, signature, marker, change);
  kit::WriteFile(folder + "GAMEMAPS.VN4", files.gameMaps);
  kit::WriteFile(folder + "MAPHEAD.VN4", files.gameHeader);
  return files;
}

TEST(GameImport, AGameCompressedByAnotherToolIsImportedAndItsDifferencesAreNamed) {
  kit::test::TempDir dir;
  const std::string folder = Folder(dir.path());
  ReleasedGameSpec spec;
  spec.mapHeaderInExe = false;
  const ReleasedGame g = MakeReleasedGame(folder, spec);
  WriteOtherFiles(folder, g, "TED5v1.0", "!ID!");

  const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
  ASSERT_EQ(run.status, 0) << run.output;
  // Planes the kit codes with literal words alone are coded alike.
  std::size_t planes = 0, different = 0;
  // The local variable has the namespace's name, yet kit::WordsFromBytes below still works: a name
  // in front of :: is looked up among namespaces and types, and variables are ignored.
  const GameMapsReader kit(g.gameMaps, "GAMEMAPS", GameHeader::Parse(kit::ByteReader(g.gameHeader, "H"), 0, 0, 0, 0));
  for (const auto& [slot, map] : g.maps) {
    const StoredMap stored = kit.ReadStoredMap(slot);
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
      if (stored.stored[i].empty()) continue;
      ++planes;
      const kit::Bytes literal = LiteralTokens(kit::WordsFromBytes(stored.rlewForm[i]));
      // The stored form begins with its 2-byte size, which LiteralTokens does not produce, hence
      // the step of 2. The comparison's result counts as 1 or 0, so the sum is the number of
      // planes coded differently.
      different += !std::equal(literal.begin(), literal.end(), stored.stored[i].begin() + 2, stored.stored[i].end());
    }
  }
  // Without at least one plane that the kit shortens, the message expected below would say nothing
  // about compression and the test would prove less than it claims.
  ASSERT_GT(different, 0u);
  EXPECT_NE(run.output.find("GAMEMAPS.VN4 differs from what qor5 --torvicize VN4 writes: it begins with \"TED5v1.0\" "
                            "where --torvicize writes \"QOR5v1.0\", its map records are followed by \"!ID!\" where "
                            "--torvicize writes \"!QZ!\" and " +
                            std::to_string(different) + " of " + std::to_string(planes) +
                            " planes are compressed otherwise (both decode to the same maps)."),
            std::string::npos)
      << run.output;
  // The other signature and marker are as long as the kit's, 8 and 4 characters, so the map
  // offsets move because literal planes take a different amount of room.
  EXPECT_NE(run.output.find("MAPHEAD.VN4 differs from the header qor5 --torvicize VN4 writes as MTEMP.TMP: other "
                            "map offsets."),
            std::string::npos)
      << run.output;
  ExpectSourceMaps(folder, g, spec.planeFlags);

  // Compressed again, the planes come out as the kit codes them.
  const auto torvicize = Qor5(dir.path(), {"--torvicize", "VN4"});
  ASSERT_EQ(torvicize.status, 0) << torvicize.output;
  // The literal planes decode to the same RLEW words as the kit's planes, so coding them again
  // gives the kit's own archive and not the other tool's.
  EXPECT_EQ(kit::ReadFile(folder + "GAMEMAPS.VN4"), g.gameMaps);
  EXPECT_EQ(kit::ReadFile(folder + "MTEMP.TMP"), g.gameHeader);
}

TEST(GameImport, PlanesWhoseRunsWereCodedOtherwiseCompressBackUnchanged) {
  // Another map editor wrote single words as runs of one (tag, 1, word), which the kit's RLEW
  // coder never does; the maps were then compressed as the kit compresses them.
  kit::test::TempDir dir;
  const std::string folder = Folder(dir.path());
  ReleasedGameSpec spec;
  spec.mapHeaderInExe = false;
  const ReleasedGame g = MakeReleasedGame(folder, spec);
  int changed = 0;
  const OtherFiles other =
      WriteOtherFiles(folder, g, "QOR5v1.0", "!QZ!", [&](int, std::size_t, auto& words, auto& tokens) {
        // The first literal word after the size word: runs are tag, count, value.
        std::size_t at = 1;
        while (at < words.size() && words[at] == kDefaultRlewTag) at += 3;
        if (at < words.size()) {
          // Putting the tag and a count of 1 in front of the word adds two words but still expands
          // to the same one cell, so the size word needs no change and the map's contents stay the
          // same.
          words.insert(words.begin() + static_cast<std::ptrdiff_t>(at), {kDefaultRlewTag, 1});
          ++changed;
        }
        // The tokens are set here so that OtherCompressor does not fall back to literal ones. The
        // archive then differs from the kit's in the RLEW words alone.
        tokens = *TorvicizePlane(words);
      });
  ASSERT_GT(changed, 0);
  // Makes sure the edit reached the file; otherwise the round trip would just repeat the one with
  // the kit's own coding.
  ASSERT_NE(other.gameMaps, g.gameMaps);

  const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("GAMEMAPS.VN4: qor5 --torvicize VN4 writes it back byte for byte."), std::string::npos)
      << run.output;
  ExpectSourceMaps(folder, g, spec.planeFlags);
  kit::RemoveFile(folder + "GAMEMAPS.VN4");
  ASSERT_EQ(Qor5(dir.path(), {"--torvicize", "VN4"}).status, 0);
  // The import must have carried the RLEW words over as it found them. Expanding the planes and
  // coding them afresh would drop the runs of one and give g.gameMaps here.
  EXPECT_EQ(kit::ReadFile(folder + "GAMEMAPS.VN4"), other.gameMaps);
  EXPECT_EQ(kit::ReadFile(folder + "MTEMP.TMP"), other.gameHeader);
}

TEST(GameImport, AProjectIsNeverReplacedWithoutForce) {
  kit::test::TempDir dir;
  const std::string folder = Folder(dir.path());
  const ReleasedGame g = MakeReleasedGame(folder, ReleasedGameSpec{});
  ASSERT_EQ(Qor5(dir.path(), {"--import-game", "VN4"}).status, 0);

  // An edit in the editor's files, then a second import: refused, the edit stays.
  {
    // The inner scope destroys the project before the snapshot is taken and before another process
    // works on the same files.
    MapProject project("VN4", MapProjectOptions{folder, nullptr, nullptr, nullptr});
    project.Open(false);
    project.LoadMap(3);
    project.map.planes[0][0] = 19;
    // The cell was changed directly in the plane, past any method that could note it, so the flag
    // is set by hand before SaveMap.
    project.mapModified = true;
    project.SaveMap();
  }
  const auto before = Snapshot(dir.path());
  // The refusal must come before anything is written: the snapshot compared below includes the
  // edited map, the kept files and the folders themselves.
  const auto refused = Qor5(dir.path(), {"--import-game", "VN4"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.output.find("GFXINFOE.VN4 already exists"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("nothing was written"), std::string::npos) << refused.output;
  EXPECT_EQ(Snapshot(dir.path()), before);

  const auto forced = Qor5(dir.path(), {"--import-game", "VN4", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.output;
  // The first import turned the graphics header into a file. The forced one finds that file and
  // uses it as it would a game's own, so it is not written a second time.
  EXPECT_EQ(forced.output.find("Wrote EGAHEAD"), std::string::npos) << "the header written before is kept";
  // With --force the project is made from the game again, so the cell edited above has the game's
  // value back.
  ExpectSourceMaps(folder, g, ReleasedGameSpec{}.planeFlags);

  const auto usage = Qor5(dir.path(), {"--import-game", "VN4", "--forse"});
  // A misspelt option is an error in the command line and ends with status 2, apart from status 1,
  // with which a failed import ends. It must not be passed over as if --force had not been given.
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.output.find("--import-game EXT [--force]"), std::string::npos) << usage.output;
}

#ifndef _WIN32
// qor5 --import-game killed at any step of its commit: once the next run has recovered the
// folder, it holds the game alone or the game with the whole project, never a part of it.
TEST(GameImport, AKilledImportLeavesTheGameAloneOrTheWholeProject) {
  kit::test::TempDir dir;
  MakeReleasedGame(Folder(dir.path()), ReleasedGameSpec{});
  const auto before = kit::test::FilesBelow(dir.path());
  // The import runs to its end here while its steps are recorded, so the folder read right after
  // it is the complete result with which the killed runs are compared.
  const auto steps = kit::test::JournalSteps("qor5", {"--import-game", "VN4"}, dir.path());
  const auto after = kit::test::FilesBelow(dir.path());
  ASSERT_NE(after, before);
  ASSERT_GT(steps.size(), 4u) << "the project's files staged, the journal, their replacements";
  // Steps count from 1 and the run dies before the step of that number, so step 1 is a kill before
  // anything was done. The name in the message is therefore found at step - 1.
  for (std::size_t step = 1; step <= steps.size(); ++step) {
    // Each round starts from the folder of the bare game; otherwise what the previous killed run
    // left would be mixed into this one.
    kit::test::PutFilesBelow(dir.path(), before);
    // 128 plus signal number 9 is the usual status of a process ended by SIGKILL. It shows that
    // the run really died at the step and did not finish or fail by itself.
    EXPECT_EQ(kit::test::RunKilledAtStep("qor5", {"--import-game", "VN4"}, dir.path(), static_cast<int>(step)).status,
              128 + 9);
    { kit::FolderClaim next(ProjectFolders(Folder(dir.path())), "TEST"); }
    // The claim made just before has recovered the folder and been released at its closing brace.
    // Files read before that could still show a half-done commit.
    const auto now = kit::test::FilesBelow(dir.path());
    EXPECT_TRUE(now == before || now == after) << "killed before step " << step << ", " << steps[step - 1];
  }
}
#endif

// Where the record of `slot` is in GAMEMAPS, by the game header.
std::size_t RecordAt(const kit::Bytes& header, int slot) {
  // The offsets start after the 2-byte tag and take 4 bytes each, so the entry of slot 3 is at
  // byte 14.
  return static_cast<std::size_t>(kit::ByteReader(header, "H").s32At(2 + 4 * static_cast<std::size_t>(slot)));
}

// Rewrites a file through `change`.
void Change(const std::string& name, const std::function<void(kit::Bytes&)>& change) {
  kit::Bytes b = kit::ReadFile(name);
  change(b);
  kit::WriteFile(name, b);
}

// Writes the low byte first, so 00FFFFF0 goes in as F0 FF FF 00. The caller has to leave four
// bytes of room from the given position, as nothing is extended here.
void Put32(kit::Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(GameImport, DamagedOrMissingInputsEndWithTheFileNamedAndTheFolderUntouched) {
  ReleasedGameSpec files;
  files.graphicsHeaderInExe = files.dictionaryInExe = files.mapHeaderInExe = false;
  const ReleasedGameSpec inExe;
  struct Case {
    const char* what;
    ReleasedGameSpec spec;
    // Runs on the finished game folder before its snapshot is taken, so the damage itself counts
    // as part of the state that must remain.
    std::function<void(const std::string& folder, const ReleasedGame& g)> damage;
    std::vector<std::string> named;  // texts the message holds
  };
  const Case cases[] = {
      {"a map offset past the end of GAMEMAPS",
       files,
       [&](const std::string& f, const ReleasedGame& g) {
         // Byte 14 is the offset of map 3. A position 100 bytes past the end cannot hold a record,
         // however short.
         Change(f + "MAPHEAD.VN4",
                [&](kit::Bytes& b) { Put32(b, 2 + 4 * 3, static_cast<std::uint32_t>(g.gameMaps.size() + 100)); });
       },
       {"MAPHEAD.VN4", "map 3", "outside GAMEMAPS.VN4"}},
      {"a plane starting past the end of GAMEMAPS",
       files,
       [&](const std::string& f, const ReleasedGame& g) {
         // The start of plane 0 is the first field of a record, so writing at the record's own
         // position replaces it. The header stays valid, and the message has to blame GAMEMAPS and
         // not MAPHEAD.
         Change(f + "GAMEMAPS.VN4", [&](kit::Bytes& b) { Put32(b, RecordAt(g.gameHeader, 3), 0x00FFFFF0); });
       },
       {"GAMEMAPS.VN4", "plane 0 of map 3", "outside the file"}},
      {"a plane expanding past its size",
       files,
       [&](const std::string& f, const ReleasedGame& g) {
         WriteOtherFiles(f, g, "QOR5v1.0", "!QZ!", [](int slot, std::size_t plane, auto& words, auto&) {
           // Returning without tokens leaves the other planes to the literal coding, so one plane
           // is damaged and the rest of the archive can be decoded.
           if (slot != 7 || plane != 0) return;
           auto tag = std::find(words.begin() + 1, words.end(), kDefaultRlewTag);
           ASSERT_NE(tag, words.end()) << "the plane has a run";
           // The word after the tag is the run's count. 7FFF asks for 32767 cells while the number
           // of coded words stays the same, so the token layer decodes without complaint and just
           // the RLEW expansion goes too far.
           tag[1] = 0x7FFF;
         });
       },
       {"GAMEMAPS.VN4", "plane 0 of map 7", "expands past its size"}},
      {"a copy reaching before the plane's start",
       files,
       [&](const std::string& f, const ReleasedGame& g) {
         WriteOtherFiles(f, g, "QOR5v1.0", "!QZ!", [](int slot, std::size_t plane, auto& words, auto& tokens) {
           if (slot != 0 || plane != 1) return;
           // The literal tokens are made here because OtherCompressor makes them just when it
           // finds none. The three bytes put in front ask for 2 words from 5 words back, at a
           // point where nothing has been decoded yet.
           tokens = LiteralTokens(words);
           tokens.insert(tokens.begin(), {0x02, 0xA7, 0x05});
         });
       },
       {"GAMEMAPS.VN4", "plane 1 of map 0", "from before its start"}},
      {"a plane stating more words than its tokens hold",
       files,
       [&](const std::string& f, const ReleasedGame& g) {
         Change(f + "GAMEMAPS.VN4", [&](kit::Bytes& b) {
           // The starts are 4 bytes each, so the one of plane 1 is 4 bytes into the record.
           const std::size_t start = kit::ByteReader(b, "G").u32At(RecordAt(g.gameHeader, 3) + 4);
           // This is the high byte of the plane's 16-bit size. Adding 8 states 2048 bytes more,
           // which is 1024 words that the unchanged tokens do not provide.
           b[start + 1] = static_cast<std::uint8_t>(b[start + 1] + 8);
         });
       },
       {"GAMEMAPS.VN4", "plane 1 of map 3"}},
      {"a map of no cells",
       files,
       [&](const std::string& f, const ReleasedGame& g) {
         // Three starts of 4 bytes and three lengths of 2 come before the width, which puts it at
         // byte 18 of the record. Clearing bytes 18 and 19 makes the width 0.
         Change(f + "GAMEMAPS.VN4",
                [&](kit::Bytes& b) { b[RecordAt(g.gameHeader, 0) + 18] = b[RecordAt(g.gameHeader, 0) + 19] = 0; });
       },
       {"GAMEMAPS.VN4", "map 0"}},
      {"GAMEMAPS cut short",
       files,
       [&](const std::string& f, const ReleasedGame& g) {
         kit::WriteFile(f + "GAMEMAPS.VN4", kit::Bytes(g.gameMaps.begin(), g.gameMaps.begin() + 300));
       },
       {"GAMEMAPS.VN4"}},
      {"MAPHEAD shorter than its offsets",
       files,
       [](const std::string& f, const ReleasedGame& g) {
         kit::WriteFile(f + "MAPHEAD.VN4", kit::Bytes(g.gameHeader.begin(), g.gameHeader.begin() + 300));
       },
       {"MAPHEAD.VN4", "fewer than the 402"}},
      {"no map header in the executable",
       inExe,
       [](const std::string& f, const ReleasedGame& g) {
         // The executable is built again with the graphics header and the dictionary but without
         // the map header that the fixture puts in, so the search for the map header is the one
         // that finds nothing.
         kit::WriteFile(f + "VORN4E.EXE", vexilo::test::BuildExecutable(g.archive.header, {g.archive.dictionary}));
       },
       {"MAPHEAD.VN4", "missing", "VORN4E.EXE", "map header"}},
      {"no graphics header in the executable",
       inExe,
       [](const std::string& f, const ReleasedGame& g) {
         kit::Bytes exe = vexilo::test::BuildExecutable({}, {g.archive.dictionary});
         // The map header is put back behind the new executable. Without it the graphics header
         // would not be the one missing piece and the case would test two faults at once.
         exe.insert(exe.end(), g.gameHeader.begin(), g.gameHeader.begin() + GameHeader::kOffsetsSize);
         kit::WriteFile(f + "VORN4E.EXE", exe);
       },
       {"EGAHEAD.VN4", "missing", "VORN4E.EXE"}},
      {"no dictionary in the executable",
       inExe,
       [](const std::string& f, const ReleasedGame& g) {
         kit::WriteFile(f + "VORN4E.EXE",
                        vexilo::test::BuildExecutable(g.archive.header, {vexilo::test::ZeroDictionary()}));
       },
       {"EGADICT.VN4", "missing", "VORN4E.EXE"}},
      {"no executable at all",
       inExe,
       [](const std::string& f, const ReleasedGame&) { kit::RemoveFile(f + "VORN4E.EXE"); },
       {"EGADICT.VN4", "no executable"}},
      {"no graphics archive",
       files,
       [](const std::string& f, const ReleasedGame&) { kit::RemoveFile(f + "EGAGRAPH.VN4"); },
       {"EGAGRAPH.VN4"}},
      {"no GAMEMAPS",
       files,
       [](const std::string& f, const ReleasedGame&) { kit::RemoveFile(f + "GAMEMAPS.VN4"); },
       {"GAMEMAPS.VN4"}},
      {"a graphics header whose offsets fall back",
       files,
       [](const std::string& f, const ReleasedGame&) {
         // Bytes 30 to 32 are entry 10 and bytes 36 to 38 are entry 12. After the exchange entry
         // 10 has the later position, so chunk 11 appears to start before it, and chunk 11 is the
         // one named.
         Change(f + "EGAHEAD.VN4",
                [](kit::Bytes& b) { std::swap_ranges(b.begin() + 30, b.begin() + 33, b.begin() + 36); });
       },
       {"EGAHEAD.VN4", "chunk 11", "fall back"}},
      {"a graphics header whose last tile's end falls back to 0",
       files,
       [](const std::string& f, const ReleasedGame& g) {
         // The chunk after the last masked tile starts at 0: the export would take the tile
         // to its next chunk with data, the editor refuses it.
         const std::size_t after = static_cast<std::size_t>(g.episode.masked16Start) + g.maskedTiles;
         Change(f + "EGAHEAD.VN4", [&](kit::Bytes& b) { std::fill_n(b.begin() + 3 * static_cast<std::ptrdiff_t>(after), 3, 0); });
       },
       {"EGAHEAD.VN4", "fall back"}},
      {"a graphics header in the executable with an offset past the archive",
       inExe,
       [](const std::string& f, const ReleasedGame& g) {
         kit::Bytes header = g.archive.header;
         const std::uint32_t past = static_cast<std::uint32_t>(g.archive.graph.size() + 1000);
         // Entry 40 starts at byte 120 and is stored low byte first. The header is changed before
         // the executable is built around it, and the map header is added again so that this
         // offset is the fault the import meets.
         header[3 * 40] = static_cast<std::uint8_t>(past);
         header[3 * 40 + 1] = static_cast<std::uint8_t>(past >> 8);
         header[3 * 40 + 2] = static_cast<std::uint8_t>(past >> 16);
         kit::Bytes exe = vexilo::test::BuildExecutable(header, {g.archive.dictionary});
         exe.insert(exe.end(), g.gameHeader.begin(), g.gameHeader.begin() + GameHeader::kOffsetsSize);
         kit::WriteFile(f + "VORN4E.EXE", exe);
       },
       {"VORN4E.EXE", "chunk 40", "past the end of EGAGRAPH.VN4"}},
      {"a graphics header file of 4-byte offsets, which the editor cannot read",
       files,
       [](const std::string& f, const ReleasedGame& g) { kit::WriteFile(f + "EGAHEAD.VN4", g.archive.header4); },
       {"EGAHEAD.VN4", "4 bytes wide", "the editor reads an EGAHEAD file's 3-byte offsets"}},
      {"an EGADICT too short for a dictionary",
       files,
       [](const std::string& f, const ReleasedGame& g) {
         kit::WriteFile(f + "EGADICT.VN4",
                        kit::Bytes(g.archive.dictionary.begin(), g.archive.dictionary.begin() + 500));
       },
       {"EGADICT.VN4"}},
      {"a MAPTHEAD already there",
       files,
       [](const std::string& f, const ReleasedGame&) { kit::WriteFile(f + "MAPTHEAD.VN4", kit::Bytes{}); },
       {"MAPTHEAD.VN4 already exists"}},
      {"a folder named MAPTEMP",
       files,
       [](const std::string& f, const ReleasedGame&) { kit::CreateFolder(f + "MAPTEMP.VN4"); },
       {"MAPTEMP.VN4 already exists"}},
  };
  // Each case builds its own folder, so no damage carries over to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::test::TempDir dir;
    const std::string folder = Folder(dir.path());
    const ReleasedGame g = MakeReleasedGame(folder, c.spec);
    c.damage(folder, g);
    // Taken after the damage: the import has to leave the folder as it found it, damaged files
    // included, and not restore or tidy anything.
    const auto before = Snapshot(dir.path());
    const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string& text : c.named) EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("qor5: nothing was written"), std::string::npos) << run.output;
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST(GameHeaderSearch, TheFirstBlockWhoseOffsetsAllPointAtMapRecordsIsTaken) {
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  const ReleasedGame g = MakeReleasedGame("", ReleasedGameSpec{});
  const kit::Bytes block(g.gameHeader.begin(), g.gameHeader.begin() + GameHeader::kOffsetsSize);
  // Before the real block: zeros, and a copy with one offset pointing at no record; the real
  // block at each of the four places a word can start.
  for (std::size_t shift = 0; shift < 4; ++shift) {
    // The filler before the blocks grows by one byte each round, so the real block starts at 5502,
    // 5503, 5504 and 5505, once for each remainder of 4. A search that looked at even or
    // word-aligned places alone would miss some of them.
    kit::Bytes exe(5000 + shift, 0);
    kit::Bytes wrong = block;
    // This offset lies inside GAMEMAPS but leaves 10 bytes, fewer than the 38 a record takes. A
    // test of the range alone would accept it, and with it the wrong block.
    Put32(wrong, 2 + 4 * 7, static_cast<std::uint32_t>(g.gameMaps.size() - 10));
    exe.insert(exe.end(), wrong.begin(), wrong.end());
    exe.resize(exe.size() + 100, 0xCC);
    const std::size_t real = exe.size();
    exe.insert(exe.end(), block.begin(), block.end());
    exe.resize(exe.size() + 100, 0);
    EXPECT_EQ(FindGameHeaderInExecutable(exe, g.gameMaps), real) << shift;
    // Cut off right before the real block, the executable holds zeros, the wrong copy and filler.
    // None of these may be taken as second best, and a block whose offsets are all zero names no
    // map.
    EXPECT_EQ(FindGameHeaderInExecutable(kit::Bytes(exe.begin(), exe.begin() + static_cast<std::ptrdiff_t>(real)),
                                         g.gameMaps),
              std::nullopt);
  }
  // Shorter than the 402 bytes of one block, so the search has to give up at once instead of
  // reading beyond the end.
  EXPECT_EQ(FindGameHeaderInExecutable(kit::Bytes(100, 0), g.gameMaps), std::nullopt);
}

// A map compressor written for these tests alone, apart from the kit's writers: its own RLEW
// coder (a run of more than three equal words, and every word equal to the tag, becomes tag,
// count, value), the tokens of the exhaustive search (torvicize_reference.h), and its own
// layout of GAMEMAPS (the kit's signature and marker, an absent plane's start 0) and of the
// game header (tag, offsets with 0 for an empty slot, the TILEINFO planes unpacked).
std::vector<std::uint16_t> TestRlew(const std::vector<std::uint16_t>& plane, std::uint16_t tag) {
  // The first word is the expanded size in bytes, which limits a plane to 32767 cells; 128 by 64
  // cells give 16384.
  std::vector<std::uint16_t> out{static_cast<std::uint16_t>(plane.size() * 2)};
  for (std::size_t at = 0; at < plane.size();) {
    std::size_t run = 1;
    while (at + run < plane.size() && plane[at + run] == plane[at]) ++run;
    // Four equal words 5 become tag, 4, 5, while three stay as they are because a run would take
    // three words too. A lone word equal to the tag becomes tag, 1, tag; left bare, it would be
    // read as the start of a run.
    if (run > 3 || plane[at] == tag)
      out.insert(out.end(), {tag, static_cast<std::uint16_t>(run), plane[at]});
    else
      out.insert(out.end(), run, plane[at]);
    at += run;
  }
  return out;
}

OtherFiles TestCompressor(const ReleasedGame& g) {
  // The bytes are put together by hand, low byte first, so that a mistake in the kit's own writer
  // cannot cancel itself out in the comparison.
  auto put16 = [](kit::Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto put32 = [&](kit::Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  OtherFiles out;
  kit::Bytes& maps = out.gameMaps;
  for (char c : std::string("QOR5v1.0")) maps.push_back(static_cast<std::uint8_t>(c));
  std::vector<std::uint32_t> offsets(kMapSlots, 0);
  for (const auto& [slot, map] : g.maps) {
    std::uint32_t start[kPlaneCount] = {}, length[kPlaneCount] = {};
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
      if (map.planes[i].empty()) continue;
      const std::vector<std::uint16_t> rlew = TestRlew(map.planes[i], kDefaultRlewTag);
      const kit::Bytes tokens = test::TorvicizePlaneReference(rlew);
      start[i] = static_cast<std::uint32_t>(maps.size());
      // Covers the 2-byte size written next as well as the tokens, the same count that a map
      // record states.
      length[i] = static_cast<std::uint32_t>(2 + tokens.size());
      put16(maps, static_cast<std::uint32_t>(rlew.size() * 2));
      maps.insert(maps.end(), tokens.begin(), tokens.end());
    }
    // Noted after the planes and before the record, because the game header points at the record
    // and the record in turn points back at the planes.
    offsets[static_cast<std::size_t>(slot)] = static_cast<std::uint32_t>(maps.size());
    // Field order matters here: three starts, three lengths, width, height and 16 bytes of name
    // make a record of 12 + 6 + 4 + 16 = 38 bytes, with the marker behind it.
    for (std::uint32_t s : start) put32(maps, s);
    for (std::uint32_t l : length) put16(maps, l);
    put16(maps, map.record.width);
    put16(maps, map.record.height);
    const std::string name = map.record.Name();
    // A short name is filled up with zeros, and a name of 16 characters takes the whole field with
    // no zero after it.
    for (std::size_t k = 0; k < 16; ++k) maps.push_back(k < name.size() ? static_cast<std::uint8_t>(name[k]) : 0);
    for (char c : std::string("!QZ!")) maps.push_back(static_cast<std::uint8_t>(c));
  }
  put16(out.gameHeader, kDefaultRlewTag);
  for (std::uint32_t o : offsets) put32(out.gameHeader, o);
  // The unmasked planes come before the masked ones without any count between them, so a reader
  // has to derive how many there are from the tile counts and the length.
  for (const auto& plane : g.tileInfo) out.gameHeader.insert(out.gameHeader.end(), plane.begin(), plane.end());
  for (const auto& plane : g.tileInfoM) out.gameHeader.insert(out.gameHeader.end(), plane.begin(), plane.end());
  return out;
}

// A released game whose GAMEMAPS and map header another compressor wrote, in every layout of
// the game's files: the import takes it, and --torvicize writes that compressor's GAMEMAPS and
// header back byte for byte, so the kit's coding is checked against one it did not make.
TEST(GameImport, AGameOfAnIndependentCompressorComesBackByteForByteInEveryLayout) {
  const GameLayouts l;
  const std::pair<const char*, ReleasedGameSpec> layouts[] = {
      {"header, dictionary and map header inside the executable", l.inExe},
      {"every piece in its file", l.inFiles},
      {"some pieces in files, no foreground plane", l.mixed},
  };
  for (const auto& [what, spec] : layouts) {
    SCOPED_TRACE(what);
    kit::test::TempDir dir;
    const std::string folder = Folder(dir.path());
    const ReleasedGame g = MakeReleasedGame(folder, spec);
    const OtherFiles theirs = TestCompressor(g);
    kit::WriteFile(folder + "GAMEMAPS.VN4", theirs.gameMaps);
    // The copy becomes the expected executable for the end of the test: patched below when the map
    // header is inside, otherwise just as the fixture made it.
    kit::Bytes exe = g.executable;
    if (spec.mapHeaderInExe) {
      // The header's tag and offsets lie 700 bytes before the executable's end.
      const std::size_t at = exe.size() - 700 - GameHeader::kOffsetsSize;
      ASSERT_TRUE(std::equal(g.gameHeader.begin(), g.gameHeader.begin() + GameHeader::kOffsetsSize,
                             exe.begin() + static_cast<std::ptrdiff_t>(at)));
      // Overwriting in place keeps the executable's size and the rest of its contents, so the
      // graphics header and the dictionary are still found where they were.
      std::copy(theirs.gameHeader.begin(), theirs.gameHeader.begin() + GameHeader::kOffsetsSize,
                exe.begin() + static_cast<std::ptrdiff_t>(at));
      kit::WriteFile(folder + "VORN4E.EXE", exe);
    } else {
      kit::WriteFile(folder + "MAPHEAD.VN4", theirs.gameHeader);
    }

    const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("GAMEMAPS.VN4: qor5 --torvicize VN4 writes it back byte for byte."), std::string::npos)
        << run.output;
    ExpectSourceMaps(folder, g, spec.planeFlags);

    if (!spec.mapHeaderInExe) kit::RemoveFile(folder + "GAMEMAPS.VN4");
    const auto torvicize = Qor5(dir.path(), {"--torvicize", "VN4"});
    ASSERT_EQ(torvicize.status, 0) << torvicize.output;
    EXPECT_EQ(kit::ReadFile(folder + "GAMEMAPS.VN4"), theirs.gameMaps);
    EXPECT_EQ(kit::ReadFile(folder + "VORN4E.EXE"), exe);
    const kit::Bytes header = kit::ReadFile(folder + "MTEMP.TMP");
    // As the executable has no TILEINFO behind the offsets, the end of the new header has no
    // counterpart in that layout and is left out of the comparison.
    if (spec.mapHeaderInExe) {
      ASSERT_GE(header.size(), GameHeader::kOffsetsSize);
      EXPECT_EQ(kit::Bytes(header.begin(), header.begin() + GameHeader::kOffsetsSize),
                kit::Bytes(theirs.gameHeader.begin(), theirs.gameHeader.begin() + GameHeader::kOffsetsSize));
    } else {
      EXPECT_EQ(header, theirs.gameHeader);
    }
  }
}

// MAPHEAD's bytes after the map offsets hold the most TILEINFO and TILEINFOM planes a project
// has: 10 of each are imported and written back; bytes for an eleventh TILEINFOM plane are no
// planes a project can hold, and the import names them instead.
TEST(GameImport, TenTileInfoMPlanesAreImportedAndElevenAreNot) {
  for (bool eleven : {false, true}) {
    SCOPED_TRACE(eleven ? "eleven TILEINFOM planes" : "ten");
    kit::test::TempDir dir;
    const std::string folder = Folder(dir.path());
    ReleasedGameSpec spec;
    spec.graphicsHeaderInExe = spec.dictionaryInExe = spec.mapHeaderInExe = false;
    spec.tileInfoPlanes = 10;
    spec.tileInfoMPlanes = 10;
    const ReleasedGame g = MakeReleasedGame(folder, spec);
    ASSERT_EQ(g.tileInfoM.size(), 10u);
    // Confirms that the tail is made up of ten planes of each kind, one byte per tile, before the
    // test relies on one more plane being too many.
    ASSERT_EQ(g.gameHeader.size(), GameHeader::kOffsetsSize + 10u * g.tiles + 10u * g.maskedTiles);
    kit::Bytes maphead = g.gameHeader;
    if (eleven) {
      // The added plane has the right length for a masked one, so the number of bytes is the one
      // thing that rules it out.
      maphead.insert(maphead.end(), g.tileInfoM.back().begin(), g.tileInfoM.back().end());
      kit::WriteFile(folder + "MAPHEAD.VN4", maphead);
    }
    const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
    // Bytes that fit no allowed set of planes do not stop the import. It succeeds in both rounds,
    // and the second one comes without TILEINFO and with a message that says so.
    ASSERT_EQ(run.status, 0) << run.output;
    MapProject project("VN4", MapProjectOptions{folder, nullptr, nullptr, nullptr});
    project.Open(false);
    if (eleven) {
      EXPECT_TRUE(project.tileInfo.empty());
      EXPECT_TRUE(project.tileInfoM.empty());
      EXPECT_NE(run.output.find("no TILEINFO planes: the " + std::to_string(maphead.size() - GameHeader::kOffsetsSize) +
                                " bytes after the map offsets in MAPHEAD.VN4 are no whole planes"),
                std::string::npos)
          << run.output;
      // The rest checks imported planes and their way back into the header, which do not exist in
      // this round.
      continue;
    }
    EXPECT_EQ(project.tileInfo, g.tileInfo);
    EXPECT_EQ(project.tileInfoM, g.tileInfoM);
    // Names count from 1, so the tenth plane at index 9 has a two-digit number, and the name fills
    // 8 characters.
    EXPECT_EQ(FieldText(project.header.tileInfoM.name[9]), "TINFOM10");
    ASSERT_EQ(Qor5(dir.path(), {"--torvicize", "VN4"}).status, 0);
    // The whole header is compared, so the twenty planes must return in their original order as
    // well as with their original values.
    EXPECT_EQ(kit::ReadFile(folder + "MTEMP.TMP"), maphead);
  }
}

}  // namespace
}  // namespace qor5

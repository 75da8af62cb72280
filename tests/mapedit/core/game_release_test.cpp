// A released game after its import: every compression writes the new map header into the
// game's executable at the place the import recorded (and nothing else there), refuses an
// executable it cannot write the header into, and --restore-game brings back the files the
// first import kept; the import's choices (the executable, the icon rows) as the project files
// hold them.
#include "mapedit/core/game_release.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "mapedit/core/gamemaps.h"
#include "mapedit/core/mapfiles.h"
#include "shared/files.h"
#include "shared/folder_lock.h"
#include "tests/mapedit/core/game_fixture.h"
#include "tests/patcher/exe_builder.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using test::MakeReleasedGame;
using test::ReleasedGame;
using test::ReleasedGameSpec;

// Runs the built program on a folder instead of calling its functions, so the tests see what a
// user would: the exit status and the printed text. The arguments name no folder, since the
// project is found through the one passed here.
kit::test::RunResult Qor5(const fs::path& folder, std::vector<std::string> args) {
  return kit::test::RunProgram("qor5", args, folder);
}

// The closing slash matters, as the tests make paths by putting a file name straight after this
// string.
std::string Folder(const fs::path& p) { return p.string() + "/"; }

// A released game's folder made a project by the program.
struct ImportedGame {
  // The fixture's game is written to the folder first, then imported by the program, so a test
  // starts from a finished import. `g` keeps the release as it was made, for comparison after the
  // files on disk have changed.
  explicit ImportedGame(const ReleasedGameSpec& spec = {}) : folder(Folder(dir.path())), g(MakeReleasedGame(folder, spec)) {
    const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
    // A constructor cannot use the ASSERT macros, because they return from the function. A failed
    // import is reported here and the test still goes on.
    EXPECT_EQ(run.status, 0) << run.output;
    output = run.output;
  }
  // Read from disk at each call, so it shows what the last run of the program left. It needs a
  // QORGAME.VN4 that parses, so a test that spoils the record must not call it afterwards.
  GameRecord Record() const { return GameRecord::Parse(kit::ReadFile(folder + "QORGAME.VN4"), "QORGAME.VN4"); }
  // Changes cells of a map in the project's files, as a save of the editor does, and returns
  // the map as saved.
  MapData Edit(int slot, std::uint32_t seed) {
    // A new project is opened for each edit and is gone when the function returns, so the program
    // run next finds its input in the files alone.
    MapProject project("VN4", MapProjectOptions{folder, nullptr, nullptr, nullptr});
    project.Open(false);
    project.LoadMap(slot);
    auto& background = project.map.planes[0];
    // Changes each third cell to a value that depends only on its index and the seed, and the
    // remainder keeps it below the game's tile count. Seed 7 gives cells 0, 3 and 6 the values 0,
    // 21 and 42, each modulo the tile count. The same slot and seed therefore give the same planes
    // when repeated.
    for (std::size_t c = 0; c < background.size(); c += 3) background[c] = static_cast<std::uint16_t>((c * seed) % g.tiles);
    // The cells were written straight into the plane, so the flag is set by hand before the save.
    project.mapModified = true;
    project.SaveMap();
    return project.map;
  }
  // The game's maps as the game reads them: GAMEMAPS through the header in the executable.
  GameMapsReader AsTheGameReads() const {
    // The header is taken from the executable and not from MAPHEAD or MTEMP.TMP, so a wrong write
    // there shows up as maps that do not read back.
    const kit::Bytes exe = kit::ReadFile(folder + "VORN4E.EXE");
    const std::size_t at = Record().headerAt;
    // Cuts out just the tag and the offsets. The executable must reach at least kOffsetsSize bytes
    // past the recorded place, or the end iterator would lie outside the buffer.
    const kit::Bytes block(exe.begin() + static_cast<std::ptrdiff_t>(at),
                           exe.begin() + static_cast<std::ptrdiff_t>(at + GameHeader::kOffsetsSize));
    return GameMapsReader(kit::ReadFile(folder + "GAMEMAPS.VN4"), "GAMEMAPS.VN4",
                          GameHeader::Parse(kit::ByteReader(block, "VORN4E.EXE"), 0, 0, 0, 0));
  }

  // Must stay the first member: members are initialized in the order they are declared, and
  // `folder` is made from `dir`, then `g` from `folder`.
  kit::test::TempDir dir;
  std::string folder;
  ReleasedGame g;
  std::string output;
};

// Bytes of `a` and `b` (of one size) that differ, as the range [first, last].
std::optional<std::pair<std::size_t, std::size_t>> DifferingRange(const kit::Bytes& a, const kit::Bytes& b) {
  // Stays empty when no byte differs, which lets a caller tell "nothing changed" from a change at
  // byte 0.
  std::optional<std::pair<std::size_t, std::size_t>> range;
  // The first difference sets both ends and later ones move only the last. For 1 2 3 4 against 1 9
  // 3 8 the range is [1, 3], though byte 2 is equal. Bytes past the end of the shorter input are
  // not looked at, so callers compare the sizes first.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) range = range ? std::pair{range->first, i} : std::pair{i, i};
  return range;
}

TEST(ReleasedGame, EveryCompressionWritesTheNewMapHeaderIntoTheExecutableAndNothingElse) {
  ImportedGame game;
  const GameRecord record = game.Record();
  ASSERT_TRUE(record.InExecutable());
  EXPECT_EQ(record.executable, "VORN4E.EXE");
  // Taken once, before the rounds: the place must hold for both compressions, and the second has
  // to find the kit's header there.
  const std::size_t at = record.headerAt;

  // Two rounds: the first replaces the game's own header, the second the kit's (which no
  // search for the game's own header would be needed to find).
  const std::pair<int, std::uint32_t> edits[] = {{0, 7}, {3, 11}};
  // Carries the edits from round to round, so the second round also checks that the edit of slot 0
  // outlived the compression after the edit of slot 3.
  std::map<int, MapData> expected = game.g.maps;
  for (const auto& [slot, seed] : edits) {
    SCOPED_TRACE("map " + std::to_string(slot));
    // Read before the edit, so the comparison below covers the save as well as the compression.
    const kit::Bytes before = kit::ReadFile(game.folder + "VORN4E.EXE");
    expected[slot] = game.Edit(slot, seed);
    const auto run = Qor5(game.dir.path(), {"--torvicize", "VN4"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Wrote the map header into VORN4E.EXE at byte " + std::to_string(at) + "."),
              std::string::npos)
        << run.output;

    // Only the tag and offsets changed, and they are MTEMP.TMP's.
    const kit::Bytes exe = kit::ReadFile(game.folder + "VORN4E.EXE");
    ASSERT_EQ(exe.size(), before.size());
    const auto changed = DifferingRange(before, exe);
    // Offsets change only when an edited map's compressed size does. Without a difference the
    // range checks below would have nothing to check, so the test stops here.
    ASSERT_TRUE(changed.has_value()) << "the maps after the edited one moved";
    EXPECT_GE(changed->first, at);
    // `second` is the last differing byte itself and not one past it, hence the strict comparison:
    // in a block of 402 bytes the last one allowed is at + 401.
    EXPECT_LT(changed->second, at + GameHeader::kOffsetsSize);
    const kit::Bytes header = kit::ReadFile(game.folder + "MTEMP.TMP");
    EXPECT_TRUE(std::equal(header.begin(), header.begin() + GameHeader::kOffsetsSize, exe.begin() + static_cast<std::ptrdiff_t>(at)));

    // The game reads every map as the project holds it.
    const GameMapsReader maps = game.AsTheGameReads();
    // All maps are compared, as a wrong offset would harm the maps that were not edited.
    for (const auto& [s, map] : expected) {
      SCOPED_TRACE("slot " + std::to_string(s));
      const MapData read = maps.ReadMap(s);
      EXPECT_EQ(read.record.Name(), map.record.Name());
      EXPECT_EQ(read.planes, map.planes);
    }
  }
}

TEST(ReleasedGame, AGameThatMarksEmptySlotsWithMinusOneKeepsItsMark) {
  ReleasedGameSpec spec;
  // The executable built below holds the map header and filler only, so the graphics header and
  // the dictionary have to be files of their own.
  spec.graphicsHeaderInExe = spec.dictionaryInExe = false;
  // Set by the callback while the fixture builds the executable, so it has its value only once the
  // ImportedGame exists.
  std::size_t at = 0;
  spec.executable = [&](std::span<const std::uint8_t> block) {
    kit::Bytes exe{'M', 'Z'};
    // The filler puts the block at byte 2000. With its 402 bytes, a 2-byte tag and 100 offsets of
    // 4 bytes, and the 300 bytes after it, the file is 2702 bytes long.
    exe.resize(2000, 0xCC);
    at = exe.size();
    kit::ByteWriter header(kit::Bytes(block.begin(), block.end()));
    // The zeros are looked for in the untouched block and replaced in the copy, which turns a
    // header with 0 for its empty slots into one with 0xFFFFFFFF.
    for (std::size_t s = 0; s < kMapSlots; ++s)
      if (kit::ByteReader(block, "H").u32At(2 + 4 * s) == 0) header.putU32At(2 + 4 * s, 0xFFFFFFFF);
    const kit::Bytes marked = header.take();
    exe.insert(exe.end(), marked.begin(), marked.end());
    exe.resize(exe.size() + 300, 0xCC);
    return exe;
  };
  ImportedGame game(spec);
  // The import has to accept the marked header as the game's own and announce a write of the same
  // length.
  EXPECT_NE(game.output.find("qor5 --torvicize VN4 writes the same 402 bytes back there."), std::string::npos)
      << game.output;
  game.Edit(0, 13);
  ASSERT_EQ(Qor5(game.dir.path(), {"--torvicize", "VN4"}).status, 0);
  const kit::Bytes exe = kit::ReadFile(game.folder + "VORN4E.EXE");
  const kit::Bytes header = kit::ReadFile(game.folder + "MTEMP.TMP");
  const kit::ByteReader in(exe, "VORN4E.EXE"), mtemp(header, "MTEMP.TMP");
  EXPECT_EQ(in.u16At(at), mtemp.u16At(0));
  // MTEMP.TMP marks an empty slot with 0 and the executable must still say 0xFFFFFFFF there, while
  // slots with a map hold the same offset in both. A plain copy of the 402 bytes would fail here.
  for (std::size_t s = 0; s < kMapSlots; ++s) {
    const std::uint32_t offset = mtemp.u32At(2 + 4 * s);
    EXPECT_EQ(in.u32At(at + 2 + 4 * s), offset == 0 ? 0xFFFFFFFFu : offset) << "slot " << s;
  }
  // The second edit with the same slot and seed serves to work out the expected planes again: the
  // cells it sets get the values they have already.
  EXPECT_EQ(game.AsTheGameReads().ReadMap(0).planes, game.Edit(0, 13).planes);
}

// The executable packed with the SPLICER tests' LZEXE packer.
kit::Bytes Packed(const kit::Bytes& exe) {
  // The whole file goes in as the image, its leading MZ included, so the map header ends up inside
  // the packed data.
  splicer::test::PackSpec spec;
  spec.image = exe;
  spec.stack = {0x1000, 0x200};
  return splicer::test::PackLz91(spec);
}

TEST(ReleasedGame, AnExecutableTheHeaderCannotBeWrittenIntoIsRefusedAndNothingIsWritten) {
  // `damage` runs on an imported and edited game, and all texts of `named` have to appear in the
  // program's output.
  struct Case {
    const char* what;
    std::function<void(ImportedGame&)> damage;
    std::vector<std::string> named;
  };
  auto exe = [](ImportedGame& game) { return game.folder + "VORN4E.EXE"; };
  // Fills the block from `from` to its end and leaves the file's length alone. From 0 it wipes the
  // tag and the offsets; from 2 it spares the 2-byte tag, so the refusal must come from the
  // offsets.
  auto overwrite = [&](ImportedGame& game, std::size_t from, std::uint8_t value) {
    kit::Bytes b = kit::ReadFile(exe(game));
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(game.Record().headerAt + from), GameHeader::kOffsetsSize - from, value);
    kit::WriteFile(exe(game), b);
  };
  // The wording tells the checks apart. Filler 0x90 makes the tag read 0x9090, which the message
  // quotes. Filler 0x41 behind a good tag gets as far as the check of the offsets against
  // GAMEMAPS. The short executable ends 10 bytes into the block, so the place exists but cannot
  // hold it.
  const Case cases[] = {
      {"a packed executable",
       [&](ImportedGame& game) { kit::WriteFile(exe(game), Packed(kit::ReadFile(exe(game)))); },
       {"VORN4E.EXE", "is packed (LZEXE)"}},
      {"the header's place overwritten by hand",
       [&](ImportedGame& game) { overwrite(game, 0, 0x90); },
       {"VORN4E.EXE", "no longer holds the game's map header at byte", "RLEW tag is 0x9090", "--restore-game VN4"}},
      {"the offsets overwritten, the tag kept",
       [&](ImportedGame& game) { overwrite(game, 2, 0x41); },
       {"VORN4E.EXE", "its map offsets do not all point at maps of GAMEMAPS.VN4"}},
      {"an executable too short for the place",
       [&](ImportedGame& game) { kit::WriteFile(exe(game), kit::Bytes(game.Record().headerAt + 10, 0)); },
       {"VORN4E.EXE", "too few"}},
      {"a read-only executable",
       [&](ImportedGame& game) { fs::permissions(fs::path(exe(game)), fs::perms::owner_read | fs::perms::group_read); },
       {"VORN4E.EXE", "cannot write: permission denied"}},
      {"the executable gone",
       [&](ImportedGame& game) { kit::RemoveFile(exe(game)); },
       {"VORN4E.EXE", "not found"}},
      {"GAMEMAPS gone",
       [&](ImportedGame& game) { kit::RemoveFile(game.folder + "GAMEMAPS.VN4"); },
       {"GAMEMAPS.VN4", "needed to check the game's map header"}},
      {"a damaged record",
       [&](ImportedGame& game) { kit::WriteFile(game.folder + "QORGAME.VN4", "QOR5 GAME 1\nmaphead executable x\n"); },
       {"QORGAME.VN4", "names the place of the game's map header wrongly"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new game for each case, so that no damage carries over to the next.
    ImportedGame game;
    game.Edit(0, 5);
    c.damage(game);
    // Taken after the damage, so the comparison at the end sees only what the program did. It
    // takes in the whole folder: a refusal that came after GAMEMAPS had been written would fail.
    const auto before = kit::test::FilesBelow(game.dir.path());
    const auto run = Qor5(game.dir.path(), {"--torvicize", "VN4"});
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string& text : c.named) EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
    EXPECT_EQ(kit::test::FilesBelow(game.dir.path()), before);
  }
}

TEST(ExecutablePacker, TheMarksOfLzexeAndPkliteAreKnown) {
  kit::Bytes plain(200, 0);
  plain[0] = 'M';
  plain[1] = 'Z';
  EXPECT_EQ(ExecutablePacker(plain), std::nullopt);
  kit::Bytes lz = plain;
  // The mark sits at byte 28. LZ09 here and LZ91 in a later test are both reported as LZEXE.
  std::copy_n("LZ09", 4, lz.begin() + 28);
  EXPECT_EQ(ExecutablePacker(lz), "LZEXE");
  kit::Bytes pk = plain;
  // This mark begins at byte 30, two bytes further on than the one of LZEXE.
  std::copy_n("PKLITE Copr.", 12, pk.begin() + 30);
  EXPECT_EQ(ExecutablePacker(pk), "PKLITE");
  // Two bytes are too short to reach either mark. The answer has to be "not packed", without a
  // read past the end.
  EXPECT_EQ(ExecutablePacker(kit::Bytes{'M', 'Z'}), std::nullopt);
}

// The files of the release as the game's folder had them.
std::map<std::string, kit::Bytes> ReleaseFiles(const ReleasedGame& g, const ReleasedGameSpec& spec) {
  // Built from what the fixture returned, not from the disk, so it stays right after the program
  // has changed the folder. A header inside the executable has no file of its own: with all three
  // inside there are three files, with none inside there are five.
  std::map<std::string, kit::Bytes> files = {{"EGAGRAPH.VN4", g.archive.graph}, {"GAMEMAPS.VN4", g.gameMaps}};
  if (!spec.graphicsHeaderInExe) files["EGAHEAD.VN4"] = g.archive.header;
  if (!spec.dictionaryInExe) files["EGADICT.VN4"] = g.archive.dictionary;
  if (spec.mapHeaderInExe)
    files["VORN4E.EXE"] = g.executable;
  else
    files["MAPHEAD.VN4"] = g.gameHeader;
  return files;
}

TEST(ReleasedGame, RestoreGameBringsBackTheReleaseByteForByte) {
  // The defaults put all three headers into the executable. The second spec makes each a file, so
  // the restore is tested with the map header in either place.
  ReleasedGameSpec inExe;
  ReleasedGameSpec inFiles;
  inFiles.graphicsHeaderInExe = inFiles.dictionaryInExe = inFiles.mapHeaderInExe = false;
  for (const ReleasedGameSpec& spec : {inExe, inFiles}) {
    SCOPED_TRACE(spec.mapHeaderInExe ? "map header in the executable" : "every header a file");
    ImportedGame game(spec);
    const auto release = ReleaseFiles(game.g, spec);
    // A modder's course: an edit saved (with the game header the editor writes at its quit),
    // the maps compressed, the graphics archive changed by hand.
    game.Edit(0, 3);
    {
      // The inner block closes this project before the program is run on the same folder.
      MapProject project("VN4", MapProjectOptions{game.folder, nullptr, nullptr, nullptr});
      project.Open(false);
      project.SaveGameHeader();
    }
    ASSERT_EQ(Qor5(game.dir.path(), {"--torvicize", "VN4"}).status, 0);
    if (spec.mapHeaderInExe) {
      // A later import reads the maps through the header at the recorded place (MAPHEAD is
      // the editor's now), keeps nothing new and overwrites nothing kept.
      const std::uint32_t at = game.Record().headerAt;
      const auto forced = Qor5(game.dir.path(), {"--import-game", "VN4", "--force"});
      ASSERT_EQ(forced.status, 0) << forced.output;
      EXPECT_NE(forced.output.find("are kept in RELEASE\\ from before"), std::string::npos) << forced.output;
      EXPECT_NE(forced.output.find("map header from VORN4E.EXE at byte " + std::to_string(at)), std::string::npos)
          << forced.output;
    }
    // Makes the graphics archive the third file that differs from the release, beside GAMEMAPS and
    // the file with the map header. It comes after the second import and the compression, so both
    // ran with the archive whole.
    kit::WriteFile(game.folder + "EGAGRAPH.VN4", "not the game's");
    // The copies must still be the release after the edit, the compression and, for the executable
    // case, a second import.
    for (const auto& [name, bytes] : release) EXPECT_EQ(kit::ReadFile(game.folder + "RELEASE/" + name), bytes) << name;
    // The compression puts the header into one file or the other, depending on the spec, and that
    // is the one the restore has to bring back.
    const std::string changed = spec.mapHeaderInExe ? "VORN4E.EXE" : "MAPHEAD.VN4";
    // Makes sure there is something to undo: had the files not changed, a restore that did nothing
    // would pass.
    ASSERT_NE(kit::ReadFile(game.folder + changed), release.at(changed));
    ASSERT_NE(kit::ReadFile(game.folder + "GAMEMAPS.VN4"), release.at("GAMEMAPS.VN4"));

    // The extension is given in lower case on purpose. The messages and file names below still
    // have it in capitals.
    const auto run = Qor5(game.dir.path(), {"--restore-game", "vn4"});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& name : {std::string("EGAGRAPH.VN4"), changed, std::string("GAMEMAPS.VN4")})
      EXPECT_NE(run.output.find("Restored " + name + " (" + std::to_string(release.at(name).size()) +
                                " bytes) from RELEASE\\" + name + "."),
                std::string::npos)
          << run.output;
    // Three in both rounds. In the second the release has five files, but EGAHEAD and EGADICT were
    // never changed, so they are neither written nor counted.
    EXPECT_NE(run.output.find("Restored 3 files of the released game."), std::string::npos) << run.output;
    for (const auto& [name, bytes] : release) EXPECT_EQ(kit::ReadFile(game.folder + name), bytes) << name;
    EXPECT_TRUE(kit::FileExists(game.folder + "MAPTHEAD.VN4")) << "the project stays";

    // Restoring again is no error: the files are found equal to the kept copies, and the status
    // stays 0.
    const auto twice = Qor5(game.dir.path(), {"--restore-game", "VN4"});
    ASSERT_EQ(twice.status, 0) << twice.output;
    EXPECT_NE(twice.output.find("Every kept file of VN4 is the game's own already."), std::string::npos) << twice.output;
    // The restored game compresses again: its executable holds the game's header at its place.
    EXPECT_EQ(Qor5(game.dir.path(), {"--torvicize", "VN4"}).status, 0);
  }
}

TEST(ReleasedGame, ARestoreThatCannotBeMadeChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(ImportedGame&)> damage;
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {"a kept copy changed",
       [](ImportedGame& game) { kit::WriteFile(game.folder + "RELEASE/GAMEMAPS.VN4", "changed"); },
       {"RELEASE\\GAMEMAPS.VN4", "no longer the copy the import kept"}},
      {"a kept copy gone",
       [](ImportedGame& game) { kit::RemoveFile(game.folder + "RELEASE/VORN4E.EXE"); },
       {"RELEASE\\VORN4E.EXE", "not found"}},
      {"no list of kept files",
       [](ImportedGame& game) { kit::RemoveFile(game.folder + "RELEASE/KEPT.VN4"); },
       {"RELEASE\\KEPT.VN4", "no game files were kept for VN4"}},
      {"a damaged list",
       [](ImportedGame& game) { kit::WriteFile(game.folder + "RELEASE/KEPT.VN4", "QOR5 KEPT 1\n12 zz ../X\n"); },
       {"RELEASE\\KEPT.VN4", "line 2"}},
      {"a read-only game file",
       [](ImportedGame& game) {
         // Can only be done after the compression, which has to write this same file.
         fs::permissions(fs::path(game.folder + "VORN4E.EXE"), fs::perms::owner_read | fs::perms::group_read);
       },
       {"VORN4E.EXE", "cannot write: permission denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportedGame game;
    game.Edit(0, 4);
    // Without this the game's files would still be the release and there would be nothing to
    // restore, so a refusal to write could not be provoked.
    ASSERT_EQ(Qor5(game.dir.path(), {"--torvicize", "VN4"}).status, 0);
    c.damage(game);
    const auto before = kit::test::FilesBelow(game.dir.path());
    const auto run = Qor5(game.dir.path(), {"--restore-game", "VN4"});
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string& text : c.named) EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
    // The program must say that it wrote nothing, and the comparison below holds it to that, also
    // for the files that could have been restored.
    EXPECT_NE(run.output.find("qor5: nothing was written"), std::string::npos) << run.output;
    EXPECT_EQ(kit::test::FilesBelow(game.dir.path()), before);
  }
}

// A packed executable hides the headers the import looks for: the refusal says so.
TEST(ReleasedGame, AnImportThatFindsNothingInAPackedExecutableSaysItIsPacked) {
  // ImportedGame is of no use here, because its constructor expects the import to succeed.
  kit::test::TempDir dir;
  const ReleasedGame g = MakeReleasedGame(Folder(dir.path()), {});
  kit::WriteFile(Folder(dir.path()) + "VORN4E.EXE", Packed(g.executable));
  const auto before = kit::test::FilesBelow(dir.path());
  const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("VORN4E.EXE is packed (LZEXE), which hides what it holds: unpack it and import again"),
            std::string::npos)
      << run.output;
  // With EXPECT_TRUE around the comparison, a failure does not print the contents of the files as
  // EXPECT_EQ would.
  EXPECT_TRUE(kit::test::FilesBelow(dir.path()) == before);
}

// An executable with a packer's mark whose header still reads: the import goes on, and its
// note says the compression will refuse the executable instead of promising a write.
TEST(ReleasedGame, AnImportOfAPackedExecutableWhoseHeaderReadsSaysTheCompressionWillRefuseIt) {
  kit::test::TempDir dir;
  const ReleasedGame g = MakeReleasedGame(Folder(dir.path()), {});
  kit::Bytes marked = g.executable;
  // The mark fills bytes 28 to 31, so the copy below needs a file of at least 32 bytes.
  ASSERT_GE(marked.size(), 32u);
  // Only the mark is put in. The code is not packed, so the map header can still be found and
  // read.
  std::copy_n("LZ91", 4, marked.begin() + 28);
  kit::WriteFile(Folder(dir.path()) + "VORN4E.EXE", marked);
  const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("VORN4E.EXE is packed (LZEXE), so qor5 --torvicize VN4 will refuse to write the header "
                            "there: unpack the executable and import again."),
            std::string::npos)
      << run.output;
  // The promise of a write and the warning exclude each other; both together would mislead the
  // user.
  EXPECT_EQ(run.output.find("writes the same 402 bytes"), std::string::npos) << run.output;
  // Checks that the warning was true: the compression does refuse.
  const auto torvicize = Qor5(dir.path(), {"--torvicize", "VN4"});
  EXPECT_EQ(torvicize.status, 1) << torvicize.output;
  EXPECT_NE(torvicize.output.find("is packed (LZEXE)"), std::string::npos) << torvicize.output;
}

// RELEASE\ looks like the game's folder, but a project made there would compress its maps
// over the copies --restore-game needs: the import refuses it and writes nothing.
TEST(ReleasedGame, NoProjectIsMadeInTheFolderOfTheKeptFiles) {
  ImportedGame game;
  const fs::path release = game.dir / "RELEASE";
  // Covers the whole game folder with RELEASE inside it, so a write to either place would be seen.
  const auto before = kit::test::FilesBelow(game.dir.path());
  for (const std::string ext : {"VN4", "vn4"}) {
    // The refusal has to hold with --force too, and for the extension in small letters as well as
    // in capitals.
    const auto run = Qor5(release, {"--import-game", ext, "--force"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("KEPT.VN4: this folder keeps the released game's own files for qor5 --restore-game "
                              "in its game's folder; a project made here would compress its maps over them"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("qor5: nothing was written"), std::string::npos) << run.output;
    EXPECT_TRUE(kit::test::FilesBelow(game.dir.path()) == before);
  }
}

TEST(ReleasedGame, AKeptFileIsNeverOverwritten) {
  // A copy in RELEASE\ the list does not name (put there by hand): taken as kept when it is
  // the game's file, refused when not.
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same file" : "another file");
    kit::test::TempDir dir;
    const std::string folder = Folder(dir.path());
    const ReleasedGame g = MakeReleasedGame(folder, ReleasedGameSpec{});
    // Makes the folder without KEPT.VN4, so the import meets a copy that no list vouches for.
    kit::CreateFolder(folder + "RELEASE");
    // The other file starts with MZ like an executable but is only 5 bytes long, so it cannot
    // equal the game's.
    const kit::Bytes own = same ? g.executable : kit::Bytes{'M', 'Z', 1, 2, 3};
    kit::WriteFile(folder + "RELEASE/VORN4E.EXE", own);
    const auto before = kit::test::FilesBelow(dir.path());
    const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
    EXPECT_EQ(run.status, same ? 0 : 1) << run.output;
    // Checked in both cases: neither taking the copy over nor refusing it may rewrite it.
    EXPECT_EQ(kit::ReadFile(folder + "RELEASE/VORN4E.EXE"), own);
    if (same) {
      // The message separates the two files copied now from the one found there already.
      EXPECT_NE(run.output.find("Kept the game's own EGAGRAPH.VN4 and GAMEMAPS.VN4 in RELEASE\\ (qor5 --restore-game "
                                "VN4 puts them back); VORN4E.EXE kept there before."),
                std::string::npos)
          << run.output;
      const KeptList list = KeptList::Parse(kit::ReadFile(folder + "RELEASE/KEPT.VN4"), "KEPT");
      // The list has to name the executable too, though it was not copied this time. Otherwise a
      // restore would leave it out.
      EXPECT_EQ(list.files.size(), 3u);
    } else {
      EXPECT_NE(run.output.find("RELEASE\\VORN4E.EXE: is not a copy of VORN4E.EXE"), std::string::npos) << run.output;
      EXPECT_EQ(kit::test::FilesBelow(dir.path()), before);
    }
  }
}

// RELEASE\ removed by hand after the maps went into the game: a later import cannot tell the
// game's own files from the kit's, so it keeps none of them as the game's own and says why,
// and --restore-game has nothing to put back (rather than the kit's files as the release).
TEST(ReleasedGame, AnImportAfterTheKeptFilesWentKeepsNoneOfTheFolderAsTheGamesOwn) {
  ImportedGame game;
  game.Edit(0, 5);
  ASSERT_EQ(Qor5(game.dir.path(), {"--torvicize", "VN4"}).status, 0);
  // QORGAME.VN4 stays behind in the game's folder. That record is how the next import can tell
  // that the files there may no longer be the release.
  fs::remove_all(game.dir / "RELEASE");
  const auto run = Qor5(game.dir.path(), {"--import-game", "VN4", "--force"});
  // Keeping nothing is not a failure: the import itself still succeeds and explains itself in its
  // output.
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Kept nothing in RELEASE\\: QORGAME.VN4 records an import before, and "
                            "RELEASE\\KEPT.VN4, the list of the game's files it kept, is missing"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Kept the game's own"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(game.dir / "RELEASE" / "KEPT.VN4"));
  // GAMEMAPS was compressed by the kit above. A copy of it in RELEASE would later pass for the
  // game's own file.
  EXPECT_FALSE(fs::exists(game.dir / "RELEASE" / "GAMEMAPS.VN4"));
  const auto restore = Qor5(game.dir.path(), {"--restore-game", "VN4"});
  EXPECT_EQ(restore.status, 1) << restore.output;
  EXPECT_NE(restore.output.find("no game files were kept for VN4"), std::string::npos) << restore.output;
}

TEST(ReleasedGame, AnImportThatCannotWriteKeepsNothing) {
  // A project made by hand before (no kept files yet), its MAPTHEAD read-only: --force cannot
  // replace it, and the kept files' folder made for the import goes again.
  kit::test::TempDir dir;
  const std::string folder = Folder(dir.path());
  // The returned description is not needed, as the test works on the files on disk alone.
  MakeReleasedGame(folder, ReleasedGameSpec{});
  kit::WriteFile(folder + "MAPTHEAD.VN4", "by hand");
  fs::permissions(fs::path(folder + "MAPTHEAD.VN4"), fs::perms::owner_read | fs::perms::group_read);
  const auto before = kit::test::FilesBelow(dir.path());
  const auto run = Qor5(dir.path(), {"--import-game", "VN4", "--force"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("MAPTHEAD.VN4: cannot write: permission denied"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("qor5: nothing was written"), std::string::npos) << run.output;
  EXPECT_EQ(kit::test::FilesBelow(dir.path()), before);
  // Asked for separately, since a folder left behind empty would hold no file to compare.
  EXPECT_FALSE(fs::exists(dir / "RELEASE"));
}

#ifndef _WIN32
TEST(ReleasedGame, AKilledRestoreLeavesTheGamesFilesAllOldOrAllNew) {
  ImportedGame game;
  game.Edit(0, 6);
  ASSERT_EQ(Qor5(game.dir.path(), {"--torvicize", "VN4"}).status, 0);
  const fs::path dir = game.dir.path();
  const auto before = kit::test::FilesBelow(dir);
  // This run goes through to the end: it yields the list of steps and also leaves the folder in
  // its finished state, which is read next as `after`.
  const auto steps = kit::test::JournalSteps("qor5", {"--restore-game", "VN4"}, dir);
  const auto after = kit::test::FilesBelow(dir);
  // If both states were equal, the check in the loop would pass whatever the program did.
  ASSERT_NE(after, before);
  for (std::size_t step = 1; step <= steps.size(); ++step) {
    // The folder is put back before each run, so each kill meets the same start and not what the
    // previous one left.
    kit::test::PutFilesBelow(dir, before);
    // 137 is the status by which shells report an end by signal 9, SIGKILL. It shows that the run
    // was cut off and did not finish or fail by itself.
    EXPECT_EQ(kit::test::RunKilledAtStep("qor5", {"--restore-game", "VN4"}, dir, static_cast<int>(step)).status,
              128 + 9);
    { kit::FolderClaim next(ProjectFolders(Folder(dir)), "TEST"); }
    // Read only after the claim above has been taken and released. An interrupted write must be
    // finished or undone by then, and the folder as a whole must match one of the two states, not
    // a mix of them.
    const auto now = kit::test::FilesBelow(dir);
    EXPECT_TRUE(now == before || now == after) << "killed before step " << step << ", " << steps[step - 1];
  }
}
#endif

// Appends first to last, both included, to the values given: Values(1, 3, {0xF011}) is 0xF011, 1,
// 2, 3. `last` must be below 0xFFFF, or the counter would wrap to 0 and the loop would never end.
std::vector<std::uint16_t> Values(std::uint16_t first, std::uint16_t last, std::vector<std::uint16_t> more = {}) {
  for (std::uint16_t v = first; v <= last; ++v) more.push_back(v);
  return more;
}

TEST(ReleasedGame, TheIconRowsHoldTheInfoValuesBelowTheSmallestForegroundTileTheMapsUse) {
  constexpr std::uint16_t kAll = kBackgroundPlane | kForegroundPlane | kInfoPlane;
  struct Case {
    const char* what;
    ReleasedGameSpec spec;
    std::uint16_t rows;
    std::string line;
  };
  // A row is 18 icons, so value v needs v / 18 + 1 rows in whole numbers, and no more than limit /
  // 18 rows fit. Largest value 12 under limit 18 gives 1 row. Value 19 under 20 asks for 2 but
  // only 1 fits, which leaves 18 and 19 outside. Value 30 under 36 gets 2. With no value below the
  // limit, or no info plane, there are 0 rows.
  const Case cases[] = {
      {"icons below the foreground tiles, the game's codes above",
       test::IconGame(kAll, 18, Values(1, 12, {0xF011, 0x8000, 40})), 1,
       "Icon rows: 1 (18 icons). The info values below 18, the smallest foreground tile the maps use, count as "
       "icons: 12 values, 1 to 12. 3 larger values, up to 0xF011, are the game's own codes and show as numbers."},
      {"more icons than the rows that fit before the foreground tiles",
       test::IconGame(kAll, 20, Values(1, 19, {0xF011})), 1,
       "Icon rows: 1 (18 icons). The info values below 20, the smallest foreground tile the maps use, count as "
       "icons: 19 values, 1 to 19; those from 18 on lie past the icon rows, as no more rows fit below tile 20. 1 "
       "larger value, 0xF011, is the game's own code and shows as a number."},
      {"no foreground plane: the icons are bounded by the masked tiles",
       test::IconGame(kBackgroundPlane | kInfoPlane, 0, Values(1, 30, {0xF011})), 2,
       "Icon rows: 2 (36 icons). The info values below 36, the number of masked tiles (the maps use no foreground "
       "tile below it), count as icons: 30 values, 1 to 30. 1 larger value, 0xF011, is the game's own code and "
       "shows as a number."},
      {"codes only", test::IconGame(kAll, 10, {0xF011, 0xF012}), 0,
       "Icon rows: 0 (0 icons). The info values below 10, the smallest foreground tile the maps use, count as "
       "icons: there are none. 2 larger values, up to 0xF012, are the game's own codes and show as numbers."},
      {"no info plane", test::IconGame(kBackgroundPlane | kForegroundPlane, 5, {1}), 0,
       "Icon rows: 0 (0 icons), as the maps have no info plane."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::test::TempDir dir;
    const std::string folder = Folder(dir.path());
    MakeReleasedGame(folder, c.spec);
    const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The newline makes sure that the line ends here and nothing more is said about the rows.
    EXPECT_NE(run.output.find(c.line + "\n"), std::string::npos) << run.output;
    // The comma and blank before the number keep a count such as 11 from matching as 1, and the
    // word must be singular for one row alone.
    EXPECT_NE(run.output.find(", " + std::to_string(c.rows) + (c.rows == 1 ? " icon row\n" : " icon rows\n")),
              std::string::npos)
        << run.output;
    // The rows as the project's header holds them, and as the editor opens them.
    const kit::Bytes mapthead = kit::ReadFile(folder + "MAPTHEAD.VN4");
    // Parsed straight from the file first, then opened as a project, so a wrong count can be
    // traced to the writing or the reading.
    EXPECT_EQ(EditorHeader::Parse(kit::ByteReader(mapthead, "MAPTHEAD.VN4")).iconRows, c.rows);
    MapProject project("VN4", MapProjectOptions{folder, nullptr, nullptr, nullptr});
    project.Open(false);
    EXPECT_EQ(project.header.iconRows, c.rows);
  }
}

// A game header whose only map, in slot 0, is at `offset`.
kit::Bytes HeaderBlock(std::uint32_t offset) {
  GameHeader h;
  // Leaves the other slots empty, so the check of a block depends on the one offset under test.
  h.mapOffset.fill(0);
  h.mapOffset[0] = static_cast<std::int32_t>(offset);
  const kit::Bytes b = h.Serialize();
  // Keeps the tag and the offsets, the part of a header that an executable holds.
  return kit::Bytes(b.begin(), b.begin() + GameHeader::kOffsetsSize);
}

// A place of GAMEMAPS that looks like a map record to the search for a header, but whose
// planes do not decode: a header pointing there only looks like the game's.
std::optional<std::uint32_t> DecoyOffset(const kit::Bytes& gameMaps) {
  // Tries one byte position after another. The bound leaves room for a full map record behind the
  // offset.
  for (std::uint32_t o = 8; o + MapHeaderRecord::kSize < gameMaps.size(); ++o) {
    const kit::Bytes block = HeaderBlock(o);
    // Uses the same check as the search, so what passes here would also tempt the import. It comes
    // before the decoding, which is then tried for few positions.
    if (!HoldsGameHeaderAt(block, 0, gameMaps)) continue;
    try {
      // The result is dropped, as only the exception counts: a position that decodes is a real map
      // and the loop moves on, while a FormatError makes it the decoy.
      GameMapsReader(gameMaps, "G", GameHeader::Parse(kit::ByteReader(block, "H"), 0, 0, 0, 0)).ReadMap(0);
    } catch (const kit::FormatError&) {
      return o;
    }
  }
  return std::nullopt;
}

TEST(ReleasedGame, APlaceThatOnlyLooksLikeAMapHeaderIsPassedOver) {
  ReleasedGameSpec files;
  files.graphicsHeaderInExe = files.dictionaryInExe = false;
  // The game's maps, to find a decoy in.
  kit::Bytes gameMaps;
  {
    kit::test::TempDir scratch;
    // Builds a game in a folder of its own just to get its GAMEMAPS; the decoy has to be known
    // before the games under test are made.
    gameMaps = MakeReleasedGame(Folder(scratch.path()), files).gameMaps;
  }
  const auto decoy = DecoyOffset(gameMaps);
  ASSERT_TRUE(decoy.has_value()) << "GAMEMAPS has a place that looks like a record";
  const kit::Bytes decoyBlock = HeaderBlock(*decoy);

  struct Case {
    const char* what;
    bool decoyInGame;  // the decoy in the game's executable, before its header
    bool decoyExe;     // A.EXE, before VORN4E.EXE, holds the decoy
    bool header;       // the game's executable holds the game's header
  };
  const Case cases[] = {
      {"a decoy before the header in the same executable", true, false, true},
      {"an executable with a decoy before the game's", false, true, true},
      {"only a decoy", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::test::TempDir dir;
    const std::string folder = Folder(dir.path());
    ReleasedGameSpec spec = files;
    std::size_t headerAt = 0;
    // With the decoy inside, it takes bytes 1000 to 1401, and after 300 bytes of filler the true
    // header starts at 1702. Without it the header starts at 1300. A search from the front
    // therefore meets the decoy first.
    spec.executable = [&](std::span<const std::uint8_t> block) {
      kit::Bytes exe{'M', 'Z'};
      exe.resize(1000, 0xCC);
      if (c.decoyInGame) exe.insert(exe.end(), decoyBlock.begin(), decoyBlock.end());
      exe.resize(exe.size() + 300, 0xCC);
      // Noted before the block goes in. In the case without a header this is only where it would
      // have been, and it is not used.
      headerAt = exe.size();
      if (c.header) exe.insert(exe.end(), block.begin(), block.end());
      exe.resize(exe.size() + 500, 0xCC);
      return exe;
    };
    const ReleasedGame g = MakeReleasedGame(folder, spec);
    // The decoy's offset means something only in the very GAMEMAPS it was found in, so the fixture
    // has to produce the same bytes again.
    ASSERT_EQ(g.gameMaps, gameMaps);
    if (c.decoyExe) {
      kit::Bytes other{'M', 'Z'};
      // Puts the decoy at byte 700, the place that the refusal below has to name.
      other.resize(700, 0x90);
      other.insert(other.end(), decoyBlock.begin(), decoyBlock.end());
      other.resize(other.size() + 100, 0x90);
      kit::WriteFile(folder + "A.EXE", other);
    }
    const auto before = kit::test::FilesBelow(dir.path());
    const auto run = Qor5(dir.path(), {"--import-game", "VN4"});
    if (!c.header) {
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find("MAPHEAD.VN4: missing, and no executable of the folder (A.EXE and VORN4E.EXE) holds "
                                "a map header"),
                std::string::npos)
          << run.output;
      // Besides saying that no header was found, the message must name the place that was tried
      // and rejected.
      EXPECT_NE(run.output.find("the place at byte 700 of A.EXE looks like one, but the maps do not read through it"),
                std::string::npos)
          << run.output;
      EXPECT_EQ(kit::test::FilesBelow(dir.path()), before);
      // The checks below need a record and a project, which a refused import does not leave.
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    const GameRecord record = GameRecord::Parse(kit::ReadFile(folder + "QORGAME.VN4"), "QORGAME");
    EXPECT_EQ(record.executable, "VORN4E.EXE");
    // In the first case this tells the true header at 1702 from the decoy at 1000 in the same
    // file.
    EXPECT_EQ(record.headerAt, headerAt);
    MapProject project("VN4", MapProjectOptions{folder, nullptr, nullptr, nullptr});
    project.Open(false);
    // Finding the right place is not enough: the project made from it must hold the game's maps
    // cell for cell.
    for (const auto& [slot, map] : g.maps) EXPECT_EQ(project.ReadMap(slot).planes, map.planes) << slot;
  }
}

#ifndef _WIN32
TEST(ReleasedGame, AKilledCompressionLeavesTheGamesFilesAllOldOrAllNew) {
  ImportedGame game;
  game.Edit(0, 9);
  const fs::path dir = game.dir.path();
  const auto before = kit::test::FilesBelow(dir);
  const auto steps = kit::test::JournalSteps("qor5", {"--torvicize", "VN4"}, dir);
  const auto after = kit::test::FilesBelow(dir);
  // The executable itself has to be among the changed files, or the loop would not test that it
  // and GAMEMAPS change together.
  ASSERT_NE(after.at("VORN4E.EXE"), before.at("VORN4E.EXE"));
  for (std::size_t step = 1; step <= steps.size(); ++step) {
    kit::test::PutFilesBelow(dir, before);
    EXPECT_EQ(kit::test::RunKilledAtStep("qor5", {"--torvicize", "VN4"}, dir, static_cast<int>(step)).status, 128 + 9);
    { kit::FolderClaim next(ProjectFolders(Folder(dir)), "TEST"); }
    const auto now = kit::test::FilesBelow(dir);
    // An executable with new offsets beside an old GAMEMAPS, or the reverse, equals neither state
    // and fails here, with the step that was cut off in the message.
    EXPECT_TRUE(now == before || now == after) << "killed before step " << step << ", " << steps[step - 1];
  }
}
#endif

}  // namespace
}  // namespace qor5

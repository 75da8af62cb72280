/*
 * Runs the level converter on generated MOX games in a temporary folder and compares its files
 * byte for byte with files assembled here from the same levels. A first run extracts packed levels
 * into editor files; once a non-empty MAPTHEAD.MOX is there, the next run builds game files from
 * them, so many tests simply run the converter twice. The editor's own MapProject reads the
 * extracted levels as a second check on the format. The later tests damage inputs, kill the
 * program part-way or make it wait for its folder, and check that it leaves consistent files and
 * clear messages.
 */
#include "levconv/zunder3.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "levconv/convert.h"
#include "levconv/mapdirectory.h"
#include "mapedit/core/mapfiles.h"
#include "shared/huffman.h"
#include "shared/folder_lock.h"
#include "tests/levconv/moxfixture.h"
#include "tests/support/testsupport.h"

namespace zunder3 {
namespace {

namespace fs = std::filesystem;
using test::Level;
using test::MakeLevels;
using test::MakeMoxGame;
using test::MoxGame;
using test::Slice;
using Files = std::map<std::string, kit::Bytes>;

// MAPTEMP.MOX as it must come out: the record area (signature, records, blanks up to 692
// bytes or as far as the records need), then each level's planes and marker.
kit::Bytes ExpectedMapTemp(const std::vector<Level>& levels) {
  // A record takes 38 bytes: three 4-byte starts, three 2-byte lengths and the 20-byte tail.
  // Eighteen levels fill the minimum area exactly (8 + 38 * 18 = 692); 20 levels need 768.
  std::size_t area = std::max<std::size_t>(692, 8 + 38 * levels.size());
  // The blanks are laid down first because plane offsets count from the start of the file, so
  // body.size() is already the right start for the first plane. The records are gathered
  // separately and copied over the blanks at the end.
  kit::ByteWriter body(kit::Bytes(area, ' '));
  kit::ByteWriter records;
  records.appendString("QOR5v1.0");
  for (const auto& l : levels) {
    std::size_t start = body.size();
    for (const auto& s : l.stored) {
      records.appendU32(static_cast<std::uint32_t>(start));
      start += s.size();
    }
    for (const auto& s : l.stored) records.appendU16(static_cast<std::uint32_t>(s.size()));
    records.appendBytes(l.Tail());
    for (const auto& s : l.stored) body.appendBytes(s);
    // The marker follows the third plane and is counted in no plane length, so the next level
    // starts 4 bytes after this level's last plane.
    body.appendString("!QZ!");
  }
  kit::Bytes out = body.take();
  std::copy(records.bytes().begin(), records.bytes().end(), out.begin());
  return out;
}

// GAMEMAPS.MOX as building must write it: each plane preceded by its length, then the record.
kit::Bytes ExpectedGameMaps(const std::vector<Level>& levels, std::array<std::int32_t, 100>& recordAt) {
  // Planes come before their record here, since a record can only hold starts that are already
  // known. Levels are written in the order given, without markers between them.
  kit::ByteWriter out;
  out.appendString("QOR5v1.0");
  // 0 stands for a missing level. It can't be a real record position, because the signature takes
  // the first 8 bytes.
  recordAt.fill(0);
  for (const auto& l : levels) {
    std::array<std::uint32_t, 3> start{};
    for (std::size_t j = 0; j < 3; ++j) {
      // The start is that of the length word, not of the plane data after it. That is why the
      // lengths in the record below are 2 greater than the stored sizes.
      start[j] = static_cast<std::uint32_t>(out.size());
      out.appendU16(static_cast<std::uint32_t>(l.stored[j].size()));
      out.appendBytes(l.stored[j]);
    }
    recordAt[static_cast<std::size_t>(l.number)] = static_cast<std::int32_t>(out.size());
    for (auto s : start) out.appendU32(s);
    for (const auto& s : l.stored) out.appendU16(static_cast<std::uint32_t>(s.size() + 2));
    out.appendBytes(l.Tail());
  }
  return out.take();
}

// Gives each test its own folder and runs the converter in-process on it. The direction isn't
// passed in: it follows from the files the test has put there, so the order of Put and Run calls
// matters.
class Zunder3Test : public ::testing::Test {
 protected:
  kit::test::TempDir dir;

  std::string Folder() const { return dir.path().string() + "/"; }
  int Run(kit::CaptureConsole& console) const { return RunZunder3(Zunder3Context{console, Folder()}); }
  int Run() const {
    kit::CaptureConsole console;
    return Run(console);
  }
  void Put(const std::string& name, const kit::Bytes& data) const { kit::test::WriteBytes(dir / name, data); }
  kit::Bytes Get(const std::string& name) const { return kit::test::ReadBytes(dir / name); }
  void PutGame(const MoxGame& game) const {
    Put("MOXY.EXE", game.executable);
    Put("GAMEMAPS.MOX", game.gameMaps);
  }
  // Reads names and contents into a sorted map, so comparing two snapshots reveals added, removed
  // and altered files alike.
  Files Snapshot() const {
    Files files;
    for (const auto& e : fs::directory_iterator(dir.path()))
      files[e.path().filename().string()] = kit::test::ReadBytes(e.path());
    return files;
  }
  // Every level as the editor's own code reads it.
  std::map<int, qor5::MapData> EditorMaps() const {
    qor5::MapProject project("MOX", qor5::MapProjectOptions{.folder = Folder()});
    project.Open(false);
    std::map<int, qor5::MapData> maps;
    for (int s = 0; s < qor5::kMapSlots; ++s)
      if (project.header.SlotUsed(s)) {
        // The project holds one map at a time, so each is copied out before the next slot is
        // loaded.
        project.LoadMap(s);
        maps[s] = project.map;
      }
    return maps;
  }
  void ExpectEditorReads(const std::vector<Level>& levels) const {
    auto maps = EditorMaps();
    // The count is compared first, so a level that appears in an unexpected slot fails too. An
    // ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_EQ(maps.size(), levels.size());
    for (const auto& l : levels) {
      ASSERT_TRUE(maps.count(l.number)) << l.number;
      const auto& m = maps[l.number];
      EXPECT_EQ(m.record.Name(), l.name);
      EXPECT_EQ(m.record.width, l.width);
      EXPECT_EQ(m.record.height, l.height);
      for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(m.planes[j], l.planes[j]) << "level " << l.number << " plane " << j;
    }
  }
};

// Holds both ends of the slot range, neighbours and wide gaps. The numbers must ascend, because
// the expected records and messages are laid out in this order while the fixture stores the levels
// in reverse.
const std::vector<int> kSomeLevels = {0, 1, 3, 7, 8, 42, 98, 99};

TEST_F(Zunder3Test, ExtractionWritesTheEditorFilesOfThePackedGame) {
  auto levels = MakeLevels(kSomeLevels);
  MoxGame game = MakeMoxGame(levels);
  // With an identity dictionary, packed and plain bytes would be the same and the test would pass
  // without any real decoding.
  ASSERT_FALSE(kit::HuffmanDictionary::Load(game.code.dictionary, "dict").IsIdentity());
  PutGame(game);
  // The values run from 0x90 to 0xCB, each different and none zero, so a shifted byte shows up and
  // so does the clearing of byte 45, which starts as 0xBD.
  kit::Bytes oldGfx(60);
  for (std::size_t i = 0; i < oldGfx.size(); ++i) oldGfx[i] = static_cast<std::uint8_t>(0x90 + i);
  Put("GFXINFOE.MOX", oldGfx);

  kit::CaptureConsole console;
  ASSERT_EQ(Run(console), 0) << console.output();
  std::string lines;
  for (int n : kSomeLevels) lines += "Decompressing level " + std::to_string(n) + " ...\n";
  EXPECT_EQ(console.output(), lines);

  kit::Bytes head = Get("MAPTHEAD.MOX");
  // The size is the sum of the parts checked below: two words, 288 zero bytes, the RLEW tag, 100
  // offsets from 294, 100 lengths from 694 and a last word at 1094.
  ASSERT_EQ(head.size(), 1096u);
  kit::ByteReader h(head, "MAPTHEAD.MOX");
  EXPECT_EQ(h.u16At(0), 7);
  EXPECT_EQ(h.u16At(2), 2);
  EXPECT_EQ(Slice(head, 4, 288), kit::Bytes(288, 0));
  EXPECT_EQ(h.u16At(292), 0xABCD);
  EXPECT_EQ(h.u16At(1094), 5);
  // Counts the existing levels passed so far, which gives the record's place in MAPTEMP.MOX. Level
  // 7 is the fourth level, so k is 3 and its offset is 8 + 38 * 3 = 122. Missing levels have
  // offset -1 and length 0.
  std::size_t k = 0;
  for (std::size_t n = 0; n < 100; ++n) {
    bool exists = std::find(kSomeLevels.begin(), kSomeLevels.end(), static_cast<int>(n)) != kSomeLevels.end();
    EXPECT_EQ(h.s32At(294 + 4 * n), exists ? static_cast<std::int32_t>(8 + 38 * k) : -1) << n;
    EXPECT_EQ(h.s32At(694 + 4 * n), exists ? 38 : 0) << n;
    if (exists) ++k;
  }
  EXPECT_EQ(Get("MAPTEMP.MOX"), ExpectedMapTemp(levels));
  ExpectEditorReads(levels);

  kit::Bytes egaHead = Get("EGAHEAD.MOX");
  // 1949 entries of 3 bytes. Each loses the top byte 0xA5 it has in the program: entry 1 goes from
  // 0xA5001003 to 0x001003.
  ASSERT_EQ(egaHead.size(), 5847u);
  kit::ByteReader eh(egaHead, "EGAHEAD.MOX");
  for (std::size_t i = 0; i < 1949; ++i) ASSERT_EQ(eh.u24At(3 * i), test::GraphicsHeaderEntry(i) & 0xFFFFFF) << i;
  // The position is written out as a number, so a wrong constant in the converter can't hide. The
  // 1024 bytes end at 182204, where the map dictionary begins.
  EXPECT_EQ(Get("EGADICT.MOX"), Slice(game.executable, 181180, 1024));

  // GFXINFOE.MOX: the 16x16 fields and byte 45 change, every other byte stays.
  kit::Bytes gfx = Get("GFXINFOE.MOX");
  ASSERT_EQ(gfx.size(), 60u);
  kit::ByteReader g(gfx, "GFXINFOE.MOX");
  EXPECT_EQ(g.u16At(4), 648);
  EXPECT_EQ(g.u16At(6), 864);
  EXPECT_EQ(g.u16At(16), 436);
  EXPECT_EQ(g.u16At(18), 1084);
  EXPECT_EQ(gfx[45], 0);
  for (std::size_t i = 0; i < gfx.size(); ++i)
    if ((i < 4 || i >= 8) && (i < 16 || i >= 20) && i != 45) {
      EXPECT_EQ(gfx[i], oldGfx[i]) << i;
    }

  // Nothing else is left in the folder: no temporary files.
  Files files = Snapshot();
  // The snapshot is sorted by name, so the expected list must be in alphabetical order.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"EGADICT.MOX", "EGAHEAD.MOX", "GAMEMAPS.MOX", "GFXINFOE.MOX",
                                             "MAPTEMP.MOX", "MAPTHEAD.MOX", "MOXY.EXE"}));
}

TEST_F(Zunder3Test, BuildingGivesGameFilesThatExtractToTheSameLevels) {
  auto levels = MakeLevels(kSomeLevels);
  MoxGame game = MakeMoxGame(levels);
  PutGame(game);
  ASSERT_EQ(Run(), 0);
  // Taken before the second run, as the reference for what building must leave alone and for what
  // the last extraction must reproduce.
  Files extracted = Snapshot();

  kit::CaptureConsole console;
  ASSERT_EQ(Run(console), 0) << console.output();  // MAPTHEAD.MOX exists now: build
  std::string lines;
  for (int n : kSomeLevels) lines += "Converting level " + std::to_string(n) + " ...\n";
  EXPECT_EQ(console.output(), lines);

  std::array<std::int32_t, 100> recordAt{};
  EXPECT_EQ(Get("GAMEMAPS.MOX"), ExpectedGameMaps(levels, recordAt));
  kit::Bytes mapHead = Get("MAPHEAD.MOX");
  // One tag word, 100 offsets of 4 bytes and 100 one-byte header lengths: 2 + 400 + 100. This is
  // also the layout of the directory inside MOXY.EXE, which lets the file be copied there whole
  // below.
  ASSERT_EQ(mapHead.size(), 502u);
  kit::ByteReader mh(mapHead, "MAPHEAD.MOX");
  EXPECT_EQ(mh.u16At(0), 0xABCD);
  for (std::size_t n = 0; n < 100; ++n) {
    EXPECT_EQ(mh.s32At(2 + 4 * n), recordAt[n]) << n;
    // The built header is stored unpacked, so its length is the plain record's 38 bytes.
    EXPECT_EQ(mh.u8At(402 + n), recordAt[n] ? 38 : 0) << n;
  }
  kit::Bytes dict = kit::IdentityDictionaryBytes();
  dict.push_back(0x0D);
  dict.push_back(0x0A);
  EXPECT_EQ(Get("MAPDICT.MOX"), dict);
  for (const auto& [name, bytes] : extracted)
    if (name != "GAMEMAPS.MOX") {
      EXPECT_EQ(Get(name), bytes) << name << " changed by building";
    }

  // The built directory and dictionary written into the game at their places, the built
  // GAMEMAPS.MOX beside it: extracting again gives the same editor files.
  kit::Bytes patched = game.executable;
  std::copy(mapHead.begin(), mapHead.end(), patched.begin() + kMapDirectoryAt);
  // 1020 bytes are 255 dictionary nodes of 4 bytes, which is as much as the converter needs from
  // this place in MOXY.EXE.
  std::copy(dict.begin(), dict.begin() + 1020, patched.begin() + kMapDictAt);
  // A fresh folder has no MAPTHEAD.MOX, so this run extracts instead of building again.
  kit::test::TempDir again;
  kit::test::WriteBytes(again / "MOXY.EXE", patched);
  kit::test::WriteBytes(again / "GAMEMAPS.MOX", Get("GAMEMAPS.MOX"));
  kit::CaptureConsole console2;
  ASSERT_EQ(RunZunder3(Zunder3Context{console2, again.path().string() + "/"}), 0) << console2.output();
  EXPECT_EQ(kit::test::ReadBytes(again / "MAPTEMP.MOX"), extracted["MAPTEMP.MOX"]);
  EXPECT_EQ(kit::test::ReadBytes(again / "MAPTHEAD.MOX"), extracted["MAPTHEAD.MOX"]);
}

// The usual course of work: extract, edit and save a level in the editor, build, and the game
// files carry the edit.
TEST_F(Zunder3Test, LevelSavedByTheEditorReachesTheGameFiles) {
  auto levels = MakeLevels({2, 5, 11});
  MoxGame game = MakeMoxGame(levels);
  PutGame(game);
  ASSERT_EQ(Run(), 0);
  {
    qor5::MapProject project("MOX", qor5::MapProjectOptions{.folder = Folder()});
    project.Open(false);
    project.LoadMap(5);
    // The planes are changed directly, so the modified flag is set by hand before saving.
    project.map.planes[0][3] = 0x0777;
    project.map.planes[2][4] = 0x0009;
    project.mapModified = true;
    project.SaveMap();
  }
  // levels[1] is slot 5. Only the plain planes are updated here; the stored RLEW forms are now out
  // of date, so the result is compared through the editor and not with ExpectedMapTemp.
  levels[1].planes[0][3] = 0x0777;
  levels[1].planes[2][4] = 0x0009;
  ASSERT_EQ(Run(), 0);

  kit::Bytes patched = game.executable;
  kit::Bytes mapHead = Get("MAPHEAD.MOX");
  std::copy(mapHead.begin(), mapHead.end(), patched.begin() + kMapDirectoryAt);
  kit::Bytes dict = Get("MAPDICT.MOX");
  std::copy(dict.begin(), dict.begin() + 1020, patched.begin() + kMapDictAt);
  kit::Bytes gameMaps = Get("GAMEMAPS.MOX");
  // Clearing the folder removes MAPTHEAD.MOX as well, so the next run must take the edit from the
  // game files and can't find it in leftover editor files.
  for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
  Put("MOXY.EXE", patched);
  Put("GAMEMAPS.MOX", gameMaps);
  ASSERT_EQ(Run(), 0);
  ExpectEditorReads(levels);
}

TEST_F(Zunder3Test, MoreThanEighteenLevelsGetARecordAreaThatHoldsThemAll) {
  std::vector<int> numbers;
  // 20 levels are two more than fit in the minimum record area, which therefore grows from 692 to
  // 768 bytes.
  for (int n = 0; n < 40; n += 2) numbers.push_back(n);  // 20 levels
  auto levels = MakeLevels(numbers);
  PutGame(MakeMoxGame(levels));
  ASSERT_EQ(Run(), 0);
  kit::Bytes temp = Get("MAPTEMP.MOX");
  EXPECT_EQ(temp, ExpectedMapTemp(levels));
  kit::ByteReader t(temp, "MAPTEMP.MOX");
  EXPECT_EQ(t.s32At(8), 8 + 38 * 20);  // first plane right after the 20th record
  ExpectEditorReads(levels);

  ASSERT_EQ(Run(), 0);
  std::array<std::int32_t, 100> recordAt{};
  EXPECT_EQ(Get("GAMEMAPS.MOX"), ExpectedGameMaps(levels, recordAt));
}

TEST_F(Zunder3Test, PlanesOf32768BytesOrMoreGoBothWays) {
  std::vector<Level> levels = {test::MakeLevel(4, 200, 100, 9), test::MakeLevel(6, 12, 9, 10)};
  // A background without runs: its RLEW form is longer than 32768 bytes.
  for (std::size_t i = 0; i < levels[0].planes[0].size(); ++i)
    levels[0].planes[0][i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
  // MakeLevel compressed the earlier background, so the stored form must be made again to match
  // the new plane.
  levels[0].stored[0] = test::StoredPlane(levels[0].planes[0]);
  ASSERT_GE(levels[0].stored[0].size(), 32768u + 2);
  PutGame(MakeMoxGame(levels));
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Get("MAPTEMP.MOX"), ExpectedMapTemp(levels));
  ExpectEditorReads(levels);
  ASSERT_EQ(Run(), 0);
  std::array<std::int32_t, 100> recordAt{};
  EXPECT_EQ(Get("GAMEMAPS.MOX"), ExpectedGameMaps(levels, recordAt));
}

// A plane whose expanded length is odd keeps its last byte, so the record's length still
// matches the bytes at its start and nothing is lost on the way back.
TEST_F(Zunder3Test, OddPlaneLengthKeepsItsLastByte) {
  auto levels = MakeLevels({2, 3});
  // StoredPlane writes whole words, so one extra byte makes the length odd. The plain plane stays
  // as it was, and the editor must still read it in spite of the extra byte.
  levels[0].stored[1].push_back(0x5A);
  PutGame(MakeMoxGame(levels));
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Get("MAPTEMP.MOX"), ExpectedMapTemp(levels));
  ExpectEditorReads(levels);
  ASSERT_EQ(Run(), 0);
  std::array<std::int32_t, 100> recordAt{};
  EXPECT_EQ(Get("GAMEMAPS.MOX"), ExpectedGameMaps(levels, recordAt));
}

TEST_F(Zunder3Test, AnEmptyEditorHeaderSelectsExtraction) {
  auto levels = MakeLevels({9});
  PutGame(MakeMoxGame(levels));
  // An empty file counts as no editor header: if its mere existence decided the direction, this
  // run would try to build.
  Put("MAPTHEAD.MOX", {});
  kit::CaptureConsole console;
  EXPECT_EQ(ChooseDirection(Zunder3Context{console, Folder()}), Direction::Extract);
  ASSERT_EQ(Run(console), 0);
  // The console was also passed to ChooseDirection, so this shows that choosing a direction prints
  // nothing.
  EXPECT_EQ(console.output(), "Decompressing level 9 ...\n");
  EXPECT_EQ(Get("MAPTHEAD.MOX").size(), 1096u);
}

TEST_F(Zunder3Test, NewTileCountFileHoldsOnlyTheSixteenByteFields) {
  PutGame(MakeMoxGame(MakeLevels({1})));
  ASSERT_EQ(Run(), 0);
  kit::ByteWriter expected;
  // The 12 words put the four tile fields at offsets 4, 6, 16 and 18; with 22 more zeros the file
  // is 46 bytes long, just enough to hold byte 45.
  for (std::uint32_t v : {0u, 0u, 648u, 864u, 0u, 0u, 0u, 0u, 436u, 1084u, 0u, 0u}) expected.appendU16(v);
  expected.appendZeros(22);
  EXPECT_EQ(Get("GFXINFOE.MOX"), expected.bytes());

  // A short existing file keeps its bytes and grows to 46.
  kit::Bytes grown = UpdateGfxInfo(kit::Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ASSERT_EQ(grown.size(), 46u);
  EXPECT_EQ(Slice(grown, 0, 4), (kit::Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Slice(grown, 8, 2), (kit::Bytes{9, 10}));
  // The field is little-endian: 648 is 0x0288, stored as 0x88 and then 0x02 over the old bytes 5
  // and 6.
  EXPECT_EQ(grown[4] | grown[5] << 8, 648);
}

// Every failure: a clear message naming the file, status 1, and the folder exactly as it was.
TEST_F(Zunder3Test, MissingOrDamagedInputsChangeNothing) {
  auto levels = MakeLevels({0, 3, 5});
  MoxGame game = MakeMoxGame(levels);
  // A directory entry pointing past GAMEMAPS.MOX, and one whose plane runs past it.
  auto withEntry = [&](std::size_t level, std::int32_t offset, std::uint8_t length) {
    kit::Bytes exe = game.executable;
    kit::ByteWriter w(std::move(exe));
    // Offsets start after the tag word and lengths after the 100 offsets. For level 3 that is
    // directory byte 14 for the offset and byte 405 for the length.
    w.putU32At(kMapDirectoryAt + 2 + 4 * level, static_cast<std::uint32_t>(offset));
    w.putU8At(kMapDirectoryAt + 402 + level, length);
    return w.take();
  };
  kit::Bytes oldUserFile = kit::ToBytes("the modder's own file");
  struct Case {
    const char* name;
    std::function<void()> setup;
    const char* expected;  // part of the message
  };
  const Case cases[] = {
      {"no MOXY.EXE", [&] { Put("GAMEMAPS.MOX", game.gameMaps); }, "MOXY.EXE: file not found"},
      {"no GAMEMAPS.MOX", [&] { Put("MOXY.EXE", game.executable); }, "GAMEMAPS.MOX: file not found"},
      {"MOXY.EXE too short",
       [&] {
         // Leaves out the last of the 1020 dictionary bytes, so the file is 182204 + 1019 = 183223
         // bytes long, the largest size that must be refused.
         Put("MOXY.EXE", Slice(game.executable, 0, kMapDictAt + 1019));
         Put("GAMEMAPS.MOX", game.gameMaps);
       },
       "MOXY.EXE: the file is 183223 bytes long"},
      {"GAMEMAPS.MOX cut short",
       [&] {
         Put("MOXY.EXE", game.executable);
         // The fixture writes level 0 last and ends with its packed header, so the missing 60
         // bytes belong to that level.
         Put("GAMEMAPS.MOX", Slice(game.gameMaps, 0, game.gameMaps.size() - 60));
       },
       "GAMEMAPS.MOX:"},
      {"header past GAMEMAPS.MOX",
       [&] {
         // The header starts 5 bytes before the end of the file but claims 20 bytes, so it runs 15
         // bytes past it.
         Put("MOXY.EXE", withEntry(3, static_cast<std::int32_t>(game.gameMaps.size()) - 5, 20));
         Put("GAMEMAPS.MOX", game.gameMaps);
       },
       "the packed header of level 3"},
      {"header too short to decode",
       [&] {
         kit::ByteReader exe(game.executable, "");
         // The offset stays right and only the length shrinks. Two bytes hold 16 bits, enough for
         // at most 16 codes, while a record needs 38 bytes.
         Put("MOXY.EXE", withEntry(5, exe.s32At(kMapDirectoryAt + 2 + 20), 2));
         Put("GAMEMAPS.MOX", game.gameMaps);
       },
       "the packed header of level 5 ends after"},
      {"damaged map dictionary",
       [&] {
         kit::Bytes exe = game.executable;
         // Bytes 6 and 7 are the second link of node 1, as a node has two 2-byte links. It becomes
         // 0x7FFF, far beyond the 255 nodes.
         exe[kMapDictAt + 6] = 0xFF;
         exe[kMapDictAt + 7] = 0x7F;
         Put("MOXY.EXE", exe);
         Put("GAMEMAPS.MOX", game.gameMaps);
       },
       "MOXY.EXE: Huffman dictionary node 1"},
      {"no MAPTEMP.MOX",
       [&] {
         kit::Bytes head = qor5::EditorHeader::Empty().Serialize();
         // Entry 0 of the offsets starts at 294. Its upper three bytes are cleared too, so that
         // the little-endian value is exactly 8.
         head[294] = 8;  // level 0 at offset 8
         head[295] = head[296] = head[297] = 0;
         Put("MAPTHEAD.MOX", head);
       },
       "MAPTEMP.MOX: file not found"},
      {"MAPTHEAD.MOX too short",
       [&] {
         // The file isn't empty, so building is chosen and must then refuse the short header.
         Put("MAPTHEAD.MOX", kit::Bytes(500, 0));
         Put("MAPTEMP.MOX", kit::ToBytes("QOR5v1.0"));
       },
       "MAPTHEAD.MOX: file too short for the map header"},
      {"record past MAPTEMP.MOX",
       [&] {
         qor5::EditorHeader h = qor5::EditorHeader::Empty();
         // A record at 700 would end at 738, past the 720 bytes of the file.
         h.mapOffset[7] = 700;
         Put("MAPTHEAD.MOX", h.Serialize());
         Put("MAPTEMP.MOX", kit::Bytes(720, ' '));
       },
       "MAPTEMP.MOX: file too short for the record of level 7"},
      {"plane past MAPTEMP.MOX",
       [&] {
         qor5::EditorHeader h = qor5::EditorHeader::Empty();
         h.mapOffset[2] = 8;
         Put("MAPTHEAD.MOX", h.Serialize());
         qor5::MapHeaderRecord r;
         // The record ends at 46 and 12 bytes follow, so the file is 58 bytes long. Planes 0 and 1
         // fit exactly; plane 2 would end at 454 and is the one the message must name.
         r.planeStart = {46, 50, 54};
         r.planeLength = {4, 4, 400};
         kit::ByteWriter temp;
         temp.appendString("QOR5v1.0");
         r.AppendTo(temp);
         temp.appendZeros(12);
         Put("MAPTEMP.MOX", temp.take());
       },
       "MAPTEMP.MOX: file too short for plane 2 of level 2"},
      {"plane too long for the game's record",
       [&] {
         qor5::EditorHeader h = qor5::EditorHeader::Empty();
         h.mapOffset[1] = 8;
         Put("MAPTHEAD.MOX", h.Serialize());
         qor5::MapHeaderRecord r;
         r.planeStart = {46, 46 + 65534, 46 + 65534};
         // The game's record counts the length word as well: 65534 + 2 = 65536 no longer fits in
         // 16 bits. The bytes are really in the file, so the refusal can't come from a plane that
         // runs past its end.
         r.planeLength = {65534, 0, 0};
         kit::ByteWriter temp;
         temp.appendString("QOR5v1.0");
         r.AppendTo(temp);
         temp.appendZeros(65534);
         Put("MAPTEMP.MOX", temp.take());
       },
       "plane 0 of level 1 is 65534 bytes long"},
  };
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    c.setup();
    // These are outputs of the two directions, put there so that a run that fails after writing
    // some of them is caught.
    for (const char* name : {"GFXINFOE.MOX", "EGADICT.MOX", "MAPHEAD.MOX", "MAPDICT.MOX"}) Put(name, oldUserFile);
    // Must come after the setup. Without MAPTHEAD.MOX the run extracts, and MAPTEMP.MOX is an
    // output to protect; otherwise it is an input that the case has supplied or left out on
    // purpose.
    if (!fs::exists(dir / "MAPTHEAD.MOX")) Put("MAPTEMP.MOX", oldUserFile);
    Files before = Snapshot();
    kit::CaptureConsole console;
    EXPECT_EQ(Run(console), 1) << c.name;
    EXPECT_NE(console.output().find(c.expected), std::string::npos) << c.name << ": " << console.output();
    EXPECT_NE(console.output().find("ZUNDER3 ERROR: "), std::string::npos) << c.name;
    EXPECT_NE(console.output().find("No files were changed.\n"), std::string::npos) << c.name;
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
}

// A level of MAPTEMP.MOX that the editor refuses to read (a size no map has, a plane whose size
// word is not the map's, words that do not expand to exactly the plane) is not built into the
// game's files either: the same check refuses it, with the file and the map named.
TEST_F(Zunder3Test, ALevelTheEditorRefusesIsNotBuilt) {
  // The level to be spoiled is the middle one, so the failure comes with a good level before it
  // and another after it.
  auto levels = MakeLevels({0, 3, 5});
  PutGame(MakeMoxGame(levels));
  ASSERT_EQ(Run(), 0);
  const kit::Bytes temp = Get("MAPTEMP.MOX");
  const qor5::EditorHeader header = qor5::EditorHeader::Parse(kit::ByteReader(Get("MAPTHEAD.MOX"), "MAPTHEAD.MOX"));
  const std::size_t rec = static_cast<std::size_t>(header.mapOffset[3]);
  const qor5::MapHeaderRecord record = qor5::MapHeaderRecord::Parse(kit::ByteReader(temp, "MAPTEMP.MOX"), rec);
  const std::size_t plane0 = static_cast<std::size_t>(record.planeStart[0]);
  const std::size_t cells = std::size_t{record.width} * record.height;
  // Takes the bytes by value, so calls can be nested to change several words while the extracted
  // original stays intact.
  auto put16 = [](kit::Bytes b, std::size_t at, std::size_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    return b;
  };
  // The width follows three 4-byte starts and three 2-byte lengths, so it is at byte 18 of the
  // record and the height at byte 20.
  auto sized = [&](std::size_t width, std::size_t height) { return put16(put16(temp, rec + 18, width), rec + 20, height); };
  // Each case changes a few words of map 3, which has 29 x 14 = 406 cells. The wrong size word is
  // 814 instead of 812; the run claims 407 cells; the early end cuts the plane to 4 bytes, its
  // size word and one RLEW word.
  struct Case {
    const char* what;
    kit::Bytes temp;
    const char* expected;  // part of the message
  } cases[] = {
      {"0 x 0", sized(0, 0), "map 3 is 0 x 0 tiles"},
      {"0 x 5", sized(0, 5), "map 3 is 0 x 5 tiles"},
      {"65535 x 65535 with small planes", sized(65535, 65535), "map 3 is 65535 x 65535 tiles"},
      {"65535 x 1", sized(65535, 1), "map 3 is 65535 x 1 tiles"},
      {"a size word that is not the map's", put16(temp, plane0, cells * 2 + 2), "plane 0 of map 3 has size"},
      {"a run past the plane's end",
       put16(put16(put16(temp, plane0 + 2, 0xABCD), plane0 + 4, cells + 1), plane0 + 6, 7), "plane 0 of map 3:"},
      {"a plane that ends early", put16(temp, rec + 12, 4), "plane 0 of map 3:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replacing this one file is enough between cases, because a refused build must leave the
    // others as they were.
    Put("MAPTEMP.MOX", c.temp);
    {
      qor5::MapProject project("MOX", qor5::MapProjectOptions{.folder = Folder()});
      project.Open(false);
      EXPECT_THROW(project.LoadMap(3), kit::FormatError) << "the editor read the level";
    }
    const Files before = Snapshot();
    kit::CaptureConsole console;
    EXPECT_EQ(Run(console), 1) << console.output();
    EXPECT_NE(console.output().find(std::string("ZUNDER3 ERROR: MAPTEMP.MOX: ") + c.expected), std::string::npos)
        << console.output();
    EXPECT_NE(console.output().find("No files were changed.\n"), std::string::npos) << console.output();
    EXPECT_EQ(Snapshot(), before);
  }
  // The files as extracted build.
  Put("MAPTEMP.MOX", temp);
  // Shows that the refusals came from the changed words and not from the fixture or the folder.
  EXPECT_EQ(Run(), 0);
}

// A run killed at any step of its commit, or at any moment, leaves every output old or every
// output new once the next run has recovered the folder; the next run of ZUNDER3 recovers it
// before it chooses its direction.
TEST_F(Zunder3Test, AKilledRunLeavesEveryFileOldOrNewForTheNextRun) {
  const MoxGame game = MakeMoxGame(MakeLevels({0, 3, 5}));
  const std::map<std::string, kit::Bytes> gameOnly = {{"MOXY.EXE", game.executable}, {"GAMEMAPS.MOX", game.gameMaps}};
  PutGame(game);
  // MAPTHEAD.MOX is left out, since a non-empty one would turn the first pass into a build.
  for (const char* name : {"EGADICT.MOX", "EGAHEAD.MOX", "GFXINFOE.MOX", "MAPTEMP.MOX", "MAPHEAD.MOX", "MAPDICT.MOX"})
    Put(name, kit::ToBytes(std::string("old ") + name));
  // Used only by the timed kills, which aren't compiled on Windows.
  [[maybe_unused]] std::mt19937 random(21);
  for (const char* direction : {"extraction", "building"}) {
    SCOPED_TRACE(direction);
    const auto before = kit::test::FilesBelow(dir.path());
    // This is also a full run, so the files read after it are the finished outputs that a
    // recovered folder may match.
    const std::vector<std::string> steps = kit::test::JournalSteps("zunder3", {}, dir.path());
    const auto after = kit::test::FilesBelow(dir.path());
    ASSERT_NE(before, after);
    ASSERT_GE(steps.size(), 5u);
    auto check = [&](const std::string& when) {
      // What the next run of any of the programs does first (the lock file a killed run left
      // goes with the lock).
      { kit::FolderClaim next({Folder()}, "TEST"); }
      const auto now = kit::test::FilesBelow(dir.path());
      // The folder is compared as a whole: a mixture of old and new files equals neither side and
      // fails.
      EXPECT_TRUE(now == before || now == after) << "killed " << when;
    };
    // Steps count from 1, as the kill comes before the step with that number. The folder is put
    // back each time, because the previous recovery may have completed the run.
    for (std::size_t step = 1; step <= steps.size(); ++step) {
      kit::test::PutFilesBelow(dir.path(), before);
      EXPECT_EQ(kit::test::RunKilledAtStep("zunder3", {}, dir.path(), static_cast<int>(step)).status, 128 + 9);
      check("before step " + std::to_string(step) + ", " + steps[step - 1]);
    }
#ifndef _WIN32
    // A few kills at moments of the system's choosing.
    for (int i = 0; i < 12; ++i) {
      kit::test::PutFilesBelow(dir.path(), before);
      const long delay = std::uniform_int_distribution<long>(0, 40000)(random);
      // The status isn't checked, because with a delay of up to 40 milliseconds the program may
      // finish before the kill.
      kit::test::RunKilledAfter("zunder3", {}, dir.path(), delay);
      check("after " + std::to_string(delay) + " microseconds");
    }
#endif
    // Hands the extracted files to the second pass, whose MAPTHEAD.MOX makes it build.
    kit::test::PutFilesBelow(dir.path(), after);
  }
  // Killed while putting the extracted files in place: the next run completes the extraction
  // first, so it finds MAPTHEAD.MOX and builds.
  kit::test::PutFilesBelow(dir.path(), gameOnly);
  const auto steps = kit::test::JournalSteps("zunder3", {}, dir.path());
  const kit::Bytes extracted = Get("MAPTEMP.MOX");
  // base() of the reverse match points just past the last "replace", so the distance is already
  // its 1-based number. If that step has index 6, the result is 7 and the kill comes right before
  // it.
  const std::size_t lastReplace = std::distance(
      steps.begin(), std::find_if(steps.rbegin(), steps.rend(), [](const std::string& s) { return s.starts_with("replace"); }).base());
  kit::test::PutFilesBelow(dir.path(), gameOnly);
  ASSERT_EQ(kit::test::RunKilledAtStep("zunder3", {}, dir.path(), static_cast<int>(lastReplace)).status, 128 + 9);
  auto run = kit::test::RunProgram("zunder3", {}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  // Had the converter chosen its direction before recovering the folder, it could have missed
  // MAPTHEAD.MOX and started with "Decompressing".
  EXPECT_EQ(run.output.substr(0, 10), "Converting") << run.output;
  EXPECT_EQ(Get("MAPTEMP.MOX"), extracted);
  EXPECT_TRUE(fs::exists(dir / "MAPDICT.MOX"));
  for (const auto& [name, bytes] : kit::test::FilesBelow(dir.path())) EXPECT_FALSE(name.starts_with(".kit-")) << name;
}

TEST_F(Zunder3Test, ProgramConvertsInItsFolderAndFailsWithAStatus) {
  auto levels = MakeLevels({4});
  PutGame(MakeMoxGame(levels));
  auto run = kit::test::RunProgram("zunder3", {}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Decompressing level 4 ...\n");
  // The same command builds this time, because the first run left MAPTHEAD.MOX behind.
  run = kit::test::RunProgram("zunder3", {}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Converting level 4 ...\n");

  kit::test::TempDir empty;
  run = kit::test::RunProgram("zunder3", {}, empty.path());
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("MOXY.EXE: file not found"), std::string::npos) << run.output;
  // A failed run must not leave its own working files either, such as a lock.
  EXPECT_TRUE(fs::is_empty(empty.path()));
}

#ifndef _WIN32
// A run that finds its folder in use waits, and says so at once on standard error, into a
// file too, while the other run still holds the folder.
TEST_F(Zunder3Test, AWaitingRunSaysSoAtOnceOnStandardError) {
  PutGame(MakeMoxGame(MakeLevels({4})));
  const auto run = kit::test::RunWhileFolderHeld("zunder3", {}, dir.path(), dir.path(), "is in use by PROBE (process ");
  EXPECT_TRUE(run.toldWhileHeld) << run.err;
  // Conversion must not begin while the folder is held, and the waiting notice must stay out of
  // standard output.
  EXPECT_EQ(run.outWhileHeld, "");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "Decompressing level 4 ...\n");
}
#endif

// --help and -h answer with the usage, status 0, and convert nothing, even where a
// conversion could run.
TEST_F(Zunder3Test, HelpShowsTheUsageAndConvertsNothing) {
  PutGame(MakeMoxGame(MakeLevels({4})));
  const auto before = Snapshot();
  for (const char* ask : {"--help", "-h", "-H"}) {
    SCOPED_TRACE(ask);
    auto run = kit::test::RunProgram("zunder3", {ask}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("ZUNDER3: moves the MOX game's levels", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nUsage: zunder3\n"), std::string::npos) << run.output;
    // Both directions name the level they work on, so this rules out an extraction as well as a
    // build.
    EXPECT_EQ(run.output.find("level 4"), std::string::npos) << run.output;
    EXPECT_EQ(Snapshot(), before);
  }
}

}  // namespace
}  // namespace zunder3

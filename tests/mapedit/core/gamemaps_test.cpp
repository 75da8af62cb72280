/*
 * Compresses small map projects in a temporary folder and checks the results three ways: by
 * walking the bytes of the output, by reading maps back through GameMapsReader, and by running the
 * qor5 program as a separate process. Most tests build a project with MapProject, call
 * TorvicizeProjectFiles or TorvicizeMaps, and compare what lands in GAMEMAPS.VN4 and MTEMP.TMP
 * with the project's own maps. The later tests feed in altered files or kill the program partway,
 * and check which files are left behind. File names are relative, so the tests depend on the
 * fixture having changed the working directory first.
 */
#include "mapedit/core/gamemaps.h"

#include <gtest/gtest.h>

#include "mapedit/core/batch.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/folder_lock.h"
#include "tests/mapedit/core/fixtures.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

class GameMapsTest : public ::testing::Test {
 protected:
  // Must stay declared before cd. Members are built in declaration order and destroyed in reverse,
  // so the folder exists when cd enters it and cd is gone before the folder object is.
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
};

TEST_F(GameMapsTest, CompressedMapsReadBackToTheSamePlanes) {
  MapProject p("VN4");
  test::MakeProject(p, {1, 4});
  TorvicizeResult result = TorvicizeProjectFiles(p, nullptr);
  ASSERT_FALSE(result.escaped);

  kit::Bytes header = kit::ReadFile("MTEMP.TMP");
  // The first 402 bytes are 2 bytes followed by 100 four-byte map offsets, 2 + 4 * 100; the
  // remaining 92 come after that table.
  ASSERT_EQ(header.size(), 402u + 2 * 40 + 12);
  kit::ByteReader in(header, "MTEMP.TMP");
  // Slots without a map must hold offset 0. No real record can start there, because the signature
  // fills the first 8 bytes of GAMEMAPS. Slot 99 checks the last entry, at byte 398.
  for (int s : {0, 2, 3, 5, 99}) EXPECT_EQ(in.s32At(2 + 4 * static_cast<std::size_t>(s)), 0) << s;
  // GAMEMAPS holds the signature, then for each map in slot order its three planes back to
  // back, its 38-byte record (plane starts, plane lengths, width, height, name) and the
  // marker; the header in MTEMP.TMP points at each record.
  const kit::Bytes maps = kit::ReadFile("GAMEMAPS.VN4");
  kit::ByteReader g(maps, "GAMEMAPS.VN4");
  EXPECT_EQ(kit::ToString(g.bytesAt(0, 8)), "QOR5v1.0");
  // The running position where the next piece must begin. It advances by the stored lengths, so a
  // gap or an overlap between planes, records or maps fails at the first piece out of place.
  std::size_t next = 8;
  for (int s : {1, 4}) {
    SCOPED_TRACE(s);
    const auto record = static_cast<std::size_t>(in.s32At(2 + 4 * static_cast<std::size_t>(s)));
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(static_cast<std::size_t>(g.s32At(record + 4 * i)), next) << "plane " << i;
      next += g.u16At(record + 12 + 2 * i);
    }
    EXPECT_EQ(record, next);
    // The fixture's maps are 10 + slot cells wide, so slot 1 has 11 and slot 4 has 14; records
    // swapped between slots would show up here.
    EXPECT_EQ(g.u16At(record + 18), 10 + s);  // width
    EXPECT_EQ(g.u16At(record + 20), 5);       // height
    EXPECT_EQ(kit::ToString(g.bytesAt(record + 22, 6)), "Map " + std::to_string(s) + '\0');
    EXPECT_EQ(kit::ToString(g.bytesAt(record + 38, 4)), "!QZ!");
    next = record + 38 + 4;
  }
  // Nothing may follow the last map's marker.
  EXPECT_EQ(maps.size(), next);

  auto reader = GameMapsReader::Load("GAMEMAPS.VN4", "MTEMP.TMP");
  for (int s : {1, 4}) {
    MapData expected = p.ReadMap(s);
    MapData got = reader.ReadMap(s);
    EXPECT_EQ(got.planes, expected.planes) << s;
    EXPECT_EQ(got.record.Name(), expected.record.Name());
    // The reported size is the 38-byte record plus the three compressed plane lengths. The 4-byte
    // marker after the record is not counted.
    std::int32_t size = 38;
    for (auto l : got.record.planeLength) size += l;
    EXPECT_EQ(result.size[static_cast<std::size_t>(s)], size);
  }
  EXPECT_FALSE(reader.SlotUsed(2));
  // The object module holds MTEMP.TMP: 402 + 92 bytes in one LEDATA record.
  EXPECT_EQ(kit::ReadFile("VN4MHEAD.OBJ").size(), 530u + 92);
}

TEST_F(GameMapsTest, LengthReportListsEveryMapWithItsCompressedSize) {
  TorvicizeResult r;
  // The result is filled in by hand, so the report's layout is tested without compressing
  // anything. Slots not marked used get no line, and names are padded to 16 characters before the
  // tab.
  r.used[1] = r.used[4] = true;
  r.names[1] = "Map 1";
  r.names[4] = "Boss";
  r.size[1] = 120;
  r.size[4] = 95;
  EXPECT_EQ(LengthReport("VN4", r),
            "QOR5 Torvicized Map Lengths for .VN4\n\n#\tMap Name\t\tLength\n_\t--------\t\t------\n"
            "1\tMap 1           \t120\n4\tBoss            \t95\n");
}

// Stands in for the screen: it records what the command shows so a test can compare it afterwards,
// and answers yes to questions unless answer is changed.
class FakeTorvicizeUi : public TorvicizeUi {
 public:
  void ShowProgress(char c) override { progress += c; }
  // With escapeAfter at 0 Escape is never reported and polls is not counted. Otherwise the poll
  // with that number is the first to return true, and later ones stay true; 1 means the very first
  // poll.
  bool EscapePressed() override { return escapeAfter > 0 && ++polls >= escapeAfter; }
  void ShowSlot(int slot) override { slots.push_back(slot); }
  void ShowBox(std::string_view text) override { box = std::string(text); }
  void CloseBox() override { ++closed; }
  void PlayFinishSound() override { ++sounds; }
  bool AskYesNo(std::string_view) override { return answer; }
  void ShowMessage(std::string_view text, std::string_view) override { message = std::string(text); }
  void Print(std::string_view text) override { printed += text; }
  std::string progress, box, message, printed;
  std::vector<int> slots;
  int closed = 0, sounds = 0, polls = 0, escapeAfter = 0;
  bool answer = true;
};

TEST_F(GameMapsTest, CommandPrintsTheReportAndReloadsTheCurrentMap) {
  MapProject p("VN4");
  test::MakeProject(p, {1, 4});
  p.LoadMap(4);
  // The edit exists only in memory at this point. Finding 0x1234 both in the reloaded map and in
  // the compressed file shows that it was saved before compression read the project.
  p.map.planes[0][0] = 0x1234;
  p.mapModified = true;
  FakeTorvicizeUi ui;
  TorvicizeMaps(p, ui);
  EXPECT_EQ(ui.box, "This will take a while.\nGAMEMAPS.VN4. [               ]");
  EXPECT_EQ(ui.slots, (std::vector<int>{1, 4}));
  EXPECT_EQ(ui.sounds, 1);
  EXPECT_EQ(ui.printed.back(), '\f');
  EXPECT_EQ(ui.printed.substr(0, 36), "QOR5 Torvicized Map Lengths for .VN4");
  // Compression goes through slots 1 and 4, yet the map being edited must be current again at the
  // end.
  EXPECT_EQ(p.currentSlot, 4);
  EXPECT_EQ(p.map.planes[0][0], 0x1234) << "saved first, then loaded again";
  EXPECT_FALSE(p.mapModified);
  EXPECT_EQ(GameMapsReader::Load("GAMEMAPS.VN4", "MTEMP.TMP").ReadMap(4).planes[0][0], 0x1234);
  EXPECT_EQ(ui.progress.substr(0, 2), "+-");
}

TEST_F(GameMapsTest, EscapeLeavesThePreviousCompressedFiles) {
  MapProject p("VN4");
  test::MakeProject(p, {1, 4});
  kit::WriteFile("GAMEMAPS.VN4", kit::ToBytes("old"));
  FakeTorvicizeUi ui;
  ui.escapeAfter = 1;
  TorvicizeResult r = TorvicizeMaps(p, ui);
  EXPECT_TRUE(r.escaped);
  EXPECT_EQ(ui.message, "ESC out of this infernal thing!");
  EXPECT_EQ(ui.printed, "");
  EXPECT_EQ(kit::ToString(kit::ReadFile("GAMEMAPS.VN4")), "old");
  EXPECT_FALSE(kit::FileExists("MTEMP.TMP"));
  // After an escape the editor must still have slot 4 loaded with its planes, not an empty map.
  EXPECT_EQ(p.currentSlot, 4);
  EXPECT_FALSE(p.map.planes[0].empty());
}

TEST_F(GameMapsTest, DamagedCompressedFilesGetAnErrorNamingTheFile) {
  MapProject p("VN4");
  test::MakeProject(p, {1});
  TorvicizeProjectFiles(p, nullptr);
  const kit::Bytes maps = kit::ReadFile("GAMEMAPS.VN4");
  GameHeader h = GameHeader::Parse(kit::ByteReader(kit::ReadFile("MTEMP.TMP"), "MTEMP.TMP"), 0, 0, 0, 0);
  const std::size_t rec = static_cast<std::size_t>(h.mapOffset[1]);
  // Returns a copy of the good file with one byte replaced, so each case differs from it in a
  // single place. The offset must lie inside the file.
  auto with = [&](std::size_t at, std::uint8_t v) {
    kit::Bytes b = maps;
    b[at] = v;
    return b;
  };
  // Numbers are stored low byte first, so each altered byte is the high one. At rec + 19 the width
  // 11 becomes 0x7F0B, 32523 cells; times 5 rows and 2 bytes that is 325230 bytes, far over 65536.
  // The truncated case ends 20 bytes into the 38-byte record, just before the height.
  struct Case {
    const char* what;
    kit::Bytes data;
  } cases[] = {
      {"truncated", kit::Bytes(maps.begin(), maps.begin() + static_cast<std::ptrdiff_t>(rec) + 20)},
      {"plane start past the end", with(rec + 3, 0x40)},
      {"plane length past the end", with(rec + 13, 0xF0)},
      {"RLEW length beyond the tokens", with(8 + 1, 0x7F)},
      {"width over 65536 bytes", with(rec + 19, 0x7F)},
  };
  for (const auto& c : cases) {
    try {
      // Reaching the next line means nothing was thrown. An exception of another type is not
      // caught here and fails the test too.
      GameMapsReader(c.data, "GAMEMAPS.VN4", h).ReadMap(1);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const kit::FormatError& e) {
      EXPECT_EQ(e.fileName(), "GAMEMAPS.VN4") << c.what;
    }
  }
}

TEST_F(GameMapsTest, BatchCommandsRunWithoutAScreen) {
  {
    MapProject p("VN4");
    p.CreateNew(kBackgroundPlane | kInfoPlane, 2, 10, 0, 0, 0);
    p.CreateMap(3, "Small", 3, 2);
    // Six words for 3 by 2 cells, row after row, which the dump prints as two lines of three. The
    // foreground plane was not asked for, so the dump has no section for it.
    p.map.planes[0] = {1, 2, 3, 4, 5, 0xABCD};
    p.map.planes[2] = {0, 0, 9, 0, 0, 0};
    p.mapModified = true;
    p.SaveMap();
  }
  // The extension is given in lower case on purpose: the dump must still find the VN4 files.
  auto dump = kit::test::RunProgram("qor5", {"--dump-map", "vn4", "3"}, dir.path());
  EXPECT_EQ(dump.status, 0) << dump.output;
  EXPECT_EQ(dump.output,
            "name: Small\nwidth: 3\nheight: 2\nplanes: 5\nbackground:\n0001 0002 0003\n0004 0005 ABCD\n"
            "info:\n0000 0000 0009\n0000 0000 0000\n");

  auto torv = kit::test::RunProgram("qor5", {"--torvicize", "VN4"}, dir.path());
  EXPECT_EQ(torv.status, 0) << torv.output;
  EXPECT_EQ(torv.output.substr(0, 36), "QOR5 Torvicized Map Lengths for .VN4");
  EXPECT_NE(torv.output.find("3\tSmall           \t"), std::string::npos);
  EXPECT_TRUE(kit::FileExists("GAMEMAPS.VN4"));
  EXPECT_TRUE(kit::FileExists("VN4MHEAD.OBJ"));

  struct Case {
    std::vector<std::string> args;
    const char* says;
  } errors[] = {
      {{"--dump-map", "VN4", "4"}, "map slot 4 is empty"},
      {{"--dump-map", "VN4", "100"}, "not a map slot"},
      {{"--dump-map", "ZZZ", "1"}, "MAPTHEAD.ZZZ"},
      {{"--torvicize", "../X"}, "not a project extension"},
      {{"--torvicize"}, "usage"},
  };
  for (const auto& e : errors) {
    auto r = kit::test::RunProgram("qor5", e.args, dir.path());
    EXPECT_NE(r.status, 0) << e.says;
    EXPECT_NE(r.output.find(e.says), std::string::npos) << r.output;
  }
  kit::CaptureConsole console;
  // An empty optional means the arguments are no batch command, as opposed to a batch command that
  // ended with some exit status.
  EXPECT_EQ(RunBatchCommand({"VN4.EXE"}, console), std::nullopt) << "other arguments start the editor";
}

// MAPTEMP files with a map no reader may take: the editor (and --dump-map, which reads as it
// does) and --torvicize refuse each one alike, naming MAPTEMP, and --torvicize writes nothing.
TEST_F(GameMapsTest, AMapTheEditorRefusesIsNotCompressedEither) {
  {
    MapProject p("VN4");
    test::MakeProject(p, {1, 2});
  }
  const kit::Bytes temp = kit::ReadFile("MAPTEMP.VN4");
  // Opened just to learn where slot 2's record lies and what the map holds before the file is
  // altered.
  MapProject probe("VN4");
  probe.Open(false);
  const std::size_t rec = static_cast<std::size_t>(probe.header.mapOffset[2]);
  const MapData original = probe.ReadMap(2);
  const MapHeaderRecord record = MapHeaderRecord::Parse(kit::ByteReader(temp, "MAPTEMP"), rec);
  const std::size_t plane0 = static_cast<std::size_t>(record.planeStart[0]);
  // Takes the bytes by value and returns them changed, low byte first, so calls can be nested to
  // alter several words while temp stays intact.
  auto put16 = [](kit::Bytes b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    return b;
  };
  auto sized = [&](std::uint16_t width, std::uint16_t height) { return put16(put16(temp, rec + 18, width), rec + 20, height); };
  // Plane 0's words after its size word: one run longer than the plane.
  kit::Bytes runPast = put16(put16(put16(temp, plane0 + 2, kDefaultRlewTag), plane0 + 4, 12 * 5 + 1), plane0 + 6, 7);
  // The good map has 12 * 5 cells, so its planes are 120 bytes; the wrong size word says 122 and
  // the long run covers 61 cells. 65535 by 1 already needs 131070 bytes, and 65535 by 65535 needs
  // more than a 32-bit byte count can hold.
  struct Case {
    const char* what;
    kit::Bytes temp;
  } cases[] = {
      {"65535 x 65535 with small planes", sized(65535, 65535)},
      {"65535 x 1", sized(65535, 1)},
      {"1 x 65535", sized(1, 65535)},
      {"0 x 0", sized(0, 0)},
      {"0 x 5", sized(0, 5)},
      {"a size word that is not the map's", put16(temp, plane0, 12 * 5 * 2 + 2)},
      {"a run past the plane's end", runPast},
      {"a plane that ends early", put16(temp, rec + 12, 4)},
      {"a plane of one byte", put16(temp, rec + 12, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::WriteFile("MAPTEMP.VN4", c.temp);
    kit::RemoveFile("GAMEMAPS.VN4");
    MapProject p("VN4");
    // Opening must succeed even with the altered map, since the refusal is expected when slot 2 is
    // read.
    p.Open(false);
    try {
      p.LoadMap(2);
      ADD_FAILURE() << "the editor opened the map";
    } catch (const kit::FormatError& e) {
      EXPECT_EQ(e.fileName(), "MAPTEMP.VN4") << e.what();
    }
    try {
      // Slot 1 is still good, so this also checks that a failure on a later map leaves no partial
      // output; the file checks at the end of the loop confirm it.
      TorvicizeProjectFiles(p, nullptr);
      ADD_FAILURE() << "the map was compressed";
    } catch (const kit::FormatError& e) {
      EXPECT_EQ(e.fileName(), "MAPTEMP.VN4") << e.what();
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--dump-map", "VN4", "2"}, std::vector<std::string>{"--torvicize", "VN4"}}) {
      const auto run = kit::test::RunProgram("qor5", args, dir.path());
      EXPECT_EQ(run.status, 1) << args[0] << ": " << run.output;
      EXPECT_NE(run.output.find("qor5: MAPTEMP.VN4: "), std::string::npos) << args[0] << ": " << run.output;
    }
    EXPECT_FALSE(kit::FileExists("GAMEMAPS.VN4"));
    EXPECT_FALSE(kit::FileExists("MTEMP.TMP"));
  }
  // A plane stored with an odd byte after its words (as ZUNDER3 keeps a game's odd plane) reads
  // and compresses alike: the byte is no part of the plane.
  kit::WriteFile("MAPTEMP.VN4", put16(temp, rec + 12, static_cast<std::uint16_t>(record.planeLength[0] + 1)));
  MapProject odd("VN4");
  odd.Open(false);
  const MapData expected = odd.ReadMap(2);
  EXPECT_EQ(kit::test::RunProgram("qor5", {"--torvicize", "VN4"}, dir.path()).status, 0);
  // The compressed planes are compared with what the project reads from the odd-length file, and
  // the next check ties that reading to the original map.
  EXPECT_EQ(GameMapsReader::Load("GAMEMAPS.VN4", "MTEMP.TMP").ReadMap(2).planes, expected.planes);
  EXPECT_EQ(expected.planes, original.planes);
}

// qor5 --torvicize killed at any step of its commit: after the next run's recovery the three
// files are all old or all new. --dump-map reads the map meanwhile (it only reads: a commit
// left in the middle it completes first, under the lock; abandoned temporaries and the lock
// file it leaves to the next run that writes).
TEST_F(GameMapsTest, AKilledCompressionLeavesItsFilesOldOrNew) {
  {
    MapProject p("VN4");
    test::MakeProject(p, {1, 4});
    TorvicizeProjectFiles(p, nullptr);
    // Repaints and saves slot 4 after a first compression, so the next one must write different
    // contents. Otherwise old and new files would be equal and the comparison below would prove
    // nothing.
    p.LoadMap(4);
    test::Paint(p.map, 44);
    p.mapModified = true;
    p.SaveMap();
  }
  const auto before = kit::test::FilesBelow(dir.path());
  // This also runs the command to its end, which is why the folder's state right after it serves
  // as the new one.
  const auto steps = kit::test::JournalSteps("qor5", {"--torvicize", "VN4"}, dir.path());
  const auto after = kit::test::FilesBelow(dir.path());
  ASSERT_EQ(steps.size(), 8u) << "stage three files, the journal, three replacements, its removal";
  for (std::size_t step = 1; step <= steps.size(); ++step) {
    // Each round starts from the same old files, whatever the previous kill left behind.
    kit::test::PutFilesBelow(dir.path(), before);
    // 128 + 9 is the usual exit status for a process ended by signal 9, SIGKILL, which a program
    // cannot catch to tidy up.
    EXPECT_EQ(kit::test::RunKilledAtStep("qor5", {"--torvicize", "VN4"}, dir.path(), static_cast<int>(step)).status,
              128 + 9);
    auto dump = kit::test::RunProgram("qor5", {"--dump-map", "VN4", "4"}, dir.path());
    EXPECT_EQ(dump.status, 0) << dump.output;
    { kit::FolderClaim next({kit::dos::ToName(dir.path())}, "TEST"); }  // the next writing run
    // Taken after the claim above is released. The whole folder is compared, so a leftover
    // temporary, journal or lock file fails the test as surely as a mix of old and new outputs.
    const auto now = kit::test::FilesBelow(dir.path());
    EXPECT_TRUE(now == before || now == after) << "killed before step " << step << ", " << steps[step - 1];
  }
}

}  // namespace
}  // namespace qor5

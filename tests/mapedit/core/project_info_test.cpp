/*
 * Pins down the byte layout of the project settings record and how the files around it are loaded,
 * saved and handed over. The record tests work in memory: they serialise a ProjectInfo, check or
 * alter single bytes and parse the result back. The file tests run in a temporary folder and check
 * which kind of error, message or backup each state of a file leads to. The last test covers the
 * mapping between graphics letters, video modes and families, and the file names built from them.
 */
#include "mapedit/core/project_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

// The values differ from field to field, so two swapped fields fail a check. 70000 needs more than
// 16 bits, and -1 must survive as a signed 32-bit value. The launch target set last is what makes
// the record 189 bytes long; the size check and the tail comparison rely on it.
ProjectInfo SampleInfo() {
  ProjectInfo p;
  p.mapSlot = 42;
  p.videoMode = 2;
  p.launchHomeX = 0x1234;
  p.launchHomeY = 0x0567;
  p.tileSize = 3;
  p.graphicsHandle = {11, 12, 13};
  p.graphicsBytes = {0x01020304, 70000, -1};
  p.offsetTableHandle = {21, 22, 23};
  p.launchIcon = 0x9A;
  p.planeSwitches = 0x53;
  p.scrollX = 300;
  p.scrollY = 0xBEEF;
  p.SetParms("-NOSOUND /X");
  p.SetLaunchName("VORN4E.EXE");
  p.backgroundColour = 9;
  p.SetImportFolder("C:\\GAMES\\OLD\\");
  p.SetLaunchTarget(0x0102, 0x0304, 0x0506);
  return p;
}

TEST(ProjectInfoRecord, EveryFieldHasItsPlace) {
  const ProjectInfo p = SampleInfo();
  const kit::Bytes b = p.Serialize();
  // The target is three 16-bit words at 183, 185 and 187, so 183 + 6 = 189.
  ASSERT_EQ(b.size(), 189u) << "a launch under way adds its target after the 183 bytes";
  kit::ByteReader r(b, "QORINFO.VN4");
  EXPECT_EQ(r.u16At(0), 42);
  EXPECT_EQ(r.u16At(2), 2);
  EXPECT_EQ(r.u16At(4), 0x1234);
  EXPECT_EQ(r.u16At(6), 0x0567);
  EXPECT_EQ(r.u16At(8), 3);
  EXPECT_EQ(r.u16At(10), 11);
  EXPECT_EQ(r.u16At(12), 12);
  EXPECT_EQ(r.u16At(14), 13);
  EXPECT_EQ(r.u32At(16), 0x01020304u);
  EXPECT_EQ(r.u32At(20), 70000u);
  EXPECT_EQ(r.u32At(24), 0xFFFFFFFFu);
  EXPECT_EQ(r.u16At(28), 21);
  EXPECT_EQ(r.u16At(30), 22);
  EXPECT_EQ(r.u16At(32), 23);
  EXPECT_EQ(r.u8At(34), 0x9A);
  EXPECT_EQ(r.u8At(35), 0x53);
  EXPECT_EQ(r.u16At(36), 300);
  EXPECT_EQ(r.u16At(38), 0xBEEF);
  // Twelve bytes are read for eleven characters, so the terminator is checked too.
  EXPECT_EQ(r.stringAt(40, 12), std::string("-NOSOUND /X\0", 12));
  EXPECT_EQ(r.stringAt(104, 11), std::string("VORN4E.EXE\0", 11));
  EXPECT_EQ(r.u8At(118), 9);
  EXPECT_EQ(r.stringAt(119, 15), std::string("C:\\GAMES\\OLD\\\0\0", 15));
  // The import folder's field runs from 119 to 182, 64 bytes, and this is its last one.
  EXPECT_EQ(r.u8At(182), 0);
  // The column 0x0102 is stored with its top bit set, giving 0x8102. Reading it back through
  // LaunchTargetColumn must strip that bit again.
  EXPECT_EQ(r.u16At(183), 0x8102);
  EXPECT_EQ(r.u16At(185), 0x0304);
  EXPECT_EQ(r.u16At(187), 0x0506);

  const ProjectInfo back = ProjectInfo::Parse(r);
  EXPECT_EQ(back, p);
  EXPECT_EQ(back.Parms(), "-NOSOUND /X");
  EXPECT_EQ(back.LaunchName(), "VORN4E.EXE");
  EXPECT_EQ(back.ImportFolder(), "C:\\GAMES\\OLD\\");
  EXPECT_TRUE(back.HasLaunchTarget());
  EXPECT_EQ(back.LaunchTargetColumn(), 0x0102);
  EXPECT_EQ(back.Serialize(), b);

  // Without a launch under way the record is its 183 bytes, and bytes after them are not read.
  ProjectInfo settled = p;
  // Clearing the home drops the target as well, or the record would still be 189 bytes.
  settled.ClearLaunchHome();
  kit::Bytes plain = settled.Serialize();
  ASSERT_EQ(plain.size(), 183u);
  kit::Bytes longer = plain;
  longer.insert(longer.end(), b.begin() + 183, b.end());
  // The same six target bytes that counted for `p` are ignored here, because the home in the first
  // 183 bytes is now cleared.
  EXPECT_EQ(ProjectInfo::Parse(kit::ByteReader(longer, "QORINFO.VN4")), settled);
  // A launch recorded by an earlier version: the home without a target.
  const kit::Bytes older(b.begin(), b.begin() + 183);
  // A home with no target bytes after it must parse without an error.
  const ProjectInfo old = ProjectInfo::Parse(kit::ByteReader(older, "QORINFO.VN4"));
  EXPECT_TRUE(old.HasLaunchHome());
  EXPECT_FALSE(old.HasLaunchTarget());
}

TEST(ProjectInfoRecord, TextsStayInsideTheirFields) {
  ProjectInfo p;
  // The setter returns true when it had to cut the text. The field has 14 bytes, one kept for the
  // terminator, so 14 characters lose their last and 13 fit whole.
  EXPECT_TRUE(p.SetLaunchName("FOURTEENCHARSX"));
  EXPECT_EQ(p.LaunchName(), "FOURTEENCHARS");
  EXPECT_FALSE(p.SetLaunchName("THIRTEENCHARS"));
  EXPECT_TRUE(p.SetParms(std::string(64, 'p')));
  EXPECT_EQ(p.Parms(), std::string(63, 'p'));
  p.backgroundColour = 7;
  kit::Bytes b = p.Serialize();
  EXPECT_EQ(b[117], 0) << "the launch name's terminator";
  EXPECT_EQ(b[118], 7) << "the colour byte is untouched";
  EXPECT_EQ(b[103], 0) << "the PARMS terminator";

  // A file whose fields have no terminator: the last byte of each field is one.
  std::fill(b.begin() + 40, b.begin() + 104, 'a');
  std::fill(b.begin() + 104, b.begin() + 118, 'b');
  // The fills step over byte 118, the colour, so it must still read 7 afterwards.
  std::fill(b.begin() + 119, b.end(), 'c');
  ProjectInfo back = ProjectInfo::Parse(kit::ByteReader(b, "QORINFO.VN4"));
  EXPECT_EQ(back.Parms(), std::string(63, 'a'));
  EXPECT_EQ(back.LaunchName(), std::string(13, 'b'));
  EXPECT_EQ(back.ImportFolder(), std::string(63, 'c'));
  EXPECT_EQ(back.backgroundColour, 7);
}

// An out-of-range colour is replaced: 16 is the highest value kept, and 17 or more loads as 4. A
// bad video mode or tile size is refused instead.
TEST(ProjectInfoRecord, LoadCorrectsTheColourAndRefusesDamage) {
  struct Case {
    std::uint8_t stored, loaded;
  } colours[] = {{0, 0}, {15, 15}, {16, 16}, {17, 4}, {255, 4}};
  for (const auto& c : colours) {
    kit::Bytes b = ProjectInfo{}.Serialize();
    b[118] = c.stored;
    EXPECT_EQ(ProjectInfo::Parse(kit::ByteReader(b, "Q")).backgroundColour, c.loaded) << int(c.stored);
  }
  // Offsets 2 and 8 are the low bytes of the video mode and the tile size; the value 4 is too
  // large for both.
  for (std::size_t at : {std::size_t{2}, std::size_t{8}}) {
    kit::Bytes b = ProjectInfo{}.Serialize();
    b[at] = 4;
    EXPECT_THROW(ProjectInfo::Parse(kit::ByteReader(b, "QORINFO.VN4")), kit::FormatError) << at;
  }
}

// `dir` must be declared before `cd`, which uses its path while being constructed. The tests can
// then use bare file names.
class ProjectFilesTest : public ::testing::Test {
 protected:
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
};

TEST_F(ProjectFilesTest, MissingSettingsAreANewProjectsAndShortOnesAnError) {
  const ProjectInfo fresh = LoadProjectInfoFile("QORINFO.VN4");
  kit::Bytes expected(183, 0);
  // Byte 35 holds the plane switches, the one field that isn't zero in a new project.
  expected[35] = 0x27;
  EXPECT_EQ(fresh.Serialize(), expected);

  // One byte short of the 183 that are required.
  kit::WriteFile("QORINFO.VN4", kit::Bytes(182, 0));
  try {
    LoadProjectInfoFile("QORINFO.VN4");
    FAIL() << "no error";
  } catch (const kit::FormatError& e) {
    EXPECT_EQ(e.fileName(), "QORINFO.VN4");
  }
}

TEST_F(ProjectFilesTest, SavingKeepsABackupOfTheOldSettings) {
  MapFileSystem files;
  ProjectInfo first = SampleInfo();
  SaveProjectInfoFile("QORINFO.VN4", first, files);
  EXPECT_FALSE(kit::FileExists("QORINFO.BAK")) << "nothing to back up yet";
  ProjectInfo second = first;
  second.mapSlot = 7;
  SaveProjectInfoFile("QORINFO.VN4", second, files);
  // The backup holds the old file's bytes, including the launch target, not the settings just
  // saved.
  EXPECT_EQ(kit::ReadFile("QORINFO.BAK"), first.Serialize());
  // The lower-case name must find the upper-case file, even where the file system tells them
  // apart.
  EXPECT_EQ(LoadProjectInfoFile("qorinfo.vn4"), second);
}

TEST_F(ProjectFilesTest, GfxInfoMustBeThereAndWhole) {
  try {
    LoadGfxInfo("GFXINFOE.VN4");
    FAIL() << "no error";
  } catch (const kit::FileError& e) {
    EXPECT_EQ(e.fileName(), "GFXINFOE.VN4");
    EXPECT_EQ(LoadErrorText(e.fileName()), "Error loading file GFXINFOE.VN4");
  }
  // The file is twelve 16-bit words, 24 bytes, so 23 cut the last word in half.
  kit::WriteFile("GFXINFOE.VN4", kit::Bytes(23, 1));
  try {
    LoadGfxInfo("GFXINFOE.VN4");
    FAIL() << "no error";
  } catch (const kit::FormatError& e) {
    EXPECT_EQ(e.fileName(), "GFXINFOE.VN4");
  }
  kit::ByteWriter w;
  // Word v holds v * 10, so a loaded value tells its position: tiles[1] is 30, the third word, and
  // maskedTiles[1] the fourth. Counts come in pairs per tile size, followed by the first chunk
  // numbers in the same order.
  for (std::uint32_t v = 1; v <= 12; ++v) w.appendU16(v * 10);
  kit::WriteFile("GFXINFOE.VN4", w.bytes());
  GfxInfo g = LoadGfxInfo("GFXINFOE.VN4");
  EXPECT_EQ(g.tiles[1], 30);
  EXPECT_EQ(g.maskedTiles[1], 40);
  EXPECT_EQ(g.firstTile[2], 110);
  EXPECT_EQ(g.firstMaskedTile[2], 120);
}

TEST_F(ProjectFilesTest, HandOverFileRoundTripsAndIsDeletedWhenTaken) {
  WriteHandOver("QORINFO.TMP", HandOver{3, "VN4"});
  EXPECT_EQ(kit::ReadFile("QORINFO.TMP"), (kit::Bytes{3, 0, 'V', 'N', '4', 0}));
  HandOverRead r = TakeHandOver("QORINFO.TMP");
  ASSERT_TRUE(r.handOver);
  EXPECT_EQ(r.handOver->videoMode, 3);
  EXPECT_EQ(r.handOver->ext, "VN4");
  EXPECT_FALSE(kit::FileExists("QORINFO.TMP"));

  WriteHandOver("QORINFO.TMP", HandOver{0, "AB"});
  // The extension takes four bytes after the mode word, and a shorter one is padded with zeros.
  EXPECT_EQ(kit::ReadFile("QORINFO.TMP"), (kit::Bytes{0, 0, 'A', 'B', 0, 0}));
  EXPECT_EQ(TakeHandOver("QORINFO.TMP").handOver->ext, "AB");
}

TEST_F(ProjectFilesTest, AMissingShortOrDamagedHandOverMeansAnOrdinaryStart) {
  struct Case {
    const char* what;
    std::optional<kit::Bytes> file;
    std::string message;
  } cases[] = {
      {"missing", std::nullopt, "No QORINFO.TMP was left by a launch; starting normally."},
      {"short", kit::Bytes{1, 0, 'V', 'N'}, "QORINFO.TMP is too short (4 of 6 bytes); starting normally."},
      {"bad mode", kit::Bytes{9, 0, 'V', 'N', '4', 0},
       "QORINFO.TMP is damaged (video mode 9, extension \"VN4\"); starting normally."},
      {"no terminator", kit::Bytes{1, 0, 'V', 'N', '4', 'X'},
       "QORINFO.TMP is damaged (video mode 1, extension \"VN4\"); starting normally."},
      {"empty extension", kit::Bytes{1, 0, 0, 0, 0, 0},
       "QORINFO.TMP is damaged (video mode 1, extension \"\"); starting normally."},
      {"wildcard", kit::Bytes{1, 0, 'V', '*', 0, 0},
       "QORINFO.TMP is damaged (video mode 1, extension \"V*\"); starting normally."},
  };
  // A refused file is deleted just like a good one, so it can't affect a later start. With no
  // terminator, the message shows just the first three characters of the extension.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file) kit::WriteFile("QORINFO.TMP", *c.file);
    HandOverRead r = TakeHandOver("QORINFO.TMP");
    EXPECT_FALSE(r.handOver);
    EXPECT_EQ(r.message, c.message);
    EXPECT_FALSE(kit::FileExists("QORINFO.TMP"));
  }
}

TEST(GraphicsLetters, LettersAndVideoModesMapBothWays) {
  EXPECT_EQ(LetterVideoMode('C'), 0);
  EXPECT_EQ(LetterVideoMode('E'), 1);
  EXPECT_EQ(LetterVideoMode('V'), 3);
  // Several modes share the letter E, so the way back isn't one to one: mode 2 gives E, but E
  // gives mode 1.
  const char letters[] = {'C', 'E', 'E', 'V', 'E', 'E'};
  for (int mode = 0; mode < 6; ++mode) EXPECT_EQ(VideoModeLetter(mode), letters[mode]) << mode;
  EXPECT_EQ(VideoModeFamily(2), kEgaFamily);
  for (int f = 0; f < kGraphicsFamilies; ++f) EXPECT_EQ(LetterFamily(FamilyLetter(f)), f);
  EXPECT_FALSE(LetterFamily('X'));
  const ProjectFileNames n = ProjectFileNames::For("GAME\\", "VN4", 'V');
  EXPECT_EQ(n.qorinfo, "GAME\\QORINFO.VN4");
  EXPECT_EQ(n.gfxinfo, "GAME\\GFXINFOV.VN4");
  // The hand-over name takes neither the extension nor the letter.
  EXPECT_EQ(n.handOver, "GAME\\QORINFO.TMP");
}

}  // namespace
}  // namespace qor5

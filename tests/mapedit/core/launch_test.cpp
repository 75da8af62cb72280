/*
 * Checks the path from a chosen map to a running game: the game's argument list, the launch
 * target's name and kind, the launch icon's move to the chosen cell and back, what graphics stay
 * in memory, and the DOSBox command that wraps a DOS program. GameCommandLine's list is the input
 * of DosBoxCommandLine, so its empty arguments must survive both steps. One test closes the loop
 * with real tools: nasm builds a program that stores its command tail, and DOSBox runs it. An icon
 * move has to come before its return, because the move records the home cell in ProjectInfo that
 * the return reads.
 */
#include "mapedit/core/launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mapedit/core/project_open.h"
#include "shared/bytes.h"
#include "tests/mapedit/core/run_external.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using Args = std::vector<std::string>;

// The parms are cut at each single blank, so n blanks give n + 1 arguments: "-a  -b" becomes "-a",
// "", "-b", and empty parms still give one empty argument. With Shift, column and row go between
// the slot and the parms.
TEST(Launch, GameCommandLineCarriesSlotShiftCellAndEveryPartOfTheParms) {
  struct Case {
    const char* what;
    int slot;
    // An empty optional means no Shift. The case at the origin shows that 0, 0 is a real cell and
    // must still add its two arguments.
    std::optional<CellPosition> shift;
    std::string parms;
    Args expected;
  } cases[] = {
      {"empty parms give one empty argument", 3, {}, "", {"GAME.EXE", "/QORLEVEL", "3", ""}},
      {"two blanks give an empty argument", 7, {}, "-a  -b", {"GAME.EXE", "/QORLEVEL", "7", "-a", "", "-b"}},
      {"Shift: five arguments before the parms", 12, CellPosition{40, 9}, "-a  -b",
       {"GAME.EXE", "/QORLEVEL", "12", "40", "9", "-a", "", "-b"}},
      {"Shift at the origin", 0, CellPosition{0, 0}, "x", {"GAME.EXE", "/QORLEVEL", "0", "0", "0", "x"}},
      {"a trailing blank ends one more argument", 99, {}, "-a ", {"GAME.EXE", "/QORLEVEL", "99", "-a", ""}},
      {"a leading blank too", 5, {}, " -a", {"GAME.EXE", "/QORLEVEL", "5", "", "-a"}},
      {"only blanks", 5, {}, "  ", {"GAME.EXE", "/QORLEVEL", "5", "", "", ""}},
      {"tabs are not blanks", 5, {}, "a\tb", {"GAME.EXE", "/QORLEVEL", "5", "a\tb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(GameCommandLine("GAME.EXE", c.slot, c.shift, c.parms), c.expected) << c.what;
}

TEST(Launch, LaunchNameMustBeAPlainFileName) {
  struct Case {
    // Must be a std::string: the last case has a zero byte in the middle, and a C string would end
    // there and look like the plain name "GA".
    std::string name;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"", kNoLaunchNameMessage},
      {"GAME.EXE", nullptr},
      {"run-game.sh", nullptr},
      {"..GAME", nullptr},  // dots inside a name are fine
      {"../GAME.EXE", kLaunchNameNotPlainMessage},
      {"bin/game", kLaunchNameNotPlainMessage},
      {"/usr/bin/game", kLaunchNameNotPlainMessage},
      {"GAMES\\GAME.EXE", kLaunchNameNotPlainMessage},
      {"C:GAME.EXE", kLaunchNameNotPlainMessage},
      {".", kLaunchNameNotPlainMessage},
      {"..", kLaunchNameNotPlainMessage},
      {std::string("GA\0ME", 5), kLaunchNameNotPlainMessage},
  };
  for (const Case& c : cases) {
    const auto refusal = CheckLaunchName(c.name);
    // value_or lets a wrongly accepted name fail with readable text instead of reading an empty
    // optional.
    if (c.refusal)
      EXPECT_EQ(refusal.value_or("(accepted)"), c.refusal) << c.name;
    else
      EXPECT_EQ(refusal, std::nullopt) << c.name;
  }
}

// The name's extension is decided before the bytes, whatever its case: "go.Bat" starting with "#!"
// is still a batch file and "game.com" still a DOS program. Otherwise the first bytes decide, and
// a signature cut short ("#", or three bytes of the ELF mark) counts as unknown. "COM" without a
// dot is a name, not an extension.
TEST(Launch, TargetsAreClassifiedByTheirFirstBytesAndName) {
  struct Case {
    const char* name;
    // A case given as a plain literal ends at its first zero byte, so "MZ\x90\x00" is three bytes
    // here. "\x7F" stands as a separate literal because the E that follows would otherwise be read
    // as another hex digit.
    std::string bytes;
    LaunchKind kind;
  } cases[] = {
      {"game", std::string("\x7F" "ELF\x02\x01\x01", 7), LaunchKind::Native},
      {"run.sh", "#!/bin/sh\necho hi\n", LaunchKind::Native},
      {"GAME.EXE", "MZ\x90\x00", LaunchKind::DosProgram},
      {"game", "MZ", LaunchKind::DosProgram},
      {"OLD.EXE", "ZM\x90\x00", LaunchKind::DosProgram},
      {"GAME.COM", "\xB4\x09\xBA", LaunchKind::DosProgram},
      {"game.com", "#!", LaunchKind::DosProgram},
      {"GO.BAT", "@echo off\r\n", LaunchKind::DosBatch},
      {"go.Bat", "#!/bin/sh\n", LaunchKind::DosBatch},
      {"GAME.EXE", "PK\x03\x04", LaunchKind::Unknown},
      {"notes", "", LaunchKind::Unknown},
      {"x", "#", LaunchKind::Unknown},
      {"x", "\x7F" "EL", LaunchKind::Unknown},
      {"COM", "text", LaunchKind::Unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyLaunchTarget(c.name, kit::ToBytes(c.bytes)), c.kind) << c.name << " " << c.bytes;
}

TEST(Launch, CtrlMovesTheFirstLaunchIconAndRecordsItsHome) {
  EditorHeader h = EditorHeader::Empty();
  h.planeFlags = kBackgroundPlane | kInfoPlane;
  // Cells lie row by row, so x, y is index y * 6 + x: the icon at 4, 2 is cell 16 of 24. The 6
  // must match the record's width.
  auto makeMap = [](std::initializer_list<std::pair<int, int>> icons) {
    MapData m;
    m.record.width = 6;
    m.record.height = 4;
    m.planes[0].assign(24, 1);
    m.planes[2].assign(24, 0);
    for (auto [x, y] : icons) m.planes[2][static_cast<std::size_t>(y * 6 + x)] = 5;
    return m;
  };
  {
    // The first icon in row order is taken, even at 0,0; the cell 0,0 is a home cell too.
    MapData m = makeMap({{0, 0}, {4, 2}});
    ProjectInfo info;
    info.launchIcon = 5;
    ASSERT_TRUE(MoveLaunchIconForLaunch(m, h, info, CellPosition{3, 1}));
    EXPECT_EQ(m.planes[2][0], 0);
    EXPECT_EQ(m.planes[2][1 * 6 + 3], 5);
    EXPECT_EQ(m.planes[2][2 * 6 + 4], 5);
    EXPECT_TRUE(info.HasLaunchHome());
    EXPECT_EQ(info.LaunchHomeColumn(), 0);
    EXPECT_EQ(info.LaunchHomeRow(), 0);
    // The next start puts it back.
    EXPECT_TRUE(MoveLaunchIconHome(m, h, info));
    EXPECT_EQ(m.planes, makeMap({{0, 0}, {4, 2}}).planes);
  }
  // Each case breaks one condition of a launch. Columns run 0 to 5 and rows 0 to 3, so 6 and 4 are
  // the first values outside. Icon 0 must mean "none": the empty cells hold 0 too, and a plain
  // search would find one of them.
  struct Case {
    const char* what;
    std::uint8_t icon;
    bool infoPlane;
    CellPosition to;
    std::initializer_list<std::pair<int, int>> icons;
  } untouched[] = {
      {"no launch icon", 0, true, {1, 1}, {{2, 2}}},
      {"no info plane", 5, false, {1, 1}, {{2, 2}}},
      {"outside the map", 5, true, {6, 1}, {{2, 2}}},
      {"below the map", 5, true, {1, 4}, {{2, 2}}},
      {"no icon on the map", 5, true, {1, 1}, {}},
  };
  for (const Case& c : untouched) {
    MapData m = makeMap(c.icons);
    const MapData before = m;
    // A copy, so that the case without an info plane doesn't change the header for the cases after
    // it.
    EditorHeader hh = h;
    if (!c.infoPlane) hh.planeFlags = kBackgroundPlane;
    ProjectInfo info;
    info.launchIcon = c.icon;
    EXPECT_FALSE(MoveLaunchIconForLaunch(m, hh, info, c.to)) << c.what;
    EXPECT_EQ(m.planes, before.planes) << c.what;
    EXPECT_FALSE(info.HasLaunchHome()) << c.what;
  }
}

// A Ctrl-launch and the next start, the settings going through QORINFO's bytes between them,
// on a map where the launch icon's value is in other cells too: the return puts back exactly
// the values the launch changed.
TEST(Launch, TheReturnPutsBackExactlyWhatTheCtrlLaunchChanged) {
  EditorHeader h = EditorHeader::Empty();
  h.planeFlags = kBackgroundPlane | kInfoPlane;
  constexpr std::uint16_t kIcon = 5, kOther = 7;
  constexpr std::uint16_t kWidth = 30, kHeight = 15;
  auto at = [](int x, int y) { return static_cast<std::size_t>(y * kWidth + x); };
  struct Case {
    const char* what;
    CellPosition to;
    std::vector<std::pair<int, int>> icons;  // cells holding the icon's value
    std::uint16_t under = 0;                 // what `to` holds when it is no icon
  } cases[] = {
      {"the value later in row order too", {15, 10}, {{12, 9}, {25, 9}}},
      {"a target holding another value", {15, 10}, {{12, 9}, {25, 9}}, kOther},
      {"a target before the home", {3, 2}, {{12, 9}, {25, 9}}},
      {"the target is the home", {12, 9}, {{12, 9}, {25, 9}}},
      {"the target holds the value too", {25, 9}, {{12, 9}, {25, 9}}},
      {"the value in three cells", {0, 0}, {{12, 9}, {1, 12}, {29, 14}}, kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapData m;
    m.record.width = kWidth;
    m.record.height = kHeight;
    m.planes[0].assign(std::size_t{kWidth} * kHeight, 1);
    m.planes[2].assign(std::size_t{kWidth} * kHeight, 0);
    // Written before the icons, so when the target is itself one of the icon cells it ends up with
    // the icon's value and `under` has no effect.
    m.planes[2][at(static_cast<int>(c.to.column), static_cast<int>(c.to.row))] = c.under;
    for (auto [x, y] : c.icons) m.planes[2][at(x, y)] = kIcon;
    const MapData before = m;
    ProjectInfo info;
    info.launchIcon = kIcon;
    ASSERT_TRUE(MoveLaunchIconForLaunch(m, h, info, c.to));
    EXPECT_EQ(m.planes[2][at(static_cast<int>(c.to.column), static_cast<int>(c.to.row))], kIcon);
    // The home is 12, 9 in all six cases: its index 9 * 30 + 12 = 282 is the lowest among the icon
    // cells, ahead of 25, 9 at 295 and 1, 12 at 361. A target earlier in the map, such as 3, 2,
    // must not be taken for it.
    EXPECT_EQ(info.LaunchHomeColumn(), 12);
    EXPECT_EQ(info.LaunchHomeRow(), 9);
    // The return works from the parsed copy, so whatever it needs to undo the move, including the
    // target cell and the value that was there, has to survive in the saved bytes.
    const kit::Bytes saved = info.Serialize();
    ProjectInfo next = ProjectInfo::Parse(kit::ByteReader(saved, "QORINFO.VN4"));
    ASSERT_TRUE(MoveLaunchIconHome(m, h, next));
    EXPECT_EQ(m.planes, before.planes);
    EXPECT_FALSE(next.HasLaunchHome());
    EXPECT_EQ(next.Serialize().size(), ProjectInfo::kSize);
  }

  // The map changed between launch and return (the target no longer holds the icon): the
  // return leaves it as it is.
  MapData m;
  m.record.width = kWidth;
  m.record.height = kHeight;
  m.planes[0].assign(std::size_t{kWidth} * kHeight, 1);
  m.planes[2].assign(std::size_t{kWidth} * kHeight, 0);
  m.planes[2][at(12, 9)] = kIcon;
  ProjectInfo info;
  info.launchIcon = kIcon;
  ASSERT_TRUE(MoveLaunchIconForLaunch(m, h, info, CellPosition{15, 10}));
  m.planes[2][at(15, 10)] = kOther;
  const MapData changed = m;
  // A refused return still forgets the home. Otherwise a later start could try again and overwrite
  // a cell that has been edited since.
  EXPECT_FALSE(MoveLaunchIconHome(m, h, info));
  EXPECT_EQ(m.planes, changed.planes);
  EXPECT_FALSE(info.HasLaunchHome());
}

// Slot 0 gives 2, so exit statuses 0 and 1 never stand for a slot.
TEST(Launch, BatchModeEndsWithSlotPlusTwo) {
  EXPECT_EQ(BatExitStatus(7), 9);
  EXPECT_EQ(BatExitStatus(0), 2);
  EXPECT_EQ(BatExitStatus(99), 101);
}

TEST(Launch, OffsetTablesStayOnlyWhenTheFreeMemoryHoldsThem) {
  // EGA: 1000 + 500 tiles = 6000 bytes, a 6 KB block; VGA: 300 tiles = 1200 bytes, 2 KB.
  const std::array<FamilyGraphics, 3> families{
      FamilyGraphics{false, 0, 0}, FamilyGraphics{true, 1000, 500}, FamilyGraphics{true, 300, 0}};
  // Four bytes a tile: (1000 + 500) * 4 = 6000.
  EXPECT_EQ(OffsetTableBytes(families[1]), 6000u);
  using F = GraphicsFate;
  struct Case {
    // Families are served in order, each table taking whole kilobytes: with 8 KB, 6 go to EGA and
    // the 2 left are enough for VGA. A family that doesn't fit takes nothing, so with 5 KB EGA is
    // freed and VGA still gets its 2.
    std::uint32_t freeKB;
    bool outlives;
    std::array<F, 3> fate;
  } cases[] = {
      {8, true, {F::NotInstalled, F::KeepWithTable, F::KeepWithTable}},
      {7, true, {F::NotInstalled, F::KeepWithTable, F::Free}},  // 1 KB left after EGA's table
      {6, true, {F::NotInstalled, F::KeepWithTable, F::Free}},
      {5, true, {F::NotInstalled, F::Free, F::KeepWithTable}},  // 5120 < 6000 bytes
      {1, true, {F::NotInstalled, F::Free, F::Free}},
      {0, true, {F::NotInstalled, F::Free, F::Free}},
      {1000, false, {F::NotInstalled, F::Free, F::Free}},  // memory that dies with the run
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlanGraphicsPreservation(families, c.freeKB, c.outlives), c.fate) << c.freeKB << " KB";
}

// The game's arguments are joined with single blanks, which turns the empty one back into the
// double blank of the parms. An empty configured command means plain "dosbox". A batch file is
// started with "call", so that DOSBox comes back to run the "exit" after it.
TEST(Launch, DosBoxMountsTheFolderRunsTheGameAndCloses) {
  const Args game{"GAME.EXE", "/QORLEVEL", "3", "-a", "", "-b"};
  const auto argv = DosBoxCommandLine("", "/home/mod/my game", game, false);
  ASSERT_TRUE(argv.ok()) << argv.refusal();
  EXPECT_EQ(*argv, (Args{"dosbox", "-noautoexec", "-c", "mount c \"/home/mod/my game\"", "-c", "c:", "-c",
                         "GAME.EXE /QORLEVEL 3 -a  -b", "-c", "exit"}));

  const auto batch = DosBoxCommandLine("  dosbox-x   -fastlaunch ", "/p", Args{"GO.BAT", "/QORLEVEL", "9", "50%"}, true);
  ASSERT_TRUE(batch.ok()) << batch.refusal();
  EXPECT_EQ(*batch, (Args{"dosbox-x", "-fastlaunch", "-noautoexec", "-c", "mount c \"/p\"", "-c", "c:", "-c",
                          "call GO.BAT /QORLEVEL 9 50%%", "-c", "exit"}))
      << "the configured command is cut at blanks; % is doubled for DOSBox's batch expansion";
  const auto percents = DosBoxCommandLine("", "/p/50%Q%e", Args{"GAME.EXE"}, false);
  ASSERT_TRUE(percents.ok()) << percents.refusal();
  EXPECT_EQ((*percents)[3], "mount c \"/p/50%%Q%%e\"");
}

// The refused names break the DOS limit of eight characters and a three-character extension, or
// contain a blank. The folder is put between quotes, so a quote inside it would end the path
// early.
TEST(Launch, DosBoxRefusesWhatItsShellWouldMisread) {
  struct Case {
    const char* what;
    std::string folder;
    Args game;
  } cases[] = {
      {"a quote in the folder", "/home/a\"b", {"GAME.EXE", "/QORLEVEL", "1", ""}},
      {"a newline in the folder", "/home/a\nb", {"GAME.EXE", "/QORLEVEL", "1", ""}},
      {"no folder", "", {"GAME.EXE", "/QORLEVEL", "1", ""}},
      {"a long name", "/p", {"LONGGAMENAME.EXE", "/QORLEVEL", "1", ""}},
      {"a long extension", "/p", {"GAME.EXEC", "/QORLEVEL", "1", ""}},
      {"a blank in the name", "/p", {"MY GAME.EXE", "/QORLEVEL", "1", ""}},
      {"a redirection", "/p", {"GAME.EXE", "/QORLEVEL", "1", ">NUL"}},
      {"a pipe", "/p", {"GAME.EXE", "/QORLEVEL", "1", "a|b"}},
      {"a control character", "/p", {"GAME.EXE", "/QORLEVEL", "1", "a\rb"}},
      {"past a DOS command tail", "/p", {"GAME.EXE", "/QORLEVEL", "1", std::string(114, 'x')}},
  };
  // The last case is one character too long: 13 + 114 = 127.
  for (const Case& c : cases) EXPECT_FALSE(DosBoxCommandLine("", c.folder, c.game, false).ok()) << c.what;
  // 126 characters of tail: " /QORLEVEL 1 " is 13, and 113 more.
  EXPECT_TRUE(DosBoxCommandLine("", "/p", Args{"GAME.EXE", "/QORLEVEL", "1", std::string(113, 'x')}, false).ok());
}

// A DOS program that writes its command tail (the bytes after its name) to ARGS.TXT.
constexpr char kTailProgram[] = R"(org 100h
  mov ah, 3Ch
  xor cx, cx
  mov dx, fname
  int 21h
  mov bx, ax
  mov ah, 40h
  xor ch, ch
  mov cl, [80h]
  mov dx, 81h
  int 21h
  mov ah, 3Eh
  int 21h
  mov ax, 4C00h
  int 21h
fname db 'ARGS.TXT', 0
)";

TEST(Launch, DosBoxRunsTheGameWithItsCommandLineAndCloses) {
  ASSERT_TRUE(test::OnPath("nasm")) << "nasm is missing: ./kit installs the Debian package nasm";
  ASSERT_TRUE(test::OnPath("dosbox")) << "DOSBox is missing: ./kit installs the Debian package dosbox";
  kit::test::TempDir dir;
  // A blank in the mounted path, and percent signs DOSBox would expand.
  const std::filesystem::path project = dir / "my project %Q%e";
  std::filesystem::create_directories(project);
  std::filesystem::create_directories(dir / "home");
  kit::test::WriteText(dir / "tail.asm", kTailProgram);
  test::External nasm;
  // A .COM program is a bare memory image loaded at 100h, which is what nasm's "bin" format with
  // org 100h produces.
  nasm.argv = {"nasm", "-f", "bin", "-o", (project / "TAIL.COM").string(), (dir / "tail.asm").string()};
  ASSERT_EQ(test::RunExternal(nasm), 0);
  // Three parameters are passed on, just as many as the batch case has: /QORLEVEL, 7 and x.
  kit::test::WriteText(project / "GO.BAT", "@echo off\r\nTAIL.COM %1 %2 %3\r\n");

  struct Case {
    const char* what;
    Args game;
    bool batch;
    std::string tail;
  } cases[] = {
      {"a DOS program, Shift cell and parms with an empty part and a percent sign",
       GameCommandLine("TAIL.COM", 3, CellPosition{40, 9}, "-a  -b 50%"), false, " /QORLEVEL 3 40 9 -a  -b 50%"},
      {"a batch file, after which DOSBox still closes", GameCommandLine("GO.BAT", 7, {}, "x"), true, " /QORLEVEL 7 x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the file left by the first case could pass for the output of the second.
    std::filesystem::remove(project / "ARGS.TXT");
    const auto argv = DosBoxCommandLine("", project.string(), c.game, c.batch);
    ASSERT_TRUE(argv.ok()) << argv.refusal();
    // No window and no sound; DOSBox writes its configuration under a home of the test's own.
    test::External dosbox;
    dosbox.argv = *argv;
    dosbox.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", (dir / "home").string()}};
    dosbox.output = dosbox.errors = dir / "dosbox.log";
    // A DOSBox that fails to close by itself would otherwise hang the test run.
    dosbox.timeout = std::chrono::seconds(60);
    ASSERT_EQ(test::RunExternal(dosbox), 0) << "DOSBox did not end by itself: " << kit::test::ReadText(dir / "dosbox.log");
    ASSERT_TRUE(std::filesystem::exists(project / "ARGS.TXT")) << "the program did not run";
    // The tail starts with the blank after the program's name. The double blank must arrive
    // intact, and the percent sign, doubled on the way in, must arrive single.
    EXPECT_EQ(kit::test::ReadText(project / "ARGS.TXT"), c.tail);
  }
}

TEST(Launch, VisitDosRunsTheUsersShell) {
  EXPECT_EQ(UserShell(nullptr), "/bin/sh");
  EXPECT_EQ(UserShell(""), "/bin/sh");
  EXPECT_EQ(UserShell("/usr/bin/zsh"), "/usr/bin/zsh");
}

}  // namespace
}  // namespace qor5

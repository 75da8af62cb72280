// Scripts run against a small loaded game: the top-level rules, each command's effect, and
// the exact error reports.
#include <gtest/gtest.h>

#include <set>
#include <string>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "patcher/game.h"
#include "patcher/script.h"
#include "tests/patcher/exe_builder.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace splicer {
namespace {

// A game whose memory block is exactly 8 KB from the image base.
LoadedGame SmallGame() {
  // The block is the module plus its extra memory: 0x1000 bytes and 0x100 paragraphs of 16 bytes
  // make 0x2000, or 8192. Addresses 0 to 8191 are therefore valid, and the range cases below are
  // built around that limit.
  test::MzSpec spec;
  // The fill value shows which bytes of the module a script left alone.
  spec.module = kit::Bytes(0x1000, 0xEE);
  spec.minAlloc = 0x100;
  // With the maximum equal to the minimum, the loader has no room to hand out a larger block,
  // which would move the limit.
  spec.maxAlloc = 0x100;
  return LoadGame(test::BuildMz(spec), "C:\\MOXY.EXE", "", kGameVersions[0]);
}

// The game, the redirection tables and the console output live as long as one test, not one Run. A
// second Run in the same test sees the patches and table entries of the first, so tests that need
// a fresh start reset those members themselves.
class ScriptTest : public ::testing::Test {
 protected:
  // Runs `text` as the script PATCH.PAT (or `path`) and returns what SPLICER would print for
  // its error, or "" when it reached %end.
  std::string Run(const std::string& text, const std::string& path = "PATCH.PAT", const std::string& directory = "") {
    // Scripts name folders with either slash. For "MODS/P.PAT" the cut is at 4 and the folder MODS
    // is made first, since the script is written into it.
    auto cut = path.find_last_of("\\/");
    if (cut != std::string::npos) kit::CreateFolder(path.substr(0, cut));
    kit::WriteFile(path, text);
    ScriptContext context{console_, path, directory, game_, tables_};
    try {
      ProcessScript(context);
    } catch (const SplicerError& e) {
      // Commands carried out before the error keep their effect, as nothing is rolled back here.
      // Other exception types pass through and fail the test.
      return FormatScriptReport(path, e);
    }
    return "";
  }
  // Returns a copy, so the bytes can be compared with a kit::Bytes value and do not change with
  // later patches.
  kit::Bytes Image(std::uint32_t address, std::uint32_t length) {
    auto s = game_.Image(address, length);
    return kit::Bytes(s.begin(), s.end());
  }

  // The order of these members matters: cd_ is built from dir_, and since members are destroyed in
  // reverse, the working directory is dealt with before the temporary folder goes away.
  kit::test::TempDir dir_;
  kit::test::ScopedChdir cd_{dir_.path()};
  LoadedGame game_ = SmallGame();
  Redirections tables_;
  kit::CaptureConsole console_;
};

TEST_F(ScriptTest, ErrorReportsShowLineColumnTextAndCaret) {
  // A report holds file, line and column with the message, then the line's text, then a caret.
  // Columns count from 1, so the caret has one space fewer in front of it than the column number.
  // The empty file is the exception: it reports column 0 with the caret at the left edge.
  struct Case {
    const char* name;
    std::string script;
    std::string report;
  };
  const std::string e = "Error: PATCH.PAT:";
  // The range cases sit just past the 8192-byte image: 8191 plus two bytes needs address 8192, 16
  // plus 8177 ends at 8193, and offset 8193 is refused even for length 0. Level 65541 is 65536 + 5
  // and would pass as level 5 if cut to 16 bits. A missing %end is reported one column past the
  // last line when a line end follows it (11 for ten characters), and on the last character when
  // none does (10).
  const Case cases[] = {
      {"empty file", "", e + "1:0: First command must be %ext\n\n^\n"},
      {"first command not %ext", "%patch 1 2\n%end\n", e + "1:1: First command must be %ext\n%patch 1 2\n^\n"},
      {"other episode", "%ext MOX\n%end\n", e + "1:6: Episode not recognised\n%ext MOX\n     ^\n"},
      {"second %ext", "%ext MX3\n%patch 1 2\n  %EXT MX3\n%end\n",
       e + "3:3: %ext must only appear once\n  %EXT MX3\n  ^\n"},
      {"no %end, end of file after a line end", "%ext MX3\n%patch 0 1\n",
       e + "2:11: Script must terminate with %end\n%patch 0 1\n          ^\n"},
      {"no %end, end of file inside a line", "%ext MX3\n%patch 0 1",
       e + "2:10: Script must terminate with %end\n%patch 0 1\n         ^\n"},
      {"error in the middle of a line", "%ext MX3\n%patch 0 1 2 300 4\n%end\n",
       e + "2:14: Invalid numeric format\n%patch 0 1 2 300 4\n             ^\n"},
      {"after a tab", "%ext MX3\n\t%bogus\n%end\n", e + "2:8: Unrecognised command\n\t%bogus\n       ^\n"},
      {"percent inside a line is data", "%ext MX3\n%patch 10 %x\n%end\n",
       e + "2:11: Invalid numeric format\n%patch 10 %x\n          ^\n"},
      {"relocatable byte", "%ext MX3\n%patch 10 1R\n%end\n",
       e + "2:11: Invalid numeric format\n%patch 10 1R\n          ^\n"},
      {"patch without data before a command", "%ext MX3\n%patch 0\n%end\n",
       e + "3:1: Missing expected parameter\n%end\n^\n"},
      {"patch without data at the end of the file", "%ext MX3\n%patch 0",
       e + "2:8: Missing expected parameter\n%patch 0\n       ^\n"},
      {"word after a command", "%ext MX3\n%level.dir maps extra\n%end\n",
       e + "2:17: End of line expected here\n%level.dir maps extra\n                ^\n"},
      {"line without a command", "%ext MX3\nfoo\n%end\n", e + "2:1: Command expected here\nfoo\n^\n"},
      {"open quote", "%ext MX3\n%patch 0 \"abc\n%end\n",
       e + "2:14: Terminating double quote missing\n%patch 0 \"abc\n             ^\n"},
      {"character after a quote", "%ext MX3\n%patch 0 \"abc\"d\n%end\n",
       e + "2:15: Whitespace expected here\n%patch 0 \"abc\"d\n              ^\n"},
      {"level out of range", "%ext MX3\n%level.file 100 x\n%end\n",
       e + "2:13: Command not supported for level 100\n%level.file 100 x\n            ^\n"},
      {"level past 16 bits", "%ext MX3\n%level.file 65541 x\n%end\n",
       e + "2:13: Command not supported for level 65541\n%level.file 65541 x\n            ^\n"},
      {"negative level while inactive", "%ext MX3\n%version 2.0\n%level.file -1 x\n%end\n",
       e + "3:13: Command not supported for level -1\n%level.file -1 x\n            ^\n"},
      {"patch past the image", "%ext MX3\n%patch 8191 1 2\n%end\n",
       e + "2:8: Patch data does not fit in the game image\n%patch 8191 1 2\n       ^\n"},
      {"negative address", "%ext MX3\n%patch -1 1\n%end\n",
       e + "2:8: Patch data does not fit in the game image\n%patch -1 1\n       ^\n"},
      {"dump length past the image", "%ext MX3\n%dump out.bin 16 8177\n%end\n",
       e + "2:18: Dump range lies outside the game image\n%dump out.bin 16 8177\n                 ^\n"},
      {"dump offset past the image", "%ext MX3\n%dump out.bin 8193 0\n%end\n",
       e + "2:15: Dump range lies outside the game image\n%dump out.bin 8193 0\n              ^\n"},
      {"patchfile past the image", "%ext MX3\n%patchfile 8190 data.bin\n%end\n",
       e + "2:12: File data does not fit in the game image\n%patchfile 8190 data.bin\n           ^\n"},
      {"missing source file, reported at its name", "%ext MX3\n%patchfile 0 missing.bin\n%end\n",
       e + "2:14: File not found\n%patchfile 0 missing.bin\n             ^\n"},
      {"missing source file named on the next line", "%ext MX3\n%patchfile 0\n  missing.bin 0\n%end\n",
       e + "3:3: File not found\n  missing.bin 0\n  ^\n"},
      {"negative byte beyond the field", "%ext MX3\n%patch 0 -1000\n%end\n",
       e + "2:10: Invalid numeric format\n%patch 0 -1000\n         ^\n"},
      {"negative word beyond the field", "%ext MX3\n%patch 0 1 -70000W\n%end\n",
       e + "2:12: Invalid numeric format\n%patch 0 1 -70000W\n           ^\n"},
      {"negative file offset, reported at the offset", "%ext MX3\n%patchfile 0 data.bin -1\n%end\n",
       e + "2:23: Disk error while reading file\n%patchfile 0 data.bin -1\n                      ^\n"},
      {"dump into a missing folder", "%ext MX3\n%dump nowhere\\out.bin 0 1\n%end\n",
       e + "2:7: File creation error\n%dump nowhere\\out.bin 0 1\n      ^\n"},
      {"dump to a name no file can have", "%ext MX3\n%dump \"a\\0b\" 0 1\n%end\n",
       e + "2:7: File creation error\n%dump \"a\\0b\" 0 1\n      ^\n"},
  };
  // Eight bytes, so "%patchfile 8190 data.bin" would end at 8198 and is refused for its size, not
  // for a missing file.
  kit::test::WriteText(dir_.path() / "data.bin", "ABCDEFGH");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one game, and some write a few bytes before they fail. That does no harm
    // because the reports are compared, not the image.
    EXPECT_EQ(Run(c.script), c.report);
  }
}

TEST_F(ScriptTest, LineEndsOfEveryKindCountTheSame) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(end);
    std::string script = std::string("%ext MX3") + end + "# note" + end + end + "%patch 0 x" + end + "%end" + end;
    EXPECT_EQ(Run(script), "Error: PATCH.PAT:4:10: Invalid numeric format\n%patch 0 x\n         ^\n");
  }
}

TEST_F(ScriptTest, ShownLineIsCutAt255Characters) {
  // "%patch 0 " is 9 characters long, so the parameter starts at column 10. The shown text keeps
  // those 9 and the first 246 digits, while the caret still points at the start of the parameter.
  std::string longLine = "%patch 0 " + std::string(300, '1');
  std::string report = Run("%ext MX3\n" + longLine + "\n%end\n");
  EXPECT_EQ(report, "Error: PATCH.PAT:2:10: Parameter is too long\n" + longLine.substr(0, 255) + "\n" +
                        std::string(9, ' ') + "^\n");
}

TEST_F(ScriptTest, PatchesLandAtTheirAddressesWithRelocation) {
  const std::uint16_t segment = game_.loadSegment();
  // Covers the value forms in one run. "W" writes two bytes and "L" four, "R" adds the load
  // segment, and the data goes on over the line end until the next command. "mx3yz" passes as the
  // episode, and the text after %end would be an error if it were parsed.
  ASSERT_EQ(Run("%ext mx3yz\n%PATCH 0x100 1 2W 0x1234RW $10L\n  5RL \"AB\" -1W\n%patch 8191 7\n%end\nnot read\n"), "");
  kit::Bytes expected = {1, 2, 0};
  // The sum is kept to 16 bits and stored low byte first, as the processor reads a word.
  std::uint16_t relocated = static_cast<std::uint16_t>(0x1234 + segment);
  expected.push_back(static_cast<std::uint8_t>(relocated));
  expected.push_back(static_cast<std::uint8_t>(relocated >> 8));
  // $10L gives 10 00 00 00. 5RL is a far address: its low word stays 5, and its high word, pushed
  // next, is the load segment itself.
  for (std::uint8_t b : {0x10, 0, 0, 0, 5, 0}) expected.push_back(b);
  expected.push_back(static_cast<std::uint8_t>(segment));
  expected.push_back(static_cast<std::uint8_t>(segment >> 8));
  // The last value, 0xEE, is not patch data. The script writes 17 bytes from 0x100 on, so address
  // 0x111 must still hold the fill.
  for (int b : {0x41, 0x42, 0xFF, 0xFF, 0xEE}) expected.push_back(static_cast<std::uint8_t>(b));
  EXPECT_EQ(Image(0x100, static_cast<std::uint32_t>(expected.size())), expected);
  EXPECT_EQ(Image(8191, 1), kit::Bytes{7});

  // The writes as they are made again at another load segment: the bytes with load segment 0,
  // and where the segment goes.
  ASSERT_EQ(game_.writes().size(), 2u);
  const ImageWrite& first = game_.writes()[0];
  EXPECT_EQ(first.address, 0x100u);
  // Leaves out the trailing 0xEE, which belongs to the check above and not to the recorded write.
  kit::Bytes atZero(expected.begin(), expected.end() - 1);
  // Indexes 3 and 4 hold the relocated word and 11 and 12 the segment of the far address. With
  // load segment 0 they fall back to 0x1234 and 0.
  atZero[3] = 0x34;
  atZero[4] = 0x12;
  atZero[11] = 0;
  atZero[12] = 0;
  EXPECT_EQ(first.bytes, atZero);
  // These are addresses in the image, not offsets into the write: 0x100 + 3 and 0x100 + 11.
  EXPECT_EQ(first.relocatedWords, (std::vector<std::uint32_t>{0x103, 0x10B}));
  EXPECT_EQ(game_.writes()[1].address, 8191u);
  EXPECT_EQ(game_.writes()[1].bytes, kit::Bytes{7});
}

TEST_F(ScriptTest, VersionGatesCommandsAndAbort) {
  // Version 2.0 does not match this game, so the patch, the %abort and the %level.dir after it are
  // passed over. ALL and 1.0 both switch the commands on again.
  ASSERT_EQ(Run("%ext MX3\n%version 2.0\n%patch 0 1\n%abort\n%level.dir maps\n%version ALL\n%patch 1 2\n"
                "%version 1.0\n%patch 2 3\n%end\n"),
            "");
  EXPECT_EQ(Image(0, 3), (kit::Bytes{0xEE, 2, 3}));
  EXPECT_EQ(tables_.levelDirectory, "");

  EXPECT_EQ(Run("%ext MX3\n%patch 0 9\n  %abort\n%patch 1 9\n%end\n"),
            "%abort encountered at PATCH.PAT:3:3\nPatching halted at this point.\n");
  // The 9 was written before the abort and stays. Byte 1 still holds the 2 from the first run,
  // which shows that the patch after %abort was not carried out.
  EXPECT_EQ(Image(0, 2), (kit::Bytes{9, 2}));
}

TEST_F(ScriptTest, PatchFileCopiesWithDefaultsAndClampsToTheFile) {
  kit::test::WriteText(dir_.path() / "DATA.BIN", "ABCDEFGH");
  // File offset and length are optional and default to the start and the rest of the file. A
  // length of 100 from offset 5 is cut to the 3 bytes left, and offset 20, past the end of the 8
  // bytes, copies nothing and is no error.
  ASSERT_EQ(Run("%ext MX3\n%patchfile 0x10 data.bin\n%patchfile 0x20 DATA.BIN 2 3\n"
                "%patchfile 0x30 data.bin 5 100\n%patchfile 0x40 data.bin 20\n%end\n"),
            "");
  // Reads one byte more than was copied, so that a copy running too far would replace the 0xEE.
  EXPECT_EQ(kit::ToString(Image(0x10, 9)), "ABCDEFGH\xEE");
  EXPECT_EQ(kit::ToString(Image(0x20, 4)), "CDE\xEE");
  EXPECT_EQ(kit::ToString(Image(0x30, 4)), "FGH\xEE");
  EXPECT_EQ(kit::ToString(Image(0x40, 1)), "\xEE");
}

// A script from a mod pack could name a link to a private file of the user's: such a file is
// never copied into the game.
TEST_F(ScriptTest, APatchFileThatIsALinkOutOfItsFolderIsRefused) {
  std::filesystem::create_directory(dir_.path() / "MODS");
  kit::test::WriteText(dir_.path() / "secret.txt", "private");
  kit::test::WriteText(dir_.path() / "MODS" / "inside.bin", "fine");
  std::error_code ec;
  // The form with an error code is used because some systems refuse to create links. The test is
  // then skipped, not failed.
  std::filesystem::create_symlink(dir_.path() / "secret.txt", dir_.path() / "MODS" / "data.bin", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  // A relative link target is resolved from the folder holding the link, so this one stays inside
  // MODS.
  std::filesystem::create_symlink("inside.bin", dir_.path() / "MODS" / "ok.bin");
  EXPECT_EQ(Run("%ext MX3\n%patchfile 0 data.bin\n%end\n", "MODS/P.PAT", "MODS/"),
            "Error: MODS/P.PAT:2:14: File is a link that leads out of its folder\n%patchfile 0 data.bin\n             ^\n");
  EXPECT_NE(kit::ToString(Image(0, 7)), "private");
  EXPECT_EQ(Run("%ext MX3\n%patchfile 0 ok.bin\n%end\n", "MODS/P.PAT", "MODS/"), "");
  EXPECT_EQ(kit::ToString(Image(0, 4)), "fine");
}

// A mod pack may bring a link to a folder along (an archive keeps links): a name through it
// must not read a private file into the game, nor write one of the user's files outside the
// game folder, nor give the game a file or folder out there. A link that stays in the game
// folder is fine, and so is a script folder the user linked into the game folder.
TEST_F(ScriptTest, ANameThroughAFolderLinkOutOfTheGameFolderIsRefused) {
  // A second temporary folder stands for the user's files outside the game folder. "up" in MODS
  // leads to it, "back" leads to the game folder, LINKED leads to its "mods" folder, and "out"
  // leads from there to the folder above.
  kit::test::TempDir away;
  kit::test::WriteText(away / "secret.txt", "private");
  kit::test::WriteText(away / "victim.txt", "victim");
  std::filesystem::create_directories(away / "mods");
  kit::test::WriteText(away / "mods" / "data.bin", "linked");
  std::filesystem::create_directories(dir_.path() / "MODS");
  kit::test::WriteText(dir_.path() / "MODS" / "data.bin", "in mods");
  std::error_code ec;
  std::filesystem::create_directory_symlink(away.path(), dir_.path() / "MODS" / "up", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  // ".." is taken from MODS, where the link is, so it means the game folder. "back\MODS\data.bin"
  // therefore ends up inside again and is accepted.
  std::filesystem::create_directory_symlink("..", dir_.path() / "MODS" / "back");
  std::filesystem::create_directory_symlink(away / "mods", dir_.path() / "LINKED");
  std::filesystem::create_directory_symlink(away.path(), away / "mods" / "out");

  struct Case {
    std::string directory;  // the script's folder
    std::string name;
    bool refused;
  };
  // The rows vary spelling, slashes, root and drive forms. "up\missing\..\secret.txt" is refused
  // although its dots cancel the missing folder, since the name still goes through "up". LINKED is
  // accepted when it is the script's own folder, but not when a script in MODS reaches it through
  // "..".
  const Case cases[] = {
      {"MODS\\", "up\\secret.txt", true},       {"MODS\\", "UP\\Victim.txt", true},
      {"MODS\\", "up\\new.bin", true},          {"MODS\\", "up\\", true},
      {"MODS\\", "up", true},                   {"MODS\\", "\\MODS\\up\\secret.txt", true},
      {"MODS\\", "C:mods/up/secret.txt", true}, {"MODS\\", "up\\missing\\..\\secret.txt", true},
      {"", "MODS\\UP\\secret.txt", true},       {"LINKED\\", "out\\secret.txt", true},
      {"MODS\\", "back\\MODS\\data.bin", false}, {"MODS\\", "data.bin", false},
      {"LINKED\\", "data.bin", false},          {"LINKED\\", "\\MODS\\data.bin", false},
      // The game folder's other links are no script folder of the user's.
      {"MODS\\", "..\\LINKED\\data.bin", true},
  };
  // Reading, writing and redirecting commands are held to the same rule, so the rows are run with
  // each of these seven.
  const std::string commands[] = {"%patchfile 0 ",   "%dump ",     "%level.dir ", "%level.file 3 ",
                                  "%egahead ",       "%egasprit ", "%egalatch "};
  for (const auto& c : cases) {
    for (const std::string& command : commands) {
      // %dump needs an offset and a length after the name. The other commands are complete with
      // it.
      const std::string line = command + c.name + (command == "%dump " ? " 0 4" : "");
      SCOPED_TRACE(c.directory + ": " + line);
      // The fixture keeps its tables and output between runs. Without the reset, an accepted row
      // would leave entries behind, and the checks for empty tables in a later refused row would
      // fail.
      tables_ = Redirections();
      console_.ClearOutput();
      // The script file itself stays in the game folder. The directory argument alone decides
      // where its names are looked up.
      const std::string report = Run("%ext MX3\n" + line + "\n%end\n", "P.PAT", c.directory);
      if (!c.refused) {
        EXPECT_EQ(report, "");
        continue;
      }
      // The name starts right after the command text, so its column is that length plus one:
      // "%dump " has 6 characters and gives 7.
      EXPECT_EQ(report, "Error: P.PAT:2:" + std::to_string(command.size() + 1) +
                            ": Name goes through a link that leads out of the game folder\n" + line + "\n" +
                            std::string(command.size(), ' ') + "^\n");
      // A dump announces itself on the console, so empty output shows that the name was refused
      // before that point.
      EXPECT_EQ(console_.output(), "") << "nothing is written";
      EXPECT_TRUE(tables_.levelDirectory.empty());
      EXPECT_TRUE(tables_.levelFiles.empty());
      EXPECT_EQ(tables_.graphicsTargets, Redirections().graphicsTargets);
    }
  }
  // Checked after the loop because the dump rows name this file and new.bin through the link. A
  // dump that got through would have replaced the text or created the file.
  EXPECT_EQ(kit::test::ReadText(away / "victim.txt"), "victim");
  EXPECT_FALSE(std::filesystem::exists(away / "new.bin"));
  EXPECT_NE(kit::ToString(Image(0, 7)), "private");
}

TEST_F(ScriptTest, ADumpOverAReadOnlyFileIsRefusedAndANewOneKeepsTheOldMode) {
  kit::test::WriteText(dir_.path() / "OUT.BIN", "keep");
  // Clears the write permission for owner, group and others, so that no class of user keeps it.
  std::filesystem::permissions(dir_.path() / "OUT.BIN",
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(Run("%ext MX3\n%dump out.bin 0 4\n%end\n"),
            "Error: PATCH.PAT:2:7: Cannot write: permission denied\n%dump out.bin 0 4\n      ^\n");
  EXPECT_EQ(kit::test::ReadText(dir_.path() / "OUT.BIN"), "keep");
  std::filesystem::permissions(dir_.path() / "OUT.BIN", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  // Read after the permission is given back, so the comparison uses the mode the file has just
  // before the dump.
  const auto mode = std::filesystem::status(dir_.path() / "OUT.BIN").permissions();
  EXPECT_EQ(Run("%ext MX3\n%dump out.bin 0 4\n%end\n"), "");
  EXPECT_EQ(std::filesystem::status(dir_.path() / "OUT.BIN").permissions(), mode);
  EXPECT_EQ(kit::test::ReadBytes(dir_.path() / "OUT.BIN"), Image(0, 4));
}

#ifdef __linux__
// Makes a folder one that not even root may write in, for the life of the object; `made` is
// false where the system does not allow that here.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const std::filesystem::path& folder) : folder_(folder) {
    // Read and search permission stay, so the folder can still be opened and looked into while new
    // files are refused.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // For an ordinary user the mode is enough, and nothing more has to be undone than the mode
    // itself.
    if (::access(folder_.c_str(), W_OK) != 0) {
      made = true;
      return;
    }
    // Root writes in any folder, but not in an immutable one.
    descriptor_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    // The present flags are read first and one bit is added, because the set call replaces the
    // whole value. If the folder cannot be opened or its file system has no such flags, made stays
    // false and the test is skipped.
    if (descriptor_ >= 0 && ::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = ::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    made = immutable_;
  }
  // The immutable flag has to go before the permissions are restored, since the mode of an
  // immutable folder cannot be changed. Left in place, either one could keep the temporary folder
  // from being deleted.
  ~UnwritableFolder() {
    int flags = 0;
    if (immutable_ && ::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags);
    }
    if (descriptor_ >= 0) ::close(descriptor_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  }
  // A copy would close the same descriptor and undo the same flag a second time.
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  bool made = false;

 private:
  std::filesystem::path folder_;
  // Stays -1 when the change of mode was enough, and the destructor then has nothing to close.
  int descriptor_ = -1;
  bool immutable_ = false;
};
#endif

// A dump that cannot be created (its folder takes no new files; on Windows the name is a
// device's) is a file creation error, not a full disk.
TEST_F(ScriptTest, ADumpThatCannotBeCreatedIsAFileCreationError) {
#ifdef _WIN32
  const std::string name = "AUX";
#elif defined(__linux__)
  std::filesystem::create_directory(dir_.path() / "RO");
  // Being local to the test, this object is destroyed before the fixture's temporary folder, which
  // can then be removed.
  UnwritableFolder unwritable(dir_.path() / "RO");
  if (!unwritable.made) GTEST_SKIP() << "no folder here can be made unwritable for this user";
  const std::string name = "RO\\OUT.BIN";
#else
  GTEST_SKIP() << "no way to make a folder unwritable here";
  // The skip above returns from the test. This name is there so that the lines below still
  // compile.
  const std::string name;
#endif
  const std::string line = "%dump " + name + " 0 4";
  EXPECT_EQ(Run("%ext MX3\n" + line + "\n%end\n"),
            "Error: PATCH.PAT:2:7: File creation error\n" + line + "\n      ^\n");
  EXPECT_FALSE(kit::FileExists(name));
}

TEST_F(ScriptTest, DumpWritesTheImageAndSaysSo) {
  ASSERT_EQ(Run("%ext MX3\n%patch 16 1 2 3 4\n%dump out.bin 16 4\n%end\n", "MODS/P.PAT", "MODS/"), "");
  EXPECT_EQ(console_.output(), "Writing program image from offset 16, length 4 to file MODS/out.bin\n");
  // Reading ignores the case of names, so this finds the file but says nothing about its spelling
  // on disk. The directory listing further down checks that.
  EXPECT_EQ(kit::ReadFile("mods\\OUT.BIN"), (kit::Bytes{1, 2, 3, 4}));
  // A new file gets the capital name DOS gives it; an existing one keeps its own spelling.
  kit::test::WriteText(dir_.path() / "MODS" / "Old.Bin", "keep");
  ASSERT_EQ(Run("%ext MX3\n%patch 16 5 6\n%dump OLD.BIN 16 2\n%end\n", "MODS/P.PAT", "MODS/"), "");
  EXPECT_EQ(kit::test::ReadBytes(dir_.path() / "MODS" / "Old.Bin"), (kit::Bytes{5, 6}));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "MODS"))
    names.insert(entry.path().filename().string());
  // The exact names show that OLD.BIN was written into Old.Bin and made no second file. P.PAT is
  // the script that Run put there.
  EXPECT_EQ(names, (std::set<std::string>{"OUT.BIN", "Old.Bin", "P.PAT"}));
}

TEST_F(ScriptTest, ADumpNameIsShownWithItsControlCharactersEscaped) {
  // The hex escape ends at "[", which is no hex digit, so the name holds one ESC character
  // followed by "[2J". Printed raw, that sequence would clear a terminal.
  Run("%ext MX3\n%dump A\x1B[2JB.BIN 16 4\n%end\n");
  EXPECT_NE(console_.output().find("to file A\\x1B[2JB.BIN"), std::string::npos) << console_.output();
  EXPECT_EQ(console_.output().find('\x1B'), std::string::npos) << console_.output();
}

TEST_F(ScriptTest, NamesFromTheRootAreInTheGameFolder) {
  kit::test::WriteText(dir_.path() / "DATA.BIN", "ABCDEFGH");
  // The script lies in MODS, yet names with a leading slash or "C:" skip that folder. The dumps
  // come after the patches and so contain what those have just copied: "ABCD" from 0x10 and "BC"
  // from 0x20.
  ASSERT_EQ(Run("%ext MX3\n%patchfile 0x10 \\data.bin\n%patchfile 0x20 C:\\data.bin 1 2\n%patchfile 0x30 /DATA.BIN 7\n"
                "%dump C:\\root.bin 0x10 4\n%dump \\Root2.bin 0x20 2\n%end\n",
                "MODS\\PATCH.PAT", "MODS\\"),
            "");
  EXPECT_EQ(kit::ToString(Image(0x10, 8)), "ABCDEFGH");
  EXPECT_EQ(kit::ToString(Image(0x20, 3)), "BC\xEE");
  EXPECT_EQ(kit::ToString(Image(0x30, 2)), "H\xEE");
  EXPECT_EQ(console_.output(),
            "Writing program image from offset 16, length 4 to file C:\\root.bin\n"
            "Writing program image from offset 32, length 2 to file \\Root2.bin\n");
  EXPECT_EQ(kit::ToString(kit::ReadFile("ROOT.BIN")), "ABCD");
  EXPECT_EQ(kit::ToString(kit::ReadFile("ROOT2.BIN")), "BC");
  // Completing "C:\root.bin" with the script folder would have put the file here.
  EXPECT_FALSE(kit::FolderExists("MODS\\ROOT.BIN") || kit::FileExists("MODS\\ROOT.BIN"));

  // No other drive is known.
  EXPECT_EQ(Run("%ext MX3\n%patchfile 0 D:\\data.bin\n%end\n"),
            "Error: PATCH.PAT:2:14: File not found\n%patchfile 0 D:\\data.bin\n             ^\n");
  EXPECT_EQ(Run("%ext MX3\n%dump D:\\x.bin 0 1\n%end\n"),
            "Error: PATCH.PAT:2:7: File creation error\n%dump D:\\x.bin 0 1\n      ^\n");
}

TEST_F(ScriptTest, RedirectionsAreCompletedWithTheScriptDirectory) {
  ASSERT_EQ(Run("%ext MX3\n%level.dir maps\n%level.file 5 lev5.bin\n%level.file 5 other.bin\n"
                "%level.file 7 \\abs\\l7.bin\n%egahead head.mx3\n%egasprit C:sprites\n%egalatch /tmp/latch\n%end\n",
                "MODS\\PATCH.PAT", "MODS\\"),
            "");
  EXPECT_EQ(tables_.levelDirectory, "MODS\\maps\\");
  // Both entries for level 5 are kept, along with the one for level 7. The lookup below picks the
  // first.
  ASSERT_EQ(tables_.levelFiles.size(), 3u);
  EXPECT_EQ(MapFileName(tables_, "LEVEL05.MX3"), "MODS\\lev5.bin");
  EXPECT_EQ(MapFileName(tables_, "level07.mx3"), "\\abs\\l7.bin");
  EXPECT_EQ(MapFileName(tables_, "LEVEL12.MX3"), "MODS\\maps\\LEVEL12.MX3");
  EXPECT_EQ(MapFileName(tables_, "EGAHEAD.MX3"), "MODS\\head.mx3");
  // A name with a drive is not put behind the script folder, even when no slash follows the colon.
  EXPECT_EQ(MapFileName(tables_, "EGASPRIT.MX3"), "C:sprites");
  EXPECT_EQ(MapFileName(tables_, "EGALATCH.MX3"), "\\tmp/latch");  // the game folder's root, as "\\"
}

TEST_F(ScriptTest, AtMost24LevelFiles) {
  std::string script = "%ext MX3\n";
  for (int i = 0; i < 24; ++i) script += "%level.file " + std::to_string(i) + " f" + std::to_string(i) + "\n";
  EXPECT_EQ(Run(script + "%end\n"), "");
  // The first run left 24 entries. Without a fresh table the next run would already fail at its
  // first %level.file.
  tables_ = {};
  EXPECT_EQ(Run(script + "%level.file 99 last\n%end\n"),
            "Error: PATCH.PAT:26:16: Maximum number of redirected level files is 24\n%level.file 99 last\n"
            "               ^\n");
  // While inactive the limit does not apply.
  tables_ = {};
  EXPECT_EQ(Run(script + "%version none\n%level.file 99 last\n%end\n"), "");
}

TEST_F(ScriptTest, MissingScriptFile) {
  // Calls ProcessScript directly, since Run would first write the file that has to be missing.
  ScriptContext context{console_, "NOPE.PAT", "", game_, tables_};
  try {
    ProcessScript(context);
    FAIL() << "no error";
  } catch (const SplicerError& e) {
    // There is no line to point at, so the error is a plain message that already holds its full
    // text, without the position and caret of the other reports.
    EXPECT_EQ(e.kind(), SplicerError::Kind::Message);
    EXPECT_EQ(e.message(), "Error: Cannot open script file NOPE.PAT");
  }
}

}  // namespace
}  // namespace splicer

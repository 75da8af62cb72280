// SPLICER from its command line: start-up messages, both accepted game executables loaded,
// patched and dumped, and the program's exit status.
#include <gtest/gtest.h>

#include "patcher/dosbox.h"
#include "patcher/errors.h"
#include "patcher/game.h"
#include "patcher/startup.h"
#include "shared/console.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/tempfile.h"
#include "tests/patcher/exe_builder.h"
#include "tests/support/testsupport.h"

namespace splicer {
namespace {

// This is 0x32B90, a whole number of 16-byte paragraphs. The relocation places used further down
// must stay below it, and a module 16 bytes shorter is already reported as an unrecognised
// version.
constexpr std::uint32_t kImageSize = 207760;

// Keeps the runs it is given instead of starting DOSBox.
class RecordingRunner : public GameRunner {
 public:
  // Stores a copy, so the prepared run can still be examined after RunSplicer has returned. An
  // empty list afterwards means that the game was not started.
  void Run(const PreparedRun& run) override { runs.push_back(run); }
  std::vector<PreparedRun> runs;
};

struct Outcome {
  int status;
  std::string output;
  std::vector<PreparedRun> runs;
};

// The folder is made current for the call because SPLICER looks for its script and game there. The
// change ends with this function, so a test that wants to read files by DOS name afterwards has to
// change folder itself.
Outcome RunIn(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  kit::test::ScopedChdir cd(folder);
  kit::CaptureConsole console;
  RecordingRunner runner;
  int status = RunSplicer(args, console, runner);
  return {status, console.output(), std::move(runner.runs)};
}

// A game executable whose load module has the accepted plain size.
kit::Bytes PlainGame(const kit::Bytes& image, const std::vector<std::uint32_t>& relocations, std::uint16_t minAlloc) {
  test::MzSpec spec;
  spec.module = image;
  // Splits a linear address into the offset and segment of a relocation entry: 0x15F00 becomes
  // offset 0 in segment 0x15F0, and 0x10002 becomes offset 2 in segment 0x1000. Addresses beyond
  // 64 KB fit this way, as the segment counts in steps of 16.
  for (std::uint32_t at : relocations)
    spec.relocations.push_back({static_cast<std::uint16_t>(at & 15), static_cast<std::uint16_t>(at >> 4)});
  // Here the segment comes first, unlike in the relocation entries above. Both segments are
  // relative to the load segment, which the loading test checks by subtracting it again.
  spec.entry = {0x1000, 0x0010};
  spec.stack = {0x3000, 0x0400};
  spec.minAlloc = minAlloc;
  return test::BuildMz(spec);
}

TEST(SplicerStartup, Messages) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const std::filesystem::path&)> setup;
    std::string output;
  };
  auto script = [](const std::filesystem::path& d) { kit::test::WriteText(d / "PATCH.PAT", "%ext MX3\n%end\n"); };
  auto withGame = [script](kit::Bytes game, const char* name = "MOXY.EXE") {
    return [script, game, name](const std::filesystem::path& d) {
      script(d);
      kit::test::WriteBytes(d / name, game);
    };
  };
  kit::Bytes fullSize = PlainGame(kit::Bytes(kImageSize, 0), {}, 0x100);
  kit::Bytes otherSize = PlainGame(kit::Bytes(kImageSize - 16, 0), {}, 0x100);
  test::PackSpec pack;
  pack.image = test::MakeGameImage(kImageSize, 5);
  pack.entry = {0x1000, 0x0010};
  pack.stack = {0x3000, 0x0400};
  pack.moduleSize = 81920;
  const kit::Bytes packed = test::PackLz91(pack);
  auto cut = [](const kit::Bytes& game, std::size_t size) { return kit::Bytes(game.begin(), game.begin() + size); };
  // The full-size game with a last page of more than 512 bytes and one page fewer, so that the
  // version's reckoning of the module's size still gives the accepted size.
  auto overfullLastPage = [](kit::Bytes game) {
    const std::uint32_t size = static_cast<std::uint32_t>(game.size());
    const std::uint32_t last = 513 + (size - 513) % 512;
    const std::uint32_t pages = (size - last) / 512 + 1;
    game[2] = static_cast<std::uint8_t>(last);
    game[3] = static_cast<std::uint8_t>(last >> 8);
    game[4] = static_cast<std::uint8_t>(pages);
    game[5] = static_cast<std::uint8_t>(pages >> 8);
    return game;
  };
  auto cutShort = [](const kit::Bytes& game, std::size_t size) {
    return "Error: MOXY.EXE is cut short: its header gives " + std::to_string(game.size()) + " bytes, the file holds " +
           std::to_string(size) + "\n";
  };
  const Case cases[] = {
      {"no arguments", {}, [](const std::filesystem::path&) {},
       "Vorn Patch-Loading Utility v0.11.0 beta\n\nUsage: SPLICER {patchfile|patchdir} [game arguments]\n"},
      {"no script", {"nothere.pat"}, [](const std::filesystem::path&) {},
       "Error: Can't find script file nothere.pat\n"},
      {"empty script argument", {""}, [](const std::filesystem::path&) {}, "Error: Can't find script file \n"},
      {"a name shown cut and escaped", {std::string("A\x1B[2J") + std::string(100000, 'x') + ".PAT"},
       [](const std::filesystem::path&) {},
       "Error: Can't find script file A\\x1B[2J" + std::string(72, 'x') + "..." + std::string(33, 'x') + ".PAT\n"},
      {"folder without PATCH.PAT", {"mods"}, [](const std::filesystem::path& d) { std::filesystem::create_directory(d / "mods"); },
       "Error: Can't find script file mods\\PATCH.PAT\n"},
      {"no game", {"patch.pat"}, script, "Error: Game executable matching MOXY.EXE not found\n"},
      {"not an executable", {"PATCH.PAT"}, withGame(kit::ToBytes(std::string(40, 'x'))),
       "Error: MOXY.EXE is not a valid EXE file\n"},
      {"short executable", {"PATCH.PAT"}, withGame(kit::ToBytes("MZ")),
       "Error: Disk error encountered while loading MOXY.EXE\n"},
      {"other version, name as found", {"PATCH.PAT"}, withGame(otherSize, "moxy.exe"),
       "Error: Unrecognised version of moxy.exe\n"},
      {"last page longer than a page", {"PATCH.PAT"}, withGame(overfullLastPage(fullSize)),
       "Error: MOXY.EXE is not a valid EXE file\n"},
      {"plain executable cut short", {"PATCH.PAT"}, withGame(cut(fullSize, 1000)), cutShort(fullSize, 1000)},
      {"plain executable short of its last byte", {"PATCH.PAT"}, withGame(cut(fullSize, fullSize.size() - 1)),
       cutShort(fullSize, fullSize.size() - 1)},
      {"packed executable cut short", {"PATCH.PAT"}, withGame(cut(packed, 40000)), cutShort(packed, 40000)},
      {"not enough memory", {"PATCH.PAT"}, withGame(PlainGame(kit::Bytes(kImageSize, 0), {}, 30000)),
       "Error: Insufficient memory to load MOXY.EXE\n"},
      {"game arguments too long", {"PATCH.PAT", std::string(100, 'a'), std::string(26, 'b')}, withGame(fullSize),
       "Error: Game arguments are longer than 126 characters\n"},
      {"redirect DOS cannot reach", {"PATCH.PAT"},
       [&](const std::filesystem::path& d) {
         withGame(fullSize)(d);
         kit::test::WriteText(d / "PATCH.PAT", "%ext MX3\n%level.file 3 \"level three.bin\"\n%end\n");
       },
       "Error: level three.bin cannot be reached from DOS: \"level three.bin\" is not a DOS file name\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit::test::TempDir dir;
    c.setup(dir.path());
    Outcome outcome = RunIn(dir.path(), c.args);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.runs.empty());
  }
}

TEST(SplicerStartup, ScriptReachingEndRunsTheGameAndEndsWithStatusZero) {
  kit::test::TempDir dir;
  kit::test::WriteBytes(dir / "MOXY.EXE", PlainGame(kit::Bytes(kImageSize, 0), {}, 0x100));
  kit::test::WriteText(dir / "PATCH.PAT", "%ext MX3\n%end\n");
  // 100 + 1 + 25 is 126 characters, the longest tail accepted. One more is refused in the messages
  // test above.
  Outcome outcome = RunIn(dir.path(), {"PATCH.PAT", std::string(100, 'a'), std::string(25, 'b')});
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.runs.size(), 1u);
  // The expected folder is made canonical too, since the temporary folder may itself be reached
  // through a link and the two spellings would then differ.
  EXPECT_EQ(outcome.runs[0].gameFolder, std::filesystem::canonical(dir.path()));
  // The longest command tail fills its slot of the run file exactly, as it fills the process
  // record from offset 80h: count, text, carriage return.
  kit::ByteReader runFile(outcome.runs[0].runFile, "run file");
  // 0x7E is the count, 126, and does not include the closing carriage return: 1 + 126 + 1 fills
  // the 128 bytes.
  EXPECT_EQ(runFile.stringAt(0x110, 128),
            "\x7E" + std::string(100, 'a') + " " + std::string(25, 'b') + "\r");
  // The length is given explicitly so that the zero after the 11 characters of the path is
  // compared as well; a plain literal would end before it.
  EXPECT_EQ(runFile.stringAt(0x90, 12), std::string("C:\\MOXY.EXE\0", 12));
}

TEST(SplicerStartup, ScriptFolderAndAbort) {
  kit::test::TempDir dir;
  kit::test::WriteBytes(dir / "MOXY.EXE", PlainGame(kit::Bytes(kImageSize, 0), {}, 0x100));
  std::filesystem::create_directory(dir / "Mods");
  kit::test::WriteText(dir / "Mods" / "patch.pat", "%ext MX3\n%abort\n%end\n");
  // A folder may be given with or without its closing backslash, and one is added only when it is
  // missing. The file on disk is patch.pat, but the report shows PATCH.PAT, because that name was
  // put together and not read from the folder.
  for (const char* argument : {"mods", "MODS\\"}) {
    SCOPED_TRACE(argument);
    Outcome outcome = RunIn(dir.path(), {argument});
    EXPECT_EQ(outcome.output, "%abort encountered at " + std::string(argument) +
                                  (std::string(argument).back() == '\\' ? "" : "\\") +
                                  "PATCH.PAT:2:1\nPatching halted at this point.\n");
    EXPECT_EQ(outcome.status, 1);
  }
  // When the script file itself is named, the report repeats it as typed, forward slash included.
  Outcome script = RunIn(dir.path(), {"mods/PATCH.PAT"});
  EXPECT_EQ(script.output, "%abort encountered at mods/PATCH.PAT:2:1\nPatching halted at this point.\n");
}

// Whether the run file holds `text` (its tables hold the DOS paths as plain text).
bool RunFileHolds(const PreparedRun& run, const std::string& text) {
  // The run file is binary, so the whole of it is turned into a string by length, and zero bytes
  // do not end the search early.
  return std::string(run.runFile.begin(), run.runFile.end()).find(text) != std::string::npos;
}

// A script named by its full path, as a file or as a folder, in the game folder or outside
// it: its names are completed from its own folder, both for the files SPLICER itself reads and
// for the redirections the game gets.
TEST(SplicerStartup, AScriptGivenByItsFullPathCompletesItsNamesFromItsOwnFolder) {
  kit::test::TempDir dir;
  // The two folders are siblings, so nothing in "outside" can be reached from the game folder
  // taken as drive C.
  const std::filesystem::path game = dir.path() / "game", outside = dir.path() / "outside";
  std::filesystem::create_directories(game / "mods");
  std::filesystem::create_directories(outside);
  kit::test::WriteBytes(game / "MOXY.EXE", PlainGame(kit::Bytes(kImageSize, 0), {}, 0x100));
  kit::test::WriteText(game / "mods" / "PATCH.PAT", "%ext MX3\n%patchfile 0x100 data.bin\n%level.file 5 lev5.bin\n%end\n");
  kit::test::WriteText(game / "mods" / "data.bin", "in mods");
  kit::test::WriteText(outside / "PATCH.PAT", "%ext MX3\n%patchfile 0x100 data.bin\n%egahead head.bin\n%end\n");
  kit::test::WriteText(outside / "data.bin", "outside");

  // The full host path is turned into the form a user would type for SPLICER, so the same test
  // works with either kind of host path.
  Outcome inside = RunIn(game, {kit::dos::ToName(game / "mods" / "PATCH.PAT")});
  EXPECT_EQ(inside.output, "");
  EXPECT_EQ(inside.status, 0);
  ASSERT_EQ(inside.runs.size(), 1u);
  // The script's folder lies inside the game folder, so DOS can reach it through the game's own
  // drive and no further mount is needed. The redirection is stored in capitals, relative to the
  // game folder.
  EXPECT_TRUE(inside.runs[0].mounts.empty());
  EXPECT_TRUE(RunFileHolds(inside.runs[0], "MODS\\LEV5.BIN"));
  EXPECT_TRUE(RunFileHolds(inside.runs[0], "in mods"));  // the %patchfile's bytes, in the script's writes

  // This time the folder is given and not the script, so PATCH.PAT has to be found in it as well.
  Outcome beside = RunIn(game, {kit::dos::ToName(outside)});
  EXPECT_EQ(beside.output, "");
  EXPECT_EQ(beside.status, 0);
  ASSERT_EQ(beside.runs.size(), 1u);
  ASSERT_EQ(beside.runs[0].mounts.size(), 1u);
  // A folder that DOS could not otherwise reach is mounted as the next drive, and the redirection
  // is written with that letter.
  EXPECT_EQ(beside.runs[0].mounts[0].letter, 'D');
  // Compares the folders themselves and not their spelling, which may differ after the path has
  // been through a DOS name.
  EXPECT_TRUE(std::filesystem::equivalent(beside.runs[0].mounts[0].folder, outside));
  EXPECT_TRUE(RunFileHolds(beside.runs[0], "D:\\HEAD.BIN"));
  // This is the text of data.bin beside the script, so it shows that %patchfile read from the
  // script's folder and not from the game's.
  EXPECT_TRUE(RunFileHolds(beside.runs[0], "outside"));
}

// A downloaded script climbing out with "..": every name it gives (the files SPLICER reads and
// writes itself and the redirections the game gets) stays in the game folder, as ".." at DOS's
// root stays there, or in the script's own folder when that lies outside the game folder.
TEST(SplicerStartup, NoNameOfAScriptLeadsOutOfItsFolders) {
  kit::test::TempDir dir;
  const std::filesystem::path root = dir.path(), game = root / "up" / "game", outside = root / "up" / "mods";
  std::filesystem::create_directories(game / "MODS");
  std::filesystem::create_directories(outside);
  for (const auto& folder : {root, root / "up"}) {
    kit::test::WriteText(folder / "secret.txt", "secret");
    kit::test::WriteText(folder / "victim.txt", "victim");
  }
  kit::test::WriteBytes(game / "MOXY.EXE", PlainGame(kit::Bytes(kImageSize, 0), {}, 0x100));
  kit::test::WriteText(game / "SECRET.TXT", "inside");
  kit::test::WriteText(outside / "SECRET.TXT", "beside");

  struct Case {
    std::string where;   // the script's folder, from the game folder
    std::string climb;   // what the names start with
    std::string folder;  // where they are completed to
    std::string shown;   // the dump's name as SPLICER says it
  };
  const std::string up = "..\\..\\";
  std::vector<Case> cases;
  for (const std::string where : {"", "MODS\\"}) {
    cases.push_back({where, "\\..\\..\\", "game", "\\victim.txt"});
    cases.push_back({where, "/../../", "game", "\\victim.txt"});
    cases.push_back({where, "C:..\\..\\", "game", "C:\\victim.txt"});
    cases.push_back({where, "C:\\..\\..\\", "game", "C:\\victim.txt"});
    cases.push_back({where, where + up, "game", "victim.txt"});
    cases.push_back({where, "x\\" + up + up, "game", "victim.txt"});
  }
  cases.push_back({"..\\mods\\", up, "outside", ""});
  cases.push_back({"..\\mods\\", "\\..\\..\\", "game", "\\victim.txt"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where + "PATCH.PAT: " + c.climb);
    auto victim = [](const std::filesystem::path& folder) { return kit::dos::FindExisting(kit::dos::ToName(folder / "VICTIM.TXT")); };
    for (const auto& folder : {game, game / "MODS", outside})
      if (auto old = victim(folder)) std::filesystem::remove(*old);
    const std::filesystem::path script =
        (c.where.empty() ? game : c.where == "MODS\\" ? game / "MODS" : outside) / "PATCH.PAT";
    kit::test::WriteText(script, "%ext MX3\n"
                                 "%patchfile 0x100 " + c.climb + "secret.txt\n"
                                 "%dump " + c.climb + "victim.txt 0x100 6\n"
                                 "%level.dir " + c.climb + "\n"
                                 "%level.file 1 " + c.climb + "secret.txt\n"
                                 "%egahead " + c.climb + "secret.txt\n"
                                 "%egasprit " + c.climb + "secret.txt\n"
                                 "%egalatch " + c.climb + "secret.txt\n"
                                 "%end\n");
    Outcome outcome = RunIn(game, {c.where + "PATCH.PAT"});
    const bool beside = c.folder == "outside";
    const std::string shown = beside ? c.where + "victim.txt" : c.shown;
    EXPECT_EQ(outcome.output, "Writing program image from offset 256, length 6 to file " + shown + "\n");
    EXPECT_EQ(outcome.status, 0);
    const auto written = victim(beside ? outside : game);
    ASSERT_TRUE(written);
    EXPECT_EQ(kit::test::ReadText(*written), beside ? "beside" : "inside");
    EXPECT_FALSE(victim(game / "MODS"));
    for (const auto& folder : {root, root / "up"}) EXPECT_EQ(kit::test::ReadText(folder / "victim.txt"), "victim");
    // The game reaches the game folder on C: alone, or the script's folder besides on D:.
    ASSERT_EQ(outcome.runs.size(), 1u);
    const auto& mounts = outcome.runs[0].mounts;
    if (beside) {
      ASSERT_EQ(mounts.size(), 1u);
      EXPECT_TRUE(std::filesystem::equivalent(mounts[0].folder, outside));
      EXPECT_TRUE(RunFileHolds(outcome.runs[0], "D:\\SECRET.TXT"));
    } else {
      EXPECT_TRUE(mounts.empty());
      EXPECT_TRUE(RunFileHolds(outcome.runs[0], "SECRET.TXT"));
    }
  }
}

// A drive after the root ("\\D:\\..." or "C:\\D:\\...") names nothing in the game folder; on
// Windows the system would read it as the host's own drive, outside the game folder.
TEST(SplicerStartup, ANameWithADriveAfterItsRootIsRefused) {
  kit::test::TempDir dir;
  const std::filesystem::path game = dir.path() / "game";
  std::filesystem::create_directories(game / "MODS");
  kit::test::WriteText(dir.path() / "secret.txt", "secret");
  kit::test::WriteText(dir.path() / "victim.txt", "victim");
  kit::test::WriteBytes(game / "MOXY.EXE", PlainGame(kit::Bytes(kImageSize, 0), {}, 0x100));
  // The folder above the game as the system spells it: "Z:\\..." on Windows, "/..." elsewhere.
  const std::string above = kit::dos::ToName(std::filesystem::canonical(dir.path())) + "\\";
  for (const std::string start : {"\\", "C:\\", "C:", "\\.\\", "\\\\", "C:\\..\\"}) {
    for (const bool dump : {false, true}) {
      const std::string name = start + above + (dump ? "victim.txt" : "secret.txt");
      SCOPED_TRACE(name);
      const std::string command = dump ? "%dump " + name + " 0x100 6" : "%patchfile 0x100 " + name;
      kit::test::WriteText(game / "MODS" / "PATCH.PAT", "%ext MX3\n" + command + "\n%end\n");
      Outcome outcome = RunIn(game, {"MODS"});
      EXPECT_EQ(outcome.status, 1);
      EXPECT_TRUE(outcome.runs.empty());
      EXPECT_NE(outcome.output.find(dump ? ": File creation error\n" : ": File not found\n"), std::string::npos)
          << outcome.output;
      EXPECT_EQ(kit::test::ReadText(dir.path() / "victim.txt"), "victim");
    }
  }
}

TEST(SplicerStartup, AScriptFolderInTheGameFolderIsMadeRelativeToItAndOnWindowsAnyFolder) {
  struct Case {
    std::string folder;
    std::string completing;  // empty with `error`
    std::string error = {};
  };
#ifdef _WIN32
  const std::filesystem::path game = "C:\\GAMES\\MOXY";
  const Case cases[] = {
      {"mods\\", "mods\\"},
      {"..\\outside\\", "..\\outside\\"},
      {"", ""},
      {"C:\\GAMES\\MOXY\\MODS\\", "MODS\\"},
      {"c:\\games\\moxy\\", ""},
      {"C:/GAMES/MOXY/../MOXY/mods/", "mods\\"},
      {"C:\\GAMES\\OTHER\\MODS\\", "..\\OTHER\\MODS\\"},
      {"C:\\", "..\\..\\"},
      {"\\MODS\\", "..\\..\\MODS\\"},  // the root of the game's drive
      {"C:MODS\\", "MODS\\"},             // the current folder on the game's drive
      {"C:", ""},
      {"D:\\MODS\\", "", "Error: The script folder D:\\MODS\\ is not on the game folder's drive, the only one DOS sees"},
      {"\\\\server\\share\\", "",
       "Error: The script folder \\\\server\\share\\ is not on the game folder's drive, the only one DOS sees"},
  };
#else
  const std::filesystem::path game = "/home/mod/moxy";
  const Case cases[] = {
      {"mods/", "mods/"},
      {"MODS\\", "MODS\\"},
      {"/home/mod/moxy/mods/", "mods\\"},
      {"../moxy/./mods/", "mods\\"},
      {"mods/sub/../", "mods\\"},
      {"/home/mod/moxy/", ""},
      {"/home/mod/other/", "/home/mod/other/"},  // a host path, which the DOS paths tell from C:\ names
      {"../other/", "../other/"},
      {"mods/../../other/", "mods/../../other/"},
      {"C:\\MODS\\", "C:\\MODS\\"},
  };
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    try {
      EXPECT_EQ(ScriptDirectoryFor(c.folder, game), c.completing);
      EXPECT_EQ(c.error, "") << "no error";
    } catch (const SplicerError& e) {
      EXPECT_EQ(e.message(), c.error);
    }
  }
}

TEST(SplicerGame, BothAcceptedExecutablesLoadPatchAndDumpAlike) {
  const kit::Bytes image = test::MakeGameImage(kImageSize, 11);
  // The places are spread over the image, with some beyond 64 KB and the last near the end. None
  // of them touches the nine bytes patched at 0x100, so relocation and patch can be worked out
  // separately below.
  const std::vector<std::uint32_t> relocations = {0x22, 0x400, 0x10002, 0x15F00, 0x32B00};
  test::PackSpec pack;
  pack.image = image;
  pack.relocations = relocations;
  pack.entry = {0x1000, 0x0010};
  pack.stack = {0x3000, 0x0400};
  pack.moduleSize = 81920;
  const kit::Bytes packed = test::PackLz91(pack);
  const kit::Bytes plain = PlainGame(image, relocations, 0x100);

  // The patch is 1 + 2 + 4 + 2 = 9 bytes, which is the length of the first dump. Without numbers a
  // dump covers the whole image, and with only an offset it runs to the end: 207760 - 207000 =
  // 760.
  const std::string script =
      "%ext MX3\n"
      "%patch 0x100 0xAA 0x1234RW 0x00200010RL \"ok\"\n"
      "%dump part.bin 0x100 9\n"
      "%dump whole.bin\n"
      "%dump tail.bin 207000\n"
      "%end\n";
  kit::Bytes wholeOfPlain;
  // The plain game must come first, because its dump is what the packed game's dump is compared
  // with at the end of the loop.
  for (const kit::Bytes* game : {&plain, &packed}) {
    const bool isPacked = game == &packed;
    SCOPED_TRACE(isPacked ? "packed" : "plain");
    kit::test::TempDir dir;
    kit::test::WriteBytes(dir / "MOXY.EXE", *game);
    kit::test::WriteText(dir / "PATCH.PAT", script);
    Outcome outcome = RunIn(dir.path(), {"PATCH.PAT"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output,
              "Writing program image from offset 256, length 9 to file part.bin\n"
              "Writing program image from offset 0, length 207760 to file whole.bin\n"
              "Writing program image from offset 207000, length 760 to file tail.bin\n");

    // The image as the loader placed it: relocated by the load segment, then patched.
    const std::uint16_t segment = LoadGame(*game, "C:\\MOXY.EXE", "", kGameVersions[0]).loadSegment();
    // Takes the bytes by value, so the source image stays unrelocated for the next use. The sum is
    // cut to 16 bits, as a segment word wraps, and is written back low byte first.
    auto relocated = [&](kit::Bytes bytes, std::uint16_t by) {
      for (std::uint32_t at : relocations) {
        std::uint16_t word = static_cast<std::uint16_t>((bytes[at] | bytes[at + 1] << 8) + by);
        bytes[at] = static_cast<std::uint8_t>(word);
        bytes[at + 1] = static_cast<std::uint8_t>(word >> 8);
      }
      return bytes;
    };
    kit::Bytes expected = relocated(image, segment);

    // The executable handed to DOSBox is the plain, unpatched game whatever the packing.
    ASSERT_EQ(outcome.runs.size(), 1u);
    // The handed-over executable is loaded afresh, and its own load segment is used for the
    // comparison, as it need not match the first one. The patch is not expected in it, since the
    // script's writes travel in the run file.
    LoadedGame placed = LoadGame(outcome.runs[0].executable, "C:\\MOXY.EXE", "", kGameVersions[0]);
    auto placedImage = placed.Image(0, kImageSize);
    EXPECT_TRUE(kit::Bytes(placedImage.begin(), placedImage.end()) == relocated(image, placed.loadSegment()));
    EXPECT_EQ(placed.program().entry.segment - placed.loadSegment(), 0x1000);
    EXPECT_EQ(placed.program().stack.segment - placed.loadSegment(), 0x3000);
    // The game's own executable asks for 0x100 paragraphs beyond the unpacked image.
    EXPECT_EQ(dos::ReadMzHeader(kit::ByteReader(outcome.runs[0].executable, "run")).minAlloc, 0x100);
    // The zeros at 1, 2, 5 and 6 are filled in below. 0x00200010RL is offset 0x0010, stored as 10
    // 00 and left alone, followed by segment 0x0020, to which the load segment is added.
    kit::Bytes patch = {0xAA, 0, 0, 0x10, 0x00, 0, 0, 'o', 'k'};
    std::uint16_t word = static_cast<std::uint16_t>(0x1234 + segment);
    patch[1] = static_cast<std::uint8_t>(word);
    patch[2] = static_cast<std::uint8_t>(word >> 8);
    patch[5] = static_cast<std::uint8_t>(0x20 + segment);
    patch[6] = static_cast<std::uint8_t>((0x20 + segment) >> 8);
    // Applied after the relocation, in the same order as SPLICER works: load first, then patch.
    std::copy(patch.begin(), patch.end(), expected.begin() + 0x100);

    // RunIn has already gone back to the earlier folder, so the dumps can only be found by name
    // after changing into it again.
    kit::test::ScopedChdir cd(dir.path());
    EXPECT_EQ(kit::ReadFile("PART.BIN"), patch);
    kit::Bytes whole = kit::ReadFile("WHOLE.BIN");
    EXPECT_TRUE(whole == expected);
    EXPECT_EQ(kit::ReadFile("TAIL.BIN"), kit::Bytes(expected.begin() + 207000, expected.end()));
    if (isPacked) {
      EXPECT_TRUE(whole == wholeOfPlain);
    } else {
      wholeOfPlain = whole;
    }
  }
}

TEST(SplicerProgram, ExitStatusAndReportFromTheBuiltProgram) {
  kit::test::TempDir dir;
  auto usage = kit::test::RunProgram("splicer", {}, dir.path());
  EXPECT_NE(usage.status, 0);
  EXPECT_EQ(usage.output, "Vorn Patch-Loading Utility v0.11.0 beta\n\nUsage: SPLICER {patchfile|patchdir} [game arguments]\n");

  // Asked for with --help or -h as the first argument, the usage is no failure and says more;
  // as a later argument, -h goes to the game.
  for (const char* ask : {"--help", "-h", "--Help"}) {
    SCOPED_TRACE(ask);
    auto help = kit::test::RunProgram("splicer", {ask}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Vorn Patch-Loading Utility v0.11.0 beta\n\nUsage: SPLICER {patchfile|patchdir} "
                                "[game arguments]\n\nRun it in the game's folder.",
                                0),
              0u)
        << help.output;
  }
  auto later = kit::test::RunProgram("splicer", {"nothere.pat", "-h"}, dir.path());
  EXPECT_EQ(later.status, 1);
  EXPECT_EQ(later.output, "Error: Can't find script file nothere.pat\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  kit::test::WriteBytes(dir / "MOXY.EXE", PlainGame(kit::Bytes(kImageSize, 0), {}, 0x100));
  kit::test::WriteText(dir / "PATCH.PAT", "%ext MX3\n%patch 0x7FFFFFFF 1\n%end\n");
  auto error = kit::test::RunProgram("splicer", {"patch.pat", "game", "args"}, dir.path());
  EXPECT_EQ(error.status, 1);
  EXPECT_EQ(error.output,
            "Error: patch.pat:2:8: Patch data does not fit in the game image\n%patch 0x7FFFFFFF 1\n       ^\n");
}

#ifndef _WIN32
// A run that finds the game's folder in use waits, and says so at once on standard error, into
// a file too, while the other run still holds the folder; then it goes on (here to the game it
// does not find).
TEST(SplicerProgram, AWaitingRunSaysSoAtOnceOnStandardError) {
  kit::test::TempDir dir;
  kit::test::WriteText(dir / "PATCH.PAT", "%ext MX3\n%end\n");
  const auto run = kit::test::RunWhileFolderHeld("splicer", {"PATCH.PAT"}, dir.path(), dir.path(),
                                                 "is in use by PROBE (process ");
  EXPECT_TRUE(run.toldWhileHeld) << run.err;
  EXPECT_EQ(run.outWhileHeld, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Error: Game executable matching MOXY.EXE not found\n");
}
#endif

}  // namespace
}  // namespace splicer

namespace splicer {
namespace {

// The run folder of a SPLICER killed while its game ran is left in the temporary folder; the
// next run takes it away (the folders of live runs, and folders not the kit's, stay).
TEST(SplicerStartup, TheRunFoldersOfKilledRunsAreRemoved) {
  // The test gets a temporary folder of its own, so the clean-up cannot touch run folders of other
  // programs on the machine and the outcome does not depend on what is lying there.
  kit::test::TempDir temporary, game;
#ifdef _WIN32
  kit::test::ScopedEnvironment tmpdir("TMP", temporary.path().string());
#else
  kit::test::ScopedEnvironment tmpdir("TMPDIR", temporary.path().string());
#endif
  std::filesystem::create_directory(temporary / "splicer-killed");
  // The marker file is present but no process holds it, which is the state a killed run leaves.
  // The folder without the marker must stay, although its name starts the same way.
  kit::test::WriteText(temporary / "splicer-killed" / ".kit-held", "");
  kit::test::WriteText(temporary / "splicer-killed" / "MOXY.EXE", "a copy of the game");
  std::filesystem::create_directory(temporary / "splicer-other");
  // Kept in a variable on purpose: the folder counts as live only while this object exists, and it
  // must still be held when SPLICER runs.
  const kit::HeldFolder live = kit::HeldFolder::Create(temporary.path(), "splicer-");
  // Without arguments SPLICER only prints its usage, so the clean-up has to happen even when no
  // game is started.
  RunIn(game.path(), {});
  EXPECT_FALSE(std::filesystem::exists(temporary / "splicer-killed"));
  EXPECT_TRUE(std::filesystem::exists(temporary / "splicer-other"));
  EXPECT_TRUE(std::filesystem::exists(live.path()));
}

}  // namespace
}  // namespace splicer

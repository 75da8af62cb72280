// The built program, run the way a user runs it.
#include <gtest/gtest.h>

#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::RunProgram;
using kit::test::TempDir;

// RunProgram starts the built program with the temporary folder as its working directory, so these
// tests need no change of directory of their own.
TEST(Program, NoArgumentsInAnEmptyFolderCreatesTheCommandFile) {
  TempDir dir;
  auto result = RunProgram("vexilo", {}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            "No command file or switches! VEXILO.TXT has been created, please\n"
            "put some commands in it for me to use, thankyou.\n");
  ASSERT_TRUE(fs::exists(dir / "VEXILO.TXT"));
  // The new file is left empty for the user to fill in, and creating it counts as success, hence
  // status 0.
  EXPECT_EQ(fs::file_size(dir / "VEXILO.TXT"), 0u);
}

TEST(Program, EpisodeEightExportsAnEmptyList) {
  TempDir dir;
  auto result = RunProgram("vexilo", {"-EPISODE=08"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Exporting:\n");
  ASSERT_TRUE(fs::exists(dir / "LIST.TXT"));
  EXPECT_EQ(fs::file_size(dir / "LIST.TXT"), 0u);
  // Switches on the command line are enough, so the command file is not created.
  EXPECT_FALSE(fs::exists(dir / "VEXILO.TXT"));
}

TEST(Program, ImportWithoutAnEpisodeShowsErrorTwentySixAndFails) {
  TempDir dir;
  // The last argument is fed to the program as input: the newline answers the wait for Enter
  // behind a fatal message.
  auto result = RunProgram("vexilo", {"-IM"}, dir.path(), "\n");
  EXPECT_EQ(result.status, 1);
  const std::string stars(40, '*');
  EXPECT_EQ(result.output, stars + "\nERROR\n" + stars + "\n\nI cannot tell what episode you want to work with!\n");
}

// An episode number outside 1..23 is an error naming it, and nothing is written.
TEST(Program, AnEpisodeNoRowHasIsAnErrorNamingIt) {
  // 24 is the first number past the end, 99 is tried together with other switches, and -3 must
  // keep its sign in the message.
  struct Case {
    std::vector<std::string> args;
    const char* episode;
  } cases[] = {
      {{"-EPISODE=24"}, "24"},
      {{"-EPISODE=99", "-IMPORT"}, "99"},
      {{"-EPISODE=-3"}, "-3"},
      {{"-EPISODE=99", "-h"}, "99"},  // a later -h is no request for help
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.episode);
    TempDir dir;
    auto result = RunProgram("vexilo", c.args, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, test::FatalFrame("", {std::string("There is no episode ") + c.episode +
                                                   ": -EPISODE=nn takes the episodes 01 to 23."}));
    EXPECT_TRUE(fs::is_empty(dir.path())) << "no LIST.TXT, no DATA.BAK";
  }
}

// --help and -h (in any case) answer with the usage before any command text is read.
TEST(Program, HelpShowsTheUsageAndTouchesNothing) {
  for (const char* ask : {"--help", "-h", "--HELP", "-H"}) {
    SCOPED_TRACE(ask);
    TempDir dir;
    auto result = RunProgram("vexilo", {ask}, dir.path());
    EXPECT_EQ(result.status, 0);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the output begins with the text.
    EXPECT_EQ(result.output.rfind("Vexilo: exports an episode's graphics to BMP files and LIST.TXT", 0), 0u)
        << result.output;
    EXPECT_NE(result.output.find("\nUsage: vexilo [switches]"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\n  -EPISODE=nn "), std::string::npos) << result.output;
    EXPECT_TRUE(fs::is_empty(dir.path())) << "no VEXILO.TXT, no LIST.TXT";
  }
}

TEST(Program, CommandsComeFromVexiloTxtWhenThereAreNoArguments) {
  TempDir dir;
  // The command file is found although its name is in lower case, and its switches work in lower
  // case too. The folder is folded to OUT and does not exist yet; the run has to create it.
  kit::test::WriteText(dir / "vexilo.txt", "-episode=19\r\n-bmpath='out'\r\n");
  auto result = RunProgram("vexilo", {}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Graphics located in OUT\\...\nExporting:\n");
  EXPECT_TRUE(fs::exists(dir / "OUT" / "LIST.TXT"));
}

TEST(Program, AnyCommandFileContentEndsCleanly) {
  TempDir dir;
  std::string binary;
  // All 256 byte values, including the zero byte and the quote character that switches use.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  // These cases share one folder, so files from an earlier case may still be there; the checks
  // below therefore ask only how a run ended. The case with a zero byte gives its length, 27,
  // because the text would otherwise be cut at that byte.
  std::string cases[] = {
      binary + binary,
      std::string(100000, '-'),
      "-EPISODE=08 -BMPATH='" + std::string(5000, 'A'),  // an overlong folder name
      std::string("-FILEPATH='A\0B' -EPISODE=08", 27),
      "-PATCH='P.PAT' -EPISODE=08",
  };
  kit::test::WriteText(dir / "P.PAT", binary + "$14F15 \"" + std::string(3000, 'X'));  // no "%END"
  for (const auto& content : cases) {
    kit::test::WriteText(dir / "VEXILO.TXT", content);
    auto result = RunProgram("vexilo", {}, dir.path());
    // A crash would end with some other status. Which of the two a case gives is left open, but a
    // failure has to come with the framed message.
    EXPECT_TRUE(result.status == 0 || result.status == 1) << result.status << "\n" << result.output.substr(0, 300);
    if (result.status == 1) {
      EXPECT_NE(result.output.find(test::Stars() + "\nERROR"), std::string::npos) << result.output.substr(0, 300);
    }
  }
}

TEST(Program, KitLevelFileErrorsNameTheFile) {
  TempDir dir;
  // An ordinary file occupies the name of the graphics folder, so the folder cannot be used. The
  // error must still appear in the usual frame, naming the folder with its closing backslash.
  kit::test::WriteText(dir / "GFX", "a file where the graphics folder should be");
  auto result = RunProgram("vexilo", {"-EPISODE=08", "-BMPATH='GFX'"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("ERROR WITH FILE GFX\\\n"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace vexilo

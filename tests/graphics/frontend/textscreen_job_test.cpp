// The text-screen jobs as a user starts them: a command text naming an executable or a screen
// file, the single-key questions answered from standard input.
#include <gtest/gtest.h>

#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::Bytes;
using kit::test::ReadBytes;
using kit::test::RunProgram;
using kit::test::TempDir;
using kit::test::WriteBytes;

// Builds 25 rows of 80 cells, a character byte and then an attribute byte each. The letters run on
// across rows: row 1 starts at cell 80, and 80 % 26 = 2 gives C. The attribute changes with each
// row of 160 bytes, so no two neighbouring rows share one. A framed screen has its first two cells
// overwritten.
Bytes Screen(bool framed) {
  Bytes s(4000);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    s[i] = static_cast<std::uint8_t>('A' + (i / 2) % 26);
    s[i + 1] = static_cast<std::uint8_t>(i / 160 % 2 ? 0x1F : 0x4E);
  }
  if (framed) s[0] = 0x20, s[1] = 0x01, s[2] = 0xB0, s[3] = 0x01;
  return s;
}

// The 11 bytes put before the screen end in A0 0F, which read low byte first is 4000, the length
// of a Screen.
Bytes Exe(const Bytes& screen, bool endByte) {
  Bytes exe = {'M', 'Z', 0, 0, 0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
  exe.insert(exe.end(), screen.begin(), screen.end());
  if (endByte) exe.push_back(0x1A);
  return exe;
}

const std::string kExtractPrompt =
    "Press enter to extract panelix compatible header or any other key\n"
    "to extract entire (TheDraw editable) loading screen.\n";
const std::string kConvertPrompt =
    "Press enter to create Vorn 1-6 type DOS screen or any other key\n"
    "to create Lumbrix type screen files\n";

TEST(TextScreenJobs, ExtractionAnswersTheQuestionFromStandardInput) {
  // Enter keeps the first 960 bytes, which are 6 rows of 160. Another key and the end of input
  // both take the full 4000.
  struct Case {
    const char* input;
    const char* file;
    std::size_t size;
  } cases[] = {{"\n", "PANELIX.BIN", 960}, {"y\n", "DOS-SCREEN.BIN", 4000}, {"", "DOS-SCREEN.BIN", 4000}};
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir / "games");
    WriteBytes(dir / "games" / "vorn4e.exe", Exe(Screen(true), true));
    auto result = RunProgram("vexilo", {"games/vorn4e.exe"}, dir.path(), c.input);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, kExtractPrompt + "Extracting B800 text...done.\n");
    // The extracted file is a plain prefix of the screen, written beside the executable and not in
    // the current folder.
    Bytes expected = Screen(true);
    expected.resize(c.size);
    EXPECT_EQ(ReadBytes(dir / "games" / c.file), expected);
  }
}

TEST(TextScreenJobs, ConversionAnswersTheQuestionFromStandardInput) {
  TempDir dir;
  fs::create_directory(dir / "games");
  WriteBytes(dir / "games" / "screen.bin", Screen(false));
  auto result = RunProgram("vexilo", {"GAMES\\SCREEN.BIN"}, dir.path(), "\n");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, kConvertPrompt + "Reading B800 text...done.\n");
  EXPECT_EQ(ReadBytes(dir / "games" / "DOS-SCREEN.BIN"), Screen(false));

  // The end of input counts as "any other key", so both passes must give the same files.
  for (const char* input : {"x", ""}) {
    result = RunProgram("vexilo", {"GAMES\\SCREEN.BIN"}, dir.path(), input);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, kConvertPrompt + "Reading B800 text...done.\n");
    // One run per row; the rows' texts start 2 letters apart, so 13 differ: 13 strings of 80
    // characters, and 25 runs of code with the jump after them.
    EXPECT_EQ(ReadBytes(dir / "games" / "LUMBRIX.TXT").size(), 13u * 81);
    // One run takes 17 bytes, the other 24 take 21 each and the jump 3: 17 + 504 + 3 = 524.
    EXPECT_EQ(ReadBytes(dir / "games" / "LUMBRIX.DAT").size(), 17u + 24 * 21 + 3);
    // Without this, a second pass that wrote no text file would still pass on the one left by the
    // first.
    fs::remove(dir / "games" / "LUMBRIX.TXT");
  }
}

TEST(TextScreenJobs, FailuresShowTheirFrame) {
  TempDir dir;
  // RunIn works in this process and takes no folder, unlike RunProgram, so the current folder has
  // to be changed here.
  kit::test::ScopedChdir cd(dir.path());
  WriteBytes(dir / "VORN4E.EXE", Exe(Screen(false), false));
  WriteBytes(dir / "GAME.EXE", Exe(Screen(false), true));
  struct Case {
    const char* command;
    std::string frame;
  } cases[] = {
      {"vorn4e.exe", test::FatalFrame("VORN4E.EXE", {"Could not locate screen data in executable! Please check you have",
                                                     "the correct executable and that it is UNP.EXE'd."})},
      {"game.exe", test::FatalFrame("GAME.EXE", {"I cannot tell what episode you want to work with!"})},
  };
  for (const Case& c : cases) {
    test::Run run = test::RunIn({c.command});
    EXPECT_EQ(run.status, kExitFatal) << c.command;
    EXPECT_EQ(run.output, c.frame) << c.command;
    // A refused job must leave no output file behind.
    EXPECT_FALSE(fs::exists(dir / "DOS-SCREEN.BIN"));
  }
}

}  // namespace
}  // namespace vexilo

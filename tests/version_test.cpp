// Every program of the kit answers --version, as the whole first argument in any case, with
// its command name and the one version the build sets, and touches nothing; anywhere else the
// word keeps the meaning it had.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

std::vector<std::string> Programs() {
  std::vector<std::string> programs{"vexilo", "zunder3", "splicer", "vexilo_sample", "mox_sample"};
#ifndef _WIN32
  programs.push_back("qor5");
  programs.push_back("released_sample");
#endif
  return programs;
}

TEST(Version, EveryProgramPrintsItsNameAndTheKitsVersion) {
  for (const std::string& program : Programs()) {
    for (const char* ask : {"--version", "--VERSION"}) {
      SCOPED_TRACE(program + " " + ask);
      kit::test::TempDir dir;
      const auto run = kit::test::RunProgram(program, {ask}, dir.path(), "", 30);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, program + " (modding kit) " KIT_VERSION "\n");
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
  }
}

// Only the first argument asks: a later --version is whatever the program makes of any
// other word there (a game argument, a project extension, part of Vexilo's command text).
TEST(Version, ALaterVersionArgumentKeepsItsMeaning) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
  };
  std::vector<Case> cases{
      {"splicer", {"nothere.pat", "--version"}, 1},
      {"zunder3", {"x", "--version"}, 1},
      {"vexilo", {"-IMPORT", "--version"}, 1},
#ifndef _WIN32
      {"qor5", {"--torvicize", "--version"}, 1},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args.front());
    kit::test::TempDir dir;
    const auto run = kit::test::RunProgram(c.program, c.args, dir.path(), "", 30);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(run.output.find("(modding kit)"), std::string::npos) << run.output;
  }
}

#ifndef _WIN32
// The editor's own title, in its help text and about box, is the first two numbers of the
// same version.
TEST(Version, TheEditorsTitleCarriesTheKitsVersion) {
  kit::test::TempDir dir;
  const auto run = kit::test::RunProgram("qor5", {"/?"}, dir.path(), "", 30);
  EXPECT_EQ(run.status, 0);
  const std::string version = KIT_VERSION;
  const std::string shortVersion = version.substr(0, version.find('.', version.find('.') + 1));
  EXPECT_EQ(run.output.rfind("QOR5 v" + shortVersion + "\n\nCommand Line parameters:\n", 0), 0u) << run.output;
}
#endif

}  // namespace

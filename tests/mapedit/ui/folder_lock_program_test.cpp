// The editor holds its project's folder while it is on the screen: a run started while
// another program holds the folder waits for it and says whom it waits for; a killed run's
// commit is completed before the editor reads the project.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/mapedit/ui/project_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {
namespace fs = std::filesystem;

constexpr const char* kQuit = "wait 500\npress ALT+X\nwait 300\npress ENTER\nwait 500\n";

class EditorFolderLock : public test::ProgramTest {};

TEST_F(EditorFolderLock, TheEditorWaitsForTheProgramHoldingItsFolder) {
  test::WriteArchive(dir.path(), 40, 30);
  test::WriteMapFiles(dir.path(), {{0, "Locked", 20, 12}}, 40, 30, 40);
  kit::test::TempDir scratch;
  auto probe = kit::test::HoldFolderWithProbe(dir.path(), 700, scratch / "probe.txt");
  const auto start = std::chrono::steady_clock::now();
  auto r = Run(kQuit, {"NOABOUT"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("QOR5: The current folder is in use by PROBE (process "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Thanks for using QOR5!"), std::string::npos) << r.output;
  EXPECT_EQ(probe.get(), 0);
  EXPECT_FALSE(fs::exists(dir / ".kit-lock")) << "the lock file goes with the lock";
}

}  // namespace
}  // namespace qor5

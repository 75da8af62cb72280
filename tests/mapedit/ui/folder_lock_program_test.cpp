// The editor holds its project's folder while it is on the screen: a run started while
// another program holds the folder waits for it and says whom it waits for, at once on
// standard error even into a file; a command that only reads waits for nobody.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

TEST_F(EditorFolderLock, AWaitingCommandSaysSoAtOnceOnStandardErrorAndAReadingOneWaitsForNobody) {
  test::WriteArchive(dir.path(), 40, 30);
  test::WriteMapFiles(dir.path(), {{0, "Locked", 20, 12}}, 40, 30, 40);
  // The folder held as an editor holds it, until the waiting line is in its file.
  const auto waits = kit::test::RunWhileFolderHeld("qor5", {"--torvicize", "VN4"}, dir.path(), dir.path(),
                                                   "is in use by PROBE (process ");
  EXPECT_TRUE(waits.toldWhileHeld) << "the waiting line is in the file while the run waits: " << waits.err;
  EXPECT_EQ(waits.outWhileHeld, "") << "nothing on standard output before the work";
  EXPECT_EQ(waits.status, 0) << waits.err;
  EXPECT_NE(waits.out.find("Torvicized Map Lengths for .VN4"), std::string::npos) << waits.out;

  kit::test::TempDir scratch;
  auto probe = kit::test::HoldFolderWithProbe(dir.path(), 120000, scratch / "probe.txt", 0, scratch / "release");
  const auto dump = kit::test::RunProgram("qor5", {"--dump-map", "VN4", "0"}, dir.path(), "", 60);
  EXPECT_EQ(probe.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "the dump did not wait for the folder's holder";
  kit::test::WriteText(scratch / "release", "");
  EXPECT_EQ(probe.get(), 0);
  EXPECT_EQ(dump.status, 0) << dump.output;
  EXPECT_EQ(dump.output.rfind("name: Locked\nwidth: 20\nheight: 12\n", 0), 0u) << dump.output;
}

}  // namespace
}  // namespace qor5

// The folder lock: a second run waits for the first and says which program it waits for; the
// lock ends with its run, also a killed one; a process may take it again.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "shared/dosname.h"
#include "shared/folder_lock.h"
#include "tests/support/testsupport.h"

namespace kit {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadText;
using test::TempDir;

using test::HoldFolderWithProbe;

TEST(FolderLock, ASecondRunWaitsForTheFirstAndSaysWhoItIs) {
  TempDir dir, scratch;
  auto probe = HoldFolderWithProbe(dir.path(), 800, scratch / "probe.txt");
  ASSERT_NE(ReadText(scratch / "probe.txt").find("held"), std::string::npos);
  std::string told;
  const auto start = std::chrono::steady_clock::now();
  {
    FolderLock lock(dos::ToName(dir.path()), "TEST", [&](const std::string& text) { told = text; });
    EXPECT_TRUE(lock.held());
    // The probe has ended (its run may not have noticed yet).
    EXPECT_NE(ReadText(scratch / "probe.txt").find("held"), std::string::npos);
    EXPECT_NE(ReadText(dir / ".kit-lock").find("TEST (process "), std::string::npos);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_NE(told.find("is in use by PROBE (process "), std::string::npos) << told;
  EXPECT_NE(told.find("waiting for it to end"), std::string::npos) << told;
  EXPECT_EQ(probe.get(), 0);
}

TEST(FolderLock, TheLockEndsWithItsRunEvenAKilledOne) {
  TempDir dir, scratch;
  auto probe = HoldFolderWithProbe(dir.path(), 60000, scratch / "probe.txt", 1);
  bool waited = false;
  FolderLock lock(dos::ToName(dir.path()), "TEST", [&](const std::string&) { waited = true; });
  EXPECT_TRUE(waited);
  EXPECT_EQ(probe.get(), 128 + 9) << "the probe was killed at its timeout";
}

TEST(FolderLock, AProcessMayTakeItsOwnLockAgainAndItEndsWithTheLast) {
  TempDir dir, scratch;
  std::future<int> probe;
  {
    FolderLock outer(dos::ToName(dir.path()), "TEST");
    {
      bool waited = false;
      FolderLock inner(dos::ToName(dir.path()) + "/", "TEST", [&](const std::string&) { waited = true; });
      EXPECT_FALSE(waited);
    }
    // Still held: a probe waits.
    probe = HoldFolderWithProbe(dir.path(), 0, scratch / "probe.txt", 10);
    EXPECT_EQ(probe.wait_for(300ms), std::future_status::timeout);
  }
  EXPECT_EQ(probe.get(), 0);
  EXPECT_NE(ReadText(scratch / "probe.txt").find("waiting: "), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir.path())) << "the lock file goes with the lock";
}
}  // namespace
}  // namespace kit

// The folder lock: a second run waits for the first and says which program it waits for; the
// lock ends with its run, also a killed one; a process may take it again.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "shared/dosname.h"
#include "shared/folder_lock.h"
#include "shared/process.h"
#include "tests/support/testsupport.h"

namespace kit {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadText;
using test::TempDir;

// Starts the probe holding the lock of `folder` for `ms` milliseconds (or until killed after
// `timeoutSeconds`) and returns once it holds the lock or waits for it.
std::future<int> HoldWithProbe(const fs::path& folder, int ms, const fs::path& output, int timeoutSeconds = 0) {
  auto run = std::async(std::launch::async, [=] {
    process::Options options;
    options.output = output;
    options.timeoutSeconds = timeoutSeconds;
    return process::Run({dos::ToName(test::TestProgram("kit_lock_probe")), dos::ToName(folder), std::to_string(ms)},
                        options);
  });
  for (int i = 0; i < 1000; ++i) {
    std::error_code ec;
    if (fs::exists(output, ec) && (ReadText(output).find("held") != std::string::npos ||
                                   ReadText(output).find("waiting: ") != std::string::npos))
      break;
    std::this_thread::sleep_for(10ms);
  }
  return run;
}

TEST(FolderLock, ASecondRunWaitsForTheFirstAndSaysWhoItIs) {
  TempDir dir, scratch;
  auto probe = HoldWithProbe(dir.path(), 800, scratch / "probe.txt");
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
  auto probe = HoldWithProbe(dir.path(), 60000, scratch / "probe.txt", 1);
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
    probe = HoldWithProbe(dir.path(), 0, scratch / "probe.txt", 10);
    EXPECT_EQ(probe.wait_for(300ms), std::future_status::timeout);
  }
  EXPECT_EQ(probe.get(), 0);
  EXPECT_NE(ReadText(scratch / "probe.txt").find("waiting: "), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir.path())) << "the lock file goes with the lock";
}
}  // namespace
}  // namespace kit

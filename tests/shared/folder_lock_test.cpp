// The folder lock: a second run waits for the first and says which program it waits for; the
// lock ends with its run, also a killed one; a process may take it again. A reader that takes
// no lock reads the folder as one moment had it.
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

bool EndsInVn4(std::string_view name) { return name.size() > 4 && dos::Upper(name.substr(name.size() - 4)) == ".VN4"; }

// Replaces a file the way every writer of the kit does: a new file renamed over the old one.
void Replace(const fs::path& file, const std::string& text) {
  test::WriteText(file.string() + ".new", text);
  fs::rename(file.string() + ".new", file);
}

TEST(ReadWithoutLock, NeverWaitsForTheHolderOfTheFolder) {
  TempDir dir, scratch;
  test::WriteText(dir / "MAPS.VN4", "one");
  auto probe = HoldFolderWithProbe(dir.path(), 1000, scratch / "probe.txt");
  std::string read;
  bool told = false;
  ReadWithoutLock(dos::ToName(dir.path()), EndsInVn4, "TEST", [&](const std::string&) { told = true; },
                  [&] { read = ReadText(dir / "MAPS.VN4"); });
  EXPECT_EQ(read, "one");
  EXPECT_FALSE(told);
  EXPECT_EQ(probe.wait_for(0ms), std::future_status::timeout) << "done while the folder is still held";
  EXPECT_EQ(probe.get(), 0);
}

// Two files that belong together: a read that a replacement overtakes is made again, so what
// it returns is one moment's pair; files it does not watch may change as they like.
TEST(ReadWithoutLock, AReadThatAWriteOvertookIsMadeAgain) {
  TempDir dir;
  test::WriteText(dir / "HEAD.VN4", "1");
  test::WriteText(dir / "TEMP.VN4", "1");
  test::WriteText(dir / "OTHER.TXT", "x");
  int runs = 0;
  std::string pair;
  ReadWithoutLock(dos::ToName(dir.path()), EndsInVn4, "TEST", {}, [&] {
    ++runs;
    const std::string head = ReadText(dir / "HEAD.VN4");
    if (runs == 1) {  // a save puts both files in place between the reads
      Replace(dir / "HEAD.VN4", "2");
      Replace(dir / "TEMP.VN4", "2");
    }
    Replace(dir / "OTHER.TXT", std::to_string(runs));
    pair = head + ReadText(dir / "TEMP.VN4");
  });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(pair, "22");

  // A failure counts when the folder held still; one in the middle of a change is tried again.
  runs = 0;
  EXPECT_THROW(ReadWithoutLock(dos::ToName(dir.path()), EndsInVn4, "TEST", {},
                               [&] {
                                 ++runs;
                                 throw std::runtime_error("damaged");
                               }),
               std::runtime_error);
  EXPECT_EQ(runs, 1);
  runs = 0;
  ReadWithoutLock(dos::ToName(dir.path()), EndsInVn4, "TEST", {}, [&] {
    if (++runs == 1) {
      Replace(dir / "TEMP.VN4", "3");
      throw std::runtime_error("half a save");
    }
  });
  EXPECT_EQ(runs, 2);
}

// A commit under way (its journal in the folder) is waited out; a folder that never settles is
// read under its lock after all, waiting for its holder.
TEST(ReadWithoutLock, ACommitUnderWayIsWaitedOutAndAFolderThatNeverSettlesIsLocked) {
  TempDir dir, scratch;
  test::WriteText(dir / "MAPS.VN4", "old");
  const fs::path journal = dir / ".kit-journal-0123456789abcdef";
  test::WriteText(journal, "");
  // The commit ends while the reader looks at the folder the second time.
  int looks = 0;
  const auto watched = [&](std::string_view name) {
    if (name == "MAPS.VN4" && ++looks == 2) {
      Replace(dir / "MAPS.VN4", "new");
      fs::remove(journal);
    }
    return EndsInVn4(name);
  };
  std::string read;
  bool told = false;
  ReadWithoutLock(dos::ToName(dir.path()), watched, "TEST", [&](const std::string&) { told = true; },
                  [&] { read = ReadText(dir / "MAPS.VN4"); });
  EXPECT_EQ(read, "new");
  EXPECT_FALSE(told);

  auto probe = HoldFolderWithProbe(dir.path(), 1000, scratch / "probe.txt");
  int runs = 0;
  const auto start = std::chrono::steady_clock::now();
  ReadWithoutLock(dos::ToName(dir.path()), EndsInVn4, "TEST", [&](const std::string&) { told = true; },
                  [&] { Replace(dir / "MAPS.VN4", std::to_string(++runs)); });
  EXPECT_TRUE(told);
  EXPECT_EQ(probe.get(), 0);
  EXPECT_GT(runs, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

}  // namespace
}  // namespace kit

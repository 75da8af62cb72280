// An archive export writes its files each on its own, those that did not exist under their own
// names: killed at any step or at any moment, it leaves every file old (a new one: not there)
// or new once the next run has recovered the folder, into a folder without the files and over
// an earlier export of another archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "shared/dosname.h"
#include "shared/folder_lock.h"
#include "tests/graphics/archive/archive_fixture.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::FilesBelow;
using kit::test::PutFilesBelow;
using kit::test::RunProgram;
using kit::test::TempDir;
using Files = std::map<std::string, kit::Bytes>;

const std::vector<std::string> kArgs = {"-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"};

Files GameOf(bool maskedBitmaps) {
  const auto archive = test::BuildArchive(test::MakeSyntheticEpisode(maskedBitmaps).chunks);
  return {{"GAME/EGAGRAPH.VN4", archive.graph}, {"GAME/EGAHEAD.VN4", archive.header},
          {"GAME/EGADICT.VN4", archive.dictionary}};
}

struct ExportCase {
  const char* what;
  Files before;
};

std::vector<ExportCase> Cases() {
  Files over;
  {
    // The export of the archive without masked bitmaps, then that game replaced by the other.
    TempDir dir;
    PutFilesBelow(dir.path(), GameOf(false));
    EXPECT_EQ(RunProgram("vexilo", kArgs, dir.path()).status, 0);
    over = FilesBelow(dir.path());
    for (const auto& [name, bytes] : GameOf(true)) over[name] = bytes;
  }
  return {{"into a new folder", GameOf(true)}, {"over another export", over}};
}

TEST(ExportFiles, AKilledExportLeavesEveryFileOldOrNewForTheNextRun) {
  [[maybe_unused]] std::mt19937 random(32);
  for (const ExportCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PutFilesBelow(dir.path(), c.before);
    const std::vector<std::string> steps = kit::test::JournalSteps("vexilo", kArgs, dir.path());
    const Files after = FilesBelow(dir.path());
    ASSERT_NE(after, c.before);
    ASSERT_GT(after.size(), 20u);
    auto check = [&](const std::string& when) {
      // What the next run of any of the programs does with the folder first.
      { kit::FolderClaim next({kit::dos::ToName(dir / "GAME"), kit::dos::ToName(dir / "GFX")}, "TEST"); }
      const Files now = FilesBelow(dir.path());
      for (const auto& [name, bytes] : now) {
        const bool old = c.before.count(name) && c.before.at(name) == bytes;
        EXPECT_TRUE(old || (after.count(name) && after.at(name) == bytes)) << name << ", killed " << when;
      }
      for (const auto& [name, bytes] : c.before) EXPECT_TRUE(now.count(name)) << name << " is gone, killed " << when;
#ifndef _WIN32
      if (fs::exists(dir / "GFX")) {
        for (const auto& e : fs::directory_iterator(dir / "GFX"))
          EXPECT_NE(e.status().permissions(), fs::perms::none) << e.path() << " is left unfinished, killed " << when;
      }
#endif
    };
    // Around every step of the journals, at the start and the end, and at every fourth step.
    std::set<std::size_t> kills;
    for (std::size_t k = 1; k <= steps.size(); ++k) {
      if (k <= 4 || k + 4 > steps.size() || k % 4 == 0) kills.insert(k);
      if (steps[k - 1].find("journal") != std::string::npos)
        for (std::size_t near = std::max<std::size_t>(1, k - 1); near <= std::min(steps.size(), k + 1); ++near)
          kills.insert(near);
    }
    for (std::size_t step : kills) {
      PutFilesBelow(dir.path(), c.before);
      EXPECT_EQ(kit::test::RunKilledAtStep("vexilo", kArgs, dir.path(), static_cast<int>(step)).status, 128 + 9);
      check("before step " + std::to_string(step) + ", " + steps[step - 1]);
    }
#ifndef _WIN32
    // A few kills at moments of the system's choosing.
    for (int i = 0; i < 6; ++i) {
      PutFilesBelow(dir.path(), c.before);
      const long delay = std::uniform_int_distribution<long>(0, 150000)(random);
      kit::test::RunKilledAfter("vexilo", kArgs, dir.path(), delay);
      check("after " + std::to_string(delay) + " microseconds");
    }
#endif
  }
}

}  // namespace
}  // namespace vexilo

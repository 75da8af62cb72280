// An import puts every file it writes in place together: the game's files, their backups and
// DATA.BAK in the graphics folder. Killed at any step of that commit, or at any moment, it
// leaves every file old or every file new once the next run has recovered the folders; a second
// run into the same folders waits for the first and says whom it waits for.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "shared/dosname.h"
#include "shared/folder_lock.h"
#include "tests/graphics/archive/archive_fixture.h"
#include "tests/graphics/procedures/own_files_fixture.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::FilesBelow;
using kit::test::PutFilesBelow;
using kit::test::RunProgram;
using kit::test::TempDir;
using Files = std::map<std::string, kit::Bytes>;

struct ImportCase {
  const char* what;
  std::string episode;
  std::function<Files()> gameFiles;  // the files folder GAME
};

std::vector<ImportCase> Cases() {
  return {
      {"archive episode", "04",
       [] {
         const auto archive = test::BuildArchive(test::MakeSyntheticEpisode(true).chunks);
         return Files{{"EGAGRAPH.VN4", archive.graph}, {"EGAHEAD.VN4", archive.header}, {"EGADICT.VN4", archive.dictionary}};
       }},
      {"latch episode", "01", [] { return test::BuildLatchGame(1).files; }},
  };
}

std::vector<std::string> Args(const std::string& episode, bool import, const std::string& gfx = "GFX") {
  std::vector<std::string> args = {"-EPISODE=" + episode, "-FILEPATH='GAME\\'", "-BMPATH='" + gfx + "'", "-BACKUP"};
  if (import) args.insert(args.begin(), "-IMPORT");
  return args;
}

// A folder with the game's files in GAME\ and their export in GFX\.
Files ExportedGame(const TempDir& dir, const ImportCase& c) {
  Files files;
  for (const auto& [name, bytes] : c.gameFiles()) files["GAME/" + name] = bytes;
  PutFilesBelow(dir.path(), files);
  const auto run = RunProgram("vexilo", Args(c.episode, false), dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  return FilesBelow(dir.path());
}

TEST(ImportCommit, AKilledImportLeavesEveryFileOldOrNewForTheNextRun) {
  [[maybe_unused]] std::mt19937 random(21);
  for (const ImportCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Files before = ExportedGame(dir, c);
    const std::vector<std::string> steps = kit::test::JournalSteps("vexilo", Args(c.episode, true), dir.path());
    const Files after = FilesBelow(dir.path());
    ASSERT_NE(before, after);
    ASSERT_TRUE(after.count("GFX/DATA.BAK") && after.count("GAME/EGAHEAD.BAK")) << "a backup and DATA.BAK are written";
    auto check = [&](const std::string& when) {
      // What the next run of any of the programs does with these folders first.
      { kit::FolderClaim next({kit::dos::ToName(dir / "GAME"), kit::dos::ToName(dir / "GFX")}, "TEST"); }
      const Files now = FilesBelow(dir.path());
      EXPECT_TRUE(now == before || now == after) << "killed " << when;
    };
    for (std::size_t step = 1; step <= steps.size(); ++step) {
      PutFilesBelow(dir.path(), before);
      EXPECT_EQ(kit::test::RunKilledAtStep("vexilo", Args(c.episode, true), dir.path(), static_cast<int>(step)).status,
                128 + 9);
      check("before step " + std::to_string(step) + ", " + steps[step - 1]);
    }
#ifndef _WIN32
    // A few kills at moments of the system's choosing.
    for (int i = 0; i < 8; ++i) {
      PutFilesBelow(dir.path(), before);
      const long delay = std::uniform_int_distribution<long>(0, 150000)(random);
      kit::test::RunKilledAfter("vexilo", Args(c.episode, true), dir.path(), delay);
      check("after " + std::to_string(delay) + " microseconds");
    }
#endif

    // Killed between its replacements: the next export reads the game's files only once they
    // are whole again, so it finds every picture the import wrote.
    std::size_t middle = 0;
    for (std::size_t k = 0; k < steps.size() && !middle; ++k)
      if (steps[k].starts_with("replace") && k + 1 < steps.size() && steps[k + 1].starts_with("replace")) middle = k + 2;
    ASSERT_NE(middle, 0u);
    PutFilesBelow(dir.path(), before);
    ASSERT_EQ(kit::test::RunKilledAtStep("vexilo", Args(c.episode, true), dir.path(), static_cast<int>(middle)).status,
              128 + 9);
    const auto again = RunProgram("vexilo", Args(c.episode, false, "AGAIN"), dir.path());
    EXPECT_EQ(again.status, 0) << again.output;
    const Files now = FilesBelow(dir.path());
    for (const auto& [name, bytes] : after) {
      if (name.starts_with("GAME/")) {
        EXPECT_EQ(now.at(name), bytes) << name;
      }
    }
  }
}

#ifndef _WIN32
// Runs vexilo in `cwd` with files limited to `limit` bytes, as a disk that fills up would
// limit them (the write past it fails); returns its status.
int RunWithFileSizeLimit(const std::vector<std::string>& args, const fs::path& cwd, rlim_t limit) {
  std::vector<std::string> copies{std::string(KIT_BIN_DIR) + "/vexilo"};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit files{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &files);
    ::signal(SIGXFSZ, SIG_IGN);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    if (::chdir(cwd.c_str()) == 0) ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The disk fills up while the import writes (for the latch episode: while DATA.BAK, its largest
// file, is written, after every game file): the import fails and no game file has changed.
TEST(ImportCommit, AFullDiskWhileDataBakIsWrittenLeavesTheGameAsItWas) {
  bool dataBakLast = false;
  for (const ImportCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Files before = ExportedGame(dir, c);
    ASSERT_EQ(RunProgram("vexilo", Args(c.episode, true), dir.path()).status, 0);
    const Files after = FilesBelow(dir.path());
    // Room for every file the import writes but the largest ones.
    const std::size_t dataBak = after.at("GFX/DATA.BAK").size();
    std::size_t others = 0;
    for (const auto& [name, bytes] : after)
      if (name != "GFX/DATA.BAK" && (!before.count(name) || before.at(name) != bytes))
        others = std::max(others, bytes.size());
    dataBakLast = dataBakLast || dataBak > others;
    PutFilesBelow(dir.path(), before);
    EXPECT_NE(RunWithFileSizeLimit(Args(c.episode, true), dir.path(), static_cast<rlim_t>(dataBak - 1)), 0);
    EXPECT_EQ(FilesBelow(dir.path()), before);
  }
  EXPECT_TRUE(dataBakLast) << "one case fails at DATA.BAK, after every game file";
}
#endif

TEST(ImportCommit, ASecondRunWaitsForTheFirstAndSaysWhoItIs) {
  const ImportCase c = Cases().front();
  TempDir dir, scratch;
  const Files before = ExportedGame(dir, c);
  // The probe holds the game folder as another run would for a while.
  auto probe = kit::test::HoldFolderWithProbe(dir / "GAME", 700, scratch / "probe.txt");
  const auto start = std::chrono::steady_clock::now();
  const auto run = RunProgram("vexilo", Args(c.episode, true), dir.path());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("is in use by PROBE (process "), std::string::npos) << run.output;
  EXPECT_EQ(probe.get(), 0);
  EXPECT_NE(FilesBelow(dir.path()), before);
  EXPECT_FALSE(fs::exists(dir / "GAME" / ".kit-lock")) << "the lock file goes with the lock";
}

#ifndef _WIN32
// Into files, as in a batch job, the waiting line is on standard error at once, while the
// other run still holds the folder, not when the run ends.
TEST(ImportCommit, AWaitingRunSaysSoAtOnceOnStandardError) {
  const ImportCase c = Cases().front();
  TempDir dir;
  const Files before = ExportedGame(dir, c);
  const auto run = kit::test::RunWhileFolderHeld("vexilo", Args(c.episode, true), dir.path(), dir / "GAME",
                                                 "is in use by PROBE (process ");
  EXPECT_TRUE(run.toldWhileHeld) << run.err;
  EXPECT_EQ(run.outWhileHeld.find("in use"), std::string::npos) << run.outWhileHeld;
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(FilesBelow(dir.path()), before);
}
#endif

// A downloaded mod pack could hold, under a name its LIST.TXT (or TILEHEAD, or patch file)
// gives, a link to a private file of the user's: that file must never reach the game's files.
TEST(ImportCommit, ListedFilesThatAreLinksOutOfTheirFolderAreRefused) {
  for (const ImportCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ExportedGame(dir, c);
    kit::test::WriteText(dir / "secret.txt", "the user's private file");
    // Every picture and file the list names becomes, in turn, a link to the secret.
    std::vector<std::string> listed;
    for (const auto& e : fs::directory_iterator(dir / "GFX")) {
      const std::string name = e.path().filename().string();
      if (name != "LIST.TXT" && name != "DATA.BAK") listed.push_back(name);
    }
    ASSERT_FALSE(listed.empty());
    const Files before = FilesBelow(dir.path());
    std::size_t refused = 0;
    for (const std::string& name : listed) {
      PutFilesBelow(dir.path(), before);
      fs::remove(dir / "GFX" / name);
      std::error_code ec;
      fs::create_symlink(dir / "secret.txt", dir / "GFX" / name, ec);
      if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
      const auto run = RunProgram("vexilo", Args(c.episode, true), dir.path());
      if (run.status == 0) {
        // A file the import does not read (the monochrome font is exported only): nothing of
        // the secret is in the game's files.
        for (const auto& [file, bytes] : FilesBelow(dir.path())) {
          if (file.starts_with("GAME/")) {
            EXPECT_EQ(kit::ToString(bytes).find("private file"), std::string::npos) << name << " reached " << file;
          }
        }
        continue;
      }
      ++refused;
      EXPECT_NE(run.output.find("GFX\\" + name), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("outside its folder"), std::string::npos) << run.output;
      fs::remove(dir / "GFX" / name);
      Files expected = before;
      expected.erase("GFX/" + name);
      EXPECT_EQ(FilesBelow(dir.path()), expected) << name;
    }
    EXPECT_GE(refused, listed.size() / 2) << "most listed files are read by the import";
  }
}

}  // namespace
}  // namespace vexilo

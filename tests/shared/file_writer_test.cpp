// A run's separate output files: each comes out as given, in either mode, a replaced one with
// its permissions and a new one with a new file's; the first failure is thrown once and stops
// the writer; a kill at any step leaves every file old or new once its folder is recovered; a
// journal's new files are removed only while unfinished.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "shared/file_writer.h"
#include "shared/files.h"
#include "shared/journal.h"
#include "tests/shared/text_files.h"
#include "tests/support/testsupport.h"

namespace kit {
namespace {
namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

using Files = test::TextFiles;
using test::PutTextFilesBelow;
using test::TextFilesBelow;

bool KitFilesLeft(const fs::path& root) {
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().starts_with(".kit-")) return true;
  return false;
}

// More files than a batch holds, into GFX where two exist, one of them twice, and one into
// a second folder.
const Files kBefore = {{"GFX/OLD1.BMP", "old one"}, {"GFX/OLD2.BMP", "old two"}, {"MORE/KEEP.TXT", "kept"}};
constexpr int kNewFiles = 100;

std::string Content(int i) { return "picture " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7) * 100, 'x'); }

void WriteAll(FileWriter::Mode mode) {
  FileWriter writer(mode);
  writer.Write("GFX/OLD1.BMP", ToBytes("new one"));
  for (int i = 0; i < kNewFiles; ++i) writer.Write("gfx/N" + std::to_string(i) + ".BMP", ToBytes(Content(i)));
  writer.Write("GFX/N7.BMP", ToBytes("seven again"));
  writer.Write("MORE/NEW.TXT", ToBytes("new there"));
  writer.Flush();
}

Files After() {
  Files f = kBefore;
  f["GFX/OLD1.BMP"] = "new one";
  for (int i = 0; i < kNewFiles; ++i) f["GFX/N" + std::to_string(i) + ".BMP"] = Content(i);
  f["GFX/N7.BMP"] = "seven again";
  f["MORE/NEW.TXT"] = "new there";
  return f;
}

const FileWriter::Mode kModes[] = {FileWriter::InTurn, FileWriter::Background};

TEST(FileWriter, EveryFileComesOutAsGivenInEitherMode) {
  for (FileWriter::Mode mode : kModes) {
    SCOPED_TRACE(mode == FileWriter::InTurn ? "in turn" : "in the background");
    TempDir dir;
    test::ScopedChdir cd(dir.path());
    PutTextFilesBelow(dir.path(), kBefore);
#ifndef _WIN32
    ::chmod("GFX/OLD1.BMP", 0640);
#endif
    WriteAll(mode);
    EXPECT_EQ(TextFilesBelow(dir.path()), After());
    EXPECT_FALSE(KitFilesLeft(dir.path()));
#ifndef _WIN32
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat("GFX/OLD1.BMP", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a replaced file keeps its mode";
    for (const char* name : {"GFX/N0.BMP", "GFX/N99.BMP", "GFX/N7.BMP", "MORE/NEW.TXT"}) {
      ASSERT_EQ(::stat(name, &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << name << " has a new file's mode";
    }
#endif
  }
}

#ifndef _WIN32
// The read-only file stops the writer: the files before it are written, the ones after it not.
TEST(FileWriter, TheFirstFailureIsThrownOnceAndStopsTheWriter) {
  for (FileWriter::Mode mode : kModes) {
    SCOPED_TRACE(mode == FileWriter::InTurn ? "in turn" : "in the background");
    TempDir dir;
    test::ScopedChdir cd(dir.path());
    PutTextFilesBelow(dir.path(), {{"GFX/LOCKED.BMP", "locked"}});
    ::chmod("GFX/LOCKED.BMP", 0444);
    FileWriter writer(mode);
    std::string thrown;
    try {
      writer.Write("GFX/A.BMP", ToBytes("a"));
      writer.Write("GFX/LOCKED.BMP", ToBytes("changed"));
      for (int i = 0; i < 200; ++i) writer.Write("GFX/B" + std::to_string(i) + ".BMP", ToBytes("b"));
      writer.Flush();
    } catch (const FileError& e) {
      EXPECT_EQ(e.kind(), FileError::Kind::Denied);
      thrown = e.fileName();
    }
    EXPECT_EQ(thrown, "GFX/LOCKED.BMP");
    EXPECT_NO_THROW(writer.Flush()) << "thrown once";
    EXPECT_EQ(ReadText("GFX/A.BMP"), "a");
    EXPECT_EQ(ReadText("GFX/LOCKED.BMP"), "locked");
    EXPECT_FALSE(fs::exists("GFX/B199.BMP"));
    EXPECT_FALSE(KitFilesLeft(dir.path()));
  }
}

using test::RunInChildKilledAtStep;

// The steps a run of `work` takes, by name.
std::vector<std::string> StepsOf(const std::function<void()>& work) {
  std::vector<std::string> steps;
  journal_steps::SetHook([&](int, std::string_view what) { steps.emplace_back(what); });
  work();
  journal_steps::SetHook({});
  return steps;
}

TEST(FileWriter, AKillAtAnyStepLeavesEveryFileOldOrNewAfterRecovery) {
  const Files after = After();
  for (FileWriter::Mode mode : kModes) {
    SCOPED_TRACE(mode == FileWriter::InTurn ? "in turn" : "in the background");
    TempDir dir;
    test::ScopedChdir cd(dir.path());
    PutTextFilesBelow(dir.path(), kBefore);
    const std::vector<std::string> steps = StepsOf([&] { WriteAll(mode); });
    ASSERT_GE(steps.size(), static_cast<std::size_t>(kNewFiles));
    // The first and the last files' steps, and those around every step of the journals.
    std::set<int> kills;
    const int count = static_cast<int>(steps.size());
    for (int k = 1; k <= count; ++k) {
      if (k <= 6 || k > count - 6) kills.insert(k);
      if (steps[static_cast<std::size_t>(k - 1)].find("journal") != std::string::npos)
        for (int near = std::max(1, k - 2); near <= std::min(count, k + 2); ++near) kills.insert(near);
    }
    ASSERT_GE(kills.size(), 12u);
    for (int stopAt : kills) {
      const std::string when = "killed before step " + std::to_string(stopAt) + ", " + steps[stopAt - 1];
      PutTextFilesBelow(dir.path(), kBefore);
      ASSERT_TRUE(RunInChildKilledAtStep(stopAt, [&] { WriteAll(mode); })) << when;
      RecoverFolder("GFX");
      RecoverFolder("MORE");
      const Files now = TextFilesBelow(dir.path());
      for (const auto& [name, content] : now) {
        // A file written twice is new after either write.
        const bool old = kBefore.count(name) && kBefore.at(name) == content;
        const bool firstOfTwo = name == "GFX/N7.BMP" && content == Content(7);
        EXPECT_TRUE(old || firstOfTwo || after.at(name) == content) << name << ", " << when;
      }
      for (const auto& [name, content] : kBefore) EXPECT_TRUE(now.count(name)) << name << " is gone, " << when;
      EXPECT_FALSE(KitFilesLeft(dir.path())) << when;
      for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(e.status().permissions(), fs::perms::none) << e.path() << " is left unfinished, " << when;
    }
  }
}

// A journal names the files being created beside it; the recovery takes away only those still
// without any permission, never a file someone may read, a link or a file elsewhere.
TEST(FileWriter, TheRecoveryRemovesOnlyTheUnfinishedFilesAJournalNames) {
  TempDir dir;
  test::ScopedChdir cd(dir.path());
  PutTextFilesBelow(dir.path(), {{"GFX/MINE.BMP", "mine"},
                        {"GFX/HALF.BMP", "half writ"},
                        {"GFX/LOOSE.BMP", "not named"},
                        {"OUT/ELSEWHERE.BMP", "private"}});
  ::chmod("GFX/HALF.BMP", 0);
  ::chmod("GFX/LOOSE.BMP", 0);
  ::chmod("OUT/ELSEWHERE.BMP", 0);
  fs::create_symlink(dir / "OUT" / "ELSEWHERE.BMP", "GFX/LINK.BMP");
  // A journal as a killed run leaves it: in place, held by nobody.
  auto leftBehind = [](const std::vector<std::string>& names) {
    std::string text;
    {
      NewFilesJournal journal(fs::path("GFX"));
      journal.Name(names);
      for (const auto& e : fs::directory_iterator("GFX"))
        if (e.path().filename().string().starts_with(".kit-journal-")) text = ReadText(e.path());
    }
    WriteText("GFX/.kit-journal-0123456789abcdef", text);
    return text;
  };
  const std::string text = leftBehind({"MINE.BMP", "HALF.BMP", "LINK.BMP", "MISSING.BMP"});
  EXPECT_NE(text.find("\nnew HALF.BMP\n"), std::string::npos) << text;
  RecoverFolder("GFX");
  EXPECT_FALSE(fs::exists("GFX/HALF.BMP"));
  EXPECT_EQ(ReadText("GFX/MINE.BMP"), "mine");
  EXPECT_TRUE(fs::exists("GFX/LOOSE.BMP"));
  EXPECT_TRUE(fs::is_symlink("GFX/LINK.BMP"));
  EXPECT_TRUE(fs::exists("OUT/ELSEWHERE.BMP"));
  EXPECT_FALSE(fs::exists("GFX/.kit-journal-0123456789abcdef"));

  // A name that leads out of the folder makes the journal a damaged one.
  leftBehind({"../OUT/ELSEWHERE.BMP"});
  try {
    RecoverFolder("GFX");
    ADD_FAILURE() << "a journal naming a file outside its folder was taken";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::exists("OUT/ELSEWHERE.BMP"));
}
#endif

}  // namespace
}  // namespace kit

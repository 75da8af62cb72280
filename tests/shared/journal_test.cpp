// Files that change together: a commit is whole after a kill at any step and the next run's
// recovery, in one folder and across two; a dropped or refused set changes nothing; a planted
// or damaged journal changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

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

bool KitFilesLeft(const Files& files) {
  for (const auto& [name, content] : files)
    if (fs::path(name).filename().string().starts_with(".kit-")) return true;
  return false;
}

// A set of three files in GAME (one new) and, when `twoFolders`, one in GFX beside it.
const Files kBefore = {{"GAME/EGAGRAPH.VN4", "old graph"}, {"GAME/EGAHEAD.VN4", "old head"},
                       {"GFX/DATA.BAK", "old backup"}};

void CommitNewFiles(bool twoFolders) {
  FileSet set("GAME");
  set.Add("GAME/EGAGRAPH.VN4", std::string_view("new graph"));
  set.Add("GAME/EGAHEAD.VN4", std::string_view("new head"));
  set.Add("GAME/EGADICT.VN4", std::string_view("new dict"));
  if (twoFolders) set.Add("GFX/DATA.BAK", std::string_view("new backup"));
  set.Commit();
}

Files After(bool twoFolders) {
  Files f = {{"GAME/EGAGRAPH.VN4", "new graph"}, {"GAME/EGAHEAD.VN4", "new head"}, {"GAME/EGADICT.VN4", "new dict"},
             {"GFX/DATA.BAK", twoFolders ? "new backup" : "old backup"}};
  return f;
}

TEST(Journal, ACommitReplacesEveryFileAndLeavesNothingOfItsOwn) {
  for (bool twoFolders : {false, true}) {
    TempDir dir;
    PutTextFilesBelow(dir.path(), kBefore);
    test::ScopedChdir cd(dir.path());
    CommitNewFiles(twoFolders);
    EXPECT_EQ(TextFilesBelow(dir.path()), After(twoFolders));
  }
}

TEST(Journal, ASetDroppedOrRefusedChangesNothing) {
  TempDir dir;
  PutTextFilesBelow(dir.path(), kBefore);
  test::ScopedChdir cd(dir.path());
  {
    FileSet set("GAME");
    set.Add("GAME/EGAGRAPH.VN4", std::string_view("new graph"));
    set.Add("GFX/DATA.BAK", std::string_view("new backup"));
  }
  EXPECT_EQ(TextFilesBelow(dir.path()), kBefore);
  // A file that may not be written stops the set when it is added, before anything changed.
  fs::permissions(dir / "GFX" / "DATA.BAK", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  try {
    FileSet set("GAME");
    set.Add("GAME/EGAGRAPH.VN4", std::string_view("new graph"));
    set.Add("GFX/DATA.BAK", std::string_view("new backup"));
    set.Commit();
    ADD_FAILURE() << "a read-only file was part of a commit";
  } catch (const FileError& e) {
    EXPECT_EQ(e.kind(), FileError::Kind::Denied);
    EXPECT_EQ(e.fileName(), "GFX/DATA.BAK");
  }
  fs::permissions(dir / "GFX" / "DATA.BAK", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(TextFilesBelow(dir.path()), kBefore);
}

TEST(Journal, AFailureAfterTheJournalIsPlacedIsCompletedNotMixed) {
  // A step that fails in the process (a rename refused) after the commit point: the set ends
  // by completing what the journal records.
  TempDir dir;
  PutTextFilesBelow(dir.path(), kBefore);
  test::ScopedChdir cd(dir.path());
  bool failed = false;
  journal_steps::SetHook([&](int, std::string_view what) {
    if (!failed && what.starts_with("replace GAME/EGAHEAD")) {
      failed = true;
      throw FileError(FileError::Kind::Io, "GAME/EGAHEAD.VN4", "refused");
    }
  });
  EXPECT_THROW(CommitNewFiles(true), FileError);
  journal_steps::SetHook({});
  EXPECT_EQ(TextFilesBelow(dir.path()), After(true));
}

TEST(Journal, ALiveRunsCommitIsLeftAloneByAnotherRunsRecovery) {
  TempDir dir;
  PutTextFilesBelow(dir.path(), kBefore);
  test::ScopedChdir cd(dir.path());
  Files seenMidway;
  journal_steps::SetHook([&](int, std::string_view what) {
    if (what == "replace GAME/EGAHEAD.VN4") {
      RecoverFolder("GAME");
      RecoverFolder("GFX");
      seenMidway = TextFilesBelow(dir.path());
    }
  });
  CommitNewFiles(true);
  journal_steps::SetHook({});
  EXPECT_TRUE(KitFilesLeft(seenMidway)) << "the live commit's journal and temporaries survived the recovery";
  EXPECT_EQ(TextFilesBelow(dir.path()), After(true));
}

TEST(Journal, APlantedOrDamagedJournalChangesNothing) {
  TempDir dir;
  PutTextFilesBelow(dir.path(), {{"GAME/README.TXT", "mine"}, {"outside/SECRET.TXT", "private"}});
  test::ScopedChdir cd(dir.path());
  // Names a temporary that does not exist, in a folder outside the journal's: nothing moves.
  const std::string planted =
      "KIT JOURNAL 1\nhome .\nentry ../outside .kit-aaaaaaaaaaaaaaaa.tmp SECRET.TXT\nentry . .kit-bbbb.tmp README.TXT\n";
  auto withCheck = [](const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return text + "check " + hex + "\n";
  };
  WriteText(dir / "GAME" / ".kit-journal-planted1", withCheck(planted));
  EXPECT_NO_THROW(RecoverFolder("GAME"));
  EXPECT_EQ(TextFilesBelow(dir.path()), (Files{{"GAME/README.TXT", "mine"}, {"outside/SECRET.TXT", "private"}}));
  // Even with a temporary planted there, a folder without a copy of the journal is not the
  // commit's: its files stay.
  WriteText(dir / "outside" / ".kit-aaaaaaaaaaaaaaaa.tmp", "planted");
  WriteText(dir / "GAME" / ".kit-journal-planted1", withCheck(planted));
  EXPECT_NO_THROW(RecoverFolder("GAME"));
  EXPECT_EQ(ReadText(dir / "outside" / "SECRET.TXT"), "private");
  fs::remove(dir / "outside" / ".kit-aaaaaaaaaaaaaaaa.tmp");

  // A journal that names anything but a temporary for the file to take its place is refused.
  for (const std::string& bad :
       {withCheck("KIT JOURNAL 1\nhome .\nentry . README.TXT EGAHEAD.VN4\n"),
        withCheck("KIT JOURNAL 1\nhome .\nentry . .kit-x.tmp ../SECRET.TXT\n"),
        std::string("KIT JOURNAL 1\nhome .\nentry . .kit-x.tmp EGAHEAD.VN4\ncheck 0000000000000000\n"),
        std::string("KIT JOURNAL 1\nhome .\n")}) {
    WriteText(dir / "GAME" / ".kit-journal-damaged", bad);
    WriteText(dir / "GAME" / ".kit-x.tmp", "planted");
    try {
      RecoverFolder("GAME");
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadText(dir / "GAME" / "README.TXT"), "mine");
    fs::remove(dir / "GAME" / ".kit-journal-damaged");
  }
}

#ifndef _WIN32
using test::JournalStepsOf;
using test::RunInChildKilledAtStep;

TEST(Journal, AKillAtAnyStepLeavesEveryFileOldOrEveryFileNewAfterRecovery) {
  for (bool twoFolders : {false, true}) {
    SCOPED_TRACE(twoFolders ? "two folders" : "one folder");
    TempDir dir;
    test::ScopedChdir cd(dir.path());
    PutTextFilesBelow(dir.path(), kBefore);
    const int steps = JournalStepsOf([&] { CommitNewFiles(twoFolders); });
    ASSERT_GE(steps, 6);
    const Files after = After(twoFolders);
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
      // Either folder may be recovered first: a run working only in GFX comes to it first.
      for (bool gfxFirst : {false, true}) {
        PutTextFilesBelow(dir.path(), kBefore);
        ASSERT_TRUE(RunInChildKilledAtStep(stopAt, [&] { CommitNewFiles(twoFolders); })) << stopAt;
        // The recovery itself is killed at each of its steps, then run again.
        const Files left = TextFilesBelow(dir.path());
        auto recover = [&] {
          RecoverFolder(gfxFirst ? "GFX" : "GAME");
          RecoverFolder(gfxFirst ? "GAME" : "GFX");
        };
        for (int recoveryStop = 1; RunInChildKilledAtStep(recoveryStop, recover); ++recoveryStop) {
          recover();
          const Files now = TextFilesBelow(dir.path());
          EXPECT_TRUE(now == kBefore || now == after)
              << "commit killed at step " << stopAt << ", recovery at " << recoveryStop;
          PutTextFilesBelow(dir.path(), left);
        }
        recover();
        const Files now = TextFilesBelow(dir.path());
        EXPECT_TRUE(now == kBefore || now == after) << "killed at step " << stopAt << (gfxFirst ? ", GFX first" : "");
        EXPECT_FALSE(KitFilesLeft(now)) << "killed at step " << stopAt;
      }
    }
  }
}
#endif

}  // namespace
}  // namespace kit

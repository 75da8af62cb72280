// Rewrites of a user's files: temporaries that never clash, permissions that stay, read-only
// files refused, links out of a folder refused, names shown readably in messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/shown_name.h"
#include "shared/tempfile.h"
#include "tests/support/testsupport.h"

namespace kit {
namespace {
namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

int OwnProcessId() {
#ifdef _WIN32
  return static_cast<int>(::GetCurrentProcessId());
#else
  return static_cast<int>(::getpid());
#endif
}

// Returns the names as spelt on disk; a set makes comparisons independent of the order in which
// the folder is read.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(Rewrites, TemporaryNamesDoNotDependOnTheProcessId) {
  // A container gives every run the same process id: files a killed run left under names made
  // of it must not stop the next run.
  TempDir dir;
  test::ScopedChdir cd(dir.path());
  // Occupies the first 64 names that a process id and a counter would give, so a write relying on
  // such names would run into them.
  for (int n = 0; n < 64; ++n)
    WriteText(dir / (".kit-" + std::to_string(OwnProcessId()) + "-" + std::to_string(n) + ".tmp"), "old");
  EXPECT_NO_THROW(WriteFile("GAME.DAT", std::string_view("new")));
  EXPECT_EQ(ReadText(dir / "GAME.DAT"), "new");
}

TEST(Rewrites, TemporariesAreUniqueAndOnlyAbandonedOnesAreRemoved) {
  TempDir dir;
  std::set<fs::path> seen;
  // Holding the objects keeps their files alive. The vector relocates its elements as it grows, so
  // a file must survive the end of the object it was moved out of.
  std::vector<TemporaryFile> live;
  for (int i = 0; i < 20; ++i) {
    live.push_back(TemporaryFile::Create(dir.path(), "X"));
    EXPECT_TRUE(IsTemporaryName(live.back().path().filename().string()));
    EXPECT_TRUE(seen.insert(live.back().path()).second) << "names repeat";
  }
  WriteText(dir / ".kit-1234-0.tmp", "left by a killed run");
  WriteText(dir / ".KIT-LEFTOVER.TMP", "also");
  WriteText(dir / "KIT.TMP", "not ours");
  EXPECT_TRUE(IsAbandoned(dir / ".kit-1234-0.tmp"));
  EXPECT_FALSE(IsAbandoned(live.front().path()));
  // The two are .kit-1234-0.tmp and .KIT-LEFTOVER.TMP, as case does not matter. KIT.TMP lacks the
  // leading dot and the hyphen, so it counts as a user's file.
  EXPECT_EQ(RemoveAbandonedTemporaries(dir.path()), 2u);
  auto names = NamesIn(dir.path());
  EXPECT_EQ(names.count(".kit-1234-0.tmp"), 0u);
  EXPECT_EQ(names.count(".KIT-LEFTOVER.TMP"), 0u);
  EXPECT_EQ(names.count("KIT.TMP"), 1u);
  // 20 live temporaries and KIT.TMP make 21.
  EXPECT_EQ(names.size(), 21u) << "every live temporary stays";
  live.clear();
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"KIT.TMP"}) << "a dropped temporary removes itself";
}

TEST(Rewrites, HeldFoldersGoAtTheirEndAndAbandonedOnesAtTheNextCleaning) {
  TempDir parent;
  fs::path kept;
  {
    // The inner block sets the lifetime of both held folders: inside it the cleaning must spare
    // them, and after it they must be gone with their contents.
    HeldFolder a = HeldFolder::Create(parent.path(), "run-");
    kept = a.path();
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_TRUE(kept.filename().string().starts_with("run-"));
    WriteText(kept / "LOADER.COM", "x");
    HeldFolder b = HeldFolder::Create(parent.path(), "run-");
    EXPECT_NE(b.path(), a.path());
    // A folder a killed run left: its lock file is there, nobody holds it.
    fs::create_directories(parent / "run-killed" / "D");
    WriteText(parent / "run-killed" / ".kit-held", "");
    WriteText(parent / "run-killed" / "RUN.DAT", "left");
    // Not the kit's: no lock file, another prefix.
    fs::create_directory(parent / "run-foreign");
    fs::create_directory(parent / "other-killed");
    WriteText(parent / "other-killed" / ".kit-held", "");
    std::error_code ec;
    // The error code keeps the test going where links cannot be made. With the link in place, a
    // removal that followed it would empty run-foreign.
    fs::create_directory_symlink(parent / "run-foreign", parent / "run-killed" / "LINK", ec);
    // Only run-killed has both the prefix and a lock file that nobody holds.
    EXPECT_EQ(RemoveAbandonedFolders(parent.path(), "run-"), 1u);
    EXPECT_FALSE(fs::exists(parent / "run-killed"));
    EXPECT_TRUE(fs::exists(parent / "run-foreign")) << "a link inside is removed, not followed";
    EXPECT_TRUE(fs::exists(parent / "other-killed"));
    EXPECT_TRUE(fs::exists(kept / "LOADER.COM")) << "live folders stay";
    EXPECT_TRUE(fs::exists(b.path()));
  }
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(NamesIn(parent.path()), (std::set<std::string>{"other-killed", "run-foreign"}));
}

// Another run cleaning the temporary folder while a run makes its folder (two SPLICERs starting
// at once) never takes the new folder for a killed run's: the lock file is never seen unlocked.
TEST(Rewrites, AFolderBeingMadeIsNeverTakenForAKilledRunsFolder) {
  TempDir parent;
  std::atomic<bool> stop{false};
  std::thread cleaner([&] {
    while (!stop) RemoveAbandonedFolders(parent.path(), "run-");
  });
  int made = 0, lost = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
       std::chrono::steady_clock::now() < end; ++made) {
    try {
      HeldFolder folder = HeldFolder::Create(parent.path(), "run-");
      if (!fs::exists(folder.path() / ".kit-held")) ++lost;
    } catch (const FileError&) {
      ++lost;
    }
  }
  stop = true;
  cleaner.join();
  EXPECT_EQ(lost, 0) << "of " << made << " folders";
  EXPECT_EQ(NamesIn(parent.path()), std::set<std::string>()) << "every folder goes at its end";
}

TEST(Rewrites, AReadOnlyFileIsRefusedNotReplaced) {
  TempDir dir;
  test::ScopedChdir cd(dir.path());
  WriteText(dir / "LOCKED.DAT", "keep me");
  // Write permission is taken from everyone. On POSIX systems a rename over the file would still
  // succeed, since that depends on the folder's permissions, so the refusal needs a check of the
  // file itself.
  fs::permissions(dir / "LOCKED.DAT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  try {
    WriteFile("LOCKED.DAT", std::string_view("replaced"));
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const FileError& e) {
    EXPECT_EQ(e.fileName(), "LOCKED.DAT");
    EXPECT_NE(std::string(e.what()).find("cannot write: permission denied"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadText(dir / "LOCKED.DAT"), "keep me");
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"LOCKED.DAT"}) << "no temporary is left";
  // Windows does not delete a read-only file, so the permission is given back before the TempDir
  // cleans up.
  fs::permissions(dir / "LOCKED.DAT", fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32
// The mask drops the file type and keeps the permission bits along with set-user-id, set-group-id
// and sticky.
mode_t ModeOf(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Rewrites, AReplacedFileKeepsItsModeAndANewOneGetsTheUsersDefault) {
  TempDir dir;
  test::ScopedChdir cd(dir.path());
  for (mode_t mode : {0600, 0755, 0640, 0664}) {
    // The number in the name is decimal: mode 0600 gives F384.DAT.
    const std::string name = "F" + std::to_string(mode) + ".DAT";
    WriteText(dir / name, "old");
    // chmod sets the mode exactly, whereas the mode given when a file is created is reduced by the
    // umask.
    ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
    WriteFile(name, std::string_view("new"));
    EXPECT_EQ(ReadText(dir / name), "new");
    EXPECT_EQ(ModeOf(dir / name), mode) << name;
    CopyFile(name, name + ".BAK");
  }
  // umask can only be read by setting it, so the next line puts the old value back at once. With a
  // mask of 022 a new file gets 0666 & ~022 = 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  WriteFile("NEW.DAT", std::string_view("x"));
  EXPECT_EQ(ModeOf(dir / "NEW.DAT"), 0666 & ~mask);
}
#endif

TEST(Rewrites, ALinkOutOfItsFolderIsRefusedOnRequest) {
  TempDir dir;
  fs::create_directories(dir / "pack" / "sub");
  WriteText(dir / "secret.txt", "private");
  WriteText(dir / "pack" / "sub" / "inner.bmp", "inside");
  WriteText(dir / "pack" / "plain.bmp", "plain");
  std::error_code ec;
  fs::create_symlink(dir / "secret.txt", dir / "pack" / "evil.bmp", ec);
  if (ec) GTEST_SKIP() << "this system cannot make symbolic links here: " << ec.message();
  fs::create_symlink("sub/inner.bmp", dir / "pack" / "ok.bmp");
  fs::create_directory_symlink(dir.path(), dir / "pack" / "up");
  test::ScopedChdir cd(dir.path());
  EXPECT_NO_THROW(RequireInsideItsFolder("PACK\\PLAIN.BMP"));
  EXPECT_NO_THROW(RequireInsideItsFolder("pack/ok.bmp")) << "a link that stays inside the folder is fine";
  EXPECT_NO_THROW(RequireInsideItsFolder("pack/missing.bmp")) << "the read reports a missing file";
  // A folder link in the name is the name's own folder: the file lies in it.
  EXPECT_NO_THROW(RequireInsideItsFolder("pack/up/secret.txt"));
  try {
    RequireInsideItsFolder("PACK\\EVIL.BMP");
    ADD_FAILURE() << "a link to a file outside its folder was accepted";
  } catch (const FileError& e) {
    EXPECT_EQ(e.fileName(), "PACK\\EVIL.BMP");
    EXPECT_NE(std::string(e.what()).find("outside its folder"), std::string::npos) << e.what();
  }
}

#ifndef _WIN32
// A listed name is read as the folder layer finds it, whether or not a folder's listing is
// kept: "\" is a separator, case does not matter, the exact spelling wins, and what is not a
// plain file of its folder (a folder, a pipe, a link out of it) is not read as one.
TEST(Reads, AListedFileIsReadAsTheFolderLayerFindsIt) {
  TempDir dir;
  fs::create_directories(dir / "pack" / "sub");
  WriteText(dir / "secret.txt", "private");
  WriteText(dir / "pack" / "plain.bmp", "plain");
  WriteText(dir / "pack" / "PLAIN.BMP", "upper");
  WriteText(dir / "pack" / "sub" / "inner.bmp", "inside");
  // On this system a backslash can be part of a name; the layer never reads it so.
  WriteText(dir / "pack\\plain.bmp", "decoy");
  ASSERT_EQ(::mkfifo((dir / "pack" / "pipe.bmp").c_str(), 0600), 0);
  fs::create_symlink("sub/inner.bmp", dir / "pack" / "ok.bmp");
  fs::create_symlink(dir / "secret.txt", dir / "pack" / "evil.bmp");
  test::ScopedChdir cd(dir.path());
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"pack\\plain.bmp", "plain"},  {"pack/PLAIN.BMP", "upper"},    {"PACK\\Plain.Bmp", "upper"},
      {"pack\\sub\\INNER.BMP", "inside"}, {"pack//sub/inner.bmp", "inside"}, {"pack\\ok.bmp", "inside"},
      {"pack\\sub", std::nullopt},   {"pack\\pipe.bmp", std::nullopt}, {"pack\\missing.bmp", std::nullopt},
      {std::string("pack\\plain.bmp\0x", 16), std::nullopt},
  };
  for (const bool kept : {false, true}) {
    std::optional<dos::ListingCacheScope> listings;
    if (kept) listings.emplace();
    for (const auto& [name, content] : cases) {
      SCOPED_TRACE(ShownName(name) + (kept ? " (listings kept)" : ""));
      const std::optional<Bytes> got = ReadFileInItsFolderIfExists(name);
      ASSERT_EQ(got.has_value(), content.has_value());
      if (content) {
        EXPECT_EQ(ToString(*got), *content);
      }
    }
    try {
      ReadFileInItsFolderIfExists("pack\\evil.bmp");
      ADD_FAILURE() << "a link to a file outside its folder was read";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("outside its folder"), std::string::npos) << e.what();
    }
  }
}
#endif

TEST(ShownNames, ControlCharactersAreEscapedAndLongNamesCut) {
  EXPECT_EQ(ShownName("GAMES\\EGAHEAD.VN4"), "GAMES\\EGAHEAD.VN4");
  // The length of 12 is given because the text holds a NUL. NUL, tab and newline get short
  // escapes, other control characters \x and two digits, and DEL counts as one of them.
  EXPECT_EQ(ShownName(std::string_view("A\0B\tC\nD\x1B[2J\x7F", 12)), "A\\0B\\tC\\nD\\x1B[2J\\x7F");
  // 50u << 20 is 52,428,800 characters, so the name must be cut; both its start and its end stay
  // readable.
  const std::string huge = "LEVEL" + std::string(50u << 20, 'x') + "END.MAP";
  const std::string shown = ShownName(huge);
  EXPECT_LE(shown.size(), kShownNameLength);
  EXPECT_TRUE(shown.starts_with("LEVELxxx"));
  EXPECT_TRUE(shown.ends_with("xxxEND.MAP"));
  EXPECT_NE(shown.find("..."), std::string::npos);
  // Escapes are never cut apart.
  const std::string controls(500, '\x01');
  const std::string cut = ShownName(controls);
  EXPECT_LE(cut.size(), kShownNameLength);
  // The 7 covers one escape (4) and the dots (3); adding what follows the dots gives the full size
  // only if a whole escape stands right before them.
  EXPECT_EQ(cut.find("\\x01...") + 7 + (cut.size() - cut.find("...") - 3), cut.size());
  // Messages of the kit's errors show names the same way.
  FileError error(FileError::Kind::Io, huge, "cannot open");
  // The allowance of 20 covers ": cannot open", which is 13 characters. Only the message is
  // shortened: fileName() still returns the whole name, so code can go on using it.
  EXPECT_LE(std::string(error.what()).size(), kShownNameLength + 20);
  EXPECT_EQ(error.fileName(), huge);
  FormatError format(std::string("BAD\x07NAME"), "too short");
  EXPECT_EQ(std::string(format.what()), "BAD\\x07NAME: too short");
}

}  // namespace
}  // namespace kit

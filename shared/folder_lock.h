#pragma once
// The advisory lock that keeps two runs from writing into one folder at the same time. Every
// program that writes takes the lock of each folder it works in for its whole run, before it
// reads anything there; a second run waits until the first has ended, saying which program it
// waits for. The lock is the system's lock on the file ".kit-lock" in the folder, which holds
// the name and process id of the run that has it and is removed when the run lets it go. The
// lock ends with the run however it ends (a killed run leaves only the file, which the next run
// takes over), and programs the kit starts (the game QOR5 launches, DOSBox) never inherit it.
// A folder in which no lock file can be made (a read-only one) is not locked: nothing can be
// written there anyway.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class FolderLock {
 public:
  // Takes the lock of `folder` (a DOS name; empty: the current folder) for `program`. While
  // another run holds it, `waiting` is told once who that is, then the call waits. A process
  // may take the lock of one folder more than once; it ends with the last holder.
  FolderLock(std::string_view folder, std::string_view program,
             const std::function<void(const std::string&)>& waiting = {});
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return !key_.empty(); }

 private:
  std::filesystem::path key_;  // the folder's real path; empty when not held
};

// What every program starts its work in its folders with: the lock of each (taken in the order
// of their real paths, so that two runs wanting the same folders never wait for each other),
// then the recovery of what a killed run left there (RecoverFolder).
class FolderClaim {
 public:
  FolderClaim(const std::vector<std::string>& folders, std::string_view program,
              const std::function<void(const std::string&)>& waiting = {});

 private:
  std::vector<std::unique_ptr<FolderLock>> locks_;
};

// The text `waiting` is given: "FOLDER is in use by PROGRAM (process N); waiting for it to end".
std::string FolderInUseText(std::string_view folder, std::string_view holder);

// A run that only reads takes no lock, so it never waits for a program at work in the folder,
// and still reads the folder as it stood at one moment, never half of a commit. `read` runs
// between two looks at `folder` (a DOS name; empty: the current folder): at the files
// `watched` names (their sizes, times and identities) and at its journals. When the two looks
// differ, or a commit was under way, `read` runs again, so it keeps what it finds to itself
// until it returns; a failure of `read` counts only when the folder held still meanwhile.
// A folder that does not settle within a few tries (a writer that keeps writing, a journal a
// killed run left) is read under its lock after all, as FolderClaim takes it (`waiting` hears
// whom it waits for, and a killed run's commit is completed first).
void ReadWithoutLock(std::string_view folder, const std::function<bool(std::string_view name)>& watched,
                     std::string_view program, const std::function<void(const std::string&)>& waiting,
                     const std::function<void()>& read);

}  // namespace kit

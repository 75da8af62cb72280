#pragma once
// Files that must change together: a program's output set (an import's archive, header,
// dictionary and DATA.BAK; a map save's MAPTHEAD and MAPTEMP with their backups) is one
// commit. Every new file is written first, each into a temporary beside the file it replaces;
// then a small journal naming them is put into the run's folder, and only then is every
// temporary renamed over its file. A run killed before the journal exists leaves every old
// file (its temporaries are abandoned), one killed after it leaves a journal that the next run
// of any of the programs completes before doing anything else (RecoverFolder), so the folder
// ends up with every file old or every file new.
//
// A journal is a text file ".kit-journal-" + 16 random letters and digits:
//
//   KIT JOURNAL 1
//   home FOLDER                  the run's folder, from this journal's folder ("." itself)
//   entry FOLDER TEMPORARY NAME  one per file: its folder from the run's folder, the
//                                temporary, the file it replaces
//   check HASH                   FNV-1a 64 of every byte before this line, 16 hex digits
//
// Fields are percent-encoded (bytes outside "!".."~", and "%"). When the files lie in more
// than one folder, each of the other folders gets a copy of the journal (with its own home
// line) before the run's folder does: a run that recovers such a folder then knows that its
// temporaries belong to a commit, which it completes when the run's folder holds the journal
// and rolls back when not. While its run lives, every journal and temporary is held open and
// locked, so that a recovery never touches the work of a live run.
//
// A journal is trusted only as far as the files next to it go: every temporary it names must
// exist beside the file it replaces and carry a temporary's name, so a journal planted in a
// folder can do no more than files planted there could.
//
// A run's many separate output files (FileWriter, file_writer.h) need no commit, only each file
// old or new. A file that did not exist is written under its own name, created without any
// permission and given its mode once complete; before it is created, a journal of the run's
// (NewFilesJournal) names it in its folder with a line
//
//   new NAME                     a file being created beside this journal
//
// The recovery removes every file so named that is still unfinished, without any permission
// (a regular file of the user's, no link): a journal planted in a folder can only remove files
// nobody may read or write, which are of no use to anyone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/files.h"

namespace kit {

class FileSet {
 public:
  // `runFolder` (a DOS name, empty: the current folder) keeps the journal.
  explicit FileSet(std::string_view runFolder = {});
  // Without Commit nothing changes: the temporaries are removed.
  ~FileSet();
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // Writes `data` now into a temporary beside the file `name`, with WriteFile's checks (a file
  // the user may not write is refused); a second Add of the same file replaces the first.
  void Add(std::string_view name, std::span<const std::uint8_t> data);
  // The same for a file made piece by piece (WriteFileFrom).
  void AddFrom(std::string_view name, const ByteProducer& produce);
  void Add(std::string_view name, std::string_view text) {
    Add(name, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // The journal is in place: from here on the set counts as made, whatever fails.
  bool committed() const { return state_ != State::Open; }

  // Puts every added file in place as one change; a set can be committed once. A failure
  // before the journal is in place leaves every old file; one after it (a rename refused)
  // leaves the journal, which is completed when this set ends or at the next recovery.
  void Commit();

 private:
  struct Entry {
    std::string name;
    StagedWrite staged;
  };
  enum class State { Open, Committed, Done };
  std::string JournalText(const std::filesystem::path& folder) const;
  void PlaceJournal(const std::filesystem::path& folder);
  void RemoveJournals();

  std::string runFolderName_;
  std::filesystem::path runFolder_;  // real path
  std::vector<Entry> entries_;
  std::string id_;
  std::vector<TemporaryFile> journals_;       // held until the set ends
  std::vector<std::filesystem::path> placed_;  // journals in place, the run folder's last
  State state_ = State::Open;
};

// The journal of the files a run creates in one folder under their own names: each Name puts
// in place of the one before a journal naming the files about to be created. While the object
// lives the journal is held, so that no recovery takes it for a killed run's. Nothing is
// synced: it guards against a killed run, like the files it names, which are not synced either.
class NewFilesJournal {
 public:
  explicit NewFilesJournal(std::filesystem::path folder);  // a real path
  ~NewFilesJournal();                                       // removes the journal
  NewFilesJournal(const NewFilesJournal&) = delete;
  NewFilesJournal& operator=(const NewFilesJournal&) = delete;

  void Name(const std::vector<std::string>& names);  // plain names of the folder
  void Remove();

 private:
  std::filesystem::path folder_, path_;
  std::vector<TemporaryFile> held_;  // the journal in place, at most one
};

// Completes or rolls back every commit a killed run left in `folder` (a DOS name; empty: the
// current folder), then removes the kit's abandoned temporaries there. Every program calls
// this for its folders, holding their locks, before it reads anything in them. A damaged
// journal is a FileError naming it (it is left for the user to look at).
void RecoverFolder(std::string_view folder);

// Whether a plain file name is a journal's (whose commit has not ended while it is there).
bool IsJournalName(std::string_view name);

// Tests stop a run at each step of its commits and recoveries. Steps are counted across the
// process from 1; each is announced (with what it is about to do) before it is taken:
// staging a file, placing a journal, each replacement, removing a journal. With the
// environment variable KIT_STOP_AT_STEP=N the process kills itself, as kill -9 would, before
// step N; with KIT_STEP_LOG=FILE every step is appended to FILE as a line "N what". Only the
// programs of a tree built with its tests read these variables.
namespace journal_steps {
using Hook = std::function<void(int step, std::string_view what)>;
// A hook of the process's own (for tests in the process); an empty one removes it.
void SetHook(Hook hook);
int Count();  // steps taken so far
// Announces a step of another of the kit's writers (FileWriter), counted with the journal's:
// `what` followed by `name` (joined only when someone looks).
void Take(std::string_view what, std::string_view name);
}  // namespace journal_steps

}  // namespace kit

#include "shared/journal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

#include "shared/bytes.h"
#include "shared/dosname.h"
#include "shared/osfile.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalPrefix = ".kit-journal-";
constexpr std::string_view kMagic = "KIT JOURNAL 1";

// ---- Steps

journal_steps::Hook& OwnHook() {
  static journal_steps::Hook hook;
  return hook;
}
// The files of an export are written on a thread of their own, which takes the steps then.
std::atomic<int> g_steps = 0;

#ifdef KIT_FAULT_INJECTION
void KillThisProcess() {
#ifdef _WIN32
  ::TerminateProcess(::GetCurrentProcess(), 128 + 9);
#else
  ::kill(::getpid(), SIGKILL);
#endif
  std::abort();
}

// The kill tests steer the programs of a test build from outside; a build without tests
// never reads these variables.
long StopAt() {
  static const long stopAt = [] {
    const char* v = std::getenv("KIT_STOP_AT_STEP");
    return v ? std::strtol(v, nullptr, 10) : 0;
  }();
  return stopAt;
}
const char* StepLog() {
  static const char* log = std::getenv("KIT_STEP_LOG");
  return log;
}
#endif

void Step(std::string_view what) {
  const int step = ++g_steps;
#ifdef KIT_FAULT_INJECTION
  const long stopAt = StopAt();
  const char* log = StepLog();
  if (log && *log) {
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%d %.*s\n", step, static_cast<int>(what.size()), what.data());
      std::fclose(f);
    }
  }
  if (stopAt > 0 && step == stopAt) KillThisProcess();
#endif
  if (OwnHook()) OwnHook()(step, what);
}

// ---- Paths as journal text

std::string PathText(const fs::path& p) {
#ifdef _WIN32
  const std::u8string u8 = p.generic_u8string();
  return std::string(u8.begin(), u8.end());
#else
  return p.generic_string();
#endif
}

fs::path TextPath(const std::string& text) {
#ifdef _WIN32
  return fs::path(std::u8string(text.begin(), text.end()));
#else
  return fs::path(text);
#endif
}

// Spaces and line ends are encoded too, so a journal line can be split at its spaces and the text
// at its line ends whatever a file is called: "A B%" becomes "A%20B%25".
std::string Encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 0x20 && u < 0x7F && c != '%') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

std::optional<std::string> Decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A "%" needs two digits after it: in "%4" the test is 0 + 2 >= 2, and the text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

bool ExistsAsFile(const fs::path& p) {
  // The status of the entry itself, not of what it links to: a symbolic link does not count as a
  // file, nor does a missing path.
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// ---- Reading a journal

struct JournalEntry {
  fs::path folder;  // from the run's folder
  std::string temporary, name;
};
struct Journal {
  fs::path home;
  std::vector<JournalEntry> entries;
  std::vector<std::string> created;  // files being created beside the journal
};

// A name that passes stays in the folder it is joined to: no separator, no "..", and on Windows no
// colon, which could name a drive or a stream of another file.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos &&
         name.find('\0') == std::string::npos
#ifdef _WIN32
         && name.find(':') == std::string::npos
#endif
      ;
}

std::optional<Journal> ParseJournal(const std::string& text) {
  const std::size_t checkAt = text.rfind("check ");
  if (checkAt == std::string::npos || (checkAt > 0 && text[checkAt - 1] != '\n')) return std::nullopt;
  const std::string checkLine = text.substr(checkAt);
  if (checkLine != "check " + Hex16(Fnv1a(std::string_view(text).substr(0, checkAt))) + "\n") return std::nullopt;
  Journal j;
  bool haveHome = false;
  std::size_t at = 0;
  bool first = true;
  while (at < checkAt) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos || end > checkAt) return std::nullopt;
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    if (first) {
      if (line != kMagic) return std::nullopt;
      first = false;
      continue;
    }
    std::vector<std::string> fields;
    for (std::size_t p = 0; p <= line.size();) {
      std::size_t q = line.find(' ', p);
      if (q == std::string_view::npos) q = line.size();
      fields.emplace_back(line.substr(p, q - p));
      p = q + 1;
    }
    if (fields[0] == "home" && fields.size() == 2 && !haveHome) {
      auto home = Decode(fields[1]);
      if (!home || home->empty()) return std::nullopt;
      j.home = TextPath(*home);
      haveHome = true;
    } else if (fields[0] == "entry" && fields.size() == 4) {
      auto folder = Decode(fields[1]), temporary = Decode(fields[2]), name = Decode(fields[3]);
      if (!folder || !temporary || !name || folder->empty()) return std::nullopt;
      // The temporary must be one of the kit's, the file a plain name of the same folder.
      if (!IsPlainName(*temporary) || !IsTemporaryName(*temporary) || !IsPlainName(*name) || IsTemporaryName(*name) ||
          IsJournalName(*name))
        return std::nullopt;
      j.entries.push_back({TextPath(*folder), std::move(*temporary), std::move(*name)});
    } else if (fields[0] == "new" && fields.size() == 2) {
      auto name = Decode(fields[1]);
      if (!name || !IsPlainName(*name) || IsTemporaryName(*name) || IsJournalName(*name)) return std::nullopt;
      j.created.push_back(std::move(*name));
    } else {
      return std::nullopt;
    }
  }
  if (first || !haveHome) return std::nullopt;
  return j;
}

void RemoveQuietly(const fs::path& p) {
  std::string ignored;
  os::RemovePath(p, ignored);
}

// Puts a committed journal's files in place; the temporaries already renamed are gone. A
// commit puts a copy of its journal into every other folder it writes, before the run
// folder's: an entry of a folder without one is none of this commit's, and its folder is left
// alone, as is a temporary some live run holds.
void Complete(const Journal& j, const fs::path& runFolder, const std::string& journalName) {
  const fs::path home = runFolder.lexically_normal();
  std::vector<fs::path> folders;
  for (const JournalEntry& e : j.entries) {
    const fs::path folder = (runFolder / e.folder).lexically_normal();
    if (folder != home && !ExistsAsFile(folder / dos::ToPath(journalName))) continue;
    const fs::path temporary = folder / dos::ToPath(e.temporary), target = folder / dos::ToPath(e.name);
    // Noted before the temporary is looked at, so a folder whose files were all renamed earlier
    // still gets flushed and loses its journal copy.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    // A missing temporary means its rename was already made. This is what lets a recovery that was
    // itself interrupted be run again.
    if (!ExistsAsFile(temporary) || !IsAbandoned(temporary)) continue;
    Step("recover: replace " + e.name);
    if (auto failure = os::ReplaceByRename(temporary, target)) {
      if (!ExistsAsFile(temporary)) continue;  // another recovery was quicker
      throw FileError(FileError::Kind::Io, dos::ToName(target), "cannot complete an interrupted write: " + *failure);
    }
    dos::NoteCreated(target);
  }
  // The renames must be on disk before the journals go; otherwise a power failure could undo a
  // rename with no journal left to repeat it.
  for (const fs::path& folder : folders) os::SyncFolder(folder);
  // The copies first: while the run folder's journal exists, the commit counts as made.
  for (const fs::path& folder : folders) {
    if (folder == home) continue;
    Step("recover: remove a journal copy");
    RemoveQuietly(folder / dos::ToPath(journalName));
  }
  Step("recover: remove the journal");
  RemoveQuietly(runFolder / dos::ToPath(journalName));
}

}  // namespace

bool IsJournalName(std::string_view name) {
  return name.size() > kJournalPrefix.size() && dos::StartsWithIgnoringCase(name, kJournalPrefix) &&
         name.find_first_of("\\/") == std::string_view::npos;
}

// ---- FileSet

FileSet::FileSet(std::string_view runFolder) : runFolderName_(runFolder) {}

FileSet::~FileSet() {
  if (state_ == State::Committed) {
    // A commit that failed after its journal was placed: once the journal is no longer held,
    // the recovery finishes what it can; what it cannot, the next run will.
    for (Entry& e : entries_) e.staged.temporary.HandOver();
    // The set has to let go of its files first: the recovery passes over what a live run holds,
    // and this process would count as one.
    entries_.clear();
    journals_.clear();
    // The recovery can throw, and an exception leaving a destructor would end the program.
    try {
      RecoverFolder(dos::ToName(runFolder_));
    } catch (...) {
      // The journal stays for the next run.
    }
    return;
  }
  if (state_ == State::Open) {
    // Nothing was committed: journal copies already placed go, the temporaries go with
    // their objects.
    for (const fs::path& p : placed_) RemoveQuietly(p);
  }
}

void FileSet::Add(std::string_view name, std::span<const std::uint8_t> data) {
  AddFrom(name, [data](const ByteSink& sink) { sink(data); });
}

void FileSet::AddFrom(std::string_view name, const ByteProducer& produce) {
  if (state_ != State::Open) throw std::logic_error("FileSet: Add after Commit");
  Step("stage " + std::string(name));
  StagedWrite staged = StageWriteFrom(name, produce);
  // The commit syncs it: its data may go to disk while the next files are made.
  staged.temporary.file().StartSync();
  for (Entry& e : entries_) {
    if (e.staged.target == staged.target) {
      e.staged = std::move(staged);
      e.name = std::string(name);
      return;
    }
  }
  entries_.push_back({std::string(name), std::move(staged)});
}

std::string FileSet::JournalText(const fs::path& folder) const {
  std::string text(kMagic);
  text += "\n";
  // Needs the real paths Commit has set, since folders are compared as text. With the run in
  // /g/run and a file in /g/maps, the copy in /g/maps says home "../run" and the entry says
  // "../maps".
  fs::path home = folder == runFolder_ ? fs::path(".") : runFolder_.lexically_relative(folder);
  // There is no relative path between two Windows drives, for example. The full path is stored
  // then, and joining it to a folder when reading gives the full path back.
  if (home.empty()) home = runFolder_;
  text += "home " + Encode(PathText(home)) + "\n";
  for (const Entry& e : entries_) {
    const fs::path target = e.staged.target;
    fs::path from = target.parent_path() == runFolder_ ? fs::path(".") : target.parent_path().lexically_relative(runFolder_);
    if (from.empty()) from = target.parent_path();
    text += "entry " + Encode(PathText(from)) + " " + Encode(dos::ToName(e.staged.temporary.path().filename())) + " " +
            Encode(dos::ToName(target.filename())) + "\n";
  }
  text += "check " + Hex16(Fnv1a(text)) + "\n";
  return text;
}

void FileSet::PlaceJournal(const fs::path& folder) {
  const std::string text = JournalText(folder);
  TemporaryFile journal = TemporaryFile::Create(folder, dos::ToName(folder / dos::ToPath(std::string(kJournalPrefix) + id_)));
  journal.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // Flushed before the rename, so that a journal found under its final name has its whole text
  // even after a power failure.
  journal.Sync();
  const fs::path name = folder / dos::ToPath(std::string(kJournalPrefix) + id_);
  Step(folder == runFolder_ ? "place the journal" : "place a journal copy");
  journal.PutInPlace(name);
  os::SyncFolder(folder);
  placed_.push_back(name);
  // Kept rather than closed, so that another run's recovery sees that this commit is still alive.
  journals_.push_back(std::move(journal));
}

void FileSet::RemoveJournals() {
  // The copies first, the run folder's journal (placed last) at the end.
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    const bool last = i + 1 == placed_.size();
    Step(last ? "remove the journal" : "remove a journal copy");
    // A journal that cannot be removed does no harm: the next recovery finds no temporaries left
    // to rename and tries the removal again.
    RemoveQuietly(placed_[i]);
  }
}

void FileSet::Commit() {
  if (state_ != State::Open) throw std::logic_error("FileSet: committed twice");
  if (entries_.empty()) {
    state_ = State::Done;
    return;
  }
  auto folder = RealFolder(runFolderName_);
  if (!folder) throw FileError(FileError::Kind::NotFound, runFolderName_, "the folder does not exist");
  runFolder_ = *folder;
  // The journals in all folders share this id and so their file name, by which a recovery matches
  // a copy to the journal in the run's folder.
  id_ = RandomLetters(16);
  for (Entry& e : entries_) {
    auto real = os::RealPath(e.staged.target.parent_path().empty() ? fs::path(".") : e.staged.target.parent_path());
    if (!real) throw FileError(FileError::Kind::NotFound, e.name, "its folder does not exist");
    // Real paths make two spellings of one folder equal in the comparisons below and in
    // JournalText.
    e.staged.target = *real / e.staged.target.filename();
    // The new contents reach the disk before any journal names them; a recovery could otherwise
    // put a half-written file in place.
    e.staged.temporary.Sync();
  }
  // Journal copies in the other folders, then the run folder's journal: the commit.
  std::vector<fs::path> others;
  // Each other folder is listed once: files in /g/run, /g/maps and /g/maps give one copy and the
  // run folder's journal.
  for (const Entry& e : entries_) {
    const fs::path f = e.staged.target.parent_path();
    if (f != runFolder_ && std::find(others.begin(), others.end(), f) == others.end()) others.push_back(f);
  }
  // The order matters. A run killed among the copies is rolled back, as the run's folder has no
  // journal yet. Were that one placed first, a recovery would skip the folders still without a
  // copy and leave their files old.
  for (const fs::path& f : others) PlaceJournal(f);
  PlaceJournal(runFolder_);
  // From here an exception leaves the set committed, and the destructor finishes the renames
  // instead of undoing them.
  state_ = State::Committed;

  for (Entry& e : entries_) {
    Step("replace " + e.name);
    e.staged.temporary.PutInPlace(e.staged.target);
    dos::NoteCreated(e.staged.target);
  }
  // As in the recovery, the renames are flushed in each folder before the first journal goes.
  os::SyncFolder(runFolder_);
  for (const fs::path& f : others) os::SyncFolder(f);
  RemoveJournals();
  state_ = State::Done;
}

// ---- Recovery

void RecoverFolder(std::string_view folder) {
  auto real = RealFolder(folder);
  if (!real) return;
  // One look at the folder finds the journals and the temporaries.
  std::vector<fs::path> journals, temporaries;
  os::ForEachEntry(*real, [&](std::string_view name) {
    if (IsJournalName(name)) {
      fs::path path = *real / dos::ToPath(name);
      if (ExistsAsFile(path)) journals.push_back(std::move(path));
    }
    if (IsTemporaryName(name)) temporaries.push_back(*real / dos::ToPath(name));
  });
  std::sort(journals.begin(), journals.end());

  for (const fs::path& path : journals) {
    if (!IsAbandoned(path)) continue;  // a live run's commit
    const std::string name = dos::ToName(path);
    std::string text, error;
    auto file = os::File::OpenExisting(path, error);
    if (!file || !file->ReadAll(text, error))
      throw FileError(FileError::Kind::Io, name, "cannot read an interrupted run's journal: " + error);
    file->Close();
    auto journal = ParseJournal(text);
    if (!journal)
      throw FileError(FileError::Kind::Io, name,
                      "this journal of an interrupted run is damaged, so the files it names may be partly old and "
                      "partly new; check them, then delete the journal");
    const std::string journalName = dos::ToName(path.filename());
    // What the run was creating here when it ended: those not finished go.
    for (const std::string& name : journal->created) {
      const fs::path file = *real / dos::ToPath(name);
      if (!os::IsUnfinishedFile(file)) continue;
      Step("recover: remove the unfinished " + name);
      RemoveQuietly(file);
    }
    const bool home = journal->home == fs::path(".");
    const fs::path runFolder = home ? *real : (*real / journal->home).lexically_normal();
    if (home || ExistsAsFile(runFolder / path.filename())) {
      Complete(*journal, runFolder, journalName);
    } else {
      // The run's folder has no journal: the commit was never made (or has been completed).
      // The copy goes; its temporaries are abandoned ones.
      Step("recover: remove a journal copy");
      RemoveQuietly(path);
    }
  }
  // The temporaries left now no run holds (those of completed commits are gone).
  for (const fs::path& path : temporaries) {
    if (!ExistsAsFile(path) || !IsAbandoned(path)) continue;
    RemoveQuietly(path);
  }
}

// ---- NewFilesJournal

NewFilesJournal::NewFilesJournal(fs::path folder) : folder_(std::move(folder)) {}

NewFilesJournal::~NewFilesJournal() { Remove(); }

void NewFilesJournal::Name(const std::vector<std::string>& names) {
  if (path_.empty()) path_ = folder_ / dos::ToPath(std::string(kJournalPrefix) + RandomLetters(16));
  std::string text(kMagic);
  text += "\nhome .\n";
  for (const std::string& name : names) text += "new " + Encode(name) + "\n";
  text += "check " + Hex16(Fnv1a(text)) + "\n";
  TemporaryFile journal = TemporaryFile::Create(folder_, dos::ToName(path_));
  journal.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  Step("place the journal of new files");
  journal.PutInPlace(path_);
  held_.clear();
  held_.push_back(std::move(journal));
}

void NewFilesJournal::Remove() {
  if (held_.empty()) return;
  Step("remove the journal of new files");
  RemoveQuietly(path_);
  held_.clear();
}

namespace journal_steps {
void SetHook(Hook hook) { OwnHook() = std::move(hook); }
int Count() { return g_steps; }
void Take(std::string_view what, std::string_view name) {
  // Thousands of files a run: the text is made only for someone who looks.
#ifdef KIT_FAULT_INJECTION
  const bool told = StopAt() > 0 || StepLog();
#else
  const bool told = false;
#endif
  if (!told && !OwnHook()) {
    ++g_steps;
    return;
  }
  Step(std::string(what) + std::string(name));
}
}  // namespace journal_steps

}  // namespace kit

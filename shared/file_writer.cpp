#include "shared/file_writer.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/osfile.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

// A batch: enough files that its journal costs nothing beside them, few enough that the first
// are on disk while the caller converts the next. Batches are cut from the files in the order
// given, growing from 8 files after a Flush to 1024, and whole but for the last before a
// Flush, so that a run takes the same steps each time.
constexpr std::size_t kFirstBatchFiles = 8, kBatchFiles = 1024;
constexpr std::size_t kBatchBytes = std::size_t{8} << 20;
// The files the finishing thread takes at once while the writing goes on.
constexpr std::size_t kFinishRun = 16;
// The caller waits while this much is queued.
constexpr std::size_t kQueuedBytes = std::size_t{32} << 20;

// A DOS name cut before its last separator: the folder part (with the separator) and the name.
std::pair<std::string_view, std::string_view> CutName(std::string_view name) {
  const std::size_t at = name.find_last_of("\\/");
  if (at == std::string_view::npos) return {std::string_view(), name};
  return {name.substr(0, at + 1), name.substr(at + 1)};
}

}  // namespace

struct FileWriter::Created {
  os::File file;
  fs::path target;
  std::string name;
  Bytes data;
};

struct FileWriter::Folder {
  std::string name;  // as FolderAndName gives it
  fs::path path;
  bool unfinished = false;  // new files are created unfinished here
  bool shown = false;       // a file created so has shown that the folder keeps permissions
  std::optional<NewFilesJournal> journal;
};

FileWriter::FileWriter(Mode mode) : mode_(mode) {
  if (mode_ != Background) return;
  thread_ = std::thread([this] { Run(); });
  finisher_ = std::thread([this] { RunFinish(); });
}

FileWriter::~FileWriter() {
  try {
    Flush();
  } catch (...) {
    // The caller flushes when it wants the failure.
  }
  if (mode_ != Background) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  finish_.notify_one();
  thread_.join();
  finisher_.join();
}

std::size_t FileWriter::NextBatch() {
  // The batch grows with the queue, each file looked at once.
  const std::size_t most = std::min(kBatchFiles, kFirstBatchFiles << std::min<std::size_t>(batches_, 7));
  while (batchFiles_ < queue_.size() && batchFiles_ < most && batchBytes_ < kBatchBytes)
    batchBytes_ += queue_[batchFiles_++].data.size();
  const bool whole = batchFiles_ == most || batchBytes_ >= kBatchBytes;
  return whole || flushing_ || stopping_ ? batchFiles_ : 0;
}

std::vector<FileWriter::Item> FileWriter::TakeBatch(std::size_t n) {
  std::vector<Item> batch;
  batch.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    queuedBytes_ -= queue_.front().data.size();
    batch.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  batchFiles_ = batchBytes_ = 0;
  ++batches_;
  return batch;
}

void FileWriter::DropQueue() {
  queue_.clear();
  queuedBytes_ = batchFiles_ = batchBytes_ = 0;
}

void FileWriter::Fail(std::exception_ptr failure) {
  if (!failure_) failure_ = failure;
  // The first failure ends the writing: what was queued after it is dropped.
  DropQueue();
  idle_.notify_all();
}

void FileWriter::Then(std::function<void()> action) { Queue({std::string(), Bytes(), std::move(action)}); }

void FileWriter::Write(std::string name, Bytes data) { Queue({std::move(name), std::move(data), nullptr}); }

void FileWriter::Queue(Item item) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (mode_ == Background) idle_.wait(lock, [&] { return queuedBytes_ < kQueuedBytes || failure_; });
  if (failure_) {
    thrown_ = true;
    std::rethrow_exception(failure_);
  }
  queuedBytes_ += item.data.size();
  queue_.push_back(std::move(item));
  const std::size_t n = NextBatch();
  if (mode_ == Background) {
    lock.unlock();
    if (n) work_.notify_one();
    return;
  }
  if (!n) return;
  std::vector<Item> batch = TakeBatch(n);
  lock.unlock();
  try {
    WriteBatch(batch);
  } catch (...) {
    lock.lock();
    Fail(std::current_exception());
    thrown_ = true;
    throw;
  }
}

void FileWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  flushing_ = true;
  if (mode_ == Background) {
    work_.notify_one();
    idle_.wait(lock, [&] { return !flushing_ && unfinished_ == 0; });
  } else {
    try {
      while (const std::size_t n = NextBatch()) {
        std::vector<Item> batch = TakeBatch(n);
        lock.unlock();
        WriteBatch(batch);
        lock.lock();
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      DropQueue();
      flushing_ = false;
      batches_ = 0;
      RemoveJournals();
      throw;
    }
    flushing_ = false;
  }
  // Nothing is being written now.
  batches_ = 0;
  RemoveJournals();
  if (failure_) {
    const std::exception_ptr failure = failure_;
    const bool thrown = thrown_;
    failure_ = nullptr;
    thrown_ = finishFailed_ = false;
    if (!thrown) std::rethrow_exception(failure);
  }
}

void FileWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return NextBatch() > 0 || (queue_.empty() && (flushing_ || stopping_)); });
    if (queue_.empty()) {
      if (stopping_) return;
      // Flushing: the files handed over are finished before the caller goes on.
      flushing_ = false;
      finish_.notify_one();
      idle_.notify_all();
      continue;
    }
    const bool full = queuedBytes_ >= kQueuedBytes;
    std::vector<Item> batch = TakeBatch(NextBatch());
    writing_ = true;
    lock.unlock();
    if (full) idle_.notify_all();
    std::exception_ptr failure;
    try {
      WriteBatch(batch);
    } catch (...) {
      failure = std::current_exception();
    }
    batch.clear();
    lock.lock();
    // Between batches the finishing thread takes whatever was handed over.
    writing_ = false;
    finish_.notify_one();
    if (failure) Fail(failure);
  }
}

void FileWriter::RunFinish() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A run of files at once, so that the threads meet seldom.
    finish_.wait(lock, [&] {
      return stopping_ || (!created_.empty() && (created_.size() >= kFinishRun || !writing_ || draining_));
    });
    if (created_.empty()) return;
    std::deque<std::unique_ptr<Created>> run;
    run.swap(created_);
    draining_ = false;
    const bool failedBefore = finishFailed_;
    lock.unlock();
    std::exception_ptr failure;
    for (std::unique_ptr<Created>& file : run) {
      if (failedBefore || failure) {
        // The writing ended with a file that could not be written: those created after it
        // are taken away.
        file->file.Close();
        std::string ignored;
        os::RemovePath(file->target, ignored);
        continue;
      }
      try {
        Finish(*file);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    const std::size_t count = run.size();
    run.clear();
    lock.lock();
    if (failure) {
      finishFailed_ = true;
      Fail(failure);
    }
    unfinished_ -= count;
    if (unfinished_ == 0) idle_.notify_all();
  }
}

void FileWriter::Finish(Created& c) {
  std::string error;
  if (!c.file.WriteAll(c.data, error) || !c.file.Finish(error)) {
    c.file.Close();
    std::string ignored;
    os::RemovePath(c.target, ignored);
    throw FileError(FileError::Kind::Io, c.name, "write failed: " + error);
  }
  c.file.Close();
}

void FileWriter::WaitFinished() {
  if (mode_ != Background) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (unfinished_ > 0) {
    draining_ = true;
    finish_.notify_one();
    idle_.wait(lock, [&] { return unfinished_ == 0; });
  }
  if (failure_) std::rethrow_exception(failure_);
}

FileWriter::Folder& FileWriter::FolderAt(const fs::path& path) {
  std::string name = dos::ToName(path);
  std::unique_ptr<Folder>& folder = folders_[name];
  if (!folder) {
    folder = std::make_unique<Folder>();
    folder->name = std::move(name);
    folder->path = path;
    folder->unfinished = os::MakesUnfinishedFiles(path);
  }
  return *folder;
}

void FileWriter::WriteBatch(std::vector<Item>& batch) {
  // The files of the batch that do not exist yet, named in their folders' journals before any
  // is created. Most names of a batch share a folder, which is looked up once. A new name is
  // noted in its folder's listing at once, so that a name given twice is new the first time.
  std::vector<fs::path> targets(batch.size());
  std::vector<Folder*> newIn(batch.size(), nullptr);
  std::map<Folder*, std::vector<std::string>> named;
  std::unordered_map<std::string, Folder*> places;  // by the folder part of the names
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const std::string& name = batch[i].name;
    if (batch[i].action || !dos::IsUsableName(name)) continue;
    const auto [folderPart, filePart] = CutName(name);
    if (filePart.empty() || filePart == "." || filePart == "..") continue;  // WriteFile's to judge
    auto place = places.find(std::string(folderPart));
    if (place == places.end()) {
      const fs::path path = folderPart.empty() ? fs::path() : dos::PathForWriting(folderPart);
      place = places.emplace(folderPart, &FolderAt(path)).first;
    }
    Folder* folder = place->second;
    if (!folder->unfinished) continue;
    bool exists = false;
    targets[i] = dos::PathInFolder(folder->path, filePart, &exists);
    if (exists) continue;
    // A name that is not there is spelt as given.
    std::string fileName(filePart);
    dos::NoteCreated(folder->name, fileName);
    newIn[i] = folder;
    named[folder].push_back(std::move(fileName));
  }
  // The journals name the files still unfinished: those of the batch before are finished
  // first.
  if (!named.empty()) WaitFinished();
  for (auto& [folder, names] : named) {
    try {
      if (!folder->journal) folder->journal.emplace(folder->path);
      folder->journal->Name(names);
    } catch (const FileError&) {
      // No journal there: the folder's new files go through temporaries, whose failures
      // name the files.
      folder->unfinished = false;
    }
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    Item& item = batch[i];
    if (item.action) {
      // In turn: after the files before it are finished too.
      WaitFinished();
      item.action();
      continue;
    }
    journal_steps::Take("write ", item.name);
    if (newIn[i] && newIn[i]->unfinished) {
      WriteNew(item, targets[i], *newIn[i]);
    } else {
      // A file of this run's may be finished only now.
      WaitFinished();
      WriteFile(item.name, item.data);
    }
  }
}

void FileWriter::WriteNew(Item& item, const fs::path& target, Folder& folder) {
  std::string error;
  std::optional<os::File> file = os::File::CreateUnfinished(target, error);
  if (file && !folder.shown) {
    if (!file->ShowsUnfinished()) {
      // A file system without permissions: nothing would tell an unfinished file.
      folder.unfinished = false;
      file.reset();
      os::RemovePath(target, error);
    }
    folder.shown = true;
  }
  if (!file) {
    // Made meanwhile, or not to be made so: the usual way, with its checks and messages.
    WaitFinished();
    WriteFile(item.name, item.data);
    return;
  }
  auto created = std::make_unique<Created>(Created{std::move(*file), target, item.name, std::move(item.data)});
  if (mode_ != Background) {
    // In turn the file is finished at once; a step before that lets tests stop a run at an
    // unfinished file.
    journal_steps::Take("finish ", item.name);
    Finish(*created);
    return;
  }
  bool run = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (finishFailed_) {
      // The writing ended with an earlier file: this one goes as the rest after it did.
      created->file.Close();
      std::string ignored;
      os::RemovePath(target, ignored);
      std::rethrow_exception(failure_);
    }
    created_.push_back(std::move(created));
    ++unfinished_;
    run = created_.size() >= kFinishRun;
  }
  if (run) finish_.notify_one();
}

void FileWriter::RemoveJournals() {
  for (auto& [path, folder] : folders_)
    if (folder->journal) folder->journal->Remove();
}

}  // namespace kit

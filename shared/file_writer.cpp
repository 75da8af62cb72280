#include "shared/file_writer.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/osfile.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

// A batch: enough files that its journal costs nothing beside them, few enough that the first
// are on disk while the caller converts the next. Batches are cut from the files in the order
// given, growing from 8 files after a Flush to 64, and whole but for the last before a Flush,
// so that a run takes the same steps each time.
constexpr std::size_t kFirstBatchFiles = 8, kBatchFiles = 64;
constexpr std::size_t kBatchBytes = std::size_t{8} << 20;
// The files the finishing thread takes at once while the writing goes on.
constexpr std::size_t kFinishRun = 16;
// The caller waits while this much is queued.
constexpr std::size_t kQueuedBytes = std::size_t{32} << 20;

}  // namespace

struct FileWriter::Written {
  os::File file;
  fs::path target;
  std::string name;
};

struct FileWriter::Folder {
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

std::size_t FileWriter::NextBatch() const {
  const std::size_t most = std::min(kBatchFiles, kFirstBatchFiles << std::min<std::size_t>(batches_, 3));
  std::size_t n = 0, bytes = 0;
  while (n < queue_.size() && n < most && bytes < kBatchBytes) bytes += queue_[n++].data.size();
  const bool whole = n == most || bytes >= kBatchBytes;
  return whole || flushing_ || stopping_ ? n : 0;
}

std::deque<FileWriter::Item> FileWriter::TakeBatch(std::size_t n) {
  std::deque<Item> batch;
  for (std::size_t i = 0; i < n; ++i) {
    queuedBytes_ -= queue_.front().data.size();
    batch.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  ++batches_;
  return batch;
}

void FileWriter::Fail(std::exception_ptr failure) {
  if (!failure_) failure_ = failure;
  // The first failure ends the writing: what was queued after it is dropped.
  queue_.clear();
  queuedBytes_ = 0;
  idle_.notify_all();
}

void FileWriter::Write(std::string name, Bytes data) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (mode_ == Background) idle_.wait(lock, [&] { return queuedBytes_ < kQueuedBytes || failure_; });
  if (failure_) {
    thrown_ = true;
    std::rethrow_exception(failure_);
  }
  queuedBytes_ += data.size();
  queue_.push_back({std::move(name), std::move(data)});
  const std::size_t n = NextBatch();
  if (mode_ == Background) {
    lock.unlock();
    if (n) work_.notify_one();
    return;
  }
  if (n) {
    std::deque<Item> batch = TakeBatch(n);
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
        std::deque<Item> batch = TakeBatch(n);
        lock.unlock();
        WriteBatch(batch);
        lock.lock();
      }
    } catch (...) {
      queue_.clear();
      queuedBytes_ = 0;
      flushing_ = false;
      batches_ = 0;
      RemoveJournals();
      throw;
    }
    flushing_ = false;
  }
  // Nothing is being written now, and every new file is finished.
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
      writing_ = false;
      finish_.notify_one();
      idle_.notify_all();
      continue;
    }
    const bool waited = queuedBytes_ >= kQueuedBytes;
    std::deque<Item> batch = TakeBatch(NextBatch());
    writing_ = true;
    lock.unlock();
    if (waited) idle_.notify_all();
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
      return stopping_ || (!written_.empty() && (written_.size() >= kFinishRun || !writing_ || draining_));
    });
    if (written_.empty()) return;
    std::deque<std::unique_ptr<Written>> run;
    run.swap(written_);
    draining_ = false;
    const bool failedBefore = finishFailed_;
    lock.unlock();
    std::exception_ptr failure;
    for (std::unique_ptr<Written>& file : run) {
      if (failedBefore || failure) {
        // After a file that could not be finished, the ones written after it are taken away:
        // the writing ended with that file.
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

void FileWriter::Finish(Written& w) {
  std::string error;
  if (!w.file.Finish(error)) {
    w.file.Close();
    std::string ignored;
    os::RemovePath(w.target, ignored);
    throw FileError(FileError::Kind::Io, w.name, "write failed: " + error);
  }
  w.file.Close();
}

void FileWriter::WriteBatch(std::deque<Item>& batch) {
  // The files of the batch that do not exist yet, named in their folders' journals before any
  // is created. A name given twice is new the first time only.
  std::vector<fs::path> targets(batch.size());
  std::vector<Folder*> newIn(batch.size(), nullptr);
  std::map<Folder*, std::vector<std::string>> named;
  std::unordered_set<std::string> created;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const std::string& name = batch[i].name;
    if (!dos::IsUsableName(name)) continue;
    bool exists = false;
    targets[i] = dos::PathForWriting(name, {}, &exists);
    if (exists || !created.insert(dos::ToName(targets[i])).second) continue;
    auto [folderName, fileName] = dos::FolderAndName(targets[i]);
    std::unique_ptr<Folder>& folder = folders_[folderName];
    if (!folder) {
      folder = std::make_unique<Folder>();
      folder->path = dos::ToPath(folderName);
      folder->unfinished = os::MakesUnfinishedFiles(folder->path);
    }
    if (!folder->unfinished) continue;
    newIn[i] = folder.get();
    named[folder.get()].push_back(std::move(fileName));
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
    const Item& item = batch[i];
    journal_steps::Take("write ", item.name);
    if (newIn[i] && newIn[i]->unfinished) {
      WriteNew(item, targets[i], *newIn[i]);
    } else {
      // A file this run made may be finished only now.
      WaitFinished();
      WriteFile(item.name, item.data);
    }
  }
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

void FileWriter::WriteNew(const Item& item, const fs::path& target, Folder& folder) {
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
    WriteFile(item.name, item.data);
    return;
  }
  if (!file->WriteAll(item.data, error)) {
    file.reset();
    std::string ignored;
    os::RemovePath(target, ignored);
    throw FileError(FileError::Kind::Io, item.name, "write failed: " + error);
  }
  dos::NoteCreated(target);
  journal_steps::Take("finish ", item.name);
  auto written = std::make_unique<Written>(Written{std::move(*file), target, item.name});
  if (mode_ != Background) {
    Finish(*written);
    return;
  }
  bool run = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (finishFailed_) {
      // The finishing stopped at an earlier file: this one goes as the rest after it did.
      written->file.Close();
      std::string ignored;
      os::RemovePath(target, ignored);
      std::rethrow_exception(failure_);
    }
    written_.push_back(std::move(written));
    ++unfinished_;
    run = written_.size() >= kFinishRun;
  }
  if (run) finish_.notify_one();
}

void FileWriter::RemoveJournals() {
  for (auto& [path, folder] : folders_)
    if (folder->journal) folder->journal->Remove();
}

}  // namespace kit

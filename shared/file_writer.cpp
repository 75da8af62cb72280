#include "shared/file_writer.h"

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
// given, whole but for the last before a Flush, so that a run takes the same steps each time.
constexpr std::size_t kBatchFiles = 64;
constexpr std::size_t kBatchBytes = std::size_t{8} << 20;
// The caller waits while this much is queued.
constexpr std::size_t kQueuedBytes = std::size_t{32} << 20;

}  // namespace

struct FileWriter::Folder {
  fs::path path;
  bool unfinished = false;  // new files are created unfinished here
  bool shown = false;       // a file created so has shown that the folder keeps permissions
  std::optional<NewFilesJournal> journal;
};

FileWriter::FileWriter(Mode mode) : mode_(mode) {
  if (mode_ == Background) thread_ = std::thread([this] { Run(); });
}

FileWriter::~FileWriter() {
  try {
    Flush();
  } catch (...) {
    // The caller flushes when it wants the failure.
  }
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
}

std::size_t FileWriter::NextBatch() const {
  std::size_t n = 0, bytes = 0;
  while (n < queue_.size() && n < kBatchFiles && bytes < kBatchBytes) bytes += queue_[n++].data.size();
  const bool whole = n == kBatchFiles || bytes >= kBatchBytes;
  return whole || flushing_ || stopping_ ? n : 0;
}

std::deque<FileWriter::Item> FileWriter::TakeBatch(std::size_t n) {
  std::deque<Item> batch;
  for (std::size_t i = 0; i < n; ++i) {
    queuedBytes_ -= queue_.front().data.size();
    batch.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  return batch;
}

void FileWriter::Write(std::string name, Bytes data) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (mode_ == Background) changed_.wait(lock, [&] { return queuedBytes_ < kQueuedBytes || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  queuedBytes_ += data.size();
  queue_.push_back({std::move(name), std::move(data)});
  if (mode_ == Background) {
    lock.unlock();
    changed_.notify_all();
    return;
  }
  if (const std::size_t n = NextBatch()) {
    std::deque<Item> batch = TakeBatch(n);
    lock.unlock();
    WriteBatch(batch);
  }
}

void FileWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  flushing_ = true;
  if (mode_ == Background) {
    changed_.notify_all();
    changed_.wait(lock, [&] { return !flushing_; });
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
      RemoveJournals();
      throw;
    }
    flushing_ = false;
  }
  // Nothing is being written now.
  RemoveJournals();
  if (failure_) {
    const std::exception_ptr failure = failure_;
    failure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

void FileWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return NextBatch() > 0 || (queue_.empty() && (flushing_ || stopping_)); });
    if (queue_.empty()) {
      if (stopping_) return;
      flushing_ = false;
      changed_.notify_all();
      continue;
    }
    std::deque<Item> batch = TakeBatch(NextBatch());
    lock.unlock();
    changed_.notify_all();
    std::exception_ptr failure;
    try {
      WriteBatch(batch);
    } catch (...) {
      failure = std::current_exception();
    }
    batch.clear();
    lock.lock();
    if (failure) {
      // The first failure ends the writing: what was queued after it is dropped.
      failure_ = failure;
      queue_.clear();
      queuedBytes_ = 0;
    }
    changed_.notify_all();
  }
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
    if (newIn[i] && newIn[i]->unfinished)
      WriteNew(item, targets[i], *newIn[i]);
    else
      WriteFile(item.name, item.data);
  }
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
  auto fail = [&](const std::string& what) {
    file.reset();
    std::string ignored;
    os::RemovePath(target, ignored);
    throw FileError(FileError::Kind::Io, item.name, "write failed: " + what);
  };
  if (!file->WriteAll(item.data, error)) fail(error);
  journal_steps::Take("finish ", item.name);
  if (!file->Finish(error)) fail(error);
  file->Close();
  dos::NoteCreated(target);
}

void FileWriter::RemoveJournals() {
  for (auto& [path, folder] : folders_)
    if (folder->journal) folder->journal->Remove();
}

}  // namespace kit

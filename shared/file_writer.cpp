#include "shared/file_writer.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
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
// given, growing from 8 files after a Flush to 1024, and whole but for the last before a
// Flush, so that a run takes the same steps each time.
constexpr std::size_t kFirstBatchFiles = 8, kBatchFiles = 1024;
constexpr std::size_t kBatchBytes = std::size_t{8} << 20;
// The caller waits while this much is queued.
constexpr std::size_t kQueuedBytes = std::size_t{32} << 20;

// A DOS name cut before its last separator: the folder part (with the separator) and the name.
std::pair<std::string_view, std::string_view> CutName(std::string_view name) {
  const std::size_t at = name.find_last_of("\\/");
  if (at == std::string_view::npos) return {std::string_view(), name};
  return {name.substr(0, at + 1), name.substr(at + 1)};
}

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
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
}

std::size_t FileWriter::NextBatch() const {
  const std::size_t most = std::min(kBatchFiles, kFirstBatchFiles << std::min<std::size_t>(batches_, 7));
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
  if (!n) return;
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

void FileWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  flushing_ = true;
  if (mode_ == Background) {
    work_.notify_one();
    idle_.wait(lock, [&] { return !flushing_; });
  } else {
    try {
      while (const std::size_t n = NextBatch()) {
        std::deque<Item> batch = TakeBatch(n);
        lock.unlock();
        WriteBatch(batch);
        lock.lock();
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      queue_.clear();
      queuedBytes_ = 0;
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
    thrown_ = false;
    if (!thrown) std::rethrow_exception(failure);
  }
}

void FileWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return NextBatch() > 0 || (queue_.empty() && (flushing_ || stopping_)); });
    if (queue_.empty()) {
      if (stopping_) return;
      flushing_ = false;
      idle_.notify_all();
      continue;
    }
    const bool full = queuedBytes_ >= kQueuedBytes;
    std::deque<Item> batch = TakeBatch(NextBatch());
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
    if (failure) Fail(failure);
  }
}

void FileWriter::WriteBatch(std::deque<Item>& batch) {
  // The files of the batch that do not exist yet, named in their folders' journals before any
  // is created. A name given twice is new the first time only. Most names of a batch share a
  // folder, which is looked up once.
  std::vector<fs::path> targets(batch.size());
  std::vector<Folder*> newIn(batch.size(), nullptr);
  std::map<Folder*, std::vector<std::string>> named;
  std::unordered_set<std::string> created;
  std::unordered_map<std::string, fs::path> folderPaths;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const std::string& name = batch[i].name;
    if (!dos::IsUsableName(name)) continue;
    bool exists = false;
    const auto [folderPart, filePart] = CutName(name);
    if (filePart.empty() || filePart == "." || filePart == "..") {
      targets[i] = dos::PathForWriting(name, {}, &exists);
    } else {
      auto known = folderPaths.find(std::string(folderPart));
      if (known == folderPaths.end())
        known = folderPaths.emplace(folderPart, folderPart.empty() ? fs::path() : dos::PathForWriting(folderPart)).first;
      targets[i] = dos::PathInFolder(known->second, filePart, &exists);
    }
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
  const bool written = file->WriteAll(item.data, error);
  if (written) journal_steps::Take("finish ", item.name);
  if (!written || !file->Finish(error)) {
    file.reset();
    std::string ignored;
    os::RemovePath(target, ignored);
    throw FileError(FileError::Kind::Io, item.name, "write failed: " + error);
  }
  file->Close();
  dos::NoteCreated(target);
}

void FileWriter::RemoveJournals() {
  for (auto& [path, folder] : folders_)
    if (folder->journal) folder->journal->Remove();
}

}  // namespace kit

#pragma once
// A run's many separate output files (an export's thousands of pictures), written at the speed
// of plain writes of them. Each file on its own is old or new whenever the run is killed;
// files that must change together go through a FileSet (journal.h) instead.
//
//   kit::FileWriter files(kit::FileWriter::Background);
//   files.Write("GFX/4BMP0005.BMP", std::move(bytes));  // queued; the caller goes on
//   ...
//   files.Then([&] { console.Print("done."); });  // in its turn, after the files before it
//   files.Flush();  // everything written; the first failure is thrown here (or by a Write)
//
// A file that exists is replaced as WriteFile replaces it, through a temporary renamed over it.
// A file that does not exist yet is written under its own name, without a temporary and its
// rename: created unfinished, without any permission, and given the mode of a new file once its
// content is complete (os::File::CreateUnfinished). Before it is created, a journal in its
// folder names it (NewFilesJournal), so that the recovery after a killed run removes it if it
// is still unfinished; the journal goes at Flush. Files are queued and written in batches, one
// journal a batch. Where a folder cannot hold unfinished files (Windows, a default access
// list, a file system without permissions) its new files go through temporaries too.
//
// In the background, the files are made on a thread of the writer's, in the order given, while
// the caller converts the next ones; a second thread writes the new ones and finishes them
// while the first creates the next, since the system makes a folder's new entries one at a
// time, but not their content. The caller must then leave the file system to the writer until
// Flush: what it would find there is written or not as the writer has come. Only the first
// thread takes steps (journal_steps), so that a run takes the same steps each time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "shared/bytes.h"
#include "shared/journal.h"

namespace kit {

class FileWriter {
 public:
  enum Mode {
    InTurn,      // written by the caller's Write (in batches) and Flush
    Background,  // written on the writer's thread
  };
  explicit FileWriter(Mode mode = InTurn);
  // Writes what is queued and removes the journals; a failure then is dropped (a caller that
  // wants it flushes first).
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Queues `data` as the file `name` (a DOS name). The checks and failures are WriteFile's
  // (FileError naming the file). The first failure ends the writing: the files after it are
  // not written, and every Write until the next Flush throws it (in the background it may
  // be an earlier file's).
  void Write(std::string name, Bytes data);
  // Queues `action` to run on the writing side once every file queued before it is written (a
  // failure before it drops it): what the caller does in the order of its files, such as
  // telling the user that a part of them is done, while it goes on with the next.
  void Then(std::function<void()> action);
  // Writes every queued file and removes the journals; throws the first failure unless a
  // Write has thrown it. Afterwards the writer takes new files.
  void Flush();

 private:
  struct Item {
    std::string name;
    Bytes data;
    std::function<void()> action;  // instead of a file
  };
  struct Folder;
  struct Created;  // a new file created, to be written and finished
  // The number of files of the next batch once it is complete, else 0 (under the lock).
  std::size_t NextBatch();
  void DropQueue();
  std::vector<Item> TakeBatch(std::size_t n);
  void Queue(Item item);
  void WriteBatch(std::vector<Item>& batch);
  Folder& FolderAt(const std::filesystem::path& path);
  void WriteNew(Item& item, const std::filesystem::path& target, Folder& folder);
  static void Finish(Created& file);
  // Waits until every new file handed over is finished (in the background); throws a failure.
  void WaitFinished();
  void RemoveJournals();
  void Fail(std::exception_ptr failure);  // under the lock
  void Run();                             // the writer's thread
  void RunFinish();                       // the finishing thread

  const Mode mode_;
  std::mutex mutex_;
  std::condition_variable work_;    // the writer's thread waits on it
  std::condition_variable finish_;  // the finishing thread waits on it
  std::condition_variable idle_;    // the caller waits on it, and the writer for its files finished
  std::deque<Item> queue_;
  std::size_t queuedBytes_ = 0;
  std::size_t batches_ = 0;                     // since the last Flush
  std::size_t batchFiles_ = 0, batchBytes_ = 0;  // of the next batch as far as it is queued
  bool flushing_ = false, stopping_ = false;
  std::exception_ptr failure_;
  bool thrown_ = false;  // a Write has thrown failure_
  bool writing_ = false;   // a batch is being written
  bool draining_ = false;  // the writer waits for every file handed over to be finished
  std::deque<std::unique_ptr<Created>> created_;  // handed to the finishing thread
  std::size_t unfinished_ = 0;                    // handed and not finished yet
  bool finishFailed_ = false;
  // Of the writing side only (the thread, or the caller in turn): by the folder's name.
  std::map<std::string, std::unique_ptr<Folder>> folders_;
  std::thread thread_, finisher_;
};

}  // namespace kit

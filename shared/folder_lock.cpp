#include "shared/folder_lock.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/journal.h"
#include "shared/osfile.h"
#include "shared/shown_name.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = ".kit-lock";

struct Held {
  os::File file;
  fs::path lockFile;
  int count = 0;
};

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::map<fs::path, Held>& Registry() {
  static std::map<fs::path, Held> held;
  return held;
}

// Who holds a lock, as its file says: the first line, cut to a sensible length.
std::string HolderOf(os::File& file) {
  std::string text, error;
  if (!file.ReadAll(text, error)) return "another program";
  text = text.substr(0, std::min(text.find('\n'), std::size_t{80}));
  return text.empty() ? "another program" : text;
}

// What a reader without the lock compares before and after its read: the watched files of the
// folder as the system describes them, and whether a commit was under way.
struct FolderLook {
  std::vector<std::pair<std::string, os::FileState>> files;
  bool committing = false;
  bool operator==(const FolderLook&) const = default;
};

FolderLook LookAt(const fs::path& folder, const std::function<bool(std::string_view)>& watched) {
  FolderLook look;
  os::ForEachEntryState(folder, watched, [&](std::string_view name, const std::optional<os::FileState>& state) {
    if (IsJournalName(name)) look.committing = true;
    if (state) look.files.emplace_back(name, *state);
  });
  std::sort(look.files.begin(), look.files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return look;
}

}  // namespace

void ReadWithoutLock(std::string_view folder, const std::function<bool(std::string_view name)>& watched,
                     std::string_view program, const std::function<void(const std::string&)>& waiting,
                     const std::function<void()>& read) {
  // A commit puts its files in place within moments; this many looks, a little apart, is long
  // enough for one to end and short enough not to keep a user waiting.
  constexpr int kTries = 10;
  constexpr auto kApart = std::chrono::milliseconds(30);
  if (const auto real = RealFolder(folder)) {
    for (int attempt = 0; attempt < kTries; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(kApart);
      const FolderLook before = LookAt(*real, watched);
      if (before.committing) continue;
      std::exception_ptr failure;
      try {
        read();
      } catch (...) {
        failure = std::current_exception();
      }
      if (LookAt(*real, watched) != before) continue;
      if (failure) std::rethrow_exception(failure);
      return;
    }
  }
  FolderClaim claim({std::string(folder)}, program, waiting);
  read();
}

std::string FolderInUseText(std::string_view folder, std::string_view holder) {
  return ShownName(folder.empty() ? "The current folder" : folder) + " is in use by " + ShownName(holder) +
         "; waiting for it to end";
}

FolderLock::FolderLock(std::string_view folder, std::string_view program,
                       const std::function<void(const std::string&)>& waiting) {
  auto real = RealFolder(folder);
  if (!real) return;
  {
    std::lock_guard<std::mutex> hold(RegistryMutex());
    auto it = Registry().find(*real);
    if (it != Registry().end()) {
      ++it->second.count;
      key_ = *real;
      return;
    }
  }
  // The lock file goes with the lock. A run that was waiting on a file the holder removed
  // finds that its lock is on a file no longer in the folder, and starts again with the
  // folder's current one.
  const fs::path lockFile = *real / kLockName;
  std::string error;
  std::optional<os::File> file;
  bool told = false;
  for (;;) {
    file = os::File::OpenOrCreate(lockFile, error);
    if (!file) return;  // no lock file can be made here: nothing can be written here either
    if (!file->TryLock()) {
      // The holder names itself in the file; the name is read before waiting.
      if (!told && waiting) waiting(FolderInUseText(folder, HolderOf(*file)));
      told = true;
      if (!file->Lock(error)) return;
    }
    if (file->IsAt(lockFile)) break;
  }
  const std::string me = std::string(program) + " (process " + std::to_string(os::ProcessId()) + ")\n";
  if (file->Truncate(error))
    file->WriteAll(std::span(reinterpret_cast<const std::uint8_t*>(me.data()), me.size()), error);
  std::lock_guard<std::mutex> hold(RegistryMutex());
  Held& held = Registry()[*real];
  held.file = std::move(*file);
  held.lockFile = lockFile;
  held.count = 1;
  key_ = *real;
}

FolderLock::~FolderLock() {
  if (key_.empty()) return;
  std::lock_guard<std::mutex> hold(RegistryMutex());
  auto it = Registry().find(key_);
  if (it == Registry().end() || --it->second.count > 0) return;
  // The file goes with the lock: removed while it is still held on POSIX systems (a waiting run
  // then notices and starts again); on Windows, where an open file cannot be removed, after
  // it is closed, which fails harmlessly while a waiting run has it open.
  std::string ignored;
#ifndef _WIN32
  os::RemovePath(it->second.lockFile, ignored);
  Registry().erase(it);
#else
  const fs::path lockFile = it->second.lockFile;
  Registry().erase(it);
  os::RemovePath(lockFile, ignored);
#endif
}

FolderClaim::FolderClaim(const std::vector<std::string>& folders, std::string_view program,
                         const std::function<void(const std::string&)>& waiting) {
  std::vector<std::pair<fs::path, std::string>> order;
  for (const std::string& f : folders) {
    auto real = RealFolder(f);
    if (!real) continue;
    if (std::none_of(order.begin(), order.end(), [&](const auto& o) { return o.first == *real; }))
      order.emplace_back(*real, f);
  }
  std::sort(order.begin(), order.end());
  for (const auto& [real, name] : order) locks_.push_back(std::make_unique<FolderLock>(name, program, waiting));
  for (const auto& [real, name] : order) RecoverFolder(name);
}

}  // namespace kit

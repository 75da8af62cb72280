#include "shared/tempfile.h"

#include <chrono>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "shared/dosname.h"
#include "shared/files.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = ".kit-";
constexpr std::string_view kSuffix = ".tmp";

}  // namespace

std::string RandomLetters(std::size_t count) {
  // C++ makes the one-time seeding of the static generator thread-safe; the later draws change its
  // state and need the mutex.
  static std::mutex mutex;
  static std::mt19937_64 generator = [] {
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (static_cast<std::uint64_t>(os::ProcessId()) << 32);
    try {
      std::random_device device;
      seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
      // The time and the process id alone.
    }
    return std::mt19937_64(seed);
  }();
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::lock_guard<std::mutex> hold(mutex);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(kDigits[generator() % 36]);
  return out;
}

TemporaryFile TemporaryFile::Create(const fs::path& folder, const std::string& forName) {
  std::string error;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const fs::path path = folder / (std::string(kPrefix) + RandomLetters(16) + std::string(kSuffix));
    auto file = os::File::CreateNew(path, error);
    if (!file) {
      // A failed creation can mean a taken name or a real error, so the path is checked: only a
      // name that exists leads to another draw.
      std::error_code ec;
      if (fs::exists(path, ec)) continue;  // taken: draw another name
      throw FileError(FileError::Kind::Io, forName, "cannot create a temporary file: " + error);
    }
    file->TryLock();  // a new file: nobody else can hold it
    return TemporaryFile(path, std::move(*file), forName);
  }
  throw FileError(FileError::Kind::Io, forName, "cannot create a temporary file: every name tried was taken");
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)), forName_(std::move(other.forName_)),
      removeAtEnd_(other.removeAtEnd_) {
  // Without this, the destructor of the moved-from object would delete the file that now belongs
  // to this one.
  other.removeAtEnd_ = false;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    file_ = std::move(other.file_);
    forName_ = std::move(other.forName_);
    removeAtEnd_ = other.removeAtEnd_;
    other.removeAtEnd_ = false;
  }
  return *this;
}

TemporaryFile::~TemporaryFile() { Discard(); }

void TemporaryFile::Discard() {
  // Removed while still held, so that no other run can take it for abandoned in between.
  if (removeAtEnd_ && !path_.empty()) {
    // Discard runs from the destructor, so a failed removal is not reported.
    std::string ignored;
    os::RemovePath(path_, ignored);
  }
  removeAtEnd_ = false;
  file_.Close();
}

void TemporaryFile::Write(std::span<const std::uint8_t> data) {
  std::string error;
  if (!file_.WriteAll(data, error)) throw FileError(FileError::Kind::Io, forName_, "write failed: " + error);
}

void TemporaryFile::Sync() {
  std::string error;
  if (!file_.Sync(error)) throw FileError(FileError::Kind::Io, forName_, "write failed: " + error);
}

void TemporaryFile::PutInPlace(const fs::path& target) {
  // Sync is not called here, so a caller that wants the data synced before the rename calls it
  // first. If the rename fails, removeAtEnd_ is still true and the temporary goes with this
  // object.
  if (auto failure = os::ReplaceByRename(path_, target))
    throw FileError(FileError::Kind::Io, forName_, "write failed: " + *failure);
  removeAtEnd_ = false;
}

bool IsTemporaryName(std::string_view name) {
  // Prefix and suffix have 5 + 4 = 9 characters and the name needs more, so the two cannot overlap
  // and the substr position cannot wrap. The marker name ".kit-held" has nine and is no match.
  return name.size() > kPrefix.size() + kSuffix.size() && dos::StartsWithIgnoringCase(name, kPrefix) &&
         dos::SameNameIgnoringCase(name.substr(name.size() - kSuffix.size()), kSuffix);
}

bool IsAbandoned(const fs::path& path) {
  // A file that cannot be opened counts as held, so the sweeping functions leave it alone.
  std::string error;
  auto file = os::File::OpenExisting(path, error);
  return file && file->TryLock();
}

std::size_t RemoveAbandonedTemporaries(const fs::path& folder) {
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsTemporaryName(dos::ToName(it->path().filename()))) continue;
    std::error_code typeError;
    // is_regular_file follows links, so a link to a regular file needs the second test to be
    // skipped.
    if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
    if (!IsAbandoned(it->path())) continue;
    std::string ignored;
    if (os::RemovePath(it->path(), ignored)) ++removed;
  }
  return removed;
}

namespace {
constexpr const char* kHeldName = ".kit-held";
constexpr const char* kLockingName = ".kit-holding";

// Removes the folder whose lock file `held` holds: everything inside while it is held (links
// are removed, not followed), then the lock file, still held, then the empty folder. So no
// other run ever finds the lock file unheld while there is anything left to remove, and two
// runs never take one tree apart at once (which the system's removal does not survive on
// Windows). True when the folder is gone.
bool RemoveHeldFolder(const fs::path& folder, os::File& held) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename() != kHeldName) fs::remove_all(e.path(), ec);
  std::string ignored;
  os::RemovePath(folder / kHeldName, ignored);
  held.Close();
  fs::remove(folder, ec);
#ifdef _WIN32
  // Windows lets a removed file go only once nobody has it open: another run looking at the
  // lock file this moment keeps the folder from being empty a little longer.
  for (int attempt = 0; attempt < 50 && fs::exists(fs::symlink_status(folder, ec)); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fs::remove(folder, ec);
  }
#endif
  return !fs::exists(fs::symlink_status(folder, ec));
}
}  // namespace

HeldFolder HeldFolder::Create(const fs::path& parent, std::string_view prefix) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const fs::path folder = parent / (std::string(prefix) + RandomLetters(16));
    std::error_code ec;
    if (!fs::create_directory(folder, ec)) {
      // create_directory returns false without an error when the directory already exists, which
      // tells a clash from a real failure.
      if (!ec) continue;  // taken: draw another name
      throw FileError(FileError::Kind::Io, dos::ToName(parent), "cannot create a folder there: " + ec.message());
    }
#ifndef _WIN32
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
#endif
    return Hold(folder);
  }
  throw FileError(FileError::Kind::Io, dos::ToName(parent), "cannot create a folder there: every name tried was taken");
}

HeldFolder HeldFolder::Hold(const fs::path& folder) {
  // The lock file takes its name only once it is locked: another run's RemoveAbandonedFolders
  // takes an unlocked ".kit-held" for a killed run's and would remove the folder being made.
  std::string error;
  const fs::path locking = folder / kLockingName;
  auto held = os::File::CreateNew(locking, error);
  if (held && !held->TryLock()) {
    held.reset();
    error = "its lock file cannot be locked";
  }
  if (held) {
    if (auto failure = os::ReplaceByRename(locking, folder / kHeldName)) {
      held.reset();
      error = *failure;
    }
  }
  if (!held) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    throw FileError(FileError::Kind::Io, dos::ToName(folder), "cannot hold the folder: " + error);
  }
  return HeldFolder(folder, std::move(*held));
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept : path_(std::move(other.path_)), held_(std::move(other.held_)) {
  // A moved-from path is not guaranteed to be empty, and the destructor takes an empty path to
  // mean that nothing is to be removed.
  other.path_.clear();
}

HeldFolder::~HeldFolder() {
  if (path_.empty()) return;
  RemoveHeldFolder(path_, held_);
}

std::size_t RemoveAbandonedFolders(const fs::path& parent, std::string_view prefix) {
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = dos::ToName(it->path().filename());
    std::error_code typeError;
    if (!name.starts_with(prefix) || it->is_symlink(typeError) || !it->is_directory(typeError)) continue;
    const fs::path held = it->path() / kHeldName;
    if (!fs::is_regular_file(fs::symlink_status(held, typeError))) continue;
    // Abandoned when its lock can be taken; this run then holds it while it removes the folder.
    std::string error;
    auto file = os::File::OpenExisting(held, error);
    if (!file || !file->TryLock()) continue;
    if (RemoveHeldFolder(it->path(), *file)) ++removed;
  }
  return removed;
}

}  // namespace kit

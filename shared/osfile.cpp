/*
 * Carries out the same set of file calls twice, once over the Windows API and once over POSIX.
 * Opening functions hand the raw handle to Adopt, which turns it into an owning File or an error
 * text; that one handle then carries the position, the lock and the right to write until Close.
 * Error texts are taken right after the failing call, since a later call could overwrite the
 * system's last error. On POSIX a file can also be made under its own name with mode 0, written,
 * and then given its real mode by Finish, whereas Windows answers that such files are not
 * supported.
 */
#include "shared/osfile.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <climits>
#include <cstdlib>
#endif

#include "shared/dosname.h"
#include "shared/oserror.h"

namespace kit::os {
namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

// The byte the locks are taken on: far beyond any data, so that a lock never keeps another
// run from reading what the file holds.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// The header declares the handle as a plain void pointer, so that its users need not include
// windows.h.
HANDLE AsHandle(void* h) { return static_cast<HANDLE>(h); }

}  // namespace

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed first, or it and any lock on it would stay open with no
    // owner. The self-assignment check matters because this Close would otherwise destroy the very
    // handle being moved.
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

namespace {
// Sharing everything, deletion included, lets a file be renamed into place while it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Create(const fs::path& path, DWORD access, DWORD disposition, DWORD flags) {
  return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}
}  // namespace

std::optional<File> File::Adopt(void* handle, std::string& error) {
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null; null is this class's own mark
  // for holding no file, the one Close tests.
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastErrorText();
    return std::nullopt;
  }
  File f;
  f.handle_ = handle;
  return f;
}

std::optional<File> File::CreateNew(const fs::path& path, std::string& error) {
  return Adopt(Create(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL), error);
}

std::optional<File> File::OpenOrCreate(const fs::path& path, std::string& error) {
  // This bypasses Create because kShareAll would permit deletion. Without FILE_SHARE_DELETE the
  // name cannot be removed or renamed while the handle is open, which is what lets IsAt answer
  // without comparing anything.
  return Adopt(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
               error);
}

std::optional<File> File::OpenExisting(const fs::path& path, std::string& error) {
  // The reparse flag opens a link itself instead of its target, the counterpart of O_NOFOLLOW in
  // the POSIX half.
  return Adopt(Create(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT), error);
}


// A file that others may not delete while it is open is never replaced under its open handle.
bool File::IsAt(const fs::path&) const { return handle_ != nullptr; }

bool File::WriteAll(std::span<const std::uint8_t> data, std::string& error) {
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD wrote = 0;
    // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB: 2.5 GiB
    // is written as 1, 1 and 0.5 GiB.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    if (!::WriteFile(AsHandle(handle_), data.data() + done, piece, &wrote, nullptr)) {
      error = LastErrorText();
      return false;
    }
    done += wrote;
  }
  return true;
}

bool File::ReadAll(std::string& out, std::string& error) {
  out.clear();
  LARGE_INTEGER start{};
  // Reading and writing share one position, so it is rewound first; afterwards it stands at the
  // end of the file.
  if (!::SetFilePointerEx(AsHandle(handle_), start, nullptr, FILE_BEGIN)) {
    error = LastErrorText();
    return false;
  }
  char buffer[1 << 14];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), buffer, sizeof buffer, &got, nullptr)) {
      error = LastErrorText();
      return false;
    }
    // A successful read of zero bytes is the end of the file.
    if (got == 0) return true;
    out.append(buffer, got);
  }
}

bool File::Truncate(std::string& error) {
  LARGE_INTEGER start{};
  // SetEndOfFile cuts at the current position, so the move to the start has to come first.
  if (!::SetFilePointerEx(AsHandle(handle_), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(AsHandle(handle_))) {
    error = LastErrorText();
    return false;
  }
  return true;
}

bool File::Sync(std::string& error) {
  if (::FlushFileBuffers(AsHandle(handle_))) return true;
  error = LastErrorText();
  return false;
}

void File::StartSync() {}

// The lock covers one byte at offset 2^62 (0x40000000 in the high half, 0 in the low). Lock must
// use the same offset, or the two would not exclude each other. A false result does not tell a
// held lock from another failure.
bool File::TryLock() {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return ::LockFileEx(AsHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

bool File::Lock(std::string& error) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  // Without the fail-immediately flag the call waits, because these handles are not opened for
  // overlapped work.
  if (::LockFileEx(AsHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) return true;
  error = LastErrorText();
  return false;
}

void File::Close() {
  if (handle_) ::CloseHandle(AsHandle(handle_));
  handle_ = nullptr;
}

// MoveFileExW replaces an existing target in one step (the C library's rename refuses to);
// write-through returns only once the move is on disk.
std::optional<std::string> ReplaceByRename(const fs::path& from, const fs::path& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return std::nullopt;
  return LastErrorText();
}

bool RemovePath(const fs::path& path, std::string& error) {
  if (::DeleteFileW(path.c_str())) return true;
  error = LastErrorText();
  return false;
}

void SyncFolder(const fs::path&) {
  // Renames are written through; Windows has no handle on a folder's entries to flush.
}

void ForEachEntry(const fs::path& folder, const std::function<void(std::string_view name)>& found) {
  std::error_code ec;
  // The error-code forms keep the iterator from throwing; an error, at the start or midway, simply
  // ends the listing.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
    found(dos::ToName(it->path().filename()));
  }
}

namespace {
// A link, opened as what it leads to.
std::optional<FileState> StateOfLinked(const fs::path& path) {
  // Asking for attributes alone avoids sharing conflicts with a program that has the target open.
  // A link to a folder fails to open here, since the backup flag is left out, and so has no state.
  HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  std::optional<FileState> state;
  // Two queries are needed: the first gives the size and file number, but only the second gives
  // the time of the last change of any kind.
  if (::GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    // Sizes and numbers arrive as 32-bit halves: high 1 and low 5 make 4294967301.
    state = FileState{(std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, basic.LastWriteTime.QuadPart,
                      basic.ChangeTime.QuadPart, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  }
  ::CloseHandle(h);
  return state;
}
}  // namespace

void ForEachEntryState(const fs::path& folder, const std::function<bool(std::string_view name)>& described,
                       const std::function<void(std::string_view name, const std::optional<FileState>& state)>& found) {
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  // Windows opens a folder only with the backup-semantics flag.
  HANDLE dir = ::CreateFileW(where.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return;
  std::vector<std::uint64_t> buffer(8192);  // 64 KiB of entries at a time, aligned as they must be
  const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof buffer[0]);
  // The restart kind begins the listing and the plain kind continues it, so it must change after
  // the first round. The loop ends when a call fails, which is also how the end of the listing is
  // reported.
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
       ::GetFileInformationByHandleEx(dir, kind, buffer.data(), bytes); kind = FileIdBothDirectoryInfo) {
    const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      // The name has no terminating null and its length counts bytes: 10 bytes are 5 characters.
      const std::wstring_view wide(entry.FileName, entry.FileNameLength / sizeof(WCHAR));
      if (wide != L"." && wide != L"..") {
        const std::string name = dos::ToName(fs::path(wide));
        std::optional<FileState> state;
        // Folders and files that are not picked are still reported below, only without a state.
        if (!(entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (!described || described(name))) {
          // The listing describes the link and not its target, so a link costs one open of its
          // own.
          if (entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            state = StateOfLinked(where / fs::path(wide));
          else
            state = FileState{static_cast<std::uintmax_t>(entry.EndOfFile.QuadPart), entry.LastWriteTime.QuadPart,
                              entry.ChangeTime.QuadPart, static_cast<std::uint64_t>(entry.FileId.QuadPart)};
        }
        found(name, state);
      }
      // Offsets run in bytes from the current entry; 0 marks the last entry of this buffer, not of
      // the folder.
      if (entry.NextEntryOffset == 0) break;
      at += entry.NextEntryOffset;
    }
  }
  ::CloseHandle(dir);
}

// Windows keeps no mode to mark an unfinished file by: new files go through temporaries.
std::optional<File> File::CreateUnfinished(const fs::path&, std::string& error) {
  error = "not supported";
  return std::nullopt;
}
bool File::ShowsUnfinished() const { return false; }
bool File::Finish(std::string& error) {
  error = "not supported";
  return false;
}
bool MakesUnfinishedFiles(const fs::path&) { return false; }
bool IsUnfinishedFile(const fs::path&) { return false; }

bool MayWrite(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // Attributes that cannot be read count as writable, which covers a file that does not exist yet.
  return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY);
}

void File::CopyPermissionsOf(const fs::path& original, const fs::path& ownPath) {
  const DWORD attributes = ::GetFileAttributesW(original.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Only these attributes are carried over; a hidden, read-only original gives a hidden file that
  // is not read-only. When none is left NORMAL is set, which is valid only on its own.
  const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  ::SetFileAttributesW(ownPath.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
}

std::optional<fs::path> RealPath(const fs::path& path) {
  // Access 0 is enough to ask for the name, and the backup flag lets the path be a folder.
  HANDLE h = ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()), VOLUME_NAME_DOS);
    if (n == 0) {
      ::CloseHandle(h);
      return std::nullopt;
    }
    // On success the result is the length without the null; when the buffer is too small it is the
    // size needed, null included. A path of 300 characters first returns 301, the buffer grows to
    // 302, and the second call returns 300.
    if (n < out.size()) {
      out.resize(n);
      break;
    }
    out.resize(n + 1);
  }
  ::CloseHandle(h);
  // The answer carries the long-path prefix ("\\?\C:\..." or "\\?\UNC\server\...").
  if (out.rfind(L"\\\\?\\UNC\\", 0) == 0)
    out = L"\\\\" + out.substr(8);
  else if (out.rfind(L"\\\\?\\", 0) == 0)
    out = out.substr(4);
  return fs::path(out);
}

int ProcessId() { return static_cast<int>(::GetCurrentProcessId()); }

#else

// The empty mark is -1 because 0 is a valid descriptor.
File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::optional<File> File::Adopt(int fd, std::string& error) {
  if (fd < 0) {
    error = ErrnoText();
    return std::nullopt;
  }
  File f;
  f.fd_ = fd;
  return f;
}

std::optional<File> File::CreateNew(const fs::path& path, std::string& error) {
  return Adopt(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666), error);
}

std::optional<File> File::OpenOrCreate(const fs::path& path, std::string& error) {
  // Existing content survives the opening, as O_TRUNC is not given; a caller can take the lock
  // before it calls Truncate.
  return Adopt(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666), error);
}

std::optional<File> File::OpenExisting(const fs::path& path, std::string& error) {
  return Adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW), error);
}


bool File::IsAt(const fs::path& path) const {
  // Device and inode are compared together, since inode numbers repeat across file systems. The
  // open descriptor keeps its inode from being reused, so a newer file under the same name is sure
  // to differ.
  struct stat open, named;
  return fd_ >= 0 && ::fstat(fd_, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool File::WriteAll(std::span<const std::uint8_t> data, std::string& error) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n < 0) {
      // A signal that arrives before anything is written is no failure, so the write is repeated.
      // A short count is handled by the loop, which goes on from the first unwritten byte.
      if (errno == EINTR) continue;
      error = ErrnoText();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool File::ReadAll(std::string& out, std::string& error) {
  out.clear();
  if (::lseek(fd_, 0, SEEK_SET) < 0) {
    error = ErrnoText();
    return false;
  }
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrnoText();
      return false;
    }
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool File::Truncate(std::string& error) {
  // ftruncate leaves the position where it was; without the seek the next write would start at the
  // old offset and leave a gap of zeros before it.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) {
    error = ErrnoText();
    return false;
  }
  return true;
}

bool File::Sync(std::string& error) {
  if (::fsync(fd_) == 0) return true;
  error = ErrnoText();
  return false;
}

// Offset 0 with length 0 means the whole file. The result is ignored and no metadata is written,
// so this cannot stand in for Sync.
void File::StartSync() {
#ifdef __linux__
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

// flock locks belong to the open file, not the process: they stay with a renamed file, end
// with the last descriptor (also when the process is killed) and a second open of the same
// file, even by this process, cannot take them.
bool File::TryLock() {
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    // Both a lock held elsewhere and any other error end here as false; only an interrupting
    // signal leads to another try.
    if (errno != EINTR) return false;
  }
}

bool File::Lock(std::string& error) {
  for (;;) {
    if (::flock(fd_, LOCK_EX) == 0) return true;
    if (errno != EINTR) {
      error = ErrnoText();
      return false;
    }
  }
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// rename() replaces an existing target atomically.
std::optional<std::string> ReplaceByRename(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
  return ErrnoText();
}

bool RemovePath(const fs::path& path, std::string& error) {
  if (::unlink(path.c_str()) == 0) return true;
  error = ErrnoText();
  return false;
}

void SyncFolder(const fs::path& folder) {
  // A rename or removal changes the folder and not the file, so the folder itself must be opened
  // and synced.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

namespace {

// The umask, read without changing it where the system tells (Linux's process status), else
// by setting it and back once, before the caller starts threads of its own.
mode_t Umask() {
  // The value is found once and kept for the life of the process; a later change of the umask is
  // not noticed.
  static const mode_t mask = [] {
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
      char line[256];
      unsigned value = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &value) == 1;
      std::fclose(status);
      if (found) return static_cast<mode_t>(value);
    }
    // POSIX can read the mask only by setting it, so 022 is in force for a moment until the old
    // value is put back.
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  return mask;
}

}  // namespace

std::optional<File> File::CreateUnfinished(const fs::path& path, std::string& error) {
  // Called only to have the mask found and kept early; Finish uses it later.
  Umask();
  // Permissions are checked when a file is opened, so this descriptor can write although mode 0
  // lets nobody else but the superuser open the file.
  return Adopt(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0), error);
}

bool File::ShowsUnfinished() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && (st.st_mode & 07777) == 0;
}

bool File::Finish(std::string& error) {
  // fchmod does not apply the umask, so it is taken off here: 022 gives 0644 and 077 gives 0600.
  // Once this succeeds the file no longer looks unfinished to IsUnfinishedFile, so all content
  // must be written before.
  if (::fchmod(fd_, 0666 & ~Umask()) == 0) return true;
  error = ErrnoText();
  return false;
}

void ForEachEntry(const fs::path& folder, const std::function<void(std::string_view name)>& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  // The name lies in the directory stream's own storage and may be overwritten by the next
  // readdir, so `found` must copy what it wants to keep.
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") found(name);
  }
  ::closedir(dir);
}

void ForEachEntryState(const fs::path& folder, const std::function<bool(std::string_view name)>& described,
                       const std::function<void(std::string_view name, const std::optional<FileState>& state)>& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
  const auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    std::optional<FileState> state;
    struct stat st;
    // Looking names up relative to the open folder saves building a path for each. Flag 0 follows
    // links; a dangling link, or an entry deleted since it was listed, is reported without a
    // state.
    if ((!described || described(name)) && ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
      state = FileState{static_cast<std::uintmax_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim),
                        static_cast<std::uint64_t>(st.st_ino)};
    found(name, state);
  }
  ::closedir(dir);
}

bool MakesUnfinishedFiles(const fs::path& folder) {
  Umask();
#ifdef __linux__
  // A default access list decides the mode of the folder's new files itself.
  const fs::path f = folder.empty() ? fs::path(".") : folder;
  // With size 0 the call returns only the attribute's length, so any result from 0 up means a
  // default list exists. A missing attribute gives -1 and the folder qualifies.
  if (::getxattr(f.c_str(), "system.posix_acl_default", nullptr, 0) >= 0) return false;
#else
  (void)folder;
#endif
  return true;
}

bool IsUnfinishedFile(const fs::path& path) {
  struct stat st;
  // lstat looks at a link itself, which the regular-file test then rejects, so a link to an
  // unfinished file does not count as one.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0 &&
         st.st_uid == ::geteuid();
}

namespace {
bool InGroup(gid_t gid) {
  // The effective group is tested on its own because getgroups need not include it.
  if (gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  // Should the second call fail, `got` is -1 and the loop does not run.
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}
}  // namespace

// The mode bits decide even for the superuser, whom the system itself would let write: a
// file made read-only is one its owner does not want replaced.
bool MayWrite(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return true;
  const uid_t uid = ::geteuid();
  // Exactly one class of bits decides, as in the system's own check: with mode 0464 the owner is
  // refused even though the group may write.
  mode_t bit = S_IWOTH;
  if (uid == st.st_uid)
    bit = S_IWUSR;
  else if (InGroup(st.st_gid))
    bit = S_IWGRP;
  if (!(st.st_mode & bit)) return false;
  // The system has the last word, for example on a read-only file system; AT_EACCESS makes it
  // judge by the effective user, like the test above.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

void File::CopyPermissionsOf(const fs::path& original, const fs::path&) {
  struct stat st;
  if (::stat(original.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Owner and group first: changing them may clear the set-id bits the mode then restores.
  // Only the superuser may give a file away; anyone may keep the group if they are in it.
  [[maybe_unused]] int ignored = ::fchown(fd_, ::geteuid() == 0 ? st.st_uid : static_cast<uid_t>(-1), st.st_gid);
  // The mask drops the file-type bits, so 0100644 becomes 0644. Failures of both calls are
  // ignored, and the file then keeps the owner or mode it has.
  ignored = ::fchmod(fd_, st.st_mode & 07777);
}

std::optional<fs::path> RealPath(const fs::path& path) {
  // Given a null buffer, realpath allocates the result itself, which is why it is freed once the
  // path has copied it.
  char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  fs::path out(resolved);
  std::free(resolved);
  return out;
}

int ProcessId() { return static_cast<int>(::getpid()); }

#endif

}  // namespace kit::os

#include "shared/files.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#undef CopyFile  // a macro of <windows.h>; this file defines kit::CopyFile
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "shared/dosname.h"
#include "shared/oserror.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

// The few calls that differ between the systems: descriptors by path, the process id that
// makes temporary names unique, and the rename that replaces a file in one step. Errors are
// left in errno, except for the rename, which returns its own text.
#ifdef _WIN32

// Wide-character names reach every file the system can hold; binary mode keeps bytes as they
// are; descriptors are not inherited by programs the kit starts.
int OpenForReading(const fs::path& p) { return ::_wopen(p.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int CreateNewFile(const fs::path& p) {
  return ::_wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long ReadSome(int fd, std::uint8_t* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
long WriteSome(int fd, const std::uint8_t* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int CloseFile(int fd) { return ::_close(fd); }
int RemovePath(const fs::path& p) { return ::_wunlink(p.c_str()); }
int ProcessId() { return ::_getpid(); }

// MoveFileExW replaces an existing target in one step (the C library's rename refuses to);
// write-through returns only once the move is on disk.
std::optional<std::string> ReplaceByRename(const fs::path& from, const fs::path& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return std::nullopt;
  return LastErrorText();
}

#else

int OpenForReading(const fs::path& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }
int CreateNewFile(const fs::path& p) { return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); }
long ReadSome(int fd, std::uint8_t* buffer, std::size_t size) { return ::read(fd, buffer, size); }
long WriteSome(int fd, const std::uint8_t* data, std::size_t size) { return ::write(fd, data, size); }
int CloseFile(int fd) { return ::close(fd); }
int RemovePath(const fs::path& p) { return ::unlink(p.c_str()); }
int ProcessId() { return static_cast<int>(::getpid()); }

// rename() replaces an existing target atomically.
std::optional<std::string> ReplaceByRename(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
  return ErrnoText();
}

#endif

bool IsRegular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Writes all of `data` to the descriptor; false on failure.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    long n = WriteSome(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void RequireUsableName(std::string_view name) {
  if (!dos::IsUsableName(name)) throw FileError(FileError::Kind::Io, std::string(name), "not a valid file name");
}

}  // namespace

bool FileExists(std::string_view name) {
  auto p = dos::FindExisting(name);
  return p && IsRegular(*p);
}

bool FolderExists(std::string_view name) {
  auto p = dos::FindExisting(name);
  std::error_code ec;
  return p && fs::is_directory(*p, ec);
}

std::optional<std::uint64_t> FileSize(std::string_view name) {
  auto p = dos::FindExisting(name);
  if (!p || !IsRegular(*p)) return std::nullopt;
  std::error_code ec;
  auto size = fs::file_size(*p, ec);
  if (ec) return std::nullopt;
  return size;
}

std::optional<Bytes> ReadFileIfExists(std::string_view name) {
  auto p = dos::FindExisting(name);
  if (!p || !IsRegular(*p)) return std::nullopt;
  int fd = OpenForReading(*p);
  if (fd < 0) throw FileError(FileError::Kind::Io, std::string(name), "cannot open: " + ErrnoText());
  Bytes data;
  std::uint8_t buffer[1 << 16];
  for (;;) {
    long n = ReadSome(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = ErrnoText();
      CloseFile(fd);
      throw FileError(FileError::Kind::Io, std::string(name), "read failed: " + err);
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  CloseFile(fd);
  return data;
}

Bytes ReadFile(std::string_view name) {
  auto data = ReadFileIfExists(name);
  if (!data) throw FileError(FileError::Kind::NotFound, std::string(name), "file not found");
  return std::move(*data);
}

void WriteFile(std::string_view name, std::span<const std::uint8_t> data) {
  RequireUsableName(name);
  fs::path target = dos::PathForWriting(name);
  fs::path dir = target.parent_path();
  static std::atomic<unsigned> counter{0};
  fs::path temp = dir / (".kit-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++) + ".tmp");
  int fd = CreateNewFile(temp);
  if (fd < 0) throw FileError(FileError::Kind::Io, std::string(name), "cannot create: " + ErrnoText());
  bool ok = WriteAll(fd, data);
  std::string err = ok ? std::string() : ErrnoText();
  if (CloseFile(fd) != 0 && ok) {
    ok = false;
    err = ErrnoText();
  }
  if (ok) {
    if (auto failure = ReplaceByRename(temp, target)) {
      ok = false;
      err = *failure;
    }
  }
  if (!ok) {
    RemovePath(temp);
    throw FileError(FileError::Kind::Io, std::string(name), "write failed: " + err);
  }
  dos::NoteCreated(target);
}

void OutputFile::Close() {
  if (closed_) return;
  WriteFile(name_, bytes_);
  closed_ = true;
}

void CopyFile(std::string_view from, std::string_view to) { WriteFile(to, ReadFile(from)); }

bool RemoveFile(std::string_view name) {
  auto p = dos::FindExisting(name);
  if (!p || !IsRegular(*p)) return false;
  if (RemovePath(*p) != 0)
    throw FileError(FileError::Kind::Io, std::string(name), "cannot delete: " + ErrnoText());
  dos::NoteRemoved(*p);
  return true;
}

void RenameFile(std::string_view from, std::string_view to) {
  auto source = dos::FindExisting(from);
  if (!source) throw FileError(FileError::Kind::NotFound, std::string(from), "file not found");
  RequireUsableName(to);
  fs::path target = dos::PathForWriting(to);
  if (auto failure = ReplaceByRename(*source, target))
    throw FileError(FileError::Kind::Io, std::string(to), "cannot rename: " + *failure);
  dos::NoteRemoved(*source);
  dos::NoteCreated(target);
}

void CreateFolder(std::string_view name) {
  RequireUsableName(name);
  if (FolderExists(name)) return;
  fs::path target = dos::PathForWriting(name);
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) throw FileError(FileError::Kind::Io, std::string(name), "cannot create folder: " + ec.message());
  // Every component that did not exist before is new now.
  for (fs::path p = target; !p.empty() && p != p.root_path(); p = p.parent_path()) dos::NoteCreated(p);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Iterative glob match with '*' and '?', ignoring case.
  std::string p = dos::Upper(pattern), n = dos::Upper(name);
  std::size_t pi = 0, ni = 0, starP = std::string::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

std::vector<std::string> FindFiles(std::string_view folder, std::string_view pattern) {
  std::vector<std::string> out;
  auto dir = folder.empty() ? std::optional<fs::path>(fs::path(".")) : dos::FindExisting(folder);
  if (!dir) return out;
  std::error_code ec;
  for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
    // A name the programs cannot hold (on Windows, one outside the code page) is left out.
    std::string name = dos::ToName(it->path().filename());
    if (dos::ToPath(name) != it->path().filename()) continue;
    if (IsRegular(it->path()) && WildcardMatch(pattern, name)) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace kit

#include "shared/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/dosname.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText() { return std::strerror(errno); }

bool IsRegular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Writes all of `data` to the descriptor; false on failure.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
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
  int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(FileError::Kind::Io, std::string(name), "cannot open: " + ErrnoText());
  Bytes data;
  std::uint8_t buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = ErrnoText();
      ::close(fd);
      throw FileError(FileError::Kind::Io, std::string(name), "read failed: " + err);
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  ::close(fd);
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
  fs::path temp = dir / (".kit-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw FileError(FileError::Kind::Io, std::string(name), "cannot create: " + ErrnoText());
  bool ok = WriteAll(fd, data);
  std::string err = ok ? std::string() : ErrnoText();
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = ErrnoText();
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = ErrnoText();
  }
  if (!ok) {
    ::unlink(temp.c_str());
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
  if (::unlink(p->c_str()) != 0)
    throw FileError(FileError::Kind::Io, std::string(name), "cannot delete: " + ErrnoText());
  dos::NoteRemoved(*p);
  return true;
}

void RenameFile(std::string_view from, std::string_view to) {
  auto source = dos::FindExisting(from);
  if (!source) throw FileError(FileError::Kind::NotFound, std::string(from), "file not found");
  RequireUsableName(to);
  fs::path target = dos::PathForWriting(to);
  if (std::rename(source->c_str(), target.c_str()) != 0)
    throw FileError(FileError::Kind::Io, std::string(to), "cannot rename: " + ErrnoText());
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
    std::string name = it->path().filename().string();
    if (IsRegular(it->path()) && WildcardMatch(pattern, name)) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace kit

#include "shared/files.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "shared/dosname.h"
#include "shared/oserror.h"
#include "shared/osfile.h"
#include "shared/shown_name.h"

namespace kit {
namespace fs = std::filesystem;

namespace {

// Reading differs between the systems: descriptors by path, and on Windows wide-character
// names, which reach every file the system can hold, binary mode, which keeps bytes as they
// are, and descriptors that programs the kit starts do not inherit.
#ifdef _WIN32
int OpenForReading(const fs::path& p) { return ::_wopen(p.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
long ReadSome(int fd, std::uint8_t* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int CloseFile(int fd) { return ::_close(fd); }
#else
int OpenForReading(const fs::path& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }
long ReadSome(int fd, std::uint8_t* buffer, std::size_t size) { return ::read(fd, buffer, size); }
int CloseFile(int fd) { return ::close(fd); }
#endif

bool IsRegular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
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

std::optional<fs::path> RealFolder(std::string_view name) {
  auto found = name.empty() ? std::optional<fs::path>(fs::path(".")) : dos::FindExisting(name);
  if (!found) return std::nullopt;
  return os::RealPath(*found);
}

std::optional<std::uint64_t> FileSize(std::string_view name) {
  auto p = dos::FindExisting(name);
  if (!p || !IsRegular(*p)) return std::nullopt;
  std::error_code ec;
  auto size = fs::file_size(*p, ec);
  if (ec) return std::nullopt;
  return size;
}

namespace {

// Reads the open file at `p` whole.
Bytes ReadPath(const fs::path& p, std::string_view name) {
  int fd = OpenForReading(p);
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

}  // namespace

std::optional<Bytes> ReadFileIfExists(std::string_view name) {
  auto p = dos::FindExisting(name);
  if (!p || !IsRegular(*p)) return std::nullopt;
  return ReadPath(*p, name);
}

#ifndef _WIN32
namespace {

// Opens `path` for reading as a file of the folder's own: not through a link, and not waiting
// on a pipe.
int OpenInItsFolder(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); }

// The content of the open `fd` (closed here) when it is a regular file: read at once, its
// length known.
std::optional<Bytes> ReadOpenedIfRegular(int fd, std::string_view name) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    CloseFile(fd);
    return std::nullopt;
  }
  Bytes data(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    const std::size_t want = data.size() - got;
    const long n = ReadSome(fd, data.data() + got, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = ErrnoText();
      CloseFile(fd);
      throw FileError(FileError::Kind::Io, std::string(name), "read failed: " + err);
    }
    got += static_cast<std::size_t>(n);
    // A short read is the end of a regular file; one that fills the room has grown.
    if (static_cast<std::size_t>(n) < want) break;
    data.resize(data.size() * 2);
  }
  CloseFile(fd);
  data.resize(got);
  return data;
}

}  // namespace
#endif

std::optional<Bytes> ReadFileInItsFolderIfExists(std::string_view name) {
#ifndef _WIN32
  // A name spelt as its folders spell it (as an import's thousands of listed pictures are)
  // opens as it is, "\" taken as "/"; the case-blind look into each folder's listing, whose
  // lock the import's readers share, is only for the names that do not. That look would find
  // the same file: the exact spelling wins there too.
  if (dos::IsUsableName(name)) {
    std::string spelt(name);
    std::replace(spelt.begin(), spelt.end(), '\\', '/');
    const int fd = OpenInItsFolder(spelt.c_str());
    if (fd >= 0) return ReadOpenedIfRegular(fd, name);
  }
#endif
  auto p = dos::FindExisting(name);
  if (!p) return std::nullopt;
#ifndef _WIN32
  const int fd = OpenInItsFolder(p->c_str());
  if (fd >= 0) return ReadOpenedIfRegular(fd, name);
  if (errno == ENOENT) return std::nullopt;
#endif
  // A link, or a file the system would not open so: the usual look first.
  if (!IsRegular(*p)) return std::nullopt;
  return ReadFileInItsFolder(name);
}

Bytes ReadFileInItsFolder(std::string_view name) {
  auto p = dos::FindExisting(name);
  if (p) {
    // One look at the entry itself: a plain file is read at once, a link checked first.
    std::error_code ec;
    const fs::file_status entry = fs::symlink_status(*p, ec);
    if (fs::is_regular_file(entry)) return ReadPath(*p, name);
    if (fs::is_symlink(entry)) {
      RequireInsideItsFolder(name);
      if (IsRegular(*p)) return ReadPath(*p, name);
    }
  }
  throw FileError(FileError::Kind::NotFound, std::string(name), "file not found");
}

Bytes ReadFile(std::string_view name) {
  auto data = ReadFileIfExists(name);
  if (!data) throw FileError(FileError::Kind::NotFound, std::string(name), "file not found");
  return std::move(*data);
}

StagedWrite StageWriteFrom(std::string_view name, const ByteProducer& produce) {
  RequireUsableName(name);
  fs::path target = dos::PathForWriting(name);
  if (!os::MayWrite(target)) throw FileError(FileError::Kind::Denied, std::string(name), "cannot write: permission denied");
  TemporaryFile temp = TemporaryFile::Create(target.parent_path(), std::string(name));
  temp.file().CopyPermissionsOf(target, temp.path());
  produce([&temp](std::span<const std::uint8_t> piece) { temp.Write(piece); });
  return StagedWrite{std::move(temp), std::move(target)};
}

StagedWrite StageWrite(std::string_view name, std::span<const std::uint8_t> data) {
  return StageWriteFrom(name, [data](const ByteSink& sink) { sink(data); });
}

void WriteFileFrom(std::string_view name, const ByteProducer& produce) {
  StagedWrite staged = StageWriteFrom(name, produce);
  staged.temporary.PutInPlace(staged.target);
  dos::NoteCreated(staged.target);
}

void WriteFile(std::string_view name, std::span<const std::uint8_t> data) {
  WriteFileFrom(name, [data](const ByteSink& sink) { sink(data); });
}

bool LiesIn(const fs::path& path, const fs::path& folder) {
  // The folder's components must start the path's, compared as the system compares names.
  auto f = path.begin(), d = folder.begin();
  for (; d != folder.end() && f != path.end(); ++d, ++f) {
#ifdef _WIN32
    if (dos::Upper(dos::ToName(*d)) != dos::Upper(dos::ToName(*f))) break;
#else
    if (*d != *f) break;
#endif
  }
  // An empty last component of the folder (a trailing separator) matches anything.
  while (d != folder.end() && d->empty()) ++d;
  return d == folder.end();
}

std::optional<fs::path> RealLocation(std::string_view name) {
  if (!dos::IsUsableName(name)) return std::nullopt;
  std::vector<std::string_view> missing;  // the names cut off the end, last first
  std::string_view start = name;
  for (;;) {
    if (auto found = dos::FindExisting(start)) {
      // Only links and folders lead elsewhere: anything else (a file, a device on Windows)
      // lies in the folder it is found in.
      std::error_code ec;
      const bool leads = fs::is_directory(*found, ec) || fs::is_symlink(fs::symlink_status(*found, ec));
      const fs::path real = leads ? *found : found->has_parent_path() ? found->parent_path() : fs::path(".");
      // A link that leads nowhere is a name that is not there yet.
      if (auto location = os::RealPath(real)) {
        if (!leads) *location /= found->filename();
        for (auto part = missing.rbegin(); part != missing.rend(); ++part) *location /= dos::ToPath(*part);
        // A ".." after a missing folder: the system takes it by the names, or not at all.
        return location->lexically_normal();
      }
    }
    const std::size_t end = start.find_last_not_of("\\/");
    if (end == std::string_view::npos) return std::nullopt;  // not even the start is there
    const std::size_t cut = start.find_last_of("\\/", end);
    const std::size_t from = cut == std::string_view::npos ? 0 : cut + 1;
    missing.push_back(start.substr(from, end + 1 - from));
    start = start.substr(0, from);
  }
}

void RequireInsideItsFolder(std::string_view name) {
  auto path = dos::FindExisting(name);
  if (!path) return;
  // The folder is the one the name gives, links in it included: only a link as the file
  // itself can lead elsewhere, and most files are none (a cheap test for imports of
  // thousands of pictures).
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(*path, ec)) || ec) return;
  const fs::path folder = path->has_parent_path() ? path->parent_path() : fs::path(".");
  auto realFile = os::RealPath(*path);
  auto realFolder = os::RealPath(folder);
  if (!realFile || !realFolder) return;
  if (LiesIn(*realFile, *realFolder) && !LiesIn(*realFolder, *realFile)) return;
  throw FileError(FileError::Kind::Io, std::string(name),
                  "it is a link to " + dos::ToName(*realFile) + ", which lies outside its folder; it is refused");
}

FileError::FileError(Kind kind, std::string fileName, const std::string& what)
    : std::runtime_error(ShownName(fileName) + ": " + what), kind_(kind), fileName_(std::move(fileName)) {}

void OutputFile::Close() {
  if (closed_) return;
  WriteFile(name_, bytes_);
  closed_ = true;
}

void CopyFile(std::string_view from, std::string_view to) { WriteFile(to, ReadFile(from)); }

bool RemoveFile(std::string_view name) {
  auto p = dos::FindExisting(name);
  if (!p || !IsRegular(*p)) return false;
  std::string error;
  if (!os::RemovePath(*p, error)) throw FileError(FileError::Kind::Io, std::string(name), "cannot delete: " + error);
  dos::NoteRemoved(*p);
  return true;
}

void RenameFile(std::string_view from, std::string_view to) {
  auto source = dos::FindExisting(from);
  if (!source) throw FileError(FileError::Kind::NotFound, std::string(from), "file not found");
  RequireUsableName(to);
  fs::path target = dos::PathForWriting(to);
  if (auto failure = os::ReplaceByRename(*source, target))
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

#pragma once
// Whole-file access by DOS name. Files are read whole and written whole; a rewrite goes
// through a temporary file in the same folder (tempfile.h) and a rename, so an interruption
// leaves either the old or the new file. A file the user may not write is refused rather than
// replaced, and a replaced file keeps the permissions it had. Files that must change together
// are written through a journal (journal.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes.h"
#include "shared/tempfile.h"

// <windows.h> makes CopyFile a macro for its own CopyFileA/W, which would rename kit::CopyFile
// in any file that includes both.
#ifdef CopyFile
#undef CopyFile
#endif

namespace kit {

// A file operation failed; carries the DOS name the program used.
class FileError : public std::runtime_error {
 public:
  enum class Kind {
    NotFound,
    Io,
    Denied,  // the user may not write the file
  };
  // The message names the file as ShownName shows it; fileName() is the name as given.
  FileError(Kind kind, std::string fileName, const std::string& what);
  Kind kind() const { return kind_; }
  const std::string& fileName() const { return fileName_; }

 private:
  Kind kind_;
  std::string fileName_;
};

// All names below are DOS names relative to the current folder (or absolute).
bool FileExists(std::string_view name);       // a regular file, any length
bool FolderExists(std::string_view name);
// The real path of an existing folder given by DOS name (empty: the current folder), every
// link followed; nullopt when there is none.
std::optional<std::filesystem::path> RealFolder(std::string_view name);
std::optional<std::uint64_t> FileSize(std::string_view name);

Bytes ReadFile(std::string_view name);                   // throws FileError
std::optional<Bytes> ReadFileIfExists(std::string_view name);

// Replaces (or creates) the file atomically. A file the user may not write (read-only) is a
// FileError of kind Denied, "cannot write: permission denied"; a replaced file keeps its mode.
void WriteFile(std::string_view name, std::span<const std::uint8_t> data);
inline void WriteFile(std::string_view name, std::string_view text) {
  WriteFile(name, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
// Bytes handed over piece by piece, and a writer of a file's bytes that hands them to one.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;
using ByteProducer = std::function<void(const ByteSink&)>;
// WriteFile for a file made piece by piece (a picture too large to hold whole): `produce`
// gives the new file's bytes to its sink, in order; the file replaces the old one when it
// returns, and when it throws nothing is left of the new file.
void WriteFileFrom(std::string_view name, const ByteProducer& produce);
// A file being written: its bytes are collected in memory and written at Close in one atomic
// replace. Dropping it without Close leaves the old file as it was.
class OutputFile {
 public:
  explicit OutputFile(std::string name, Bytes bytes = {}) : name_(std::move(name)), bytes_(std::move(bytes)) {}
  const std::string& name() const { return name_; }
  Bytes& bytes() { return bytes_; }
  const Bytes& bytes() const { return bytes_; }
  void Append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  // Writes the file; a second Close writes nothing.
  void Close();

 private:
  std::string name_;
  Bytes bytes_;
  bool closed_ = false;
};

// The first half of WriteFile, for callers that put several files in place together: the
// checks, then `data` in a new temporary beside the file `name` with the old file's
// permissions. Returns the temporary and the real path it is to replace.
struct StagedWrite {
  TemporaryFile temporary;
  std::filesystem::path target;
};
StagedWrite StageWrite(std::string_view name, std::span<const std::uint8_t> data);
StagedWrite StageWriteFrom(std::string_view name, const ByteProducer& produce);

// Refuses (FileError, "...which lies outside its folder; it is refused") an existing file whose real path, every
// link followed, does not lie in the folder its name gives: a name read from a list or a
// script must not carry a link to some other file of the user's into what is read. A missing
// file passes (its read reports it).
void RequireInsideItsFolder(std::string_view name);
// Where `name` leads, every link on its way followed: the real path of the longest start of
// it that exists, with the rest of its names after it. nullopt for a name no file can have, or
// one of which not even the start can be found.
std::optional<std::filesystem::path> RealLocation(std::string_view name);
// Whether the real path `path` is the real folder `folder` or lies in it, the names compared as
// the system compares them.
bool LiesIn(const std::filesystem::path& path, const std::filesystem::path& folder);
// ReadFile for a name read from a list or a script: with RequireInsideItsFolder's check, at the
// cost of ReadFile's.
Bytes ReadFileInItsFolder(std::string_view name);
// The same for a name that may name nothing: nullopt when there is no regular file of that
// name. A plain file is opened and read without a look at it before, which matters where an
// import reads thousands.
std::optional<Bytes> ReadFileInItsFolderIfExists(std::string_view name);

void CopyFile(std::string_view from, std::string_view to);
bool RemoveFile(std::string_view name);                  // false when it did not exist
void RenameFile(std::string_view from, std::string_view to);  // replaces `to`
void CreateFolder(std::string_view name);                // an existing folder is fine

// Names (as found on disk) of the regular files in `folder` matching a DOS wildcard pattern
// such as "*.MAP" or "LEVEL??.*", compared without regard to case; sorted.
std::vector<std::string> FindFiles(std::string_view folder, std::string_view pattern);
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace kit

#pragma once
// The few file calls that differ between the systems, for the kit's own file machinery
// (whole-file writes, temporaries, the journal of multi-file commits, folder locks). Paths
// here are real paths as the DOS-name layer found or made them. Handles are never inherited
// by programs the kit starts, unless a program is to share a file's lock (process::Options).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit::os {

// An open file. Failures return false (or nullopt) with the system's text in the `error`
// argument.
class File {
 public:
  File() = default;
  ~File() { Close(); }
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // A new file that must not exist yet, for writing; created with the default mode for new
  // files (the user's umask applies). Others may open it meanwhile, and rename or delete it.
  static std::optional<File> CreateNew(const std::filesystem::path& path, std::string& error);
  // An existing file, or one created when it is missing, for reading and writing. Unlike the
  // others, such a file cannot be deleted (on Windows) while anyone has it open.
  static std::optional<File> OpenOrCreate(const std::filesystem::path& path, std::string& error);
  // An existing file for reading; a symbolic link as the last component is not followed.
  static std::optional<File> OpenExisting(const std::filesystem::path& path, std::string& error);

  // Whether `path` still names this open file (and not a newer one made after it was deleted).
  bool IsAt(const std::filesystem::path& path) const;
  bool WriteAll(std::span<const std::uint8_t> data, std::string& error);
  // Reads the whole file from its start.
  bool ReadAll(std::string& out, std::string& error);
  bool Truncate(std::string& error);  // to 0 bytes, positioned at the start
  bool Sync(std::string& error);      // data on disk before returning
  // Starts writing the file's data to disk without waiting for it, where the system can (a
  // later Sync then has less to wait for, and the written data does not pile up); best effort.
  void StartSync();
  // The exclusive lock other runs test with TryLock: held while this handle is open.
  bool TryLock();
  bool Lock(std::string& error);  // waits until it is free
  // Gives this file (a rewrite of `original`, open as `ownPath`) the mode, and where allowed
  // the owner and group, of `original`; nothing when `original` does not exist.
  void CopyPermissionsOf(const std::filesystem::path& original, const std::filesystem::path& ownPath);
  void Close();
#ifndef _WIN32
  // For a started program that is to share this file's lock (process::Options::sharedLocks).
  int descriptor() const { return fd_; }
#endif

  // A file written under its own name is created unfinished: a new file that must not exist
  // yet, for writing, without any permission, so that one a killed run left half-written is
  // known by that. Finish gives it the mode every new file gets (0666 less the umask) once its
  // content is complete. Where new files cannot be made so, CreateUnfinished fails.
  static std::optional<File> CreateUnfinished(const std::filesystem::path& path, std::string& error);
  // Whether the created file shows no permission at all: false where the file system does not
  // keep them (a FAT drive), which then cannot tell an unfinished file from another.
  bool ShowsUnfinished() const;
  bool Finish(std::string& error);

 private:
#ifdef _WIN32
  static std::optional<File> Adopt(void* handle, std::string& error);
  void* handle_ = nullptr;
#else
  static std::optional<File> Adopt(int fd, std::string& error);
  int fd_ = -1;
#endif
};

// Replaces `to` by `from` in one step (both in one folder).
std::optional<std::string> ReplaceByRename(const std::filesystem::path& from, const std::filesystem::path& to);
// Deletes a file; false (with errno's or the system's text) when it could not be deleted.
bool RemovePath(const std::filesystem::path& path, std::string& error);
// Makes the entries of a folder (renames, removals) durable; best effort.
void SyncFolder(const std::filesystem::path& folder);

// Calls `found` with the name of every entry of `folder` (a real path; empty: the current
// folder) as the DOS-name layer spells names, "." and ".." left out; an unreadable folder has
// none. Cheaper than the standard library's iterator, which makes a path of every entry: the
// kit's runs look through folders of thousands of pictures.
void ForEachEntry(const std::filesystem::path& folder, const std::function<void(std::string_view name)>& found);

// What the system tells of a regular file that shows whether it changed: its size, the times
// of its last write and of its last change of any kind (a rename, its attributes), as finely as
// the system keeps them, and its number on its volume (a file renamed into its place has
// another).
struct FileState {
  std::uintmax_t size = 0;
  std::int64_t written = 0, changed = 0;
  std::uint64_t identity = 0;
  bool operator==(const FileState&) const = default;
};
// Calls `found` with the name of every entry of `folder` as ForEachEntry does, and, for each
// regular file (a link followed) that `described` picks (an empty one: every file), its state;
// nullopt for the others. On Windows one listing of the folder describes its files without
// opening any, so a writer replacing one is never in the way; the standard library's file
// times there count whole seconds only.
void ForEachEntryState(const std::filesystem::path& folder, const std::function<bool(std::string_view name)>& described,
                       const std::function<void(std::string_view name, const std::optional<FileState>& state)>& found);

// Whether new files of `folder` may be created unfinished (File::CreateUnfinished): on POSIX
// systems, in a folder without a default access list (which would give new files a mode of
// its own, not the one Finish gives).
bool MakesUnfinishedFiles(const std::filesystem::path& folder);
// An unfinished file a killed run left: a regular file (not a link) of the current user's
// without any permission.
bool IsUnfinishedFile(const std::filesystem::path& path);

// Whether the current user may write `path` as its permissions say: its mode bits for this
// user on POSIX (the owner's, the group's or the others' write bit, whoever the user is, and
// what the system allows), the read-only attribute on Windows. True for a file that does not
// exist.
bool MayWrite(const std::filesystem::path& path);

// The path with every symbolic link, junction and "." or ".." resolved; nullopt when it does
// not exist.
std::optional<std::filesystem::path> RealPath(const std::filesystem::path& path);

int ProcessId();

}  // namespace kit::os

#pragma once
// The kit's temporary files. Every rewrite writes a temporary file in the folder of the file it
// replaces and renames it into place. The temporary's name is new and random (".kit-" and 16
// letters and digits, ".tmp"), and it is created only if no file of that name exists, so that
// neither another run nor a file a killed run left behind can clash with it. While its owner
// runs, the file is held open and locked: another run tells a live temporary from one a killed
// run abandoned by trying that lock, and removes only the abandoned ones.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "shared/osfile.h"

namespace kit {

class TemporaryFile {
 public:
  // A new temporary in `folder` (a real path; empty: the current folder) for the file
  // `forName`, which errors name (kit::FileError).
  static TemporaryFile Create(const std::filesystem::path& folder, const std::string& forName);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  // Removes the file, unless it has been put in place or handed over.
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }
  os::File& file() { return file_; }

  void Write(std::span<const std::uint8_t> data);  // kit::FileError naming the file it is for
  void Sync();
  // Renames the temporary over `target` (in the same folder); afterwards nothing is left to
  // remove. The file stays open (and locked) until this object ends.
  void PutInPlace(const std::filesystem::path& target);
  // The file is no longer this object's to remove (a journal names it now), but stays held
  // until this object ends.
  void HandOver() { removeAtEnd_ = false; }

 private:
  TemporaryFile(std::filesystem::path path, os::File file, std::string forName)
      : path_(std::move(path)), file_(std::move(file)), forName_(std::move(forName)) {}
  void Discard();

  std::filesystem::path path_;
  os::File file_;
  std::string forName_;
  bool removeAtEnd_ = true;
};

// A folder of a run's own for its temporary files (SPLICER's run folder for DOSBox): a new
// folder `prefix` + 16 random letters and digits under `parent`, holding the locked file
// ".kit-held" while it lives, removed with everything in it at its end. A run killed meanwhile
// leaves it behind; RemoveAbandonedFolders takes such folders away.
class HeldFolder {
 public:
  // Throws FileError (naming `parent`) when no folder can be made there.
  static HeldFolder Create(const std::filesystem::path& parent, std::string_view prefix);
  // Holds `folder`, a new empty folder the caller has just made, as Create's folders are held;
  // when it cannot, removes it and throws FileError naming the folder.
  static HeldFolder Hold(const std::filesystem::path& folder);
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept = delete;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();
  const std::filesystem::path& path() const { return path_; }
  // The file whose lock holds the folder; a program that shares it (process::Options) keeps
  // the folder from RemoveAbandonedFolders until it has ended too.
  const os::File& lock() const { return held_; }

 private:
  HeldFolder(std::filesystem::path path, os::File held) : path_(std::move(path)), held_(std::move(held)) {}
  std::filesystem::path path_;
  os::File held_;
};
// Removes the folders `prefix`* under `parent` that hold a ".kit-held" file no run holds any
// more; folders without one are not the kit's (or not yet) and stay. Links inside are removed,
// never followed. Returns how many folders went.
std::size_t RemoveAbandonedFolders(const std::filesystem::path& parent, std::string_view prefix);

// `count` random letters and digits for the names of the kit's own files. The system's random
// source is mixed with the process and the time, so that a source that repeats itself (or is
// missing) still gives each run names of its own.
std::string RandomLetters(std::size_t count);

// Whether a file name is one of the kit's temporary names (any case).
bool IsTemporaryName(std::string_view name);
// A file nobody holds: its owner has ended (or was killed).
bool IsAbandoned(const std::filesystem::path& path);
// Removes the kit's abandoned temporaries in `folder` (a real path); returns how many.
std::size_t RemoveAbandonedTemporaries(const std::filesystem::path& folder);

}  // namespace kit

#pragma once
// DOS-style names on any file system. The programs speak in DOS names
// ("GAMES\EGAHEAD.VN4", upper case, backslashes); this layer finds the real file behind such a
// name whatever its case, accepts "/" like "\", and gives new files the spelling the program
// uses. Every file any program opens goes through here.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit::dos {

// The components of a DOS name; "\" and "/" both separate, empty components are dropped.
struct SplitName {
  bool absolute = false;
  std::vector<std::string> parts;
};
SplitName Split(std::string_view name);

// A name as the programs hold it, as bytes, and the path it stands for, both ways. On Windows
// the bytes are in the system's code page, as the command line gives them (a character the
// code page lacks becomes "?", which names no file); elsewhere bytes and path are the same.
std::filesystem::path ToPath(std::string_view name);
std::string ToName(const std::filesystem::path& path);

// ASCII upper case, the only case folding DOS names know. Every program folds case with these
// alone, so names, switches and keys compare alike everywhere.
char Upper(char c);
std::string Upper(std::string_view text);
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view start);

// False for a name no file can have (one holding a NUL byte, which the system would cut
// short): such a name is never found and never written.
bool IsUsableName(std::string_view name);

// The real path of an existing file or folder, each component matched without regard to
// case. Where several entries differ only in case, the one spelt exactly as asked wins,
// otherwise the byte-wise smallest. Relative names start at `base` (the current folder when
// empty).
std::optional<std::filesystem::path> FindExisting(std::string_view name,
                                                  const std::filesystem::path& base = {});

// The path to create or replace for `name`: existing components (and an existing file in any
// case) are reused, missing ones are spelt as the program gave them. `exists`, when given,
// tells whether the whole name was found (as an entry of any kind).
std::filesystem::path PathForWriting(std::string_view name, const std::filesystem::path& base = {},
                                     bool* exists = nullptr);

// PathForWriting for a plain `name` (no separator) in `folder`, a path PathForWriting or
// FindExisting made: one look into that folder's listing, for writers of thousands of files.
std::filesystem::path PathInFolder(const std::filesystem::path& folder, std::string_view name, bool* exists = nullptr);

// The folder and the name of a path this layer made (PathForWriting, FindExisting), as names:
// cheaper than the path's parent_path() and filename() where thousands of files are written.
std::pair<std::string, std::string> FolderAndName(const std::filesystem::path& path);

// While one of these is alive, folder listings are cached and kept up to date by this
// process's own changes made through the kit's file functions. Programs open one around work
// that creates many files in one folder (an export of thousands of pictures), where listing
// the folder for every new name would be slow. Outside a scope every lookup reads the folder.
// Windows finds names without regard to case itself and lists no folder.
class ListingCacheScope {
 public:
  ListingCacheScope();
  ~ListingCacheScope();
  ListingCacheScope(const ListingCacheScope&) = delete;
  ListingCacheScope& operator=(const ListingCacheScope&) = delete;
};

// Keeps the cache (if active) in step with a change this process made.
void NoteCreated(const std::filesystem::path& realPath);
// The same for the file `name` of `folder`, both as FolderAndName gives them.
void NoteCreated(const std::string& folder, const std::string& name);
void NoteRemoved(const std::filesystem::path& realPath);

}  // namespace kit::dos

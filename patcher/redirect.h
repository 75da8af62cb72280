#pragma once
// The redirection tables a script fills, and the name mapping the game's file-open requests
// go through while it runs: level files by number or into the level directory, and the
// three graphics files to their targets.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace splicer {

enum class GraphicsKind { EgaHead = 0, EgaSprit = 1, EgaLatch = 2 };

struct LevelFile {
  std::uint8_t level = 0;  // 0..99
  std::string path;
};

struct Redirections {
  static constexpr std::size_t kMaxLevelFiles = 24;
  std::string levelDirectory;       // empty, or ending in "\" (or "/")
  std::vector<LevelFile> levelFiles;  // in the order registered
  std::array<std::string, 3> graphicsTargets{"EGAHEAD.MX3", "EGASPRIT.MX3", "EGALATCH.MX3"};
};

// A script's file name completed with the script directory: names with a drive ("C:") or
// starting at the root stand as they are, all others get the directory in front. The root is
// the game folder's, which DOS sees as C:\; a leading "/" is written "\" so that a completed
// name starting with "/" can only be a host path from the command line's script directory.
// The name's own "." and ".." are resolved, the way DOS resolves them: ".." at the root stays
// there. A name relative to a script folder inside the game folder may climb out of the script
// folder up to the game folder's root; one relative to a script folder outside the game folder
// never climbs out of it. So no name a script gives leads out of those folders.
std::string CompleteFileName(std::string_view scriptDirectory, std::string_view name);

// The name the kit's file layer opens for a completed name: one starting at the root ("\",
// "C:\" or "C:") is taken from the game folder, which is the current folder; drive C: is
// the game folder. Nothing for a name on another drive, which no file on the host can have,
// nor for one whose part after the root begins with a drive ("\D:\X").
std::optional<std::string> NativeFileName(std::string_view completed);

// Whether the file or folder a completed name gives (NativeFileName) lies, every link on its
// way followed, in the game folder (the current folder) or in the script's folder
// `scriptDirectory`: a folder link that a mod pack brings along must not take a name out of
// them. A link the user made to the script's folder itself is theirs, and the script's names
// reach what it leads to. A name that cannot be placed passes: using it fails anyway.
bool StaysInItsFolders(std::string_view scriptDirectory, std::string_view completed);

// `path` is already completed. The directory gets a "\" unless it is empty or ends in a
// separator.
void SetLevelDirectory(Redirections& tables, std::string path);
// False when the table is full; the first registration of a level wins when mapping.
bool AddLevelFile(Redirections& tables, std::uint8_t level, std::string path);
void SetGraphicsTarget(Redirections& tables, GraphicsKind kind, std::string path);

// The name the game's open request for `name` is sent to.
std::string MapFileName(const Redirections& tables, std::string_view name);

}  // namespace splicer

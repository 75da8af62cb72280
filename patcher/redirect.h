#pragma once
// The redirection tables a script fills, and the name mapping the game's file-open requests
// go through while it runs: level files by number or into the level directory, and the
// three graphics files to their targets.

#include <array>
#include <cstdint>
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

// A script's file name completed with the script directory: names with a drive (":") or
// starting at the root ("\" or "/") stand as they are, all others get the directory in front.
std::string CompleteFileName(std::string_view scriptDirectory, std::string_view name);

// `path` is already completed. The directory gets a "\" unless it is empty or ends in a
// separator.
void SetLevelDirectory(Redirections& tables, std::string path);
// False when the table is full; the first registration of a level wins when mapping.
bool AddLevelFile(Redirections& tables, std::uint8_t level, std::string path);
void SetGraphicsTarget(Redirections& tables, GraphicsKind kind, std::string path);

// The name the game's open request for `name` is sent to.
std::string MapFileName(const Redirections& tables, std::string_view name);

}  // namespace splicer

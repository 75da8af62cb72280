#pragma once
// The redirection tables as the game running in DOSBox sees them. The game folder is drive
// C: and the game's current folder; a name the script gives relative to it stays relative,
// one from the game folder's root becomes "C:\...". A file outside the game folder (or below
// a folder whose name DOS cannot spell) is reached through a drive of its own on the deepest
// folder of its path that exists, so a missing file or folder still fails in the game as a
// missing file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "patcher/redirect.h"

namespace splicer {

// A host folder DOSBox mounts as a drive of its own.
struct DriveMount {
  char letter = 0;
  std::filesystem::path folder;
  bool operator==(const DriveMount&) const = default;
};

struct DosRedirections {
  Redirections tables;  // every path a DOS path
  std::vector<DriveMount> mounts;  // besides C:
};

// Drives given to folders outside the game folder; C: is the game folder, Y: the run's own.
inline constexpr char kFirstOutsideDrive = 'D';
inline constexpr char kLastOutsideDrive = 'X';
// The longest DOS path DOS itself accepts.
inline constexpr std::size_t kMaxDosPath = 79;

// Whether `name` is one DOS name: up to 8 characters, optionally a dot and up to 3 more, of
// the characters DOS allows in names.
bool IsDosName(std::string_view name);

// Translates completed script names (see CompleteFileName) into DOS paths. `gameFolder` is
// the absolute path of the game folder. Throws SplicerError with a message naming the script
// name that DOS cannot reach.
DosRedirections TranslateRedirections(const Redirections& tables, const std::filesystem::path& gameFolder);

}  // namespace splicer

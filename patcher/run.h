#pragma once
// The hand-over from native SPLICER to its loader inside DOSBox. Everything the script did is
// packed into two files: the game's executable as DOS is to load it (the unpacked image with
// its relocations, so DOS places it at a segment of its choosing) and a run file with the
// entry point and stack, the command tail, the redirection tables as DOS paths and the
// script's writes, which the loader makes again at the real load segment. The run file's
// layout is the loader's (patcher/loader/loader.asm describes it).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "patcher/dospath.h"
#include "patcher/game.h"
#include "patcher/redirect.h"
#include "shared/bytes.h"

namespace splicer {

// Where the run's own files lie inside DOSBox.
inline constexpr char kRunDrive = 'Y';
inline constexpr const char* kLoaderName = "LOADER.COM";
inline constexpr const char* kRunFileName = "RUN.DAT";
inline constexpr const char* kStatusName = "STATUS.TXT";
// The executable the loader has DOS load; the game still finds itself under its own name.
inline constexpr const char* kRunExecutableName = "MOXY.EXE";

// The loader writes this to its status file just before it starts the game.
inline constexpr std::string_view kGameStarted = "RUN";

struct RunRequest {
  std::string programPath;  // the game's DOS name, "C:\MOXY.EXE"
  std::string commandTail;  // at most 126 characters
  std::filesystem::path gameFolder;  // absolute; DOSBox's C:
};

struct PreparedRun {
  kit::Bytes executable;
  kit::Bytes runFile;
  std::filesystem::path gameFolder;
  std::vector<DriveMount> mounts;  // besides C: and the run's own drive
};

// The run file's fixed part.
namespace runfile {
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kSlot = 128;
inline constexpr std::size_t kHeaderSize = 0xF90;
inline constexpr std::size_t kMaxCopy = 0xFFF0;  // bytes of one copy record
enum Record : std::uint8_t { kEnd = 0, kCopy = 1, kRelocate = 2 };
}  // namespace runfile

// The executable DOS loads in place of the game: `image` as its load module, its relocations
// in the table, and the memory the game's own executable asks for.
kit::Bytes BuildRunExecutable(const PlaceableImage& image);

// The run file for the game's writes, its tables (already DOS paths) and its request.
kit::Bytes BuildRunFile(const PlaceableImage& image, std::span<const ImageWrite> writes,
                        const Redirections& dosTables, const RunRequest& request);

// Everything the loader needs for the loaded, patched game. Throws SplicerError when a
// redirected file cannot be reached from DOS or the game cannot be described to it.
PreparedRun PrepareRun(const LoadedGame& game, const Redirections& tables, const RunRequest& request);

}  // namespace splicer

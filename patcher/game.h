#pragma once
// The loaded game: the machine holding its image, where the image lies, which version it
// is, and the operations a patch script performs on it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "patcher/dos/exe_loader.h"
#include "patcher/dos/machine.h"
#include "shared/console.h"

namespace splicer {

// One row of the version table.
struct GameVersion {
  const char* name;
  std::uint32_t imageSize;         // the load module's size, also the default %dump length
  std::uint32_t packedModuleSize;  // the load module's size when packed with LZEXE 0.91
};
inline constexpr GameVersion kGameVersions[] = {{"1.0", 207760, 81920}};

// The load-module size as the version test reckons it from the header: (pages - 1) * 512 +
// bytes in the last page - header size.
std::int64_t HeaderModuleSize(const dos::MzHeader& header);
const GameVersion* FindGameVersion(std::int64_t moduleSize);

// The game as a DOS loader needs it to place it at whatever segment DOS gives it: the load
// module (unpacked) before relocation, the words that get the load segment, the entry point
// and stack relative to the image base, and the size of the program's memory block.
struct PlaceableImage {
  kit::Bytes module;
  std::vector<std::uint32_t> relocations;  // image offsets, in the order applied
  dos::FarPointer entry;
  dos::FarPointer stack;
  std::uint32_t minimumParagraphs = 0;  // the block behind the process record: at least
  std::uint32_t wantedParagraphs = 0;   // and at most, as the executable asks
};

// One write of the script into the image, kept so that it can be made again at another load
// segment: the bytes as they would read at load segment 0, and the image addresses of the
// words that get the load segment added afterwards.
struct ImageWrite {
  std::uint32_t address = 0;
  kit::Bytes bytes;
  std::vector<std::uint32_t> relocatedWords;
};

// Results of the operations; 1-4 are the script's file error codes.
enum class OpStatus {
  Ok = 0,
  FileNotFound = 1,
  FileCreationError = 2,
  ReadError = 3,
  DiskFull = 4,
  WriteDenied = 5,     // the file is one the user may not write (read-only)
  LinkRefused = 6,     // the file is a link that leads out of its folder
  OutsideImage = 100,  // the address range does not lie inside the game's memory
};

class LoadedGame {
 public:
  LoadedGame(dos::Machine machine, dos::LoadedProgram program, GameVersion version, PlaceableImage placeable)
      : machine_(std::move(machine)), program_(std::move(program)), version_(version),
        placeable_(std::move(placeable)) {}

  bool loaded() const { return loaded_; }
  dos::Machine& machine() { return machine_; }
  const dos::Machine& machine() const { return machine_; }
  const dos::LoadedProgram& program() const { return program_; }
  const GameVersion& version() const { return version_; }
  std::uint16_t loadSegment() const { return program_.loadSegment; }
  const PlaceableImage& placeable() const { return placeable_; }
  // The script's writes into the image so far, in order.
  const std::vector<ImageWrite>& writes() const { return writes_; }

  // Bytes a script may address: from the image base to the end of the game's memory block.
  std::uint32_t imageSize() const { return loaded_ ? program_.imageCapacity() : 0; }
  bool Fits(std::int64_t address, std::int64_t length) const {
    return address >= 0 && length >= 0 && address <= imageSize() && length <= imageSize() - address;
  }
  // The image as bytes from the image base (for tests and the dump).
  std::span<const std::uint8_t> Image(std::uint32_t address, std::uint32_t length) const;

  // `relocatedWords` are the offsets in `data` of the words that hold the load segment.
  OpStatus ApplyPatch(std::int64_t address, std::span<const std::uint8_t> data,
                      std::span<const std::uint32_t> relocatedWords = {});
  // Copies `length` bytes (all that follow `offset` when absent, or fewer when the file holds
  // fewer) from the file `path` (a completed script name) to the image at `address`.
  OpStatus CopyFileToImage(std::int64_t address, const std::string& path, std::int64_t offset,
                           std::optional<std::int64_t> length);
  // Writes `length` bytes of the image from `offset` to the file `path` (a completed script
  // name), saying so first.
  OpStatus DumpImage(kit::Console& console, const std::string& path, std::int64_t offset, std::int64_t length);

  // Returns the game's memory to the machine; the image is gone afterwards.
  void FreeGame();

 private:
  void Write(std::uint32_t address, std::span<const std::uint8_t> data,
             std::span<const std::uint32_t> relocatedWords);

  dos::Machine machine_;
  dos::LoadedProgram program_;
  GameVersion version_;
  PlaceableImage placeable_;
  std::vector<ImageWrite> writes_;
  bool loaded_ = true;
};

// Loads the game from its executable without running it: as a child of the loader, with
// the loader made the current process again afterwards, and unpacked when the file carries
// the LZ91 mark. Throws dos::LoadFailure or UnpackError (also for a packed executable with
// relocations of its own: they would change the packed data by the load segment).
LoadedGame LoadGame(std::span<const std::uint8_t> file, const std::string& programPath,
                    const std::string& commandTail, const GameVersion& version);

}  // namespace splicer

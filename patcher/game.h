#pragma once
// The loaded game: the machine holding its image, where the image lies, which version it
// is, and the operations a patch script performs on it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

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

// Results of the operations; 1-4 are the script's file error codes.
enum class OpStatus {
  Ok = 0,
  FileNotFound = 1,
  FileCreationError = 2,
  ReadError = 3,
  DiskFull = 4,
  OutsideImage = 100,  // the address range does not lie inside the game's memory
};

class LoadedGame {
 public:
  LoadedGame(dos::Machine machine, dos::LoadedProgram program, GameVersion version)
      : machine_(std::move(machine)), program_(program), version_(version) {}

  bool loaded() const { return loaded_; }
  dos::Machine& machine() { return machine_; }
  const dos::Machine& machine() const { return machine_; }
  const dos::LoadedProgram& program() const { return program_; }
  const GameVersion& version() const { return version_; }
  std::uint16_t loadSegment() const { return program_.loadSegment; }

  // Bytes a script may address: from the image base to the end of the game's memory block.
  std::uint32_t imageSize() const { return loaded_ ? program_.imageCapacity() : 0; }
  bool Fits(std::int64_t address, std::int64_t length) const {
    return address >= 0 && length >= 0 && address <= imageSize() && length <= imageSize() - address;
  }
  // The image as bytes from the image base (for tests and the dump).
  std::span<const std::uint8_t> Image(std::uint32_t address, std::uint32_t length) const;

  OpStatus ApplyPatch(std::int64_t address, std::span<const std::uint8_t> data);
  // Copies `length` bytes (all that follow `offset` when absent, or fewer when the file holds
  // fewer) from the file `path` to the image at `address`.
  OpStatus CopyFileToImage(std::int64_t address, const std::string& path, std::int64_t offset,
                           std::optional<std::int64_t> length);
  // Writes `length` bytes of the image from `offset` to the file `path`, saying so first.
  OpStatus DumpImage(kit::Console& console, const std::string& path, std::int64_t offset, std::int64_t length);

  // Returns the game's memory to the machine; the image is gone afterwards.
  void FreeGame();

 private:
  dos::Machine machine_;
  dos::LoadedProgram program_;
  GameVersion version_;
  bool loaded_ = true;
};

// Loads the game from its executable without running it: as a child of the loader, with
// the loader made the current process again afterwards, and unpacked when the file carries
// the LZ91 mark. Throws dos::LoadFailure or UnpackError.
LoadedGame LoadGame(std::span<const std::uint8_t> file, const std::string& programPath,
                    const std::string& commandTail, const GameVersion& version);

}  // namespace splicer

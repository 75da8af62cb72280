#include "patcher/game.h"

#include "patcher/lzexe.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace splicer {

std::int64_t HeaderModuleSize(const dos::MzHeader& header) {
  return (static_cast<std::int64_t>(header.pages) - 1) * 512 + header.lastPageBytes -
         static_cast<std::int64_t>(header.headerParagraphs) * 16;
}

const GameVersion* FindGameVersion(std::int64_t moduleSize) {
  for (const auto& version : kGameVersions)
    if (moduleSize == version.imageSize || moduleSize == version.packedModuleSize) return &version;
  return nullptr;
}

std::span<const std::uint8_t> LoadedGame::Image(std::uint32_t address, std::uint32_t length) const {
  if (!Fits(address, length)) throw std::out_of_range("image range outside the game's memory");
  return machine_.memory().Span(dos::Linear(program_.loadSegment, 0) + address, length);
}

OpStatus LoadedGame::ApplyPatch(std::int64_t address, std::span<const std::uint8_t> data) {
  if (!Fits(address, static_cast<std::int64_t>(data.size()))) return OpStatus::OutsideImage;
  machine_.memory().Write(dos::Linear(program_.loadSegment, 0) + static_cast<std::uint32_t>(address), data);
  return OpStatus::Ok;
}

OpStatus LoadedGame::CopyFileToImage(std::int64_t address, const std::string& path, std::int64_t offset,
                                     std::optional<std::int64_t> length) {
  kit::Bytes file;
  try {
    file = kit::ReadFile(path);
  } catch (const kit::FileError& e) {
    return e.kind() == kit::FileError::Kind::NotFound ? OpStatus::FileNotFound : OpStatus::ReadError;
  }
  if (offset < 0) return OpStatus::ReadError;  // a seek before the start of the file
  const auto size = static_cast<std::int64_t>(file.size());
  std::int64_t count = length.value_or(size - offset);
  if (count > size - offset) count = size - offset;
  if (count < 0) count = 0;
  if (!Fits(address, count)) return OpStatus::OutsideImage;
  if (count > 0)
    machine_.memory().Write(dos::Linear(program_.loadSegment, 0) + static_cast<std::uint32_t>(address),
                            std::span(file).subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
  return OpStatus::Ok;
}

OpStatus LoadedGame::DumpImage(kit::Console& console, const std::string& path, std::int64_t offset,
                               std::int64_t length) {
  if (!Fits(offset, length)) return OpStatus::OutsideImage;
  console.WriteLine("Writing program image from offset " + std::to_string(offset) + ", length " +
                    std::to_string(length) + " to file " + path);
  auto separator = path.find_last_of("\\/");
  std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
  if (!kit::dos::IsUsableName(path) || (!folder.empty() && !kit::FolderExists(folder)) || kit::FolderExists(path))
    return OpStatus::FileCreationError;
  try {
    kit::WriteFile(path, Image(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)));
  } catch (const kit::FileError&) {
    return OpStatus::DiskFull;
  }
  return OpStatus::Ok;
}

void LoadedGame::FreeGame() {
  if (!loaded_) return;
  machine_.FreeOwnedBy(program_.processRecord);
  loaded_ = false;
}

LoadedGame LoadGame(std::span<const std::uint8_t> file, const std::string& programPath,
                    const std::string& commandTail, const GameVersion& version) {
  dos::Machine machine;
  const std::uint16_t loader = machine.currentProcess();
  dos::LoadedProgram program = dos::LoadProgram(machine, file, {programPath, commandTail});
  machine.SetCurrentProcess(loader);
  if (HasLz91Mark(file)) UnpackLz91(machine, program);
  return LoadedGame(std::move(machine), program, version);
}

}  // namespace splicer

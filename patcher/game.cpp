/*
 * Loads the game's executable into an emulated DOS machine and carries out a patch script's
 * operations on the image there. LoadGame fills the machine and, beside it, a description of the
 * image that does not depend on the load segment. Patches and file copies both pass a range check
 * and then go through Write, which changes the memory and appends a record to writes_, so the same
 * changes can be repeated at another segment. Dumps read the current memory. Once FreeGame has
 * run, the image counts as empty and the range checks fail for anything but an empty range at 0.
 */
#include "patcher/game.h"

#include "patcher/lzexe.h"
#include "patcher/redirect.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/shown_name.h"

namespace splicer {

// For example, 161 pages with 32 bytes in the last and a header of 2 paragraphs give 160 * 512 +
// 32 - 32 = 81920. The signed 64-bit arithmetic lets a nonsensical header give a negative size,
// which matches no version, instead of wrapping round.
std::int64_t HeaderModuleSize(const dos::MzHeader& header) {
  return (static_cast<std::int64_t>(header.pages) - 1) * 512 + header.lastPageBytes -
         static_cast<std::int64_t>(header.headerParagraphs) * 16;
}

// Either size identifies a version, so 207760 and 81920 both find "1.0". The result points into
// the constant table and needs no freeing; it is null when no row matches.
const GameVersion* FindGameVersion(std::int64_t moduleSize) {
  for (const auto& version : kGameVersions)
    if (moduleSize == version.imageSize || moduleSize == version.packedModuleSize) return &version;
  return nullptr;
}

std::span<const std::uint8_t> LoadedGame::Image(std::uint32_t address, std::uint32_t length) const {
  if (!Fits(address, length)) throw std::out_of_range("image range outside the game's memory");
  return machine_.memory().Span(dos::Linear(program_.loadSegment, 0) + address, length);
}

// Does not check the range itself: callers must have passed Fits first. The memory gets the bytes
// as given, with the load segment already in the relocated words; only the record has it taken
// out.
void LoadedGame::Write(std::uint32_t address, std::span<const std::uint8_t> data,
                       std::span<const std::uint32_t> relocatedWords) {
  machine_.memory().Write(dos::Linear(program_.loadSegment, 0) + address, data);
  ImageWrite write{address, kit::Bytes(data.begin(), data.end()), {}};
  for (std::uint32_t at : relocatedWords) {
    if (at + 2 > data.size()) throw std::out_of_range("relocated word outside the patch data");
    // The 16-bit wrap is harmless, as adding the segment later undoes it: at load segment 0x1000
    // the word 0x0005 is recorded as 0xF005, and 0xF005 + 0x1000 gives 0x0005 again.
    auto word = static_cast<std::uint16_t>((write.bytes[at] | (write.bytes[at + 1] << 8)) - program_.loadSegment);
    write.bytes[at] = static_cast<std::uint8_t>(word);
    write.bytes[at + 1] = static_cast<std::uint8_t>(word >> 8);
    write.relocatedWords.push_back(address + at);
  }
  writes_.push_back(std::move(write));
}

OpStatus LoadedGame::ApplyPatch(std::int64_t address, std::span<const std::uint8_t> data,
                                std::span<const std::uint32_t> relocatedWords) {
  // Must come before the cast to 32 bits, which would turn a negative or huge address into a
  // plausible one.
  if (!Fits(address, static_cast<std::int64_t>(data.size()))) return OpStatus::OutsideImage;
  Write(static_cast<std::uint32_t>(address), data, relocatedWords);
  return OpStatus::Ok;
}

OpStatus LoadedGame::CopyFileToImage(std::int64_t address, const std::string& path, std::int64_t offset,
                                     std::optional<std::int64_t> length) {
  auto name = NativeFileName(path);
  if (!name) return OpStatus::FileNotFound;
  kit::Bytes file;
  try {
    // Done before the file is read, so that a refused link is reported as such and its contents
    // are never used.
    kit::RequireInsideItsFolder(*name);
  } catch (const kit::FileError&) {
    return OpStatus::LinkRefused;
  }
  try {
    file = kit::ReadFile(*name);
  } catch (const kit::FileError& e) {
    return e.kind() == kit::FileError::Kind::NotFound ? OpStatus::FileNotFound : OpStatus::ReadError;
  }
  if (offset < 0) return OpStatus::ReadError;  // a seek before the start of the file
  const auto size = static_cast<std::int64_t>(file.size());
  // The count is cut to what the file holds: with 100 bytes and offset 90, a length of 20 becomes
  // 10. An offset of 120 leaves -20, which becomes 0, and the copy succeeds without writing. The
  // range check below therefore judges the bytes really copied, not the length asked for.
  std::int64_t count = length.value_or(size - offset);
  if (count > size - offset) count = size - offset;
  if (count < 0) count = 0;
  if (!Fits(address, count)) return OpStatus::OutsideImage;
  if (count > 0)
    Write(static_cast<std::uint32_t>(address),
          std::span(file).subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)), {});
  return OpStatus::Ok;
}

OpStatus LoadedGame::DumpImage(kit::Console& console, const std::string& path, std::int64_t offset,
                               std::int64_t length) {
  if (!Fits(offset, length)) return OpStatus::OutsideImage;
  console.WriteLine("Writing program image from offset " + std::to_string(offset) + ", length " +
                    std::to_string(length) + " to file " + kit::ShownName(path));
  auto name = NativeFileName(path);
  if (!name) return OpStatus::FileCreationError;
  // The folder keeps its separator, so it can be joined to the capital name directly. A name
  // without one leaves it empty, and the folder check is skipped.
  auto separator = name->find_last_of("\\/");
  std::string folder = separator == std::string::npos ? std::string() : name->substr(0, separator + 1);
  if (!kit::dos::IsUsableName(*name) || (!folder.empty() && !kit::FolderExists(folder)) || kit::FolderExists(*name))
    return OpStatus::FileCreationError;
  // DOS keeps names in capitals: a new dump is made under the capital name, an existing file
  // in any case is replaced where it is.
  if (!kit::dos::FindExisting(*name)) *name = folder + kit::dos::Upper(name->substr(folder.size()));
  // The file is written as a temporary beside it, put in its place at the end: a failure
  // before the bytes go out or at the end is one of creating the file, one while they go out
  // one of writing it (a full disk).
  const std::span<const std::uint8_t> bytes = Image(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length));
  bool writing = false;
  try {
    kit::StagedWrite staged = kit::StageWriteFrom(*name, [&](const kit::ByteSink& sink) {
      writing = true;
      sink(bytes);
    });
    writing = false;
    staged.temporary.PutInPlace(staged.target);
    kit::dos::NoteCreated(staged.target);
  } catch (const kit::FileError& e) {
    if (e.kind() == kit::FileError::Kind::Denied) return OpStatus::WriteDenied;
    return writing ? OpStatus::DiskFull : OpStatus::FileCreationError;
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

  // LoadProgram has checked the header; the block it asks for is the same wherever it lies.
  const dos::MzHeader header = dos::ReadMzHeader(kit::ByteReader(file, programPath));
  // Rounds up to whole paragraphs: 207760 bytes make 12985, one byte more makes 12986. This must
  // be reckoned before unpacking, since UnpackLz91 replaces moduleSize with the unpacked size,
  // while the header's minAlloc and maxAlloc count from the packed module.
  const std::uint32_t moduleParagraphs = (program.moduleSize + 15) / 16;
  PlaceableImage placeable;
  placeable.minimumParagraphs = moduleParagraphs + header.minAlloc;
  placeable.wantedParagraphs = moduleParagraphs + header.maxAlloc;
  if (HasLz91Mark(file)) {
    if (header.relocationCount != 0)
      throw UnpackError("the packed executable carries relocations of its own");
    placeable.module = UnpackLz91(machine, program);
  } else {
    // Taken from the file, not from the machine, because the words in memory already have the load
    // segment added.
    auto module = kit::ByteReader(file, programPath)
                      .bytesAt(static_cast<std::size_t>(header.headerParagraphs) * 16, program.moduleSize);
    placeable.module.assign(module.begin(), module.end());
  }
  // Read only after the branch above, as UnpackLz91 replaces the relocations, entry and stack with
  // those of the unpacked program.
  placeable.relocations = program.relocations;
  placeable.entry = {static_cast<std::uint16_t>(program.entry.segment - program.loadSegment), program.entry.offset};
  placeable.stack = {static_cast<std::uint16_t>(program.stack.segment - program.loadSegment), program.stack.offset};
  return LoadedGame(std::move(machine), std::move(program), version, std::move(placeable));
}

}  // namespace splicer

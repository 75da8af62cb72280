/*
 * Packs a patched game into an executable for DOS to load and a run file for the loader.
 * PrepareRun drives the work: it translates the redirections to DOS paths, then builds both files
 * from the placeable image and the recorded writes. The script's changes are not in the
 * executable; they travel as records in the run file. That file is positional, a header of fixed
 * slots followed by records up to an end mark, so the order of the append calls is the format.
 */
#include "patcher/run.h"

#include <algorithm>
#include <stdexcept>

#include "patcher/dos/process.h"
#include "patcher/errors.h"

namespace splicer {

namespace {

// The header fields are 16 bits wide. A negative difference, from a module larger than the block
// asked for, becomes 0 and anything above 0xFFFF is capped.
std::uint16_t ClampParagraphs(std::int64_t paragraphs) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(paragraphs, 0, 0xFFFF));
}

// Fills exactly one slot, so whatever follows keeps its offset: a text of 10 characters gets 118
// zero bytes, and the longest one allowed, 127, gets one.
void AppendSlot(kit::ByteWriter& w, std::string_view text) {
  // Callers keep texts below the slot size; the zero byte ends them.
  if (text.size() >= runfile::kSlot) throw std::invalid_argument("run file text longer than its slot");
  w.appendString(text);
  w.appendZeros(runfile::kSlot - text.size());
}

std::string DosPath(std::string_view name) { return std::string(1, kRunDrive) + ":\\" + std::string(name); }

}  // namespace

kit::Bytes BuildRunExecutable(const PlaceableImage& image) {
  // The relocation count has to fit in a 16-bit header field.
  if (image.relocations.size() > 0xFFFF)
    throw SplicerError::Message("Error: The game has more relocations than DOS can load");
  dos::MzLayout layout;
  layout.module = image.module;
  // Splits each image offset into a segment and an offset below 16: 0x12345 becomes 1234:0005.
  for (std::uint32_t at : image.relocations)
    layout.relocations.push_back({static_cast<std::uint16_t>(at >> 4), static_cast<std::uint16_t>(at & 15)});
  layout.entry = image.entry;
  layout.stack = image.stack;
  // The same memory block as the game's own executable asks for, now reckoned from the size
  // of this module. A maximum of 0 would make DOS load the module at the top of memory.
  const std::int64_t moduleParagraphs = (static_cast<std::int64_t>(image.module.size()) + 15) / 16;
  // The header counts only memory beyond the module, so the module's own paragraphs come off. A
  // module of 207760 bytes takes 12985 paragraphs; if the block needs 13000, the field is 15.
  layout.minAlloc = ClampParagraphs(image.minimumParagraphs - moduleParagraphs);
  // The maximum must also not drop below the minimum just set.
  layout.maxAlloc = std::max<std::uint16_t>(
      {ClampParagraphs(image.wantedParagraphs - moduleParagraphs), layout.minAlloc, std::uint16_t{1}});
  return dos::WriteMz(layout);
}

kit::Bytes BuildRunFile(const PlaceableImage& image, std::span<const ImageWrite> writes,
                        const Redirections& dosTables, const RunRequest& request) {
  if (request.commandTail.size() > dos::kMaxCommandTail) throw std::invalid_argument("command tail too long");
  if (dosTables.levelFiles.size() > Redirections::kMaxLevelFiles) throw std::invalid_argument("too many level files");
  kit::ByteWriter w;
  w.appendString("SPLR");
  w.appendU16(runfile::kVersion);
  w.appendU16(image.entry.offset);
  w.appendU16(image.entry.segment);
  w.appendU16(image.stack.offset);
  w.appendU16(image.stack.segment);
  w.appendU8(static_cast<std::uint8_t>(dosTables.levelFiles.size()));
  w.appendU8(0);
  AppendSlot(w, DosPath(kRunExecutableName));
  AppendSlot(w, request.programPath);
  // The command tail as the process record holds it: count, text, carriage return.
  std::string tail;
  // The count is a single byte. With 126 characters, count, text and carriage return come to
  // exactly 128 bytes.
  tail.push_back(static_cast<char>(request.commandTail.size()));
  tail += request.commandTail;
  tail.push_back('\r');
  w.appendString(tail);  // at most the whole slot: it needs no zero byte
  w.appendZeros(runfile::kSlot - tail.size());
  AppendSlot(w, dosTables.levelDirectory);
  for (const auto& target : dosTables.graphicsTargets) AppendSlot(w, target);
  // All 24 entries are written, unused ones as zeros, so the records start at the same offset
  // however many levels are redirected.
  for (std::size_t i = 0; i < Redirections::kMaxLevelFiles; ++i) {
    if (i < dosTables.levelFiles.size()) {
      w.appendU8(dosTables.levelFiles[i].level);
      // The level number takes the slot's first byte, which leaves room for 126 characters and a
      // closing zero byte.
      if (dosTables.levelFiles[i].path.size() >= runfile::kSlot - 1)
        throw std::invalid_argument("level file path longer than its slot");
      w.appendString(dosTables.levelFiles[i].path);
      w.appendZeros(runfile::kSlot - 1 - dosTables.levelFiles[i].path.size());
    } else {
      w.appendZeros(runfile::kSlot);
    }
  }
  // 16 bytes of fixed fields and 31 slots of 128 bytes (four single ones, three graphics targets,
  // 24 levels) make 3984, or 0xF90. Any field added above must change this size and the loader's
  // layout with it.
  if (w.size() != runfile::kHeaderSize) throw std::logic_error("run file header of the wrong size");

  for (const ImageWrite& write : writes) {
    // A copy record's count is 16 bits, so longer writes are split and the address moves along:
    // 70000 bytes become records of 65520 and 4480. An empty write yields no copy record.
    for (std::size_t done = 0; done < write.bytes.size(); done += runfile::kMaxCopy) {
      const std::size_t count = std::min(runfile::kMaxCopy, write.bytes.size() - done);
      w.appendU8(runfile::kCopy);
      w.appendU32(write.address + static_cast<std::uint32_t>(done));
      w.appendU16(static_cast<std::uint32_t>(count));
      w.appendBytes(std::span(write.bytes).subspan(done, count));
    }
    // These follow the write's own bytes, because the segment is added to words already in place,
    // and precede the next write, so that a later write over the same words still has the last
    // say.
    for (std::uint32_t at : write.relocatedWords) {
      w.appendU8(runfile::kRelocate);
      w.appendU32(at);
    }
  }
  w.appendU8(runfile::kEnd);
  return w.take();
}

PreparedRun PrepareRun(const LoadedGame& game, const Redirections& tables, const RunRequest& request) {
  // BuildRunFile expects DOS paths, so translation comes first. The mounts it returns must stay
  // with the run, as the translated paths may lie on those drives.
  DosRedirections dos = TranslateRedirections(tables, request.gameFolder);
  PreparedRun run;
  run.executable = BuildRunExecutable(game.placeable());
  run.runFile = BuildRunFile(game.placeable(), game.writes(), dos.tables, request);
  run.gameFolder = request.gameFolder;
  run.mounts = std::move(dos.mounts);
  return run;
}

}  // namespace splicer

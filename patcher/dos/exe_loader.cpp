/*
 * Reads, writes and loads DOS MZ executables. The header's page and paragraph counts are turned
 * into byte sizes, limited by the real file length, and WriteMz performs the reverse calculation.
 * LoadProgram checks the file, reserves one block for the environment and one for the process
 * record with the module, copies the image in and adds the load segment to each relocated word.
 * All of this happens on a copy of the machine that replaces the caller's only at the end.
 */
#include "patcher/dos/exe_loader.h"

#include <algorithm>

#include "patcher/dos/process.h"

namespace splicer::dos {

// Reads fourteen words up to byte 27, so LoadProgram checks the file length before calling this.
MzHeader ReadMzHeader(const kit::ByteReader& file) {
  MzHeader h;
  h.signature = file.u16At(0);
  h.lastPageBytes = file.u16At(2);
  h.pages = file.u16At(4);
  h.relocationCount = file.u16At(6);
  h.headerParagraphs = file.u16At(8);
  h.minAlloc = file.u16At(10);
  h.maxAlloc = file.u16At(12);
  h.stackSegment = file.u16At(14);
  h.stackPointer = file.u16At(16);
  h.checksum = file.u16At(18);
  h.entryOffset = file.u16At(20);
  h.entrySegment = file.u16At(22);
  h.relocationOffset = file.u16At(24);
  h.overlay = file.u16At(26);
  return h;
}

// The page count includes a partly filled last page. With 3 pages and 100 bytes in the last, the
// size is 1536 - 412 = 1124. Zero means a full last page, and a value above 512 is taken as 512.
// The test for zero pages keeps the unsigned subtraction from wrapping.
std::uint32_t DeclaredFileSize(const MzHeader& header) {
  std::uint32_t size = static_cast<std::uint32_t>(header.pages) * 512;
  if (header.lastPageBytes != 0 && header.pages != 0) size -= 512 - std::min<std::uint32_t>(header.lastPageBytes, 512);
  return size;
}

// Bytes after the declared end do not belong to the module. A declared size of 1124 in a file of
// 1000 bytes with 2 header paragraphs gives 1000 - 32 = 968. The arithmetic is signed because a
// header can be larger than the image, which yields 0.
std::uint32_t LoadModuleSize(const MzHeader& header, std::size_t fileSize) {
  const std::int64_t imageEnd = std::min<std::int64_t>(DeclaredFileSize(header), static_cast<std::int64_t>(fileSize));
  std::int64_t size = imageEnd - static_cast<std::int64_t>(header.headerParagraphs) * 16;
  return size > 0 ? static_cast<std::uint32_t>(size) : 0;
}

// All limits are tested before the first byte is written, because counts and sizes must fit 16-bit
// fields.
kit::Bytes WriteMz(const MzLayout& layout) {
  if (layout.mark.size() > 4) throw std::invalid_argument("an executable's mark holds at most 4 bytes");
  if (layout.relocations.size() > 0xFFFF) throw std::invalid_argument("more relocations than an executable holds");
  // A mark sits right after the fixed header and takes four bytes, however short it is, which
  // moves the relocation table back.
  const std::uint32_t tableOffset = layout.mark.empty() ? MzHeader::kSize : MzHeader::kSize + 4;
  const std::uint32_t headerBytes = tableOffset + static_cast<std::uint32_t>(layout.relocations.size()) * 4;
  // Rounds up to whole paragraphs: without a mark, 3 relocations need 28 + 12 = 40 bytes, so 3
  // paragraphs or 48 bytes.
  const std::uint32_t headerParagraphs = (headerBytes + 15) / 16;
  const std::uint64_t fileSize = static_cast<std::uint64_t>(headerParagraphs) * 16 + layout.module.size();
  if ((fileSize + 511) / 512 > 0xFFFF) throw std::invalid_argument("the load module is too large for an executable");
  kit::ByteWriter w;
  w.appendU16(MzHeader::kSignature);
  // These two words are what DeclaredFileSize reads back: 1124 bytes give 100 and 3. An exact
  // multiple of 512 gives 0, meaning a full last page.
  w.appendU16(static_cast<std::uint32_t>(fileSize % 512));
  w.appendU16(static_cast<std::uint32_t>((fileSize + 511) / 512));
  w.appendU16(static_cast<std::uint32_t>(layout.relocations.size()));
  w.appendU16(headerParagraphs);
  w.appendU16(layout.minAlloc);
  w.appendU16(layout.maxAlloc);
  w.appendU16(layout.stack.segment);
  w.appendU16(layout.stack.offset);
  w.appendU16(0);  // checksum, which DOS does not test
  w.appendU16(layout.entry.offset);
  w.appendU16(layout.entry.segment);
  w.appendU16(tableOffset);
  w.appendU16(0);  // overlay number: the main program
  if (!layout.mark.empty()) {
    w.appendString(layout.mark);
    w.appendZeros(4 - layout.mark.size());
  }
  for (const FarPointer& at : layout.relocations) {
    // The offset goes before the segment, the order in which LoadProgram reads each entry.
    w.appendU16(at.offset);
    w.appendU16(at.segment);
  }
  // Fills the header to its paragraph boundary, 8 zeros in the 40-byte case, so that the module
  // starts where the header says.
  w.appendZeros(headerParagraphs * 16 - w.size());
  w.appendBytes(layout.module);
  return w.take();
}

kit::Bytes BuildEnvironment(const std::string& programPath) {
  kit::ByteWriter w;
  for (const char* variable : {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"}) {
    w.appendString(variable);
    w.appendU8(0);
  }
  // A second zero after the last variable ends the list; the count and the program's path follow
  // it.
  w.appendU8(0);
  w.appendU16(1);  // one string follows: the program's path
  w.appendString(programPath);
  w.appendU8(0);
  return w.take();
}

LoadedProgram LoadProgram(Machine& machine, std::span<const std::uint8_t> file, const LoadRequest& request) {
  kit::ByteReader reader(file, request.programPath);
  if (file.size() < MzHeader::kSize)
    throw LoadFailure(LoadFailure::kInvalidFormat, "the file is shorter than an executable header");
  MzHeader header = ReadMzHeader(reader);
  if (header.signature != MzHeader::kSignature)
    throw LoadFailure(LoadFailure::kInvalidFormat, "the file is not an MZ executable");
  if (request.commandTail.size() > kMaxCommandTail)
    throw LoadFailure(LoadFailure::kInvalidFormat, "the command line is too long");
  const std::uint32_t moduleStart = static_cast<std::uint32_t>(header.headerParagraphs) * 16;
  if (moduleStart > file.size()) throw LoadFailure(LoadFailure::kInvalidFormat, "the header runs past the end of the file");
  // Tested once for the whole table, so the relocation loop below can read its entries without
  // further checks.
  if (!reader.has(header.relocationOffset, static_cast<std::size_t>(header.relocationCount) * 4))
    throw LoadFailure(LoadFailure::kInvalidFormat, "the relocation table runs past the end of the file");
  const std::uint32_t moduleSize = LoadModuleSize(header, file.size());
  const std::uint32_t moduleParagraphs = (moduleSize + 15) / 16;

  kit::Bytes environment = BuildEnvironment(request.programPath);
  const auto environmentParagraphs = static_cast<std::uint16_t>((environment.size() + 15) / 16);
  // Sums are kept in 32 bits so that they cannot wrap before the limit test. A 968-byte module
  // takes 61 paragraphs; with a minAlloc of 16 the program needs 77 plus the process record.
  const std::uint32_t minimum = kProcessRecordParagraphs + moduleParagraphs + header.minAlloc;
  const std::uint32_t wanted = std::min<std::uint32_t>(0xFFFF, kProcessRecordParagraphs + moduleParagraphs + header.maxAlloc);
  if (minimum > 0xFFFF) throw LoadFailure(LoadFailure::kNotEnoughMemory, "the program needs more than 1 MB");

  // Work on a copy so that a failure leaves the machine as it was.
  Machine loaded = machine;
  const std::uint16_t parent = loaded.currentProcess();
  // Allocated in the parent's name because the new process has no segment yet. Once its block
  // exists, both blocks are handed over to it.
  std::uint16_t environmentSegment = loaded.Allocate(environmentParagraphs, parent);
  if (environmentSegment == 0) throw LoadFailure(LoadFailure::kNotEnoughMemory, "no memory for the environment");
  auto [processRecord, paragraphs] = loaded.AllocateLargest(static_cast<std::uint16_t>(minimum), wanted, parent);
  if (processRecord == 0) throw LoadFailure(LoadFailure::kNotEnoughMemory, "not enough memory for the program");
  loaded.SetOwner(environmentSegment, processRecord);
  loaded.SetOwner(processRecord, processRecord);

  Memory& memory = loaded.memory();
  memory.Write(Linear(environmentSegment, 0), environment);

  LoadedProgram program;
  program.processRecord = processRecord;
  program.loadSegment = static_cast<std::uint16_t>(processRecord + kProcessRecordParagraphs);
  program.environment = environmentSegment;
  // The first segment after the block, not the last one inside it.
  program.memoryTop = static_cast<std::uint16_t>(processRecord + paragraphs);
  program.moduleSize = moduleSize;
  // The header's segments are relative to the module, so the load segment is added; the sum is cut
  // to 16 bits.
  program.entry = {static_cast<std::uint16_t>(program.loadSegment + header.entrySegment), header.entryOffset};
  program.stack = {static_cast<std::uint16_t>(program.loadSegment + header.stackSegment), header.stackPointer};

  ProcessRecordFields fields;
  fields.parent = parent;
  fields.memoryTop = program.memoryTop;
  fields.environment = environmentSegment;
  fields.commandTail = request.commandTail;
  WriteProcessRecord(memory, processRecord, fields);

  const std::uint32_t imageBase = Linear(program.loadSegment, 0);
  memory.Write(imageBase, reader.bytesAt(moduleStart, moduleSize));

  const std::uint32_t blockEnd = Linear(program.memoryTop, 0);
  for (std::uint16_t i = 0; i < header.relocationCount; ++i) {
    std::size_t entry = header.relocationOffset + static_cast<std::size_t>(i) * 4;
    std::uint16_t offset = reader.u16At(entry);
    auto segment = static_cast<std::uint16_t>(reader.u16At(entry + 2) + program.loadSegment);
    std::uint32_t at = Linear(segment, offset);
    // The whole word must lie between the image's start and the end of the block. The bound is the
    // block, not the module, so a word in the extra memory behind the image is accepted.
    if (at < imageBase || at + 2 > blockEnd)
      throw LoadFailure(LoadFailure::kInvalidFormat, "relocation " + std::to_string(i) + " points outside the program");
    // The word holds a segment counted from the module's start: 0x0010 loaded at 0x1000 becomes
    // 0x1010.
    memory.PutU16(at, static_cast<std::uint16_t>(memory.U16(at) + program.loadSegment));
    // Recorded as a linear distance from the image's start, which does not depend on where the
    // program was loaded.
    program.relocations.push_back(at - imageBase);
  }

  loaded.SetCurrentProcess(processRecord);
  // The only change to the caller's machine; a throw above discards the copy with its allocations
  // and partly relocated image.
  machine = std::move(loaded);
  return program;
}

}  // namespace splicer::dos

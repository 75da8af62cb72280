// Loading executables into the DOS machine: the plain MZ loader and the LZ91 unpacker.
#include <gtest/gtest.h>

#include "patcher/dos/exe_loader.h"
#include "patcher/dos/process.h"
#include "patcher/lzexe.h"
#include "tests/patcher/exe_builder.h"

namespace splicer {
namespace {

using dos::FarPointer;
using dos::Linear;

// The values repeat only after 256 bytes, so a module loaded a few bytes or paragraphs off doesn't
// compare equal.
kit::Bytes Pattern(std::size_t size) {
  kit::Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return out;
}

// Takes exactly the given length and doesn't stop at zero bytes, which the records compared here
// contain.
std::string StringAt(const dos::Memory& memory, std::uint32_t address, std::uint32_t length) {
  auto s = memory.Span(address, length);
  return std::string(s.begin(), s.end());
}

TEST(ExeLoader, LoadsModuleBehindProcessRecordAndAppliesRelocations) {
  test::MzSpec spec;
  spec.module = Pattern(0x1234);
  // As byte offsets into the module these are 0x10, 0x34 and 0x1230. The last needs its segment
  // counted in, and its word ends just two bytes before the end of the module.
  spec.relocations = {{0x0010, 0x0000}, {0x0004, 0x0003}, {0x1230 - 0x100, 0x0010}};
  spec.entry = {0x0002, 0x0010};
  spec.stack = {0x0050, 0x0100};
  spec.minAlloc = 0x80;
  kit::Bytes file = test::BuildMz(spec);

  dos::Machine machine;
  dos::LoadedProgram program = dos::LoadProgram(machine, file, {"C:\\MOXY.EXE", "-x level5"});
  const dos::Memory& memory = machine.memory();

  // The process record takes 0x100 bytes, which is 0x10 paragraphs, and the module follows it
  // directly.
  EXPECT_EQ(program.loadSegment, program.processRecord + 0x10);
  EXPECT_EQ(program.entry, (FarPointer{static_cast<std::uint16_t>(program.loadSegment + 2), 0x0010}));
  EXPECT_EQ(program.stack, (FarPointer{static_cast<std::uint16_t>(program.loadSegment + 0x50), 0x0100}));
  EXPECT_EQ(program.moduleSize, 0x1234u);
  EXPECT_EQ(machine.currentProcess(), program.processRecord);

  // The module, with the three relocated words raised by the load segment.
  kit::Bytes expected = spec.module;
  for (auto [offset, segment] : spec.relocations) {
    std::uint32_t at = segment * 16u + offset;
    // The word is stored low byte first, and the sum is cut to 16 bits as it is on the processor.
    std::uint16_t word = static_cast<std::uint16_t>((expected[at] | expected[at + 1] << 8) + program.loadSegment);
    expected[at] = static_cast<std::uint8_t>(word);
    expected[at + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  auto image = memory.Span(Linear(program.loadSegment, 0), 0x1234);
  EXPECT_EQ(kit::Bytes(image.begin(), image.end()), expected);

  // The process record.
  const std::uint32_t psp = Linear(program.processRecord, 0);
  // In memory these are the bytes CD 20, the INT 20h instruction that ends a program.
  EXPECT_EQ(memory.U16(psp), 0x20CD);
  EXPECT_EQ(memory.U16(psp + dos::psp::kMemoryTop), program.memoryTop);
  EXPECT_EQ(memory.U16(psp + dos::psp::kParent), dos::kLoaderProcess);
  EXPECT_EQ(memory.U16(psp + dos::psp::kEnvironment), program.environment);
  // The count covers the nine characters of the tail but not the carriage return behind them.
  EXPECT_EQ(memory.U8(psp + dos::psp::kCommandTail), 9);
  EXPECT_EQ(StringAt(memory, psp + dos::psp::kCommandTail + 1, 10), "-x level5\r");
  // The first two words of the tail appear as file names: a drive byte of 0, then eleven
  // characters in upper case filled up with blanks.
  EXPECT_EQ(StringAt(memory, psp + dos::psp::kFirstFcb, 12), std::string("\0-X         ", 12));
  EXPECT_EQ(StringAt(memory, psp + dos::psp::kSecondFcb, 12), std::string("\0LEVEL5     ", 12));
  // The bytes are INT 21h followed by a far return.
  EXPECT_EQ(StringAt(memory, psp + dos::psp::kServiceCall, 3), "\xCD\x21\xCB");

  // The environment ends with the program's path.
  const std::string environment("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0\0\x01\0C:\\MOXY.EXE\0", 48);
  // An empty string ends the variables, and a word of 1 stands before the path. The length is
  // passed to the string because of the zero bytes within, and 48 takes in the literal's own
  // closing zero.
  EXPECT_EQ(StringAt(memory, Linear(program.environment, 0), 48), environment);

  // Memory blocks: the loader's, the environment and the program, which took all the rest.
  auto blocks = machine.Blocks();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].owner, dos::kLoaderProcess);
  EXPECT_EQ(blocks[1].start(), program.environment);
  EXPECT_EQ(blocks[1].owner, program.processRecord);
  EXPECT_EQ(blocks[2].start(), program.processRecord);
  EXPECT_EQ(blocks[2].owner, program.processRecord);
  EXPECT_TRUE(blocks[2].last);
  EXPECT_EQ(blocks[2].end(), dos::kArenaEnd);
  EXPECT_EQ(program.memoryTop, dos::kArenaEnd);
}

// The module fills 0x10 paragraphs, so a maximum of 0x40 ends the block 0x60 paragraphs above the
// process record. The rest of the arena stays behind as a free block.
TEST(ExeLoader, MaximumAllocationLimitsTheBlockAndFreeingReturnsIt) {
  test::MzSpec spec;
  spec.module = Pattern(0x100);
  spec.minAlloc = 0x20;
  spec.maxAlloc = 0x40;
  dos::Machine machine;
  dos::LoadedProgram program = dos::LoadProgram(machine, test::BuildMz(spec), {"C:\\MOXY.EXE", ""});
  EXPECT_EQ(program.memoryTop, program.processRecord + 0x10 + 0x10 + 0x40);
  // The capacity leaves out the process record: 0x50 paragraphs, or 1280 bytes.
  EXPECT_EQ(program.imageCapacity(), (0x10u + 0x40u) * 16);
  auto blocks = machine.Blocks();
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[3].owner, dos::kFreeOwner);

  machine.FreeOwnedBy(program.processRecord);
  blocks = machine.Blocks();
  // The environment and the program have the same owner, so one call frees both. They merge with
  // the free block behind them, and four blocks become two.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].owner, dos::kFreeOwner);
  EXPECT_EQ(blocks[1].end(), dos::kArenaEnd);
}

TEST(ExeLoader, FailuresLeaveTheMachineUnchanged) {
  struct Case {
    const char* name;
    int code;
    kit::Bytes file;
  };
  // Each case starts from a file with a 0x200-byte module and one relocation and spoils a single
  // thing, so the error code can be traced to that change.
  auto make = [](auto change) {
    test::MzSpec spec;
    spec.module = Pattern(0x200);
    spec.relocations = {{0x10, 0}};
    change(spec);
    return test::BuildMz(spec);
  };
  kit::Bytes shortHeader = make([](test::MzSpec&) {});
  // Cuts the file inside the fixed 28-byte header.
  shortHeader.resize(20);
  kit::Bytes tableOutside = make([](test::MzSpec&) {});
  tableOutside[24] = 0xF0;  // relocation table offset past the end
  tableOutside[25] = 0xFF;
  kit::Bytes headerOutside = make([](test::MzSpec&) {});
  // This is the low byte of the header size in paragraphs; 0xFF claims at least 4080 bytes, more
  // than the whole file has.
  headerOutside[8] = 0xFF;
  const Case cases[] = {
      {"short", dos::LoadFailure::kInvalidFormat, shortHeader},
      {"relocation table outside the file", dos::LoadFailure::kInvalidFormat, tableOutside},
      {"header larger than the file", dos::LoadFailure::kInvalidFormat, headerOutside},
      {"relocation outside the program", dos::LoadFailure::kInvalidFormat,
       make([](test::MzSpec& s) { s.relocations = {{0x0000, 0xA000}}; })},
      {"more memory than there is", dos::LoadFailure::kNotEnoughMemory,
       make([](test::MzSpec& s) { s.minAlloc = 0xA000; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dos::Machine machine;
    // The block count before and after shows whether a failed load left an allocation behind, and
    // the process check shows whether it had already switched.
    auto before = machine.Blocks().size();
    try {
      dos::LoadProgram(machine, c.file, {"C:\\MOXY.EXE", ""});
      // Reached only when no exception came; without it a load that wrongly succeeds would go
      // unnoticed by the code check below.
      ADD_FAILURE() << "loaded";
    } catch (const dos::LoadFailure& e) {
      EXPECT_EQ(e.code(), c.code);
    }
    EXPECT_EQ(machine.Blocks().size(), before);
    EXPECT_EQ(machine.currentProcess(), dos::kLoaderProcess);
  }
}

TEST(Lz91, ControlWordIsReadAsSoonAsItsLastBitIsTaken) {
  // Sixteen literals use up the first control word; the second is read before the byte of
  // the sixteenth literal.
  kit::Bytes stream = {0xFF, 0xFF};
  for (char c = 'a'; c < 'p'; ++c) stream.push_back(static_cast<std::uint8_t>(c));
  // The word 0002 stands in front of 'p' and gives the bits 0 and 1, a long code. Its three zero
  // bytes then end the stream.
  for (std::uint8_t b : {0x02, 0x00, static_cast<int>('p'), 0x00, 0x00, 0x00}) stream.push_back(b);
  EXPECT_EQ(kit::ToString(Lz91Expand(stream, 100)), "abcdefghijklmnop");
}

// The control word is 2A83, taken from the lowest bit: 1, 1 for the literals, 0 0 0 0 for the
// short match, then 0 1 four times for the long codes. FC FF holds distance 4 and length field 7,
// which stands for 9. In FF F8 13 the field is 0, so the length is 0x13 plus 1.
TEST(Lz91, EveryCodeOfTheStream) {
  // Literals a b; short match of 2 at distance 2; long match of 9 at distance 4; a segment
  // step; long match with a length byte (20 at distance 1); end.
  const kit::Bytes stream = {0x83, 0x2A, 'a', 'b', 0xFE, 0xFC, 0xFF, 0x00, 0x00, 0x01,
                             0xFF, 0xF8, 0x13, 0x00, 0x00, 0x00};
  EXPECT_EQ(kit::ToString(Lz91Expand(stream, 100)), "ababababababa" + std::string(20, 'a'));
}

TEST(Lz91, DamagedStreamsAreRefused) {
  const kit::Bytes good = {0x83, 0x2A, 'a', 'b', 0xFE, 0xFC, 0xFF, 0x00, 0x00, 0x01,
                           0xFF, 0xF8, 0x13, 0x00, 0x00, 0x00};
  // The end mark's third byte is missing, so the last code can't be completed.
  kit::Bytes truncated(good.begin(), good.end() - 1);
  EXPECT_THROW(Lz91Expand(truncated, 100), UnpackError);
  // The stream expands to 33 bytes.
  EXPECT_THROW(Lz91Expand(good, 20), UnpackError);  // more than the memory holds
  const kit::Bytes before = {0x00, 0x00, 0xFE};      // a match with nothing written yet
  EXPECT_THROW(Lz91Expand(before, 100), UnpackError);
  // One byte is only half of the first control word.
  EXPECT_THROW(Lz91Expand(kit::Bytes{0x01}, 100), UnpackError);
}

TEST(Lz91, RelocationTableSteps) {
  const kit::Bytes table = {0x05, 0x00, 0x34, 0x12, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00};
  // Byte 05 relocates offset 5, word 1234 leads to 0x1239, word 0 skips 0xFFF0 without an entry,
  // and byte 03 gives the last offset before the end mark.
  EXPECT_EQ(Lz91Relocations(table), (std::vector<std::uint32_t>{5, 0x1239, 0x1239 + 0xFFF0 + 3}));
  // The 0 byte announces a word of which only one byte is there.
  EXPECT_THROW(Lz91Relocations(kit::Bytes{0x05, 0x00, 0x34}), UnpackError);
  // The packer's table reads back, across steps of more than 64 KB.
  std::vector<std::uint32_t> offsets = {1, 0x100, 0x101, 0x10000, 0x2FFF0, 0x30000};
  // The step from 0x10000 to 0x2FFF0 takes two skips of 0xFFF0 and a byte of 0x10; the steps to
  // 0x100 and 0x101 are the largest and the smallest byte steps.
  EXPECT_EQ(Lz91Relocations(test::PackLz91Relocations(offsets)), offsets);
}

TEST(Lz91, PackedExecutableUnpacksToTheImageWithRelocationsEntryAndStack) {
  test::PackSpec spec;
  spec.image = test::MakeGameImage(90000, 7);
  // Two of the offsets lie above 64 KB, so a table reader that kept only 16 bits would relocate
  // the wrong words.
  spec.relocations = {0x22, 0x400, 0x10002, 0x15F00};
  spec.entry = {0x0123, 0x0456};
  spec.stack = {0x1500, 0x0800};
  kit::Bytes file = test::PackLz91(spec);
  ASSERT_TRUE(HasLz91Mark(file));
  ASSERT_LT(file.size(), spec.image.size());

  dos::Machine machine;
  dos::LoadedProgram program = dos::LoadProgram(machine, file, {"C:\\MOXY.EXE", ""});
  // Saved now because UnpackLz91 updates the program record in place.
  const std::uint32_t packedSize = program.moduleSize;
  UnpackLz91(machine, program);

  kit::Bytes expected = spec.image;
  for (std::uint32_t at : spec.relocations) {
    std::uint16_t word = static_cast<std::uint16_t>((expected[at] | expected[at + 1] << 8) + program.loadSegment);
    expected[at] = static_cast<std::uint8_t>(word);
    expected[at + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  const std::uint32_t base = Linear(program.loadSegment, 0);
  auto image = machine.memory().Span(base, static_cast<std::uint32_t>(expected.size()));
  EXPECT_TRUE(kit::Bytes(image.begin(), image.end()) == expected);
  EXPECT_EQ(program.moduleSize, expected.size());
  // The packed file's entry and stack are relative; after unpacking they must be raised by the
  // load segment, as a plain load does.
  EXPECT_EQ(program.entry, (FarPointer{static_cast<std::uint16_t>(program.loadSegment + 0x0123), 0x0456}));
  EXPECT_EQ(program.stack, (FarPointer{static_cast<std::uint16_t>(program.loadSegment + 0x1500), 0x0800}));
  EXPECT_LT(packedSize, expected.size());
}

TEST(Lz91, DamagedPackedExecutableIsRefusedBeforeMemoryChanges) {
  test::PackSpec spec;
  spec.image = test::MakeGameImage(5000, 3);
  spec.relocations = {0x10};
  kit::Bytes file = test::PackLz91(spec);
  // Cut the relocation table's end mark.
  kit::Bytes damaged = file;
  // No module size was asked for, so nothing follows the table and the last three bytes are its
  // mark 00 01 00.
  damaged.resize(damaged.size() - 3);
  dos::Machine machine;
  dos::LoadedProgram program = dos::LoadProgram(machine, damaged, {"C:\\MOXY.EXE", ""});
  auto before = machine.memory().Span(Linear(program.loadSegment, 0), program.moduleSize);
  // The span looks into live memory, so a copy is needed to compare against later.
  kit::Bytes snapshot(before.begin(), before.end());
  EXPECT_THROW(UnpackLz91(machine, program), UnpackError);
  // Uses the snapshot's length, which stays the same even if the unpacker changes moduleSize.
  auto after = machine.memory().Span(Linear(program.loadSegment, 0), static_cast<std::uint32_t>(snapshot.size()));
  EXPECT_TRUE(kit::Bytes(after.begin(), after.end()) == snapshot);
}

}  // namespace
}  // namespace splicer

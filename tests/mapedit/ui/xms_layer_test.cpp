// The extended-memory layer: kilobyte rounding, even moves that never touch bytes outside
// the caller's data, the free figures, and one fatal message per driver error code.

#include "mapedit/ui/xms_layer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/mapedit/ui/rig.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using test::QuitMessageOf;

// A driver that records its calls and fails them with a chosen code.
class FakeDriver : public XmsDriver {
 public:
  // Returned by Allocate, Free, Move, Keep and Adopt; 0 means success. The two queries do not look
  // at it.
  std::uint8_t fail = 0;
  // The free query has a code of its own, so a test can fail it while allocations still succeed,
  // and the other way round.
  std::uint8_t queryResult = 0;
  std::vector<std::uint32_t> allocated;
  std::vector<std::uint32_t> moveLengths;
  std::uint32_t freeKB = 500;

  std::uint8_t QueryFree(std::uint32_t& largest, std::uint32_t& total) override {
    // Largest and total are the same figure, as this driver knows no fragmentation; with an error
    // code set, both read 0.
    largest = total = queryResult ? 0 : freeKB;
    return queryResult;
  }
  std::uint8_t Allocate(std::uint32_t kb, std::uint16_t& handle) override {
    if (fail) return fail;
    allocated.push_back(kb);
    // Nothing compares kb with what is left: a request above freeKB succeeds too, and the unsigned
    // figure then wraps.
    freeKB -= kb;
    // Taken after the push, so the first handle is 1 and 0 is not handed out for it.
    handle = static_cast<std::uint16_t>(allocated.size());
    return 0;
  }
  std::uint8_t Free(std::uint16_t) override { return fail; }
  std::uint8_t Move(const XmsMoveRecord& move, std::span<const std::uint8_t>, std::span<std::uint8_t> to) override {
    if (fail) return fail;
    moveLengths.push_back(move.length);
    // Bounded by the span as well as by the length, so an empty span is left alone and a
    // rounded-up length cannot write past a shorter one.
    for (std::size_t i = 0; i < to.size() && i < move.length; ++i) to[i] = 0x5A;
    return 0;
  }
  std::uint8_t BlockSize(std::uint16_t, std::uint32_t& kb) override {
    kb = 64;
    return 0;
  }
  std::uint8_t Keep(std::uint16_t) override { return fail; }
  std::uint8_t Adopt(std::uint16_t) override { return fail; }
};

TEST(XmsLayer, SizesRoundUpToKilobytesAndOddMovesToEvenLengths) {
  FakeDriver fake;
  Xms xms(&fake);
  xms.XmsInit();
  EXPECT_EQ(xms.freeKB(), 500u);
  // 1025 bytes need a second kilobyte. The largest size must give 4194304 KB: adding 1023 to it in
  // 32 bits would wrap to 1022 and round to 0 KB.
  for (std::uint32_t bytes : {1u, 1024u, 1025u, 0u, 0xFFFFFFFFu}) xms.Allocate(bytes);
  EXPECT_EQ(fake.allocated, (std::vector<std::uint32_t>{1, 1, 2, 0, 4194304}));
  std::array<std::uint8_t, 7> seven{};
  std::array<std::uint8_t, 8> eight{};
  XmsHandle h = 1;
  xms.Store(h, 0, seven);
  xms.Fetch(h, 0, seven);
  xms.Fetch(h, 0, eight);
  xms.Copy(h, 0, 2, 0, 7);
  // Odd moves carry one byte more (the layer adds the small moves that keep the byte after
  // the caller's data as it was).
  std::vector<std::uint32_t> main;
  // The small moves are 2 bytes long, so dropping the 2s leaves one length for each call above: 7,
  // 7, 8 and 7 bytes all travel as 8.
  for (auto l : fake.moveLengths)
    if (l != 2) main.push_back(l);
  EXPECT_EQ(main, (std::vector<std::uint32_t>{8, 8, 8, 8}));
  // Index 6 is the odd last byte of the 7-byte fetch; it must reach the caller although its
  // partner byte does not.
  EXPECT_EQ(seven[6], 0x5A);
}

TEST(XmsLayer, FreeFiguresFollowEveryAllocationAndAFullMemoryCountsAsZero) {
  FakeDriver fake;
  Xms xms(&fake);
  xms.XmsInit();
  xms.Allocate(100 * 1024);
  EXPECT_EQ(xms.freeKB(), 400u);
  EXPECT_EQ(xms.freeBytes(), 400u * 1024);
  fake.queryResult = 0xA0;  // the driver's answer when nothing at all is free
  // The last known figure was 400, so a 0 here shows that FreeKB asks the driver anew.
  EXPECT_EQ(xms.FreeKB(), 0u);
  fake.queryResult = 0x8E;
  EXPECT_EQ(QuitMessageOf([&] { xms.FreeKB(); }), "General driver error!");
}

TEST(XmsLayer, EveryDriverErrorCodeEndsTheProgramWithItsMessage) {
  // The last two rows share the fallback message: 0x83 lies in the gap between 0x82 and 0x8E, 0xFF
  // beyond the highest listed code.
  struct Case {
    std::uint8_t code;
    const char* message;
  } cases[] = {
      {0x80, "Function not implemented!"},
      {0x81, "VDISK device driver was detected!"},
      {0x82, "A20 error occurred!"},
      {0x8E, "General driver error!"},
      {0x8F, "Unrecoverable driver error!"},
      {0x90, "High memory area does not exist!"},
      {0x91, "High memory area already in use!"},
      {0x92, "DX is less than /HMAMIN= parameter!"},
      {0x93, "High memory area not allocated!"},
      {0x94, "A20 line still enabled!"},
      {0xA0, "Not enough Extended Memory available!"},
      {0xA1, "Extended memory handles exhausted!"},
      {0xA2, "Invalid handle!"},
      {0xA3, "Invalid source handle!"},
      {0xA4, "Invalid source offset!"},
      {0xA5, "Invalid destination handle!"},
      {0xA6, "Invalid destination offset!"},
      {0xA7, "Invalid length!"},
      {0xA8, "Invalid overlap in move request!"},
      {0xA9, "Parity error detected!"},
      {0xAA, "Block is not locked!"},
      {0xAB, "Block is locked!"},
      {0xAC, "Lock count overflowed!"},
      {0xAD, "Lock failed!"},
      {0xB0, "Smaller UMB is available!"},
      {0xB1, "No UMBs are available!"},
      {0xB2, "Invalid UMB segment number!"},
      {0x83, "Unknown XMS Memory Error! I'm totally stumped!"},
      {0xFF, "Unknown XMS Memory Error! I'm totally stumped!"},
  };
  for (const auto& c : cases) {
    FakeDriver fake;
    Xms xms(&fake);
    xms.XmsInit();
    // Set only after XmsInit, so that the layer starts on a working driver and the calls below are
    // the first to fail.
    fake.fail = c.code;
    EXPECT_EQ(QuitMessageOf([&] { xms.Allocate(10); }), c.message);
    std::array<std::uint8_t, 4> buffer{};
    // Handle 1 was not granted, but the fake ignores handles, so the chosen code alone decides the
    // message.
    EXPECT_EQ(QuitMessageOf([&] { xms.Fetch(1, 0, buffer); }), c.message);
    EXPECT_EQ(QuitMessageOf([&] { xms.Free(1); }), c.message);
  }
}

TEST(XmsLayer, WithoutADriverTheProgramEndsAfterTheNotice) {
  Xms xms(nullptr);
  bool noticed = false;
  EXPECT_EQ(QuitMessageOf([&] { xms.XmsInit([&] { noticed = true; }); }), "No Extended Memory Driver found!");
  EXPECT_TRUE(noticed);
  EXPECT_FALSE(xms.present());
}

TEST(XmsLayer, OddMovesLeaveTheByteAfterTheDataAlone) {
  // This test needs a driver that really stores bytes; the fake only records lengths.
  auto driver = MappedXmsDriver::CreatePrivate({64, 8});
  Xms xms(driver.get());
  xms.XmsInit();
  XmsHandle a = xms.Allocate(1024), b = xms.Allocate(1024);
  // Each block has its own fill, so a stray neighbour byte shows which block it came from.
  std::vector<std::uint8_t> ones(16, 0x11), twos(16, 0x22);
  xms.Store(a, 0, ones);
  xms.Store(b, 0, twos);
  std::array<std::uint8_t, 3> abc = {0xA, 0xB, 0xC};
  xms.Store(a, 5, abc);  // moves 4 bytes; the 4th keeps its 0x11
  std::array<std::uint8_t, 16> back{};
  xms.Fetch(a, 0, back);
  EXPECT_EQ(back[4], 0x11);
  EXPECT_EQ(back[5], 0xA);
  EXPECT_EQ(back[7], 0xC);
  EXPECT_EQ(back[8], 0x11);
  // One spare byte on each side of the span: the 4th byte moved would be the 0x11 at offset 8, and
  // it must not land in guarded[4].
  std::array<std::uint8_t, 5> guarded{};
  auto three = std::span<std::uint8_t>(guarded).subspan(1, 3);
  xms.Fetch(a, 5, three);  // an odd fetch writes only into its span
  EXPECT_EQ(guarded, (std::array<std::uint8_t, 5>{0, 0xA, 0xB, 0xC, 0}));
  xms.Copy(a, 5, b, 1, 3);  // block to block: the byte after the copy keeps its 0x22
  xms.Fetch(b, 0, back);
  EXPECT_EQ(back[1], 0xA);
  EXPECT_EQ(back[3], 0xC);
  EXPECT_EQ(back[4], 0x22);
  // At the very end of a block the extra byte does not fit: the driver refuses the move.
  EXPECT_EQ(QuitMessageOf([&] { xms.Store(a, 1021, abc); }), "Invalid length!");
}

TEST(XmsLayer, ReleaseAllFreesWhatTheRunHoldsAndPreservedBlocksCanBeReclaimed) {
  kit::test::TempDir dir;
  XmsHandle kept = 0;
  {
    auto driver = MappedXmsDriver::Attach(dir / "XMS", {64, 8});
    Xms xms(driver.get());
    xms.XmsInit();
    // 3000 bytes take 3 KB and 5000 take 5 KB of the 64.
    kept = xms.Allocate(3000);
    xms.Allocate(5000);
    std::array<std::uint8_t, 2> data = {7, 9};
    xms.Store(kept, 100, data);
    xms.Preserve(kept);
    // Preserve takes the block off the held list, leaving only the 5000-byte one for ReleaseAll:
    // 64 - 3 = 61 KB free.
    EXPECT_EQ(xms.held().size(), 1u);
    xms.ReleaseAll();
    EXPECT_EQ(xms.freeKB(), 61u);
  }
  // A second run on the same path: the preserved block still takes its 3 KB before anyone reclaims
  // it.
  auto driver = MappedXmsDriver::Attach(dir / "XMS", {64, 8});
  Xms xms(driver.get());
  xms.XmsInit();
  EXPECT_EQ(xms.freeKB(), 61u);
  // An unknown handle is answered with false here; it does not end the program.
  EXPECT_FALSE(xms.Reclaim(static_cast<XmsHandle>(kept + 1)));
  ASSERT_TRUE(xms.Reclaim(kept));
  EXPECT_EQ(xms.BlockSizeKB(kept), 3u) << "3000 bytes took 3 KB";
  EXPECT_EQ(xms.BlockSizeKB(static_cast<XmsHandle>(kept + 1)), 0u) << "no such block";
  std::array<std::uint8_t, 2> back{};
  xms.Fetch(kept, 100, back);
  EXPECT_EQ(back, (std::array<std::uint8_t, 2>{7, 9}));
  // A reclaimed block is held again, so this release frees it and all 64 KB are back.
  xms.ReleaseAll();
  EXPECT_EQ(xms.freeKB(), 64u);
}

}  // namespace
}  // namespace qor5

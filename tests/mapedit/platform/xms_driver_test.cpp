// The extended-memory driver: kilobyte blocks, moves with the driver's error codes, and
// shared memory whose kept blocks outlive the process that made them.

#include "mapedit/platform/xms_driver.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using Options = MappedXmsDriver::Options;

// With 64 KB and three handles, each limit is met separately: first the memory is too small for a
// request, then the handles are used up.
TEST(XmsDriver, AllocatesKilobyteBlocksUntilMemoryOrHandlesRunOut) {
  auto d = MappedXmsDriver::CreatePrivate(Options{64, 3});
  std::uint32_t largest = 0, total = 0;
  EXPECT_EQ(d->QueryFree(largest, total), 0);
  EXPECT_EQ(largest, 64u);
  EXPECT_EQ(total, 64u);
  std::uint16_t a = 0, b = 0, c = 0, extra = 0;
  EXPECT_EQ(d->Allocate(20, a), 0);
  EXPECT_EQ(d->Allocate(30, b), 0);
  // 20 and 30 KB are taken, which leaves 14, so 20 is refused. The refusal uses up no handle, or
  // the next request, the third block, would fail.
  EXPECT_EQ(d->Allocate(20, c), xms_error::kOutOfMemory);
  EXPECT_EQ(d->Allocate(14, c), 0);
  // A block of 0 KB needs no memory, so the missing handle is what refuses it.
  EXPECT_EQ(d->Allocate(0, extra), xms_error::kOutOfHandles);
  EXPECT_EQ(d->QueryFree(largest, total), xms_error::kOutOfMemory);  // nothing free at all
  EXPECT_EQ(d->Free(a), 0);
  EXPECT_EQ(d->Free(a), xms_error::kInvalidHandle);
  // Handle 0 stands for conventional memory in a move and is no block; 99 is beyond the three
  // handles.
  EXPECT_EQ(d->Free(0), xms_error::kInvalidHandle);
  EXPECT_EQ(d->Free(99), xms_error::kInvalidHandle);
  EXPECT_EQ(d->Free(c), 0);
  // Two gaps: 20 KB at the start and 14 KB at the end.
  EXPECT_EQ(d->QueryFree(largest, total), 0);
  // Block b still lies between the gaps, so the largest single block is 20 KB although 34 are
  // free.
  EXPECT_EQ(largest, 20u);
  EXPECT_EQ(total, 34u);
  std::uint32_t size = 0;
  EXPECT_EQ(d->BlockSize(b, size), 0);
  EXPECT_EQ(size, 30u);
}

// A move record holds the length, the source handle and offset, then the destination handle and
// offset. Handle 0 means the buffers passed beside it: the first is the source, the second the
// destination.
TEST(XmsDriver, MovesCheckHandlesOffsetsAndLengths) {
  auto d = MappedXmsDriver::CreatePrivate(Options{16, 8});
  std::uint16_t h = 0, g = 0;
  ASSERT_EQ(d->Allocate(1, h), 0);
  ASSERT_EQ(d->Allocate(2, g), 0);
  std::vector<std::uint8_t> data(8), back(8);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  // The eight bytes go to the very end of each block, 1016 + 8 = 1024 and 2040 + 8 = 2048, so a
  // bounds check that is one too strict fails here.
  EXPECT_EQ(d->Move({8, 0, 0, h, 1016}, data, {}), 0);
  EXPECT_EQ(d->Move({8, h, 1016, g, 2040}, {}, {}), 0);
  EXPECT_EQ(d->Move({8, g, 2040, 0, 0}, {}, back), 0);
  EXPECT_EQ(back, data);

  // An offset beyond the end of its block is an offset error; an offset inside it with too many
  // bytes to follow is a length error. For the 1 KB block, 1025 is a bad offset, while 1020 + 8 =
  // 1028 is a bad length. An odd length is refused as well, and 5 and 6 are handles not given out
  // here.
  struct Case {
    XmsMoveRecord move;
    std::uint8_t error;
  } cases[] = {
      {{7, 0, 0, h, 0}, xms_error::kInvalidLength},
      {{8, 5, 0, h, 0}, xms_error::kInvalidSourceHandle},
      {{8, h, 1025, g, 0}, xms_error::kInvalidSourceOffset},
      {{8, h, 1020, g, 0}, xms_error::kInvalidLength},
      {{8, h, 0, 6, 0}, xms_error::kInvalidDestinationHandle},
      {{8, h, 0, g, 2049}, xms_error::kInvalidDestinationOffset},
      {{8, h, 0, g, 2042}, xms_error::kInvalidLength},
      {{8, 0, 9, h, 0}, xms_error::kInvalidSourceOffset},   // past the conventional buffer
      {{10, 0, 0, h, 0}, xms_error::kInvalidLength},
      {{8, h, 0, 0, 4}, xms_error::kInvalidLength},
  };
  for (const auto& c : cases) EXPECT_EQ(d->Move(c.move, data, back), c.error) << c.move.length;
}

class SharedXms : public ::testing::Test {
 protected:
  kit::test::TempDir dir;
  // Declared after dir because its initial value is built from it.
  std::filesystem::path file = dir / "XMS";
};

TEST_F(SharedXms, KeptBlocksOutliveTheDriverAndCanBeAdopted) {
  std::uint16_t kept = 0, dropped = 0;
  std::array<std::uint8_t, 4> data = {1, 2, 3, 4}, back{};
  {
    // The inner scope ends this driver normally, which gives back its blocks except the kept one.
    auto d = MappedXmsDriver::Attach(file, Options{128, 16});
    ASSERT_EQ(d->Allocate(3, kept), 0);
    ASSERT_EQ(d->Allocate(5, dropped), 0);
    ASSERT_EQ(d->Move({4, 0, 0, kept, 100}, data, {}), 0);
    EXPECT_EQ(d->Keep(kept), 0);
    EXPECT_EQ(d->Keep(77), xms_error::kInvalidHandle);
  }
  // The size and handle count asked for here differ from the first ones on purpose, to show that
  // those of the existing memory win.
  auto d = MappedXmsDriver::Attach(file, Options{9999, 2});  // an existing memory keeps its size
  EXPECT_EQ(d->totalKB(), 128u);
  EXPECT_EQ(d->handleCount(), 16);
  EXPECT_TRUE(d->OutlivesProcess());
  EXPECT_FALSE(MappedXmsDriver::CreatePrivate(Options{128, 16})->OutlivesProcess()) << "private memory ends with the run";
  EXPECT_EQ(d->Adopt(dropped), xms_error::kInvalidHandle);  // ended with its run
  EXPECT_EQ(d->Adopt(kept), 0);
  EXPECT_EQ(d->Adopt(kept), xms_error::kInvalidHandle) << "taken over: no longer kept";
  std::uint16_t own = 0;
  ASSERT_EQ(d->Allocate(1, own), 0);
  EXPECT_EQ(d->Adopt(own), xms_error::kInvalidHandle) << "a block in use is not there to be taken";
  EXPECT_EQ(d->Move({4, kept, 100, 0, 0}, {}, back), 0);
  EXPECT_EQ(back, data);
  std::uint32_t largest = 0, total = 0;
  EXPECT_EQ(d->QueryFree(largest, total), 0);
  // Of 128 KB, the adopted block holds 3 and the new one 1; the 5 KB of the dropped block are free
  // again.
  EXPECT_EQ(total, 124u);
}

// The parent stays attached throughout, so the memory is in use while the child dies and its
// blocks are left behind.
TEST_F(SharedXms, BlocksOfAProcessThatDiedAreReclaimedUnlessKept) {
  auto d = MappedXmsDriver::Attach(file, Options{64, 8});
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child ends without cleaning up, as a crash would.
    auto c = MappedXmsDriver::Attach(file, Options{64, 8});
    std::uint16_t lost = 0, kept = 0;
    bool ok = c->Allocate(10, lost) == 0 && c->Allocate(20, kept) == 0 && c->Keep(kept) == 0;
    // _exit runs no destructors, so the driver has no chance to free its blocks; the status tells
    // the parent whether the setup worked.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // The parent waits for the end of the child, so that its blocks belong to a finished process
  // when the next driver attaches.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::uint32_t largest = 0, total = 0;
  EXPECT_EQ(d->QueryFree(largest, total), 0);
  // 64 less the child's 10 and 20. Asking for the free memory reclaims nothing; the attach below
  // does, and 64 - 20 = 44 remain.
  EXPECT_EQ(total, 34u);  // still counted: nobody has looked yet
  auto again = MappedXmsDriver::Attach(file, Options{64, 8});
  EXPECT_EQ(again->QueryFree(largest, total), 0);
  EXPECT_EQ(total, 44u);  // the lost block is back, the kept one stays
}

TEST_F(SharedXms, ADamagedFileIsCreatedAnewAndALinkIsRefused) {
  // The text is far too short to hold a memory of 32 KB; attaching replaces it by a new one of the
  // size asked for.
  kit::test::WriteText(file, "QOR5XMS1 but then nonsense");
  auto d = MappedXmsDriver::Attach(file, Options{32, 4});
  std::uint32_t largest = 0, total = 0;
  EXPECT_EQ(d->QueryFree(largest, total), 0);
  EXPECT_EQ(total, 32u);
  // The link leads to the memory that was just attached without trouble, so the refusal is for the
  // link itself.
  std::filesystem::create_symlink(file, dir / "LINK");
  EXPECT_THROW(MappedXmsDriver::Attach(dir / "LINK", Options{32, 4}), XmsSetupError);
}

}  // namespace
}  // namespace qor5

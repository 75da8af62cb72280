/*
 * Hands out blocks from one mapped region that starts with a header and a table of handle entries,
 * followed by the page-aligned data area. Free memory is not listed anywhere: it is worked out
 * from the gaps between used entries, so the table is the whole state. CreatePrivate and Attach
 * map the region and then either accept the header found there or write a new one; the other calls
 * rely on that. Table changes go through Read and Write under a Lock, while Move turns handles
 * into addresses and copies bytes.
 */
#include "mapedit/platform/xms_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qor5 {
namespace {

constexpr char kMagic[8] = {'Q', 'O', 'R', '5', 'X', 'M', 'S', '1'};
// The header holds the magic in bytes 0 to 7, the total in KB at 8 and the handle count at 12;
// entries follow from 16. Each entry is four 32-bit values: start, size, owner and flags. These
// offsets are also the format of the shared file, so changing them affects files that already
// exist.
constexpr std::size_t kEntriesAt = 16;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint32_t kUsed = 1;
// Set together with kUsed, not instead of it: a kept block still occupies its memory.
constexpr std::uint32_t kKept = 2;
constexpr std::uint32_t kMaxTotalKB = 1u << 20;  // 1 GiB

// Rounds the header and table up to whole 4096-byte pages. With 128 handles that is 16 + 2048 =
// 2064 bytes, so the data starts at 4096.
std::size_t DataOffsetFor(std::uint32_t handles) {
  std::size_t header = kEntriesAt + kEntrySize * handles;
  return (header + 4095) / 4096 * 4096;
}

// Values are stored low byte first and read byte by byte, so neither the host's byte order nor
// alignment matters.
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

bool ProcessAlive(std::uint32_t pid) {
  // kill gives zero and negative numbers a meaning of their own (process groups), so only a value
  // that stays positive as a pid_t may reach it.
  if (pid == 0 || pid > 0x7FFFFFFF) return false;
  // Signal 0 only tests for existence. EPERM means the process exists but may not be signalled, so
  // it counts as alive.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// At least one kilobyte and one handle, because HeaderValid rejects a header with zero of either.
MappedXmsDriver::Options Clamp(MappedXmsDriver::Options o) {
  o.totalKB = std::clamp<std::uint32_t>(o.totalKB, 1, kMaxTotalKB);
  o.handles = std::max<std::uint16_t>(o.handles, 1);
  return o;
}

}  // namespace

// Holds the file lock of a shared driver while the handle table changes.
class MappedXmsDriver::Lock {
 public:
  // A private driver has fd -1 and takes no lock. Do not nest Locks on one descriptor: the inner
  // one would not wait, and its destructor would release the outer one's hold. That is why Read,
  // Write, Initialise and ReclaimOrphans leave locking to their callers.
  explicit Lock(int fd) : fd_(fd) {
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~Lock() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  int fd_;
};

std::unique_ptr<MappedXmsDriver> MappedXmsDriver::CreatePrivate(Options options) {
  options = Clamp(options);
  std::unique_ptr<MappedXmsDriver> d(new MappedXmsDriver());
  d->pid_ = static_cast<std::uint32_t>(getpid());
  d->Map(DataOffsetFor(options.handles) + static_cast<std::size_t>(options.totalKB) * 1024, -1);
  d->Initialise(options.totalKB, options.handles);
  return d;
}

std::unique_ptr<MappedXmsDriver> MappedXmsDriver::Attach(const std::filesystem::path& path, Options options) {
  options = Clamp(options);
  std::unique_ptr<MappedXmsDriver> d(new MappedXmsDriver());
  d->pid_ = static_cast<std::uint32_t>(getpid());
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw XmsSetupError("cannot open the extended memory file " + path.string() + ": " + std::strerror(errno));
  // Stored before the checks below, so that the destructor closes the file when one of them
  // throws.
  d->fd_ = fd;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
    throw XmsSetupError("the extended memory file " + path.string() + " is not a regular file of this user");
  // Declared after d, so it is released before d can close the descriptor on an exception.
  Lock lock(fd);
  // Asked again under the lock: another process may have sized the file since the first fstat.
  if (fstat(fd, &st) != 0) throw XmsSetupError("cannot read the extended memory file " + path.string());
  auto size = static_cast<std::size_t>(st.st_size);
  bool reuse = false;
  // A newly created file has size 0 and goes straight to the set-up below. The lower limit also
  // makes sure the 16 header bytes can be read from the mapping.
  if (size >= kEntriesAt && size <= DataOffsetFor(65535) + static_cast<std::size_t>(kMaxTotalKB) * 1024) {
    d->Map(size, fd);
    if (d->HeaderValid(size)) {
      d->totalKB_ = Get32(d->base_ + 8);
      d->handles_ = static_cast<std::uint16_t>(Get32(d->base_ + 12));
      d->dataOffset_ = DataOffsetFor(d->handles_);
      d->ReclaimOrphans();
      reuse = true;
    }
    if (!reuse) {
      munmap(d->base_, d->mappedBytes_);
      // Without this, the destructor would use the unmapped address if the set-up below threw.
      d->base_ = nullptr;
    }
  }
  if (!reuse) {
    std::size_t bytes = DataOffsetFor(options.handles) + static_cast<std::size_t>(options.totalKB) * 1024;
    // Cutting to zero first drops the old contents, so the regrown file reads as zeros.
    if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0)
      throw XmsSetupError("cannot size the extended memory file " + path.string() + ": " + std::strerror(errno));
    d->Map(bytes, fd);
    d->Initialise(options.totalKB, options.handles);
  }
  return d;
}

std::filesystem::path MappedXmsDriver::DefaultPath() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code ec;
    // A variable that names no existing directory is passed over, not treated as an error.
    if (std::filesystem::is_directory(runtime, ec)) return std::filesystem::path(runtime) / "qor5-xms";
  }
  std::string name = "qor5-xms-" + std::to_string(geteuid());
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) return std::filesystem::path("/dev/shm") / name;
  return std::filesystem::temp_directory_path(ec) / name;
}

MappedXmsDriver::~MappedXmsDriver() {
  if (base_) {
    if (fd_ >= 0) {
      // Blocks of this process that it did not keep end with it.
      Lock lock(fd_);
      // Blocks of other processes stay, and so do kept ones. An adopted block has lost its kept
      // flag and goes here too, unless Keep was called on it again.
      for (std::uint16_t i = 0; i < handles_; ++i) {
        Entry e = Read(i);
        if ((e.flags & kUsed) && !(e.flags & kKept) && e.owner == pid_) Write(i, Entry{});
      }
    }
    munmap(base_, mappedBytes_);
  }
  if (fd_ >= 0) close(fd_);
}

void MappedXmsDriver::Map(std::size_t bytes, int fd) {
  void* p = fd < 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                   : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) throw XmsSetupError(std::string("cannot map extended memory: ") + std::strerror(errno));
  base_ = static_cast<std::uint8_t*>(p);
  mappedBytes_ = bytes;
}

bool MappedXmsDriver::HeaderValid(std::size_t fileSize) const {
  if (std::memcmp(base_, kMagic, sizeof kMagic) != 0) return false;
  std::uint32_t total = Get32(base_ + 8);
  std::uint32_t handles = Get32(base_ + 12);
  if (total == 0 || total > kMaxTotalKB || handles == 0 || handles > 65535) return false;
  // The size must match exactly: 128 handles and 16384 KB need 4096 + 16777216 = 16781312 bytes.
  if (fileSize != DataOffsetFor(handles) + static_cast<std::size_t>(total) * 1024) return false;
  // Every used block lies inside the memory and no two overlap.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  for (std::uint32_t i = 0; i < handles; ++i) {
    const std::uint8_t* e = base_ + kEntriesAt + kEntrySize * i;
    if (!(Get32(e + 12) & kUsed)) continue;
    // 64-bit values, so that a damaged start and size cannot wrap round to a small sum.
    std::uint64_t start = Get32(e), size = Get32(e + 4);
    if (start + size > total) return false;
    if (size) spans.emplace_back(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size));
  }
  // Once sorted by start, comparing neighbours is enough. Blocks (0, 10) and (10, 5) may touch;
  // (0, 10) and (9, 5) overlap and make the header invalid.
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i)
    if (spans[i - 1].first + spans[i - 1].second > spans[i].first) return false;
  return true;
}

void MappedXmsDriver::Initialise(std::uint32_t totalKB, std::uint16_t handles) {
  totalKB_ = totalKB;
  handles_ = handles;
  dataOffset_ = DataOffsetFor(handles);
  // Zero flags mark an entry as free, so clearing the table empties it. The data area is not
  // touched.
  std::memset(base_, 0, dataOffset_);
  std::memcpy(base_, kMagic, sizeof kMagic);
  Put32(base_ + 8, totalKB);
  Put32(base_ + 12, handles);
}

// Kept blocks are skipped because they are meant to have no living owner.
void MappedXmsDriver::ReclaimOrphans() {
  for (std::uint16_t i = 0; i < handles_; ++i) {
    Entry e = Read(i);
    if ((e.flags & kUsed) && !(e.flags & kKept) && e.owner != pid_ && !ProcessAlive(e.owner)) Write(i, Entry{});
  }
}

MappedXmsDriver::Entry MappedXmsDriver::Read(std::uint16_t index) const {
  const std::uint8_t* p = base_ + kEntriesAt + kEntrySize * index;
  return Entry{Get32(p), Get32(p + 4), Get32(p + 8), Get32(p + 12)};
}

void MappedXmsDriver::Write(std::uint16_t index, const Entry& e) {
  std::uint8_t* p = base_ + kEntriesAt + kEntrySize * index;
  Put32(p, e.startKB);
  Put32(p + 4, e.sizeKB);
  Put32(p + 8, e.owner);
  Put32(p + 12, e.flags);
}

// Handle n is entry n - 1, since 0 stands for conventional memory in Move. The entry may be filled
// in even when the result is false.
bool MappedXmsDriver::Used(std::uint16_t handle, Entry& entry) const {
  if (handle == 0 || handle > handles_) return false;
  entry = Read(static_cast<std::uint16_t>(handle - 1));
  // A damaged entry (outside the memory) counts as no block at all.
  return (entry.flags & kUsed) && static_cast<std::uint64_t>(entry.startKB) + entry.sizeKB <= totalKB_;
}

std::uint8_t* MappedXmsDriver::BlockData(const Entry& entry) const {
  return base_ + dataOffset_ + static_cast<std::size_t>(entry.startKB) * 1024;
}

std::uint8_t MappedXmsDriver::QueryFree(std::uint32_t& largestKB, std::uint32_t& totalKB) {
  Lock lock(fd_);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> used;
  for (std::uint16_t i = 0; i < handles_; ++i) {
    Entry e = Read(i);
    if ((e.flags & kUsed) && e.sizeKB) used.emplace_back(e.startKB, e.sizeKB);
  }
  std::sort(used.begin(), used.end());
  largestKB = totalKB = 0;
  // Everything below this mark has been accounted for. With 100 KB in all and blocks (10, 20) and
  // (50, 10), the gaps are 10, 20 and 40, giving largest 40 and total 70.
  std::uint32_t at = 0;
  for (auto [start, size] : used) {
    if (start > at) {
      largestKB = std::max(largestKB, start - at);
      totalKB += start - at;
    }
    at = std::max(at, start + size);
  }
  if (totalKB_ > at) {
    largestKB = std::max(largestKB, totalKB_ - at);
    totalKB += totalKB_ - at;
  }
  return largestKB == 0 ? xms_error::kOutOfMemory : 0;
}

// First fit: the lowest free entry and the lowest gap that is large enough. With blocks (10, 20)
// and (50, 10), a request for 15 KB skips the gap of 10 and lands at 30. A request for 0 KB uses
// up a handle but no memory.
std::uint8_t MappedXmsDriver::Allocate(std::uint32_t kilobytes, std::uint16_t& handle) {
  Lock lock(fd_);
  int freeIndex = -1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> used;
  for (std::uint16_t i = 0; i < handles_; ++i) {
    Entry e = Read(i);
    if (e.flags & kUsed) {
      if (e.sizeKB) used.emplace_back(e.startKB, e.sizeKB);
    } else if (freeIndex < 0) {
      freeIndex = i;
    }
  }
  if (freeIndex < 0) return xms_error::kOutOfHandles;
  std::sort(used.begin(), used.end());
  std::uint32_t at = 0;
  bool found = false;
  for (auto [start, size] : used) {
    if (start >= at && start - at >= kilobytes) {
      found = true;
      break;
    }
    at = std::max(at, start + size);
  }
  // No gap between blocks was large enough, so the space after the last one is tried. The first
  // test keeps the unsigned subtraction from wrapping.
  if (!found && (at > totalKB_ || totalKB_ - at < kilobytes)) return xms_error::kOutOfMemory;
  Write(static_cast<std::uint16_t>(freeIndex), Entry{at, kilobytes, pid_, kUsed});
  handle = static_cast<std::uint16_t>(freeIndex + 1);
  return 0;
}

std::uint8_t MappedXmsDriver::Free(std::uint16_t handle) {
  Lock lock(fd_);
  Entry e;
  if (!Used(handle, e)) return xms_error::kInvalidHandle;
  // The handle number becomes free as well, so a later Allocate may give it out again.
  Write(static_cast<std::uint16_t>(handle - 1), Entry{});
  return 0;
}

std::uint8_t MappedXmsDriver::BlockSize(std::uint16_t handle, std::uint32_t& kilobytes) {
  Entry e;
  if (!Used(handle, e)) return xms_error::kInvalidHandle;
  kilobytes = e.sizeKB;
  return 0;
}

std::uint8_t MappedXmsDriver::Keep(std::uint16_t handle) {
  Lock lock(fd_);
  Entry e;
  if (!Used(handle, e)) return xms_error::kInvalidHandle;
  // Only the flag changes: the owner stays recorded and this process can go on using the block.
  e.flags |= kKept;
  Write(static_cast<std::uint16_t>(handle - 1), e);
  return 0;
}

std::uint8_t MappedXmsDriver::Adopt(std::uint16_t handle) {
  Lock lock(fd_);
  Entry e;
  // Only a kept block is there to be taken over: a block in use, this process's own too, is not.
  if (!Used(handle, e) || !(e.flags & kKept)) return xms_error::kInvalidHandle;
  // From here it is an ordinary block of this process, so a second Adopt of the same handle fails.
  // The lock lets just one of several competing processes win.
  e.flags &= ~kKept;
  e.owner = pid_;
  Write(static_cast<std::uint16_t>(handle - 1), e);
  return 0;
}

std::uint8_t MappedXmsDriver::Move(const XmsMoveRecord& move, std::span<const std::uint8_t> conventionalSource,
                                   std::span<std::uint8_t> conventionalDestination) {
  if (move.length & 1) return xms_error::kInvalidLength;
  const std::uint8_t* from = nullptr;
  std::uint8_t* to = nullptr;
  // Added in 64 bits, so a large offset cannot wrap. In a 1 KB block, offset 1025 is an offset
  // error, offset 1020 with length 8 is a length error (1028 > 1024), and offset 1024 with length
  // 0 passes.
  auto fits = [&move](std::uint64_t offset, std::uint64_t size) { return offset + move.length <= size; };
  if (move.sourceHandle == 0) {
    if (move.sourceOffset > conventionalSource.size()) return xms_error::kInvalidSourceOffset;
    if (!fits(move.sourceOffset, conventionalSource.size())) return xms_error::kInvalidLength;
    from = conventionalSource.data() + move.sourceOffset;
  } else {
    Entry e;
    if (!Used(move.sourceHandle, e)) return xms_error::kInvalidSourceHandle;
    std::uint64_t size = static_cast<std::uint64_t>(e.sizeKB) * 1024;
    if (move.sourceOffset > size) return xms_error::kInvalidSourceOffset;
    if (!fits(move.sourceOffset, size)) return xms_error::kInvalidLength;
    from = BlockData(e) + move.sourceOffset;
  }
  if (move.destinationHandle == 0) {
    if (move.destinationOffset > conventionalDestination.size()) return xms_error::kInvalidDestinationOffset;
    if (!fits(move.destinationOffset, conventionalDestination.size())) return xms_error::kInvalidLength;
    to = conventionalDestination.data() + move.destinationOffset;
  } else {
    Entry e;
    if (!Used(move.destinationHandle, e)) return xms_error::kInvalidDestinationHandle;
    std::uint64_t size = static_cast<std::uint64_t>(e.sizeKB) * 1024;
    if (move.destinationOffset > size) return xms_error::kInvalidDestinationOffset;
    if (!fits(move.destinationOffset, size)) return xms_error::kInvalidLength;
    to = BlockData(e) + move.destinationOffset;
  }
  // Reached only when both ends have passed their checks, so a failed move changes nothing.
  // memmove allows source and destination to overlap within one block; with length 0 the pointers
  // may be null, so the call is skipped.
  if (move.length) std::memmove(to, from, move.length);
  return 0;
}

}  // namespace qor5

/*
 * Turns byte-sized requests into driver calls, which count blocks in whole kilobytes and move even
 * lengths. A status code that must not fail goes through Check, which ends the program through
 * Quit; the calls that can tolerate a refusal test the code themselves. The set of held handles
 * follows each successful allocation, release, preservation and reclaim, so the final release
 * knows what this run still owns. The cached free figure is read again from the driver after
 * blocks change hands.
 */
#include "mapedit/ui/xms_layer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "mapedit/platform/quit.h"

namespace qor5 {

// The default also catches 0, the success code, so a caller has to test for 0 first, as Check
// does.
std::string_view XmsErrorMessage(std::uint8_t code) {
  switch (code) {
    case 0x80: return "Function not implemented!";
    case 0x81: return "VDISK device driver was detected!";
    case 0x82: return "A20 error occurred!";
    case 0x8E: return "General driver error!";
    case 0x8F: return "Unrecoverable driver error!";
    case 0x90: return "High memory area does not exist!";
    case 0x91: return "High memory area already in use!";
    case 0x92: return "DX is less than /HMAMIN= parameter!";
    case 0x93: return "High memory area not allocated!";
    case 0x94: return "A20 line still enabled!";
    case 0xA0: return "Not enough Extended Memory available!";
    case 0xA1: return "Extended memory handles exhausted!";
    case 0xA2: return "Invalid handle!";
    case 0xA3: return "Invalid source handle!";
    case 0xA4: return "Invalid source offset!";
    case 0xA5: return "Invalid destination handle!";
    case 0xA6: return "Invalid destination offset!";
    case 0xA7: return "Invalid length!";
    case 0xA8: return "Invalid overlap in move request!";
    case 0xA9: return "Parity error detected!";
    case 0xAA: return "Block is not locked!";
    case 0xAB: return "Block is locked!";
    case 0xAC: return "Lock count overflowed!";
    case 0xAD: return "Lock failed!";
    case 0xB0: return "Smaller UMB is available!";
    case 0xB1: return "No UMBs are available!";
    case 0xB2: return "Invalid UMB segment number!";
    default: return "Unknown XMS Memory Error! I'm totally stumped!";
  }
}

Xms::~Xms() = default;

// Ends the program when there is no driver, so the result can be used without a test. Methods that
// must survive a missing driver look at driver_ directly instead.
XmsDriver& Xms::Driver() {
  if (!driver_) Quit("No Extended Memory Driver found!");
  return *driver_;
}

void Xms::Check(std::uint8_t code) {
  if (code != 0) Quit(XmsErrorMessage(code));
}

void Xms::Refresh() {
  std::uint32_t largest = 0, total = 0;
  std::uint8_t code = Driver().QueryFree(largest, total);
  // A driver with every kilobyte in use answers "not enough memory"; that is 0 free here,
  // not the end of the program.
  if (code == 0xA0) {
    freeKB_ = 0;
    return;
  }
  Check(code);
  // This is the sum of the free memory, not the largest single block, so a request for this amount
  // can still be refused when free memory is split up.
  freeKB_ = total;
}

void Xms::XmsInit(const std::function<void()>& noDriver) {
  if (!driver_) {
    if (noDriver) noDriver();
    Quit("No Extended Memory Driver found!");
  }
  Refresh();
}

XmsHandle Xms::Allocate(std::uint32_t bytes) {
  // Rounds up: 1 or 1024 bytes give 1 KB, 1025 bytes give 2 KB. The sum is made in 64 bits because
  // adding 1023 to a size near 4 GB would wrap to a tiny block.
  auto kilobytes = static_cast<std::uint32_t>((static_cast<std::uint64_t>(bytes) + 1023) / 1024);
  std::uint16_t handle = 0;
  Check(Driver().Allocate(kilobytes, handle));
  held_.insert(handle);
  Refresh();
  return handle;
}

void Xms::Free(XmsHandle handle) {
  Check(Driver().Free(handle));
  // Dropped only once the driver has released it; a handle left in the set would be freed a second
  // time by ReleaseAll.
  held_.erase(handle);
  Refresh();
}

std::uint32_t Xms::FreeKB() {
  Refresh();
  return freeKB_;
}

// Reads the last byte of the range together with its neighbour, since a one-byte move is not
// possible. Offset 10 and length 3 move the two bytes at 12 and 13, and byte 13 is the answer. A
// length of 0 is turned away first, as it would start the move before the range.
bool Xms::PadByte(XmsHandle handle, std::uint32_t offset, std::uint32_t length, std::uint8_t& pad) {
  std::uint32_t kilobytes = 0;
  if (length == 0 || Driver().BlockSize(handle, kilobytes) != 0) return false;
  // In a 1 KB block, offset 1020 with length 3 needs 1024 bytes and passes; offset 1021 needs
  // 1025, so there is no following byte to keep.
  if (static_cast<std::uint64_t>(offset) + length + 1 > static_cast<std::uint64_t>(kilobytes) * 1024) return false;
  std::array<std::uint8_t, 2> pair{};
  XmsMoveRecord move{2, handle, offset + length - 1, 0, 0};
  Check(Driver().Move(move, {}, pair));
  pad = pair[1];
  return true;
}

void Xms::Store(XmsHandle handle, std::uint32_t offset, std::span<const std::uint8_t> from) {
  auto length = static_cast<std::uint32_t>(from.size());
  if (length % 2 == 0) {
    // Handle 0 marks the side that lies in the program's own memory, whose bytes travel in the
    // span.
    Check(Driver().Move(XmsMoveRecord{length, 0, 0, handle, offset}, from, {}));
    return;
  }
  // The driver moves one byte more; that byte keeps the value the block has there.
  std::vector<std::uint8_t> even(from.begin(), from.end());
  std::uint8_t pad = 0;
  even.push_back(PadByte(handle, offset, length, pad) ? pad : 0);
  Check(Driver().Move(XmsMoveRecord{length + 1, 0, 0, handle, offset}, even, {}));
}

void Xms::Fetch(XmsHandle handle, std::uint32_t offset, std::span<std::uint8_t> to) {
  auto length = static_cast<std::uint32_t>(to.size());
  if (length % 2 == 0) {
    Check(Driver().Move(XmsMoveRecord{length, handle, offset, 0, 0}, {}, to));
    return;
  }
  // A scratch buffer takes the extra byte, because moving length + 1 bytes straight into `to`
  // would write one past its end.
  std::vector<std::uint8_t> even(length + 1);
  Check(Driver().Move(XmsMoveRecord{length + 1, handle, offset, 0, 0}, {}, even));
  std::copy(even.begin(), even.begin() + length, to.begin());
}

void Xms::Copy(XmsHandle from, std::uint32_t fromOffset, XmsHandle to, std::uint32_t toOffset,
               std::uint32_t length) {
  if (length % 2 == 0) {
    Check(Driver().Move(XmsMoveRecord{length, from, fromOffset, to, toOffset}, {}, {}));
    return;
  }
  std::uint8_t pad = 0;
  // Has to be read before the move, which overwrites it. Store can append the pad to its own
  // buffer, but here both ends lie in extended memory, so the byte is put back afterwards.
  bool keepPad = PadByte(to, toOffset, length, pad);
  Check(Driver().Move(XmsMoveRecord{length + 1, from, fromOffset, to, toOffset}, {}, {}));
  if (keepPad) {
    std::array<std::uint8_t, 2> pair{};
    // For offset 20 and length 5 the move wrote bytes 20 to 25. The pair at 24 is read back so
    // that 24 keeps its copied value while 25 gets its old one.
    Check(Driver().Move(XmsMoveRecord{2, to, toOffset + length - 1, 0, 0}, {}, pair));
    pair[1] = pad;
    Check(Driver().Move(XmsMoveRecord{2, 0, 0, to, toOffset + length - 1}, pair, {}));
  }
}

void Xms::Preserve(XmsHandle handle) {
  Check(Driver().Keep(handle));
  // No longer in the set, so ReleaseAll leaves the block alone.
  held_.erase(handle);
}

bool Xms::Reclaim(XmsHandle handle) {
  // A missing driver or a refused handle is an ordinary answer here, not a fatal one.
  if (!driver_ || driver_->Adopt(handle) != 0) return false;
  held_.insert(handle);
  Refresh();
  return true;
}

std::uint32_t Xms::BlockSizeKB(XmsHandle handle) {
  std::uint32_t kilobytes = 0;
  if (!driver_ || driver_->BlockSize(handle, kilobytes) != 0) return 0;
  return kilobytes;
}

void Xms::ReleaseAll() {
  if (!driver_) return;
  // The result of each call is ignored, so one refused block neither ends the program nor keeps
  // the rest from being released.
  for (XmsHandle h : held_) driver_->Free(h);
  held_.clear();
  std::uint32_t largest = 0, total = 0;
  freeKB_ = driver_->QueryFree(largest, total) == 0 ? total : 0;
}

}  // namespace qor5

#pragma once
// The editor's layer over the extended-memory driver: sizes in bytes rounded up to whole
// kilobytes, moves with odd lengths rounded up to even, the free amount kept in kilobytes
// and bytes, and one fatal message (through Quit) for every driver error code.

#include <functional>
#include <set>
#include <string_view>

#include "mapedit/platform/xms.h"
#include "mapedit/platform/xms_driver.h"

namespace qor5 {

// The fatal message for a driver error code.
std::string_view XmsErrorMessage(std::uint8_t code);

class Xms : public ExtendedMemory {
 public:
  explicit Xms(XmsDriver* driver) : driver_(driver) {}
  ~Xms() override;
  Xms(const Xms&) = delete;
  Xms& operator=(const Xms&) = delete;

  // Finds the driver or ends the program ("No Extended Memory Driver found!"); `noDriver`
  // runs first, for the message box the editor shows.
  void XmsInit(const std::function<void()>& noDriver = {});
  bool present() const { return driver_ != nullptr; }

  XmsHandle Allocate(std::uint32_t bytes) override;
  void Free(XmsHandle handle) override;
  std::uint32_t FreeKB() override;
  void Store(XmsHandle handle, std::uint32_t offset, std::span<const std::uint8_t> from) override;
  void Fetch(XmsHandle handle, std::uint32_t offset, std::span<std::uint8_t> to) override;
  void Copy(XmsHandle from, std::uint32_t fromOffset, XmsHandle to, std::uint32_t toOffset,
            std::uint32_t length) override;
  void Preserve(XmsHandle handle) override;
  bool Reclaim(XmsHandle handle) override;
  std::uint32_t BlockSizeKB(XmsHandle handle) override;
  bool OutlivesRun() override { return driver_ && driver_->OutlivesProcess(); }

  // The figures as of the last allocation or release.
  std::uint32_t freeKB() const { return freeKB_; }
  std::uint32_t freeBytes() const { return freeKB_ * 1024; }
  // Frees every block this run holds that was not preserved (the ending of the program).
  void ReleaseAll();
  const std::set<XmsHandle>& held() const { return held_; }

 private:
  XmsDriver& Driver();
  void Check(std::uint8_t code);
  void Refresh();
  // The byte that follows `length` bytes at `offset` in a block, when the block has it.
  bool PadByte(XmsHandle handle, std::uint32_t offset, std::uint32_t length, std::uint8_t& pad);

  XmsDriver* driver_;
  std::set<XmsHandle> held_;
  std::uint32_t freeKB_ = 0;
};

}  // namespace qor5

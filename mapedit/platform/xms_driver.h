#pragma once
// The extended-memory (XMS) driver of the virtual PC: blocks allocated in kilobytes and
// addressed by 16-bit handles, moves between blocks and conventional memory, the free
// amount, and the driver's error codes. Every call returns 0 on success or an error code.
//
// MappedXmsDriver keeps the whole of extended memory in one mapping. A private driver maps
// anonymous memory that ends with the process. A shared driver maps a file (by default in
// the per-user runtime folder, which is memory and is emptied at reboot, like a PC's
// extended memory): its handle table and blocks outlive the process, so a later run can take
// over blocks an earlier run kept (Keep / Adopt), as the editor does with its tile graphics
// across a game launch. Each block records the process that owns it; a block whose owner has
// ended without keeping it is freed the next time a driver attaches. Several processes may
// attach at once: the handle table is changed under a file lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace qor5 {

namespace xms_error {
constexpr std::uint8_t kNotImplemented = 0x80;
constexpr std::uint8_t kOutOfMemory = 0xA0;
constexpr std::uint8_t kOutOfHandles = 0xA1;
constexpr std::uint8_t kInvalidHandle = 0xA2;
constexpr std::uint8_t kInvalidSourceHandle = 0xA3;
constexpr std::uint8_t kInvalidSourceOffset = 0xA4;
constexpr std::uint8_t kInvalidDestinationHandle = 0xA5;
constexpr std::uint8_t kInvalidDestinationOffset = 0xA6;
constexpr std::uint8_t kInvalidLength = 0xA7;
}  // namespace xms_error

// The move request: length in bytes (even), source and destination. Handle 0 is
// conventional memory; its offset then indexes the span passed with the move.
struct XmsMoveRecord {
  std::uint32_t length = 0;
  std::uint16_t sourceHandle = 0;
  std::uint32_t sourceOffset = 0;
  std::uint16_t destinationHandle = 0;
  std::uint32_t destinationOffset = 0;
};

class XmsDriver {
 public:
  virtual ~XmsDriver() = default;
  // Function 08h: the largest free block and the total free, in kilobytes. With no free
  // memory at all it fails with A0h.
  virtual std::uint8_t QueryFree(std::uint32_t& largestKB, std::uint32_t& totalKB) = 0;
  // Function 09h.
  virtual std::uint8_t Allocate(std::uint32_t kilobytes, std::uint16_t& handle) = 0;
  // Function 0Ah.
  virtual std::uint8_t Free(std::uint16_t handle) = 0;
  // Function 0Bh.
  virtual std::uint8_t Move(const XmsMoveRecord& move, std::span<const std::uint8_t> conventionalSource,
                            std::span<std::uint8_t> conventionalDestination) = 0;
  // Function 0Eh: the block's size in kilobytes.
  virtual std::uint8_t BlockSize(std::uint16_t handle, std::uint32_t& kilobytes) = 0;
  // This driver's own: keep a block when its owner ends; take over a kept block (any other
  // handle, one of the caller's own blocks too, is an invalid handle).
  virtual std::uint8_t Keep(std::uint16_t handle) = 0;
  virtual std::uint8_t Adopt(std::uint16_t handle) = 0;
  // Whether kept blocks outlive the process (a shared memory file), or end with it.
  virtual bool OutlivesProcess() const { return false; }
};

class XmsSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MappedXmsDriver : public XmsDriver {
 public:
  struct Options {
    std::uint32_t totalKB = 16384;
    std::uint16_t handles = 128;
  };

  static std::unique_ptr<MappedXmsDriver> CreatePrivate(Options options);
  // Attaches to (or creates) the shared extended memory in `path`. An existing one keeps the
  // size it was created with (other processes may have it mapped); a damaged one is created
  // anew. Throws XmsSetupError.
  static std::unique_ptr<MappedXmsDriver> Attach(const std::filesystem::path& path, Options options);
  // $XDG_RUNTIME_DIR/qor5-xms, else /dev/shm/qor5-xms-UID, else the temporary folder.
  static std::filesystem::path DefaultPath();

  ~MappedXmsDriver() override;
  MappedXmsDriver(const MappedXmsDriver&) = delete;
  MappedXmsDriver& operator=(const MappedXmsDriver&) = delete;

  std::uint8_t QueryFree(std::uint32_t& largestKB, std::uint32_t& totalKB) override;
  std::uint8_t Allocate(std::uint32_t kilobytes, std::uint16_t& handle) override;
  std::uint8_t Free(std::uint16_t handle) override;
  std::uint8_t Move(const XmsMoveRecord& move, std::span<const std::uint8_t> conventionalSource,
                    std::span<std::uint8_t> conventionalDestination) override;
  std::uint8_t BlockSize(std::uint16_t handle, std::uint32_t& kilobytes) override;
  std::uint8_t Keep(std::uint16_t handle) override;
  std::uint8_t Adopt(std::uint16_t handle) override;
  bool OutlivesProcess() const override { return fd_ >= 0; }

  std::uint32_t totalKB() const { return totalKB_; }
  std::uint16_t handleCount() const { return handles_; }

 private:
  struct Entry {
    std::uint32_t startKB = 0;
    std::uint32_t sizeKB = 0;
    std::uint32_t owner = 0;
    std::uint32_t flags = 0;
  };
  class Lock;

  MappedXmsDriver() = default;
  void Map(std::size_t bytes, int fd);
  bool HeaderValid(std::size_t fileSize) const;
  void Initialise(std::uint32_t totalKB, std::uint16_t handles);
  void ReclaimOrphans();
  Entry Read(std::uint16_t index) const;
  void Write(std::uint16_t index, const Entry& entry);
  bool Used(std::uint16_t handle, Entry& entry) const;
  std::uint8_t* BlockData(const Entry& entry) const;

  int fd_ = -1;
  std::uint8_t* base_ = nullptr;
  std::size_t mappedBytes_ = 0;
  std::size_t dataOffset_ = 0;
  std::uint32_t totalKB_ = 0;
  std::uint16_t handles_ = 0;
  std::uint32_t pid_ = 0;
};

}  // namespace qor5

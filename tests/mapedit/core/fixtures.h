#pragma once
// Shared fixtures of the map-file tests: an in-memory extended memory, a file system that
// fails at a chosen step of its commits, and small projects built through the library itself.

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapedit/core/mapfiles.h"
#include "mapedit/platform/quit.h"
#include "shared/files.h"
#include "shared/journal.h"

namespace qor5::test {

// Blocks in memory with a settable amount of free memory; misuse is fatal as with the driver.
class FakeExtendedMemory : public ExtendedMemory {
 public:
  explicit FakeExtendedMemory(std::uint32_t freeKB) : freeKB_(freeKB) {}
  XmsHandle Allocate(std::uint32_t bytes) override {
    std::uint32_t kb = (bytes + 1023) / 1024;
    if (kb > freeKB_) Quit("XMS: out of memory");
    freeKB_ -= kb;
    blocks_[next_] = kit::Bytes(std::size_t{kb} * 1024, 0);
    ++allocations;
    return next_++;
  }
  void Free(XmsHandle h) override {
    auto it = blocks_.find(h);
    if (it == blocks_.end()) Quit("XMS: bad handle");
    freeKB_ += static_cast<std::uint32_t>(it->second.size() / 1024);
    blocks_.erase(it);
    kept_.erase(h);
  }
  std::uint32_t FreeKB() override { return freeKB_; }
  void Store(XmsHandle h, std::uint32_t offset, std::span<const std::uint8_t> from) override {
    auto& b = Block(h, offset, from.size());
    std::copy(from.begin(), from.end(), b.begin() + offset);
    stores.push_back({h, offset, static_cast<std::uint32_t>(from.size())});
  }
  void Fetch(XmsHandle h, std::uint32_t offset, std::span<std::uint8_t> to) override {
    auto& b = Block(h, offset, to.size());
    std::copy(b.begin() + offset, b.begin() + offset + static_cast<std::ptrdiff_t>(to.size()), to.begin());
    ++fetches;
  }
  void Copy(XmsHandle, std::uint32_t, XmsHandle, std::uint32_t, std::uint32_t) override { Quit("XMS: unused"); }
  // Blocks kept across a launch: EndRun frees every other block, as the end of the editor's
  // run does, and the next run takes kept ones over with Reclaim.
  void Preserve(XmsHandle h) override {
    if (!blocks_.count(h)) Quit("XMS: bad handle");
    kept_.insert(h);
  }
  bool Reclaim(XmsHandle h) override { return kept_.erase(h) > 0; }
  std::uint32_t BlockSizeKB(XmsHandle h) override {
    auto it = blocks_.find(h);
    return it == blocks_.end() ? 0 : static_cast<std::uint32_t>(it->second.size() / 1024);
  }
  void EndRun() {
    for (auto it = blocks_.begin(); it != blocks_.end();) {
      if (kept_.count(it->first)) {
        ++it;
      } else {
        freeKB_ += static_cast<std::uint32_t>(it->second.size() / 1024);
        it = blocks_.erase(it);
      }
    }
  }

  std::size_t liveBlocks() const { return blocks_.size(); }
  const kit::Bytes& block(XmsHandle h) const { return blocks_.at(h); }
  int allocations = 0;
  int fetches = 0;
  struct StoreCall {
    XmsHandle handle;
    std::uint32_t offset, length;
  };
  std::vector<StoreCall> stores;
  void setFreeKB(std::uint32_t kb) { freeKB_ = kb; }

 private:
  kit::Bytes& Block(XmsHandle h, std::uint32_t offset, std::size_t length) {
    auto it = blocks_.find(h);
    if (it == blocks_.end()) Quit("XMS: bad handle");
    if (length % 2 || offset + length > it->second.size()) Quit("XMS: bad move");
    return it->second;
  }
  std::uint32_t freeKB_;
  std::map<XmsHandle, kit::Bytes> blocks_;
  std::set<XmsHandle> kept_;
  XmsHandle next_ = 1;
};

struct SimulatedCrash : std::runtime_error {
  SimulatedCrash() : std::runtime_error("simulated interruption") {}
};

// Counts the steps of the commits (shared/journal.h) made while it lives and throws instead of
// taking step number `failAt` (0: none), as a write that fails there would.
class FailingFileSystem : public MapFileSystem {
 public:
  explicit FailingFileSystem(int failAt) : failAt_(failAt) {
    kit::journal_steps::SetHook([this](int, std::string_view what) {
      ++steps;
      log.emplace_back(what);
      if (steps == failAt_) throw SimulatedCrash();
    });
  }
  ~FailingFileSystem() override { kit::journal_steps::SetHook({}); }
  FailingFileSystem(const FailingFileSystem&) = delete;
  FailingFileSystem& operator=(const FailingFileSystem&) = delete;
  int steps = 0;
  std::vector<std::string> log;

 private:
  int failAt_;
};

// Fills a map's planes with a pattern that depends on `seed`.
inline void Paint(MapData& m, std::uint16_t seed) {
  for (std::size_t i = 0; i < m.planes.size(); ++i)
    for (std::size_t c = 0; c < m.planes[i].size(); ++c)
      m.planes[i][c] = static_cast<std::uint16_t>(((c / 7) % 5 == 0 ? c : 0) + seed * (i + 1));
}

// A project VN4 with all planes, two TILEINFO planes and one TILEINFOM plane, and painted
// maps in the given slots (the last one stays current).
inline void MakeProject(MapProject& p, const std::vector<int>& slots) {
  p.CreateNew(kBackgroundPlane | kForegroundPlane | kInfoPlane, 2, 40, 12, 2, 1);
  p.RenameTileInfoPlane(false, 0, "Solid");
  p.RenameTileInfoPlane(false, 1, "Anim");
  p.RenameTileInfoPlane(true, 0, "Mask");
  for (std::size_t i = 0; i < p.tileInfo[0].size(); ++i) p.tileInfo[0][i] = static_cast<std::uint8_t>(i % 3);
  p.tileInfoM[0][5] = 9;
  for (int s : slots) {
    p.CreateMap(s, "Map " + std::to_string(s), static_cast<std::uint16_t>(10 + s), 5);
    Paint(p.map, static_cast<std::uint16_t>(s));
    p.mapModified = true;
    p.SaveMap();
  }
}

}  // namespace qor5::test

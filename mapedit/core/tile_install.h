#pragma once
// Installing a project's tiles into extended memory. The tiles of the project's size are
// chunks of the graphics archive letter + "GAGRAPH." + ext, located by the offset header
// letter + "GAHEAD." + ext and coded with the dictionary letter + "GADICT." + ext; the
// tile counts and first chunk numbers come from GFXINFO. Every present tile is decoded once
// to its display form and stored back to back in one extended-memory block per graphics
// family (C, E, V), with a table of each tile's offset in the block (-1 for a tile whose
// chunk is empty): unmasked tiles at 0..N-1, masked ones at N..N+M-1.
//
// After a game launch the blocks the editor kept are taken back instead, once they are
// shown to match the tiles as the archive now holds them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/core/project_info.h"
#include "mapedit/core/records.h"
#include "mapedit/core/startup_message.h"
#include "mapedit/platform/xms.h"
#include "shared/chunk_header.h"

namespace qor5 {

// Bytes of one decoded tile of a family and tile size (1 8x8, 2 16x16, 3 32x32).
std::size_t TileByteSize(int family, int tileSize, bool masked);
// The highest info value an icon can have: the tile count plus the icons the icon rows hold
// (36 a row for 8x8 tiles, 18 for 16x16, 7 for 32x32).
int LastIconValue(int tileCount, int iconRows, int tileSize);

// The archive files of a graphics letter, with `folder` in front (empty = the current one).
struct ArchiveFileNames {
  std::string header, graph, dictionary;
  static ArchiveFileNames For(std::string_view folder, char letter, std::string_view ext);
};

// Where each tile of one size is in the archive and how many bytes it is packed into.
struct TileLayout {
  std::size_t tiles = 0, maskedTiles = 0;
  std::size_t tileBytes = 0, maskedTileBytes = 0;  // decoded sizes
  // Per tile, unmasked then masked: the chunk's archive offset (kit::kEmptyChunkOffset for
  // an empty chunk) and its packed size (0 for an empty chunk).
  std::vector<std::uint32_t> start, packed;

  std::size_t TileCount() const { return tiles + maskedTiles; }
  bool Present(std::size_t t) const { return start[t] != kit::kEmptyChunkOffset; }
  std::size_t DecodedBytes(std::size_t t) const { return t < tiles ? tileBytes : maskedTileBytes; }
  // The size of the block that holds every present tile.
  std::uint64_t NeededBytes() const;
  // Each present tile's offset in that block, tiles back to back in table order; -1 for an
  // empty one.
  std::vector<std::int32_t> Offsets() const;
};

// The tiles' places and packed sizes from the header's entries. A present tile ends where
// the next non-empty chunk begins: searching the following unmasked tiles and then the
// masked ones for an unmasked tile, the following masked tiles and the chunk after the last
// one for a masked tile; when those are all empty, the next non-empty chunk of the header,
// or the archive's end. A tile chunk the header does not hold, a chunk that starts past the
// archive's end or a chunk that ends before it starts is a kit::FormatError naming the header
// or the archive; a tile never reaches past the archive's end.
TileLayout LayoutTiles(const std::vector<std::uint32_t>& entries, const GfxInfo& gfx, int tileSize, int family,
                       std::uint64_t archiveBytes, const ArchiveFileNames& names);

// 8x8 tiles grabbed as one chunk (the masked ones right after the unmasked chunk): the
// editor needs one chunk per tile.
bool EightByEightInOneChunk(const GfxInfo& gfx, int tileSize);

// Whether a block of `neededBytes` can be had: it fits the free memory, it fits once the
// graphics of the other families (`otherFamiliesKB` in all) are freed, or not at all.
enum class MemoryDecision { Fits, FreeOtherFamilies, NotEnough };
MemoryDecision DecideMemory(std::uint64_t neededBytes, std::uint32_t freeKB, std::uint32_t otherFamiliesKB);

// Where the packed tiles are read from: the whole archive in conventional memory when it is
// smaller than the free conventional memory, else a temporary copy in extended memory when
// it fits there, else the file, one tile at a time.
enum class PackedSource { Conventional, ExtendedCopy, FileReads };
PackedSource ChoosePackedSource(std::uint64_t archiveBytes, std::uint64_t freeConventionalBytes,
                                std::uint32_t freeKB);
// The piece size of the copy into extended memory.
inline constexpr std::size_t kArchiveCopyPiece = 32000;
// Decoded tiles are gathered in a buffer of this many masked tiles before they are moved
// into the block.
inline constexpr std::size_t kStagingTiles = 100;

// One family's installed tiles. `block` is 0 when no tile is present (nothing allocated).
struct InstalledTiles {
  XmsHandle block = 0;
  std::uint32_t blockBytes = 0;
  std::vector<std::int32_t> offsets;
};

// The installed tiles of the three families; each set lives until it is freed.
class InstalledGraphics {
 public:
  bool Has(int family) const { return sets_.at(static_cast<std::size_t>(family)).has_value(); }
  const InstalledTiles& Get(int family) const { return *sets_.at(static_cast<std::size_t>(family)); }
  void Put(int family, InstalledTiles tiles) { sets_.at(static_cast<std::size_t>(family)) = std::move(tiles); }
  // Frees the family's block (if any) and forgets its table.
  void Free(int family, ExtendedMemory& xms);
  void FreeAll(ExtendedMemory& xms);
  // Kilobytes the families other than `family` hold.
  std::uint32_t OtherFamiliesKB(int family) const;

 private:
  std::array<std::optional<InstalledTiles>, kGraphicsFamilies> sets_;
};

// What the screen does while tiles are installed.
class InstallHooks {
 public:
  virtual ~InstallHooks() = default;
  // The header of `mode`'s letter was found: switch to that mode and redraw.
  virtual void VideoModeFound(int mode) { (void)mode; }
  // The box kInstallingText (without button) while the tiles are decoded.
  virtual void ShowInstalling() {}
  // The tiles still to do, shown each time the staged tiles are moved into the block.
  virtual void ShowTilesLeft(std::size_t tiles) { (void)tiles; }
  // Polled before each tile; true aborts the installation.
  virtual bool EscapePressed() { return false; }
  // Closes the box of ShowInstalling.
  virtual void CloseInstalling() {}
  // Kept graphics were taken back after a launch: kReinitializingText.
  virtual void ShowReinitializing() {}
};

inline constexpr std::string_view kInstallingText =
    "GRAPHICS INSTALLATION\nDecompressing and\nmoving tiles into\nExtended memory:";
inline constexpr std::string_view kReinitializingText = "RE-INITIALIZING...";

struct InstallRequest {
  std::string folder;  // where the archive files are (empty = the current folder)
  std::string ext;
  int videoMode = 1;
  bool fromMenu = false;  // at start-up, failures end the program and other letters are tried
  bool afterLaunch = false;
  GfxInfo gfx;
  int tileSize = 0;
  std::uint64_t freeConventionalBytes = 0;
};

enum class InstallStatus { Ok, None, NoMemory };

struct InstallResult {
  InstallStatus status = InstallStatus::None;
  int videoMode = 1;  // the mode whose letter's tiles were looked for last (installed on Ok)
  std::optional<PackedSource> source;  // how a fresh installation read the archive
  bool reused = false;                 // the family's tiles were already installed
  // For None and NoMemory: the message box to show when its text is not empty, and, when
  // the request was not from the menu, Quit with its quitText afterwards.
  StartupMessage message;
};

// Installs the tiles of `request.videoMode`'s family unless that family's tiles are already
// installed (taken back after a launch, or installed before). Missing files, a bad tile
// layout and the escape key give None, too little extended memory NoMemory; whatever was
// allocated for an unfinished installation is freed. A damaged header, archive or
// dictionary is a kit::FormatError naming the file.
InstallResult InstallGraphics(const InstallRequest& request, InstalledGraphics& installed, ExtendedMemory& xms,
                              InstallHooks& hooks);

// What became of the graphics a launch kept, per family.
enum class KeptGraphics { None, Reclaimed, Discarded };

// Takes back the tile graphics and offset tables whose handles `info` records (a start
// after a launch). A family's block is kept only when both blocks are there, the recorded
// size is the size its tiles need now, the blocks are large enough and the saved table is
// the table of the tiles as the archive now holds them (tiles may have been grabbed again
// meanwhile); otherwise whatever was taken back is freed and the family is installed afresh
// when needed. The saved tables' blocks are freed in any case, and `info` is updated: no
// table handles, and no graphics handle or size for a discarded family.
std::array<KeptGraphics, kGraphicsFamilies> ReclaimKeptGraphics(ProjectInfo& info, const GfxInfo& gfx, int tileSize,
                                                                 std::string_view folder, std::string_view ext,
                                                                 InstalledGraphics& installed, ExtendedMemory& xms);

}  // namespace qor5

/*
 * Loads a project's tiles from the packed graphics archive into one extended-memory block for each
 * graphics family. The archive's header is turned into a layout of where each tile starts and how
 * long it is; from that come the memory needed, the decoding loop and the table of offsets inside
 * the block. Blocks are owned by a guard while loading and pass to the installed set only at the
 * end, so an error on the way frees them. Blocks kept from an earlier run are taken over only if
 * they agree with a freshly computed layout.
 */
#include "mapedit/core/tile_install.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

#include "shared/bytes.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/huffman.h"

namespace qor5 {

namespace {

int TilePixels(int tileSize) { return 4 << tileSize; }  // 8, 16, 32

void CheckTileSize(int tileSize) {
  if (tileSize < 1 || tileSize > 3) throw std::invalid_argument("tile size " + std::to_string(tileSize) + " is not 1 to 3");
}

// Rounds up to whole kilobytes: 1024 bytes give 1, 1025 give 2.
std::uint32_t KilobytesFor(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + 1023) / 1024); }

// The DOS name without the folder, as messages give it.
std::string ShownName(char letter, std::string_view stem, std::string_view ext) {
  return std::string(1, letter) + std::string(stem) + std::string(ext);
}

// A file read piece by piece, for an archive too large to hold.
class ArchiveFile {
 public:
  explicit ArchiveFile(const std::string& name) : name_(name) {
    auto path = kit::dos::FindExisting(name);
    if (path) in_.open(*path, std::ios::binary);
    if (!path || !in_) throw kit::FileError(kit::FileError::Kind::NotFound, name, "cannot open the file");
  }
  void Read(std::uint64_t offset, std::span<std::uint8_t> out) {
    // A read that hit the end of the file leaves the stream in a failed state, in which the next
    // seek would do nothing, so the state is cleared first. The byte count then tells whether this
    // read was complete.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (static_cast<std::size_t>(in_.gcount()) != out.size())
      throw kit::FormatError(name_, "file too short for a tile (needs " + std::to_string(out.size()) +
                                        " bytes at offset " + std::to_string(offset) + ")");
  }

 private:
  std::string name_;
  std::ifstream in_;
};

// The packed bytes of the archive, wherever they are held.
class PackedData {
 public:
  virtual ~PackedData() = default;
  // The returned bytes may lie in a buffer that the next Read of the same object reuses, so they
  // have to be used up before Read is called again.
  virtual std::span<const std::uint8_t> Read(std::uint32_t offset, std::uint32_t length) = 0;
};

class PackedInMemory : public PackedData {
 public:
  explicit PackedInMemory(const std::string& name) : name_(name), data_(kit::ReadFile(name)) {}
  std::span<const std::uint8_t> Read(std::uint32_t offset, std::uint32_t length) override {
    return kit::ByteReader(data_, name_).bytesAt(offset, length);
  }

 private:
  std::string name_;
  kit::Bytes data_;
};

class PackedInFile : public PackedData {
 public:
  explicit PackedInFile(const std::string& name) : file_(name) {}
  std::span<const std::uint8_t> Read(std::uint32_t offset, std::uint32_t length) override {
    buffer_.resize(length);
    file_.Read(offset, buffer_);
    return buffer_;
  }

 private:
  ArchiveFile file_;
  kit::Bytes buffer_;
};

// A block allocated for the length of an installation, freed unless it is released.
class BlockGuard {
 public:
  explicit BlockGuard(ExtendedMemory& xms) : xms_(xms) {}
  // A handle of 0 means that no block is held. Errors are swallowed because a destructor that
  // throws while another error is being handled would end the program.
  ~BlockGuard() {
    if (handle_ == 0) return;
    try {
      xms_.Free(handle_);
    } catch (...) {
      // Already on the way out through another error; the program's end frees the memory.
    }
  }
  BlockGuard(const BlockGuard&) = delete;
  BlockGuard& operator=(const BlockGuard&) = delete;
  void Allocate(std::uint64_t bytes) { handle_ = xms_.Allocate(static_cast<std::uint32_t>(bytes)); }
  XmsHandle handle() const { return handle_; }
  // Gives up ownership: the handle is 0 afterwards, so the destructor leaves the block alone and
  // the caller has to free it.
  XmsHandle Release() { return std::exchange(handle_, 0); }
  void Free() {
    // Release clears the handle before the memory call runs, so a call that throws is not repeated
    // by the destructor. Unlike there, the error reaches the caller.
    if (handle_ != 0) xms_.Free(Release());
  }

 private:
  ExtendedMemory& xms_;
  XmsHandle handle_ = 0;
};

// The archive copied into a temporary block in pieces; tiles are fetched from it. The block
// has one byte more than the archive, so that a move rounded up to an even length stays
// inside it.
class PackedInExtendedMemory : public PackedData {
 public:
  PackedInExtendedMemory(const std::string& name, std::uint64_t archiveBytes, ExtendedMemory& xms)
      : xms_(xms), block_(xms) {
    block_.Allocate(archiveBytes + 1);
    ArchiveFile file(name);
    kit::Bytes piece;
    for (std::uint64_t at = 0; at < archiveBytes; at += kArchiveCopyPiece) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kArchiveCopyPiece, archiveBytes - at));
      // An odd piece is padded with one zero byte to give the move an even length. For an archive
      // of 5 bytes in one piece, 6 bytes are stored, which just fills the block of 5 + 1.
      piece.assign(n + n % 2, 0);
      file.Read(at, std::span(piece).first(n));
      xms_.Store(block_.handle(), static_cast<std::uint32_t>(at), piece);
    }
  }
  std::span<const std::uint8_t> Read(std::uint32_t offset, std::uint32_t length) override {
    // Fetches start at an even offset and have an even length, so the range is widened and the
    // wanted part cut out afterwards. For offset 5 and length 4, bytes 4 to 9 are fetched into a
    // 6-byte buffer and the result is the 4 bytes from index 1.
    std::uint32_t from = offset & ~1u;
    std::uint32_t to = offset + length + ((offset + length) % 2);
    buffer_.resize(to - from);
    if (!buffer_.empty()) xms_.Fetch(block_.handle(), from, buffer_);
    return std::span<const std::uint8_t>(buffer_).subspan(offset - from, length);
  }
  void Free() { block_.Free(); }

 private:
  ExtendedMemory& xms_;
  BlockGuard block_;
  kit::Bytes buffer_;
};

kit::HuffmanDictionary LoadDictionary(const std::string& name) {
  kit::Bytes file = kit::ReadFile(name);
  return kit::HuffmanDictionary::Load(file, name);
}

// The tiles' layout from the header of a family's letter, the header and archive read now.
TileLayout ReadLayout(const ArchiveFileNames& names, const GfxInfo& gfx, int tileSize, int family,
                      std::uint64_t archiveBytes) {
  kit::Bytes header = kit::ReadFile(names.header);
  return LayoutTiles(kit::ReadChunkOffsets3(header, names.header), gfx, tileSize, family, archiveBytes, names);
}

}  // namespace

// For 16x16 tiles this gives 64 bytes unmasked and 128 masked for CGA, 128 and 160 for EGA, 256
// and 512 for VGA. Every size is even, the smallest being 16, so a run of whole tiles also has an
// even length.
std::size_t TileByteSize(int family, int tileSize, bool masked) {
  CheckTileSize(tileSize);
  const std::size_t p = static_cast<std::size_t>(TilePixels(tileSize));
  switch (family) {
    case kCgaFamily: return p * p / 4 * (masked ? 2 : 1);  // 2 bits a pixel; the mask doubles it
    case kEgaFamily: return p * p / 8 * (masked ? 5 : 4);  // four bit planes, plus the mask plane
    case kVgaFamily: return p * p * (masked ? 2 : 1);      // a byte a pixel; a mask byte each
    default: throw std::invalid_argument("no graphics family " + std::to_string(family));
  }
}

// Adds the reserved icons to the tile count. 100 tiles of 16x16 with 4 icon rows give 100 + 4 * 18
// = 172.
int LastIconValue(int tileCount, int iconRows, int tileSize) {
  static constexpr int kIconsPerRow[3] = {36, 18, 7};
  CheckTileSize(tileSize);
  return tileCount + iconRows * kIconsPerRow[tileSize - 1];
}

// The folder is put in front as it stands, so it has to be empty or end with its separator.
ArchiveFileNames ArchiveFileNames::For(std::string_view folder, char letter, std::string_view ext) {
  std::string f(folder);
  return {f + ShownName(letter, "GAHEAD.", ext), f + ShownName(letter, "GAGRAPH.", ext),
          f + ShownName(letter, "GADICT.", ext)};
}

// Adds up the same tiles that Offsets places, so the end of the last tile placed there is exactly
// this total.
std::uint64_t TileLayout::NeededBytes() const {
  std::uint64_t bytes = 0;
  for (std::size_t t = 0; t < TileCount(); ++t)
    if (Present(t)) bytes += DecodedBytes(t);
  return bytes;
}

// Missing tiles get -1 and take no room: three unmasked 16x16 EGA tiles lie at 0, 128 and 256, but
// with the second one missing at 0, -1 and 128. InstallGraphics has to pack tiles in the same
// order, because ReclaimKeptGraphics compares a saved table with this one.
std::vector<std::int32_t> TileLayout::Offsets() const {
  std::vector<std::int32_t> offsets(TileCount(), -1);
  std::uint64_t at = 0;
  for (std::size_t t = 0; t < TileCount(); ++t) {
    if (!Present(t)) continue;
    offsets[t] = static_cast<std::int32_t>(at);
    at += DecodedBytes(t);
  }
  return offsets;
}

// Works in two passes. The first collects and checks the start of every tile; the second walks
// backwards and takes each tile's packed length as the distance to the next present start. Starts
// of 100, empty and 250 with the following chunk at 400 give lengths of 150, 0 and 150. Without
// tiles, only the counts and tile sizes are filled in and the header entries are not looked at.
TileLayout LayoutTiles(const std::vector<std::uint32_t>& entries, const GfxInfo& gfx, int tileSize, int family,
                       std::uint64_t archiveBytes, const ArchiveFileNames& names) {
  CheckTileSize(tileSize);
  const std::size_t size = static_cast<std::size_t>(tileSize - 1);
  TileLayout layout;
  layout.tiles = gfx.tiles[size];
  layout.maskedTiles = gfx.maskedTiles[size];
  layout.tileBytes = TileByteSize(family, tileSize, false);
  layout.maskedTileBytes = TileByteSize(family, tileSize, true);
  const std::size_t count = layout.TileCount();
  if (count == 0) return layout;

  // Tile numbers run through the unmasked tiles and on into the masked ones, whose chunks may lie
  // elsewhere. With 3 unmasked tiles from chunk 10 and masked ones from chunk 50, tile 2 is chunk
  // 12 and tile 3 is chunk 50.
  auto chunkOf = [&](std::size_t t) -> std::size_t {
    return t < layout.tiles ? std::size_t{gfx.firstTile[size]} + t
                            : std::size_t{gfx.firstMaskedTile[size]} + (t - layout.tiles);
  };
  layout.start.resize(count);
  layout.packed.assign(count, 0);
  for (std::size_t t = 0; t < count; ++t) {
    std::size_t chunk = chunkOf(t);
    if (chunk >= entries.size())
      throw kit::FormatError(names.header, "the header holds " + std::to_string(entries.size()) +
                                               " entries, but the tiles need chunk " + std::to_string(chunk));
    // The empty marker is exempt from the range check, since it is not a position in the file. A
    // start equal to the file size passes and ends up with a packed length of 0 at most.
    std::uint32_t start = entries[chunk];
    if (start != kit::kEmptyChunkOffset && start > archiveBytes)
      throw kit::FormatError(names.graph, "tile chunk " + std::to_string(chunk) + " starts at offset " +
                                              std::to_string(start) + ", past the end of the file (" +
                                              std::to_string(archiveBytes) + " bytes)");
    layout.start[t] = start;
  }

  // The tiles in the order the search for a tile's end follows them: unmasked, then masked.
  // After the last of them, the next non-empty chunk of the header (normally the chunk after
  // the last masked tile) or the archive's end closes the last present tile.
  std::uint64_t next = archiveBytes;
  for (std::size_t c = chunkOf(count - 1) + 1; c < entries.size(); ++c) {
    if (entries[c] != kit::kEmptyChunkOffset) {
      // An entry past the end of the archive is cut to the archive's size, so the last tile's
      // length cannot reach beyond the file.
      next = std::min<std::uint64_t>(entries[c], archiveBytes);
      break;
    }
  }
  // Counting down lets next hold the start of the nearest present tile that follows, so empty
  // tiles are skipped over. The test before the decrement lets the unsigned index reach 0 and stop
  // there. Starts that run backwards are refused, because the subtraction below would wrap to a
  // huge length.
  for (std::size_t t = count; t-- > 0;) {
    std::uint32_t start = layout.start[t];
    if (start == kit::kEmptyChunkOffset) continue;
    if (next < start)
      throw kit::FormatError(names.header, "tile chunk " + std::to_string(chunkOf(t)) + " starts at offset " +
                                               std::to_string(start) + " but the next chunk at " +
                                               std::to_string(next));
    layout.packed[t] = static_cast<std::uint32_t>(next - start);
    next = start;
  }
  return layout;
}

// Goes by the chunk numbers alone: the first masked chunk directly after the first unmasked one
// leaves a single chunk for the unmasked 8x8 tiles.
bool EightByEightInOneChunk(const GfxInfo& gfx, int tileSize) {
  return tileSize == 1 && gfx.firstMaskedTile[0] == gfx.firstTile[0] + 1;
}

// An exact fit counts as fitting. For 300000 bytes with 200 KB free (204800), the tiles do not
// fit, but another 100 KB held by other families makes 307200, so freeing those is enough.
MemoryDecision DecideMemory(std::uint64_t neededBytes, std::uint32_t freeKB, std::uint32_t otherFamiliesKB) {
  const std::uint64_t free = std::uint64_t{freeKB} * 1024;
  if (neededBytes <= free) return MemoryDecision::Fits;
  if (neededBytes <= free + std::uint64_t{otherFamiliesKB} * 1024) return MemoryDecision::FreeOtherFamilies;
  return MemoryDecision::NotEnough;
}

// Tries the sources in order of preference. The extended copy needs one byte more than the
// archive, which can cost a whole kilobyte: 2048 bytes need 3 KB free, and with only 2 KB the
// tiles are read from the file.
PackedSource ChoosePackedSource(std::uint64_t archiveBytes, std::uint64_t freeConventionalBytes,
                                std::uint32_t freeKB) {
  if (archiveBytes < freeConventionalBytes) return PackedSource::Conventional;
  if (KilobytesFor(archiveBytes + 1) <= freeKB) return PackedSource::ExtendedCopy;
  return PackedSource::FileReads;
}

void InstalledGraphics::Free(int family, ExtendedMemory& xms) {
  auto& set = sets_.at(static_cast<std::size_t>(family));
  if (!set) return;
  XmsHandle block = set->block;
  // The entry is cleared before the block is freed, so the set does not keep a handle to a
  // released block if freeing throws. An installation that needed no memory has handle 0 and
  // nothing to free.
  set.reset();
  if (block != 0) xms.Free(block);
}

void InstalledGraphics::FreeAll(ExtendedMemory& xms) {
  for (int f = 0; f < kGraphicsFamilies; ++f) Free(f, xms);
}

std::uint32_t InstalledGraphics::OtherFamiliesKB(int family) const {
  std::uint32_t kb = 0;
  // Each block is rounded up on its own: blocks of 1500 and 500 bytes count as 2 + 1 = 3 KB.
  for (int f = 0; f < kGraphicsFamilies; ++f)
    if (f != family && Has(f) && Get(f).block != 0) kb += KilobytesFor(Get(f).blockBytes);
  return kb;
}

// Finds the archive for the video mode, returns early if its family is already installed, and
// otherwise checks the files, computes the layout, makes room, and decodes tile by tile into a new
// block. Expected failures come back as a status with a message, while damaged files and memory
// errors are thrown. The installed set receives the new family only after the last tile is stored.
InstallResult InstallGraphics(const InstallRequest& request, InstalledGraphics& installed, ExtendedMemory& xms,
                              InstallHooks& hooks) {
  CheckTileSize(request.tileSize);
  InstallResult result;
  result.videoMode = request.videoMode;
  const bool atStartup = !request.fromMenu;
  auto fail = [&](InstallStatus status, std::string text, std::string button, std::string quitText) {
    result.status = status;
    // The quit text is passed on only at start-up, where a failure ends the program; from the menu
    // it is empty.
    result.message = {std::move(text), std::move(button), atStartup ? std::move(quitText) : std::string()};
    return result;
  };

  // The header of the mode's letter; at start-up the letters C, E, V are tried in turn.
  char letter = VideoModeLetter(request.videoMode);
  int mode = request.videoMode;
  ArchiveFileNames names = ArchiveFileNames::For(request.folder, letter, request.ext);
  if (!kit::FileExists(names.header)) {
    bool found = false;
    // Only start-up may switch to another letter, and the mode then follows the letter found. From
    // the menu a missing header is reported for the mode that was asked for.
    if (atStartup) {
      for (char other : {'C', 'E', 'V'}) {
        if (other == letter) continue;
        ArchiveFileNames n = ArchiveFileNames::For(request.folder, other, request.ext);
        if (kit::FileExists(n.header)) {
          letter = other;
          mode = LetterVideoMode(other);
          names = n;
          found = true;
          break;
        }
      }
    }
    if (!found)
      return fail(InstallStatus::None,
                  "Can't find the " + ShownName(letter, "GAHEAD.", request.ext) +
                      "\nfile! Maybe you didn't\ncopy it from the graphics\nsubdirectory?",
                  " OK ", "You're stupid! Copy the damn file!");
  }
  result.videoMode = mode;
  hooks.VideoModeFound(mode);
  const int family = VideoModeFamily(mode);
  // A family already in memory is reused without opening the dictionary or the archive, but its
  // header file still had to exist to get here.
  if (installed.Has(family)) {
    if (request.afterLaunch) hooks.ShowReinitializing();
    result.status = InstallStatus::Ok;
    result.reused = true;
    return result;
  }

  kit::Bytes headerFile = kit::ReadFile(names.header);
  std::vector<std::uint32_t> entries = kit::ReadChunkOffsets3(headerFile, names.header);
  if (EightByEightInOneChunk(request.gfx, request.tileSize))
    return fail(InstallStatus::None,
                "I'm sorry, but you need to\ncapture your 8x8 tiles\nindividually, and not in a\nbig chunk.",
                " Alright ", "Regrab-time, bag o' shit!");
  for (auto [file, stem] : {std::pair{&names.dictionary, "GADICT."}, std::pair{&names.graph, "GAGRAPH."}}) {
    if (!kit::FileExists(*file))
      return fail(InstallStatus::None, "I can't find the \n" + ShownName(letter, stem, request.ext) + " file!", " OK ",
                  "Look in the graphics grab directory!");
  }
  const kit::HuffmanDictionary dictionary = LoadDictionary(names.dictionary);
  const std::uint64_t archiveBytes = kit::FileSize(names.graph).value_or(0);
  // The layout is computed before memory is touched, so a damaged header throws while the other
  // families are still installed.
  const TileLayout layout = LayoutTiles(entries, request.gfx, request.tileSize, family, archiveBytes, names);

  const std::uint64_t needed = layout.NeededBytes();
  // Other families are given up only when the new tiles would not fit beside them, and they stay
  // freed if loading is aborted later.
  switch (DecideMemory(needed, xms.FreeKB(), installed.OtherFamiliesKB(family))) {
    case MemoryDecision::Fits:
      break;
    case MemoryDecision::FreeOtherFamilies:
      for (int f = 0; f < kGraphicsFamilies; ++f)
        if (f != family) installed.Free(f, xms);
      break;
    case MemoryDecision::NotEnough:
      return fail(InstallStatus::NoMemory, "Not enough memory to load\nrequested graphics.\n", " OK ",
                  "Get more Extended memory!");
  }
  BlockGuard block(xms);
  // The block is allocated before the packed source is chosen, so that the free memory asked for
  // below no longer includes it. Zero bytes leave the handle at 0.
  if (needed > 0) block.Allocate(needed);
  hooks.ShowInstalling();

  const PackedSource source = ChoosePackedSource(archiveBytes, request.freeConventionalBytes, xms.FreeKB());
  result.source = source;
  std::unique_ptr<PackedData> packed;
  // Does not own the copy: packed does, and keeps it alive until after the explicit Free at the
  // end.
  PackedInExtendedMemory* copy = nullptr;
  switch (source) {
    case PackedSource::Conventional:
      packed = std::make_unique<PackedInMemory>(names.graph);
      break;
    case PackedSource::ExtendedCopy: {
      auto c = std::make_unique<PackedInExtendedMemory>(names.graph, archiveBytes, xms);
      copy = c.get();
      packed = std::move(c);
      break;
    }
    case PackedSource::FileReads:
      packed = std::make_unique<PackedInFile>(names.graph);
      break;
  }

  // Tiles are decoded into the staging buffer and moved into the block whenever the next one
  // would not fit, so that the block is written in few large moves.
  const std::size_t count = layout.TileCount();
  // Sized by the masked tile, the larger of the two kinds, so the buffer has room for at least
  // kStagingTiles tiles of either.
  kit::Bytes staging(kStagingTiles * layout.maskedTileBytes);
  std::size_t staged = 0;
  std::uint32_t blockAt = 0;
  auto flush = [&] {
    if (staged == 0) return;
    xms.Store(block.handle(), blockAt, std::span<const std::uint8_t>(staging).first(staged));
    blockAt += static_cast<std::uint32_t>(staged);
    staged = 0;
  };
  std::vector<std::int32_t> offsets(count, -1);
  for (std::size_t t = 0; t < count; ++t) {
    // Asked once for each tile, missing ones included. Resetting the source frees a temporary copy
    // of the archive, then the tile block goes, and the installed set gains no entry.
    if (hooks.EscapePressed()) {
      packed.reset();
      block.Free();
      hooks.CloseInstalling();
      return fail(InstallStatus::None, "", "", "XMS LOADING ABORTED!");
    }
    if (!layout.Present(t)) continue;
    const std::size_t bytes = layout.DecodedBytes(t);
    if (staged + bytes > staging.size()) {
      flush();
      hooks.ShowTilesLeft(count - t);
    }
    auto out = std::span<std::uint8_t>(staging).subspan(staged, bytes);
    // The staging buffer is reused after each flush, so the bytes that were not decoded have to be
    // cleared or parts of earlier tiles would remain in them.
    std::size_t decoded = kit::HuffmanExpandInto(dictionary, packed->Read(layout.start[t], layout.packed[t]), out);
    // A tile whose packed data ends early keeps zeros for the missing bytes.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(decoded), out.end(), 0);
    // The position in the block is what was already moved plus what waits in staging, so it has to
    // be taken before staged grows. With 1280 bytes moved and 256 staged, the tile lies at 1536.
    offsets[t] = static_cast<std::int32_t>(blockAt + staged);
    staged += bytes;
  }
  flush();
  // Freed here and not left to the destructor, so that an error in freeing is reported.
  if (copy) copy->Free();
  hooks.CloseInstalling();
  // Release passes the block to the installed set; from here on the guard no longer frees it.
  installed.Put(family, InstalledTiles{block.Release(), static_cast<std::uint32_t>(needed), std::move(offsets)});
  result.status = InstallStatus::Ok;
  return result;
}

// Takes over blocks that an earlier run left allocated, or frees them. A family counts as kept
// only if both its graphics and its offset table can be reclaimed and agree with the layout of the
// current files. A family with neither handle is skipped and keeps its default outcome.
std::array<KeptGraphics, kGraphicsFamilies> ReclaimKeptGraphics(ProjectInfo& info, const GfxInfo& gfx, int tileSize,
                                                                 std::string_view folder, std::string_view ext,
                                                                 InstalledGraphics& installed, ExtendedMemory& xms) {
  std::array<KeptGraphics, kGraphicsFamilies> outcome{};
  for (std::size_t f = 0; f < kGraphicsFamilies; ++f) {
    const int family = static_cast<int>(f);
    const XmsHandle graphics = info.graphicsHandle[f], table = info.offsetTableHandle[f];
    if (graphics == 0 && table == 0) continue;
    // Both handles are tried separately, so that when only one block can be reclaimed it can still
    // be freed below.
    const bool haveGraphics = graphics != 0 && xms.Reclaim(graphics);
    const bool haveTable = table != 0 && xms.Reclaim(table);

    // The tiles the block must hold, as the archive and GFXINFO give them now.
    std::optional<InstalledTiles> kept;
    // The tile size is checked first because LayoutTiles throws invalid_argument for a wrong one,
    // which the handlers below do not catch.
    if (haveGraphics && haveTable && !installed.Has(family) && tileSize >= 1 && tileSize <= 3 &&
        !EightByEightInOneChunk(gfx, tileSize)) {
      try {
        ArchiveFileNames names = ArchiveFileNames::For(folder, FamilyLetter(family), ext);
        TileLayout layout = ReadLayout(names, gfx, tileSize, family, kit::FileSize(names.graph).value_or(0));
        const std::uint64_t needed = layout.NeededBytes();
        const std::uint64_t tableBytes = layout.TileCount() * 4;
        // The recorded size has to equal the needed one exactly, while the blocks may be larger,
        // since their sizes are given in whole kilobytes.
        if (needed > 0 && info.graphicsBytes[f] > 0 && static_cast<std::uint64_t>(info.graphicsBytes[f]) == needed &&
            std::uint64_t{xms.BlockSizeKB(graphics)} * 1024 >= needed &&
            std::uint64_t{xms.BlockSizeKB(table)} * 1024 >= tableBytes) {
          kit::Bytes saved(static_cast<std::size_t>(tableBytes));
          xms.Fetch(table, 0, saved);
          kit::ByteReader in(saved, "saved offset table");
          std::vector<std::int32_t> offsets(layout.TileCount());
          for (std::size_t t = 0; t < offsets.size(); ++t) offsets[t] = in.s32At(4 * t);
          // Equal totals are not enough, since a different set of missing tiles can add up to the
          // same size. kept is set only here, so an exception before this point leads to the
          // discard below.
          if (offsets == layout.Offsets())
            kept = InstalledTiles{graphics, static_cast<std::uint32_t>(needed), std::move(offsets)};
        }
      } catch (const kit::FormatError&) {
        // A damaged archive: the fresh installation reports it.
      } catch (const kit::FileError&) {
      }
    }

    // The table is no longer needed in either case, as its offsets were copied into ordinary
    // memory.
    if (haveTable) xms.Free(table);
    info.offsetTableHandle[f] = 0;
    if (kept) {
      installed.Put(family, std::move(*kept));
      outcome[f] = KeptGraphics::Reclaimed;
    } else {
      // A block that could not be reclaimed is not freed, only forgotten: its handle and size are
      // set to 0.
      if (haveGraphics) xms.Free(graphics);
      info.graphicsHandle[f] = 0;
      info.graphicsBytes[f] = 0;
      outcome[f] = KeptGraphics::Discarded;
    }
  }
  return outcome;
}

}  // namespace qor5

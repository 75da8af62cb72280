#include "graphics/frontend/restore.h"

#include "graphics/images/chunkname.h"
#include "graphics/images/conversion_cache.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace vexilo {

void RestoreFromBackup(Context& ctx, std::string_view dataBakName) {
  const std::string fileName(dataBakName);
  const kit::Bytes file = kit::ReadFile(fileName);
  kit::ByteReader reader(file, fileName);
  if (!reader.has(databak::kSignatureOffset, databak::kSignature.size()) ||
      reader.stringAt(databak::kSignatureOffset, databak::kSignature.size()) != databak::kSignature)
    throw VexiloError(MessageCode::OldListFormat, fileName);
  const std::uint32_t episode = reader.u32At(databak::kEpisodeOffset);

  const std::string folder = "BACKUP\\";
  kit::CreateFolder(folder);
  ctx.Print("Restoring graphics from backup...");
  kit::dos::ListingCacheScope listings;
  std::uint64_t restored = 0;
  for (std::size_t slot = 0; slot <= databak::kListSlot; ++slot) {
    const std::uint32_t offset = reader.u32At(slot * 4);
    if (offset < databak::kBodyOffset) continue;
    const bool isList = slot == databak::kListSlot;
    std::string name = "LIST.TXT";
    if (!isList) {
      auto category = CategoryOfSlot(slot);
      // Masked bitmaps have no export name to restore under; unused slots hold nothing.
      if (!category || category->word.empty()) continue;
      name = ChunkFileName(episode, category->word, static_cast<std::int64_t>(slot - category->firstSlot), "BMP");
    }
    const std::uint32_t length = reader.u32At(std::size_t{offset} + 2);
    auto data = reader.bytesAt(offset, length);
    // The records of a real backup never overlap, so together they fit the file; slots that
    // share one large record would write it out over and over.
    restored += length;
    if (restored > file.size())
      throw kit::FormatError(fileName, "its records overlap: they would restore more bytes than the backup holds");
    if (isList) {
      if (length < databak::kListRecordHeader)
        throw kit::FormatError(fileName, "the stored LIST.TXT is shorter than its own header");
      data = data.subspan(databak::kListRecordHeader);
    }
    kit::WriteFile(folder + name, data);
  }
  ctx.PrintLine("done.");
}

}  // namespace vexilo

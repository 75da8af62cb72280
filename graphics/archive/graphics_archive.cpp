/*
 * Names an archive's files and builds the three byte buffers of an imported archive from its
 * stored chunks. BuildArchiveFiles lays out the offsets in a first pass and copies the data in a
 * second; both must agree on chunk 0's padding byte, or the offsets after it are wrong.
 */
#include "graphics/archive/graphics_archive.h"

namespace vexilo {

std::string ArchiveDataName(std::string_view archiveName, std::string_view extension) {
  std::string name(archiveName);
  // The search starts at index 1, so a leading dot does not count: ".EGA" still gets the
  // extension.
  if (name.find('.', 1) == std::string::npos) name += extension;
  return name;
}

std::string HeaderDataName(std::string_view headerName, std::string_view extension) {
  std::string name(headerName);
  if (name.find('.') == std::string::npos) name += extension;
  return name;
}

std::vector<std::uint32_t> HeaderEntries(std::span<const std::uint8_t> header, const std::string& fileName) {
  return kit::ReadChunkOffsets(header, fileName);
}

kit::FormatError ArchiveTooLarge(const std::string& archiveFile) {
  return kit::FormatError(archiveFile, "the new archive would reach past 16 MB, more than its header's 3-byte offsets can address");
}

ArchiveFiles BuildArchiveFiles(const std::vector<kit::Bytes>& chunks, const std::string& archiveFile) {
  ArchiveFiles files;
  kit::ByteWriter header;
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    std::uint64_t size = chunks[i].size();
    // Byte 3 of the header is the low byte of the second entry. A 512-byte chunk 0 would make that
    // entry 00 02 00; counted as 513 bytes it gives 01 02 00. An empty chunk 0 grows to 1 byte in
    // the same way.
    if (i == 0 && size % 256 == 0) ++size;
    // Checking the running length each time keeps every entry, the final length included, at or
    // below 0xFFFFFE.
    if (length + size > archive::kLargestLength) throw ArchiveTooLarge(archiveFile);
    header.appendU24(static_cast<std::uint32_t>(length));
    length += size;
  }
  header.appendU24(static_cast<std::uint32_t>(length));
  files.graph.reserve(static_cast<std::size_t>(length));
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    files.graph.insert(files.graph.end(), chunks[i].begin(), chunks[i].end());
    if (i == 0 && chunks[i].size() % 256 == 0) files.graph.push_back(0);
  }
  files.header = header.take();
  files.dictionary = kit::IdentityDictionaryBytes();
  return files;
}

}  // namespace vexilo

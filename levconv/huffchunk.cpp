/*
 * Packed bytes are expanded here with a dictionary the caller supplies. HuffExpandFile hands a
 * file's bytes to ExpandHuffChunk, which checks the tag and passes the data on to ExpandPacked. A
 * wrong tag gives a message and no result, while data that ends early throws.
 */
#include "levconv/huffchunk.h"

#include "shared/files.h"

namespace zunder3 {

kit::Bytes MakeHuffChunk(std::int32_t expandedLength, std::span<const std::uint8_t> packed) {
  kit::ByteWriter out;
  out.appendString("HUFF");
  out.appendU32(static_cast<std::uint32_t>(expandedLength));
  out.appendBytes(packed);
  return out.take();
}

kit::Bytes ExpandPacked(const kit::HuffmanDictionary& dict, std::size_t length, std::span<const std::uint8_t> packed,
                        const std::string& fileName, std::string_view what) {
  kit::Bytes out = kit::HuffmanExpand(dict, packed, 0, length);
  if (out.size() < length)
    throw kit::FormatError(fileName, std::string(what) + " ends after " + std::to_string(out.size()) + " of its " +
                                         std::to_string(length) + " bytes");
  return out;
}

std::optional<kit::Bytes> ExpandHuffChunk(const kit::HuffmanDictionary& dict, std::span<const std::uint8_t> chunk,
                                          kit::Console& console, const std::string& fileName, std::string_view what) {
  if (!kit::IsHuffContainer(chunk)) {
    console.WriteLine(kInvalidFileMessage);
    return std::nullopt;
  }
  kit::ByteReader in(chunk, fileName);
  std::int32_t length = in.s32At(4);
  // This is an empty result, not a missing one, so HuffExpandFile still writes an empty file and
  // returns true.
  if (length <= 0) return kit::Bytes{};
  return ExpandPacked(dict, static_cast<std::size_t>(length), chunk.subspan(8), fileName, what);
}

bool HuffExpandFile(const kit::HuffmanDictionary& dict, std::string_view in, std::string_view out,
                    kit::Console& console) {
  kit::Bytes chunk = kit::ReadFile(in);
  auto expanded = ExpandHuffChunk(dict, chunk, console, std::string(in));
  // The output is first touched after this point, so an exception during expansion leaves it alone
  // too.
  if (!expanded) return false;
  kit::WriteFile(out, *expanded);
  return true;
}

}  // namespace zunder3

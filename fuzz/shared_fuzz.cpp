// Harnesses of the shared codecs: the Huffman dictionary and decoder, the graphics archive's
// offset header, both run-length codings of the map files, and the journal a killed run
// leaves (a file a downloaded folder could carry).
#include <stdexcept>

#include "fuzz/harness.h"
#include "shared/chunk_header.h"
#include "shared/files.h"
#include "shared/huffman.h"
#include "shared/journal.h"
#include "shared/rlew.h"

namespace kit::fuzz {
namespace {

// A dictionary (its 1020 bytes), then data decoded with it, embedded and alone.
KIT_FUZZ_HARNESS(huffman) {
  const auto parts = SplitInput(input, 2);
  try {
    const HuffmanDictionary dict = HuffmanDictionary::Load(parts[0], "EGADICT");
    const Bytes out = HuffmanExpand(dict, parts[1], 0, 1 << 16);
    if (out.size() > parts[1].size() * 8) throw std::logic_error("more bytes than bits");
    if (dict.IsIdentity() && out != Bytes(parts[1].begin(), parts[1].begin() + static_cast<std::ptrdiff_t>(out.size())))
      throw std::logic_error("the identity dictionary changed the data");
  } catch (const FormatError&) {
  }
  try {
    HuffmanExpandEmbedded(input, input.size() / 2, 1 << 16, 0, "EMBEDDED");
  } catch (const FormatError&) {
  }
  (void)IsHuffContainer(input);
}

KIT_FUZZ_HARNESS(chunk_header) {
  try {
    ReadChunkOffsets(input, "EGAHEAD");
  } catch (const FormatError&) {
  }
  ReadChunkOffsets3(input, "EGAHEAD");
}

// The first two bytes: the tag; the next two: the expanded size; then the packed data. Also
// packing the data and expanding it again must give it back.
KIT_FUZZ_HARNESS(rlew) {
  if (input.size() < 4) return;
  const std::uint16_t tag = static_cast<std::uint16_t>(input[0] | input[1] << 8);
  const std::size_t length = static_cast<std::size_t>(input[2] | input[3] << 8) * 2;
  const Input packed = input.subspan(4);
  try {
    const auto words = RLEWExpand(packed, length, tag, "MAPTEMP");
    if (words.size() != length / 2) throw std::logic_error("RLEW gave another size");
  } catch (const FormatError&) {
  }
  const auto words = WordsFromBytes(packed);
  const Bytes again = RLEWCompress(words, tag);
  if (RLEWExpand(again, words.size() * 2, tag, "") != words) throw std::logic_error("RLEW round trip");
}

KIT_FUZZ_HARNESS(byte_rle) {
  if (input.size() < 3) return;
  const std::uint8_t tag = input[0];
  const std::size_t length = static_cast<std::size_t>(input[1] | input[2] << 8);
  const Input packed = input.subspan(3);
  try {
    if (ByteRLEExpand(packed, length, tag, "MAPTHEAD").size() != length) throw std::logic_error("size");
  } catch (const FormatError&) {
  }
  const Bytes again = ByteRLECompress(packed, tag);
  if (ByteRLEExpand(again, packed.size(), tag, "") != Bytes(packed.begin(), packed.end()))
    throw std::logic_error("byte RLE round trip");
}

// A journal planted in a folder beside a temporary and a file: the recovery either refuses it
// as damaged or moves nothing but the kit's temporary over a file of the folder.
KIT_FUZZ_HARNESS(journal) {
  InWorkFolder work;
  WriteFile(".kit-journal-fuzz", input);
  WriteFile(".kit-aaaaaaaaaaaaaaaa.tmp", std::string_view("new"));
  WriteFile("GAME.DAT", std::string_view("old"));
  try {
    RecoverFolder("");
  } catch (const FileError&) {
  }
}

}  // namespace
}  // namespace kit::fuzz

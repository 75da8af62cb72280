#include "shared/archive/executable_search.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kit {

namespace {

// The root's 1-child (node 253) and the four zero bytes after the dictionary.
constexpr std::array<std::uint8_t, 6> kDictionaryMark = {0xFD, 0x01, 0x00, 0x00, 0x00, 0x00};
// The mark's place inside a dictionary: node 254's second child.
constexpr std::size_t kMarkOffsetInDictionary = 254 * 4 + 2;
// A header walk that comes back this far (positions counted from 1) has missed the header.
constexpr std::size_t kLowestHeaderPosition = 1000;

std::size_t Find(std::span<const std::uint8_t> data, std::size_t from, std::span<const std::uint8_t> pattern) {
  if (from > data.size()) return std::string::npos;
  auto it = std::search(data.begin() + static_cast<std::ptrdiff_t>(from), data.end(), pattern.begin(), pattern.end());
  return it == data.end() ? std::string::npos : static_cast<std::size_t>(it - data.begin());
}

}  // namespace

bool LooksLikePictureTable(std::span<const std::uint8_t> decoded) {
  if (decoded.size() < 8) return false;
  for (std::size_t i = 0; i < 8; i += 2)
    if (decoded[i] == 0 || decoded[i + 1] != 0) return false;
  return true;
}

std::optional<HuffmanDictionary> FindDictionaryInExecutable(std::span<const std::uint8_t> executable,
                                                            std::span<const std::uint8_t> sample,
                                                            const ProgressText& progress) {
  std::size_t window = 0;
  for (;;) {
    std::size_t mark = Find(executable, window, kDictionaryMark);
    if (mark == std::string::npos) return std::nullopt;
    progress("Found a DICT, testing...\n");
    window = mark + kDictionaryMark.size();
    if (mark < kMarkOffsetInDictionary) continue;  // would begin before the executable
    auto candidate = executable.subspan(mark - kMarkOffsetInDictionary, HuffmanDictionary::kBytes);
    std::optional<HuffmanDictionary> dictionary;
    try {
      dictionary = HuffmanDictionary::Load(candidate, {});
    } catch (const FormatError&) {
      continue;  // children pointing outside the tree: not a dictionary
    }
    if (LooksLikePictureTable(HuffmanExpand(*dictionary, sample, 0, 8))) return dictionary;
  }
}

std::optional<Bytes> HeaderFromExecutable(std::span<const std::uint8_t> executable, std::uint32_t archiveLength) {
  const std::array<std::uint8_t, 3> low = {static_cast<std::uint8_t>(archiveLength),
                                           static_cast<std::uint8_t>(archiveLength >> 8),
                                           static_cast<std::uint8_t>(archiveLength >> 16)};
  std::size_t pos = Find(executable, 0, low);
  if (pos == std::string::npos) return std::nullopt;
  const std::size_t width = pos > 0 && executable[pos - 1] == executable[pos + 2] ? 3 : 4;
  if (pos + width > executable.size()) return std::nullopt;

  // Entries are collected last first and reversed at the end.
  std::vector<std::span<const std::uint8_t>> entries{executable.subspan(pos, width)};
  for (;;) {
    if (pos < width || pos - width + 1 < kLowestHeaderPosition) return std::nullopt;
    pos -= width;
    auto entry = executable.subspan(pos, width);
    entries.push_back(entry);
    if (std::all_of(entry.begin(), entry.end(), [](std::uint8_t b) { return b == 0; })) break;
  }
  Bytes header;
  header.reserve(entries.size() * width);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) header.insert(header.end(), it->begin(), it->end());
  return header;
}

}  // namespace kit

/*
 * Packs 16-bit words or single bytes by run length and unpacks them again. Both compressors cut
 * the input into runs and write each as literals or as one tag, count, value triple. Both
 * expanders read until the requested output size is reached, not until the source ends, so source
 * bytes after that point are ignored. Fail turns damaged data into an exception for both of them.
 */
#include "shared/rlew.h"

#include <algorithm>
#include <string>

namespace kit {

namespace {

void AppendWord(Bytes& out, std::uint16_t w) {
  out.push_back(static_cast<std::uint8_t>(w));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

[[noreturn]] void Fail(std::string_view fileName, const std::string& what) {
  throw FormatError(std::string(fileName), what);
}

}  // namespace

Bytes RLEWCompress(std::span<const std::uint16_t> words, std::uint16_t tag) {
  Bytes out;
  // Only a first guess at the size: a lone tag word grows from two bytes to six, so the output can
  // outgrow it.
  out.reserve(words.size() * 2 + 6);
  std::size_t i = 0;
  while (i < words.size()) {
    std::uint16_t v = words[i];
    // Runs have no limit but the input; the count is a word, so a run longer than 65535
    // (only possible in inputs longer than any plane) is split.
    std::size_t c = 1;
    while (i + c < words.size() && words[i + c] == v && c < 0xFFFF) ++c;
    // A triple costs six bytes, the same as three literals, so a run gains only from four words
    // on. The tag is escaped even when alone, or the expander would take it for the start of a
    // triple: with tag 9, the words 5 5 9 become 5 5 9 1 9.
    if (c > 3 || v == tag) {
      AppendWord(out, tag);
      AppendWord(out, static_cast<std::uint16_t>(c));
      AppendWord(out, v);
    } else {
      for (std::size_t k = 0; k < c; ++k) AppendWord(out, v);
    }
    i += c;
  }
  return out;
}

std::vector<std::uint16_t> RLEWExpand(std::span<const std::uint8_t> source, std::size_t byteLength,
                                      std::uint16_t tag, std::string_view fileName) {
  const std::size_t wanted = byteLength / 2;
  std::vector<std::uint16_t> out;
  out.reserve(wanted);
  std::size_t pos = 0;
  auto next = [&]() -> std::uint16_t {
    if (pos + 2 > source.size())
      Fail(fileName, "compressed plane ends after " + std::to_string(out.size()) + " of " +
                         std::to_string(wanted) + " words");
    std::uint16_t w = static_cast<std::uint16_t>(source[pos] | (source[pos + 1] << 8));
    pos += 2;
    return w;
  };
  // A count of zero adds nothing, yet the loop still ends, because each pass uses up source bytes.
  while (out.size() < wanted) {
    std::uint16_t w = next();
    if (w != tag) {
      out.push_back(w);
      continue;
    }
    std::uint16_t count = next();
    std::uint16_t value = next();
    // The loop condition keeps out.size() below wanted, so the subtraction cannot wrap.
    if (count > wanted - out.size())
      Fail(fileName, "compressed plane expands past its size of " + std::to_string(wanted) + " words");
    out.insert(out.end(), count, value);
  }
  return out;
}

Bytes ByteRLECompress(std::span<const std::uint8_t> source, std::uint8_t tag) {
  Bytes out;
  out.reserve(source.size() + 3);
  std::size_t i = 0;
  while (i < source.size()) {
    std::uint8_t v = source[i];
    std::size_t c = 1;
    while (i + c < source.size() && source[i + c] == v && c < 255) ++c;
    if (c > 3 || v == tag) {
      out.push_back(tag);
      // c stops at 255, so the count fits its byte: 300 equal bytes become two triples, with
      // counts 255 and 45.
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(v);
    } else {
      out.insert(out.end(), c, v);
    }
    i += c;
  }
  return out;
}

Bytes ByteRLEExpand(std::span<const std::uint8_t> source, std::size_t byteLength, std::uint8_t tag,
                    std::string_view fileName) {
  Bytes out;
  out.reserve(byteLength);
  std::size_t pos = 0;
  auto next = [&]() -> std::uint8_t {
    if (pos >= source.size())
      Fail(fileName, "packed TILEINFO plane ends after " + std::to_string(out.size()) + " of " +
                         std::to_string(byteLength) + " bytes");
    return source[pos++];
  };
  while (out.size() < byteLength) {
    std::uint8_t b = next();
    if (b != tag) {
      out.push_back(b);
      continue;
    }
    std::uint8_t count = next();
    std::uint8_t value = next();
    if (count > byteLength - out.size())
      Fail(fileName, "packed TILEINFO plane expands past its size of " + std::to_string(byteLength) + " bytes");
    out.insert(out.end(), count, value);
  }
  return out;
}

std::vector<std::uint16_t> WordsFromBytes(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint16_t> words(bytes.size() / 2);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return words;
}

Bytes BytesFromWords(std::span<const std::uint16_t> words) {
  Bytes out;
  out.reserve(words.size() * 2);
  for (auto w : words) AppendWord(out, w);
  return out;
}

}  // namespace kit

#pragma once
// Bounds-checked little-endian access to file contents. Every offset and length that comes
// from a file is read through these, so a short or hostile file ends in a FormatError that
// names the file instead of reading outside the buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shared/shown_name.h"

namespace kit {

using Bytes = std::vector<std::uint8_t>;

// A file's content is not what its format requires (too short, an offset past the end...). The
// message names the file as ShownName shows it; fileName() is the name as given.
class FormatError : public std::runtime_error {
 public:
  FormatError(std::string fileName, const std::string& what)
      : std::runtime_error(fileName.empty() ? what : ShownName(fileName) + ": " + what),
        fileName_(std::move(fileName)),
        detail_(what) {}
  const std::string& fileName() const { return fileName_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string fileName_;
  std::string detail_;
};

class ByteReader {
 public:
  ByteReader(std::span<const std::uint8_t> data, std::string fileName)
      : data_(data), fileName_(std::move(fileName)) {}

  std::size_t size() const { return data_.size(); }
  const std::string& fileName() const { return fileName_; }
  std::span<const std::uint8_t> data() const { return data_; }

  bool has(std::size_t offset, std::size_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }
  // Throws unless `length` bytes are present at `offset`.
  void require(std::size_t offset, std::size_t length, std::string_view what = {}) const {
    if (!has(offset, length)) {
      std::string text = "file too short";
      if (!what.empty()) text += " for " + std::string(what);
      text += " (needs " + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
              ", file has " + std::to_string(data_.size()) + ")";
      throw FormatError(fileName_, text);
    }
  }

  std::uint8_t u8At(std::size_t offset) const {
    require(offset, 1);
    return data_[offset];
  }
  std::uint16_t u16At(std::size_t offset) const {
    require(offset, 2);
    return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  std::int16_t s16At(std::size_t offset) const { return static_cast<std::int16_t>(u16At(offset)); }
  std::uint32_t u24At(std::size_t offset) const {
    require(offset, 3);
    return static_cast<std::uint32_t>(data_[offset]) | (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[offset + 2]) << 16);
  }
  std::uint32_t u32At(std::size_t offset) const {
    require(offset, 4);
    return static_cast<std::uint32_t>(data_[offset]) | (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
  }
  std::int32_t s32At(std::size_t offset) const { return static_cast<std::int32_t>(u32At(offset)); }
  std::span<const std::uint8_t> bytesAt(std::size_t offset, std::size_t length) const {
    require(offset, length);
    return data_.subspan(offset, length);
  }
  std::string stringAt(std::size_t offset, std::size_t length) const {
    auto b = bytesAt(offset, length);
    return std::string(b.begin(), b.end());
  }

 private:
  std::span<const std::uint8_t> data_;
  std::string fileName_;
};

// Builds a byte string field by field.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(Bytes initial) : data_(std::move(initial)) {}

  void appendU8(std::uint32_t v) { data_.push_back(static_cast<std::uint8_t>(v)); }
  void appendU16(std::uint32_t v) {
    appendU8(v);
    appendU8(v >> 8);
  }
  void appendU24(std::uint32_t v) {
    appendU16(v);
    appendU8(v >> 16);
  }
  void appendU32(std::uint32_t v) {
    appendU16(v);
    appendU16(v >> 16);
  }
  void appendBytes(std::span<const std::uint8_t> b) { data_.insert(data_.end(), b.begin(), b.end()); }
  void appendString(std::string_view s) { data_.insert(data_.end(), s.begin(), s.end()); }
  void appendZeros(std::size_t n) { data_.insert(data_.end(), n, 0); }

  // Overwrites bytes already written; the range must lie inside the buffer.
  void putU8At(std::size_t offset, std::uint32_t v) { at(offset, 1)[0] = static_cast<std::uint8_t>(v); }
  void putU16At(std::size_t offset, std::uint32_t v) {
    auto* p = at(offset, 2);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
  void putU32At(std::size_t offset, std::uint32_t v) {
    auto* p = at(offset, 4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }

  std::size_t size() const { return data_.size(); }
  const Bytes& bytes() const { return data_; }
  Bytes take() { return std::move(data_); }

 private:
  std::uint8_t* at(std::size_t offset, std::size_t length) {
    if (offset > data_.size() || length > data_.size() - offset)
      throw std::out_of_range("ByteWriter: write past the end of the buffer");
    return data_.data() + offset;
  }
  Bytes data_;
};

inline Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string ToString(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

// The 64-bit FNV-1a hash: the check line of a journal, the hash of a kept file.
inline std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}
inline std::uint64_t Fnv1a(std::string_view text) {
  return Fnv1a(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// `v` as 16 lower-case hexadecimal digits.
inline std::string Hex16(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace kit

#pragma once
// Turns a data file into a 16-bit relocatable object module (Intel/Microsoft OMF) holding
// the file's bytes as initialised data under one public symbol, for linking into a game.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shared/bytes.h"

namespace qor5 {

enum class ObjectKind : std::uint16_t {
  Data = 0,     // segment _DATA, class DATA, group DGROUP
  Code = 1,     // segment _TEXT, class CODE, group DGROUP
  FarData = 2,  // the caller's segment name, class FAR_DATA, no group
};

// Status values of WriteObjectModule.
inline constexpr std::int16_t kObjectWritten = 0;
inline constexpr std::int16_t kObjectSourceMissing = -1;
inline constexpr std::int16_t kObjectSourceTooLong = -2;
// A kind other than 0..2, or a public or segment name that is empty or longer than the
// 255 bytes a name can hold in the format.
inline constexpr std::int16_t kObjectBadArgument = -3;

inline constexpr std::size_t kMaxObjectData = 65536;

// The module for `data`; `sourceName` names it in its THEADR record. Returns an empty string
// in the cases WriteObjectModule reports as -2 and -3.
kit::Bytes BuildObjectModule(std::span<const std::uint8_t> data, std::string_view sourceName,
                             std::string_view publicName, std::uint16_t kind, std::string_view segmentName);

// Reads `sourceFile`, writes its module to `objectFile` and returns a status above. Nothing
// is written unless the status is 0. A write failure throws kit::FileError.
std::int16_t WriteObjectModule(std::string_view sourceFile, std::string_view objectFile, std::string_view publicName,
                               std::uint16_t kind, std::string_view segmentName);

}  // namespace qor5

/*
 * Forms export file names from an episode, prefix, number and extension, ignoring the sign of both
 * numbers.
 */
#include "graphics/images/chunkname.h"

namespace vexilo {

namespace {

std::uint64_t Magnitude(std::int64_t v) {
  // Adding 1 before negating keeps the lowest int64 from overflowing.
  return v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
}

}  // namespace

std::string EpisodeDigit(std::int64_t episode) { return std::string(1, std::to_string(Magnitude(episode))[0]); }

std::string ChunkFileName(std::int64_t episode, std::string_view prefix, std::int64_t number, std::string_view extension) {
  std::string name = EpisodeDigit(episode);
  name += prefix;
  std::string digits = std::to_string(Magnitude(number) % 10000);
  // The remainder has at most four digits, so the padding length cannot go below zero.
  name += std::string(4 - digits.size(), '0') + digits;
  name += '.';
  name += extension;
  return name;
}

}  // namespace vexilo

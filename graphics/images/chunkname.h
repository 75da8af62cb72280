#pragma once
// Names of exported pictures: the episode's first digit, a class prefix, a four-digit number.

#include <cstdint>
#include <string>
#include <string_view>

namespace vexilo {

// "4SPR0012.BMP" for episode 4, prefix "SPR", number 12, extension "BMP". Two-digit episodes
// give their first digit (12 -> "1"); numbers above 9999 keep their last four digits.
// The first decimal digit of the episode number, which starts every exported file name.
std::string EpisodeDigit(std::int64_t episode);

std::string ChunkFileName(std::int64_t episode, std::string_view prefix, std::int64_t number, std::string_view extension);

}  // namespace vexilo

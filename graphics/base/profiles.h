#pragma once
// The 23 episodes Vexilo knows, one fixed row each; the row number is the episode number used
// by -EP, DATA.BAK and the first character of every exported file name.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexilo {

struct GameProfile {
  int episode;                   // 1..23
  std::string_view extension;    // three upper-case letters
  std::string_view executable;   // base name of the game's program
  std::string_view location;     // empty, or three five-digit numbers separated by points
  int spriteUnitDivisor;         // sprite origins and hit boxes are stored in these units
};

constexpr int kEpisodeCount = 23;

// All rows in episode order.
std::span<const GameProfile> GameProfiles();
// The row of `episode`, or nullptr when no row has that number.
const GameProfile* FindProfile(int episode);

// A data-file extension as the settings keep it: "." + the letters.
std::string ExtensionOf(std::string_view letters);

// The three numbers of a 17-character location string ("52928.26200.03136"); anything else
// gives three zeros. The first is the room for the latch planes inside the executable, the
// second the largest header file the game accepts, the third is unused.
std::array<std::int64_t, 3> LocationValues(std::string_view location);

}  // namespace vexilo

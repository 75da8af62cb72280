/*
 * Keeps the fixed table of episodes and converts the text forms of its columns. FindProfile turns
 * an episode number into a row, while ExtensionOf and LocationValues turn strings such as those in
 * a row into the form the settings hold.
 */
#include "graphics/base/profiles.h"

namespace vexilo {

namespace {

// FindProfile indexes by position, so rows must stay in episode order without gaps.
constexpr std::array<GameProfile, kEpisodeCount> kProfiles{{
    {1, "VN1", "VORN1", "", 256},
    {2, "VN2", "VORN2", "", 256},
    {3, "VN3", "VORN3", "", 256},
    {4, "VN4", "VORN4E", "", 16},
    {5, "VN5", "VORN5E", "", 16},
    {6, "VN6", "VORN6", "", 16},
    {7, "LBX", "LUMBRIX", "", 16},
    {8, "MOX", "MOXY", "", 16},
    {9, "MX2", "GLOOMIN", "52928.26200.03136", 16},
    {10, "QNT", "QUENTAR", "", 1},
    {11, "OMB", "UMBRAL", "", 16},
    {12, "MOX", "ONSET", "00000.00000.03136", 16},
    {13, "FND", "FENDO", "", 1},
    {14, "FN2", "FENDO2", "", 16},
    {15, "MOX", "MOXY", "", 16},
    {16, "MOX", "MOXYPLAY", "", 16},
    {17, "KRP", "KRYPT", "", 16},
    {18, "ORX", "ORBIX1", "", 16},
    {19, "ORX", "ORBIX2", "99999.99999.99999", 16},
    {20, "ORX", "ORBIX3", "99999.99999.99999", 16},
    {21, "VR1", "VIRULON1", "99999.99999.99999", 16},
    {22, "VR2", "VIRULON2", "", 16},
    {23, "VR3", "VIRULON3", "", 16},
}};

// Stops at the first character that is no digit, and gives 0 for none. There is no overflow guard;
// LocationValues passes five characters at most.
std::int64_t Decimal(std::string_view digits) {
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::span<const GameProfile> GameProfiles() { return kProfiles; }

const GameProfile* FindProfile(int episode) {
  if (episode < 1 || episode > kEpisodeCount) return nullptr;
  return &kProfiles[static_cast<std::size_t>(episode - 1)];
}

// The string starts as dots, one longer than the letters, which then overwrite all but the first:
// "VN1" gives ".VN1".
std::string ExtensionOf(std::string_view letters) {
  std::string extension(letters.size() + 1, '.');
  letters.copy(extension.data() + 1, letters.size());
  return extension;
}

// Only the length is checked; positions 5 and 11 are skipped unread. "52928.26200.03136" gives
// 52928, 26200 and 3136.
std::array<std::int64_t, 3> LocationValues(std::string_view location) {
  if (location.size() != 17) return {0, 0, 0};
  return {Decimal(location.substr(0, 5)), Decimal(location.substr(6, 5)), Decimal(location.substr(12, 5))};
}

}  // namespace vexilo

#include "shared/version.h"

#include "shared/dosname.h"

// The build defines KIT_VERSION for this file alone, so that a new version recompiles one file.
#ifndef KIT_VERSION
#error "KIT_VERSION is set by the build"
#endif

namespace kit {

std::string_view Version() { return KIT_VERSION; }

std::string_view ShortVersion() {
  const std::string_view v = Version();
  const std::size_t first = v.find('.');
  if (first == std::string_view::npos) return v;
  return v.substr(0, v.find('.', first + 1));
}

bool AsksForVersion(std::span<const std::string> args) {
  return !args.empty() && dos::Upper(args.front()) == "--VERSION";
}

std::string VersionLine(std::string_view command) {
  return std::string(command) + " (modding kit) " + std::string(Version());
}

}  // namespace kit

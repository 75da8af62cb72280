#include "shared/dosname.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace kit::dos {
namespace fs = std::filesystem;

namespace {

int g_cacheDepth = 0;

struct Listing {
  // Upper-case name -> real spellings, sorted byte-wise.
  std::map<std::string, std::vector<std::string>> byUpper;
};
std::map<fs::path, Listing>& Cache() {
  static std::map<fs::path, Listing> cache;
  return cache;
}

Listing ReadListing(const fs::path& dir) {
  Listing listing;
  std::error_code ec;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    listing.byUpper[Upper(name)].push_back(name);
  }
  for (auto& [key, names] : listing.byUpper) std::sort(names.begin(), names.end());
  return listing;
}

const Listing& ListingOf(const fs::path& dir, Listing& scratch) {
  if (g_cacheDepth == 0) {
    scratch = ReadListing(dir);
    return scratch;
  }
  auto& cache = Cache();
  auto it = cache.find(dir);
  if (it == cache.end()) it = cache.emplace(dir, ReadListing(dir)).first;
  return it->second;
}

bool ExistsNoFollowError(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p.empty() ? fs::path(".") : p, ec);
}

// Finds `part` inside the real folder `dir`; empty when absent.
std::optional<std::string> MatchInFolder(const fs::path& dir, const std::string& part) {
  if (part == "." || part == "..") return part;
  if (g_cacheDepth == 0 && ExistsNoFollowError(dir / part)) return part;
  Listing scratch;
  const Listing& listing = ListingOf(dir, scratch);
  auto it = listing.byUpper.find(Upper(part));
  if (it == listing.byUpper.end()) return std::nullopt;
  const auto& names = it->second;
  if (std::find(names.begin(), names.end(), part) != names.end()) return part;
  return names.front();
}

fs::path StartOf(const SplitName& split, const fs::path& base) {
  if (split.absolute) return fs::path("/");
  return base;
}

}  // namespace

SplitName Split(std::string_view name) {
  SplitName out;
  std::string current;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '\\' || c == '/') {
      if (i == 0) out.absolute = true;
      if (!current.empty()) out.parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.parts.push_back(std::move(current));
  return out;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

bool IsUsableName(std::string_view name) { return name.find('\0') == std::string_view::npos; }

std::optional<fs::path> FindExisting(std::string_view name, const fs::path& base) {
  if (!IsUsableName(name)) return std::nullopt;
  SplitName split = Split(name);
  fs::path path = StartOf(split, base);
  if (split.parts.empty()) {
    if (ExistsNoFollowError(path)) return path.empty() ? fs::path(".") : path;
    return std::nullopt;
  }
  for (const auto& part : split.parts) {
    auto match = MatchInFolder(path, part);
    if (!match) return std::nullopt;
    path /= *match;
  }
  return path;
}

fs::path PathForWriting(std::string_view name, const fs::path& base) {
  SplitName split = Split(name);
  fs::path path = StartOf(split, base);
  bool resolving = true;
  for (const auto& part : split.parts) {
    if (resolving) {
      auto match = MatchInFolder(path, part);
      if (match) {
        path /= *match;
        continue;
      }
      resolving = false;
    }
    path /= part;
  }
  return path;
}

ListingCacheScope::ListingCacheScope() { ++g_cacheDepth; }
ListingCacheScope::~ListingCacheScope() {
  if (--g_cacheDepth == 0) Cache().clear();
}

void NoteCreated(const fs::path& realPath) {
  if (g_cacheDepth == 0) return;
  auto it = Cache().find(realPath.parent_path());
  if (it == Cache().end()) return;
  std::string name = realPath.filename().string();
  auto& names = it->second.byUpper[Upper(name)];
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    names.push_back(name);
    std::sort(names.begin(), names.end());
  }
}

void NoteRemoved(const fs::path& realPath) {
  if (g_cacheDepth == 0) return;
  auto it = Cache().find(realPath.parent_path());
  if (it == Cache().end()) return;
  std::string name = realPath.filename().string();
  auto entry = it->second.byUpper.find(Upper(name));
  if (entry == it->second.byUpper.end()) return;
  auto& names = entry->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  if (names.empty()) it->second.byUpper.erase(entry);
}

}  // namespace kit::dos

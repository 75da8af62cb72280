/*
 * Turns a name written with either slash and in any case into a real path. A lookup first cuts off
 * the start of the name (root, drive or base), splits the rest into components, then walks down,
 * matching each component inside the folder found so far. On Windows the system does the matching;
 * elsewhere it is done against upper-cased folder listings. Those listings are kept between
 * lookups only while a cache scope is alive, and the Note functions must then report changes to
 * them.
 */
#include "shared/dosname.h"

#include <algorithm>
#include <map>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kit::dos {
namespace fs = std::filesystem;

namespace {

// Number of cache scopes alive. At zero the cache is neither read, filled nor updated.
int g_cacheDepth = 0;

// Names that differ only in case share one key: "a.MAP" and "A.map" both sit under "A.MAP", sorted
// as "A.map", "a.MAP". A key with no spellings left must be erased, since lookups take the front
// of its list.
struct Listing {
  // Upper-case name -> real spellings, sorted byte-wise.
  std::map<std::string, std::vector<std::string>> byUpper;
};
// Keyed by the folder path as the lookup walk builds it, not a canonical one, so parent_path() of
// a resolved path finds its listing. The current folder may appear as the empty path.
std::map<fs::path, Listing>& Cache() {
  static std::map<fs::path, Listing> cache;
  return cache;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// An error counts as absent. The empty path stands for the current folder and is swapped for ".",
// as exists() would report it missing.
bool ExistsNoFollowError(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p.empty() ? fs::path(".") : p, ec);
}

#ifdef _WIN32

// Windows matches names without regard to case itself: the system is asked for the entry
// behind `part` and gives its real spelling. Wildcards are not names and match nothing.
std::optional<std::string> MatchInFolder(const fs::path& dir, const std::string& part) {
  if (part == "." || part == "..") return part;
  if (part.find_first_of("*?") != std::string::npos) return std::nullopt;
  WIN32_FIND_DATAW entry;
  const fs::path wanted = dir / ToPath(part);
  HANDLE found = ::FindFirstFileExW(wanted.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (found == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(found);
  return ToName(entry.cFileName);
}

// The start of a name: a drive ("C:\", or "C:" for that drive's current folder), a network
// share ("\\SERVER\SHARE\"), the current drive's root ("\"), or else `base`. The rest of the
// name is left in `rest`.
fs::path StartOf(std::string_view name, const fs::path& base, std::string_view& rest) {
  std::size_t length = 0;
  auto skipComponent = [&] {
    while (length < name.size() && !IsSeparator(name[length])) ++length;
    if (length < name.size()) ++length;
  };
  const bool letter = !name.empty() && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (letter && name.size() >= 2 && name[1] == ':') {
    length = name.size() > 2 && IsSeparator(name[2]) ? 3 : 2;
  } else if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
    // For "\\SERVER\SHARE\A.MAP" the length grows from 2 to 9 to 15, leaving "A.MAP" as the rest.
    length = 2;
    skipComponent();  // server
    skipComponent();  // share: no folder to look into, so it belongs to the start
  } else if (!name.empty() && IsSeparator(name[0])) {
    length = 1;
  }
  rest = name.substr(length);
  if (length == 0) return base;
  return ToPath(name.substr(0, length));
}

#else

Listing ReadListing(const fs::path& dir) {
  Listing listing;
  std::error_code ec;
  // A folder that cannot be opened gives an empty listing, so its names count as absent instead of
  // throwing.
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    listing.byUpper[Upper(name)].push_back(name);
  }
  for (auto& [key, names] : listing.byUpper) std::sort(names.begin(), names.end());
  return listing;
}

// The result refers either to `scratch`, which the caller must keep alive, or to a cache entry,
// which stays put while others are added, until the last scope ends.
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

// Finds `part` inside the real folder `dir`; empty when absent.
std::optional<std::string> MatchInFolder(const fs::path& dir, const std::string& part) {
  // Directory iteration leaves these two out, so a listing could not find them.
  if (part == "." || part == "..") return part;
  // Outside a scope an exact hit saves reading the whole folder. Inside one, the cached listing
  // answers without asking the disk.
  if (g_cacheDepth == 0 && ExistsNoFollowError(dir / part)) return part;
  Listing scratch;
  const Listing& listing = ListingOf(dir, scratch);
  auto it = listing.byUpper.find(Upper(part));
  if (it == listing.byUpper.end()) return std::nullopt;
  const auto& names = it->second;
  if (std::find(names.begin(), names.end(), part) != names.end()) return part;
  // The list is sorted, so the front is the byte-wise smallest spelling.
  return names.front();
}

// The start of a name: the root for an absolute name, else `base`. The rest of the name is
// left in `rest`.
fs::path StartOf(std::string_view name, const fs::path& base, std::string_view& rest) {
  rest = name;
  // The leading separator stays in `rest`; Split drops it as an empty component.
  if (!name.empty() && IsSeparator(name[0])) return fs::path("/");
  return base;
}

#endif

}  // namespace

#ifdef _WIN32

fs::path ToPath(std::string_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  // The first call only measures. The size is passed because a view need not end in NUL, and the
  // early return is needed because a zero size is an error to this call.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), length);
  return fs::path(std::move(wide));
}

std::string ToName(const fs::path& path) {
  // No best-fit mapping: a character the code page lacks must not turn into a look-alike that
  // names another file.
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int length = ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, "?", nullptr);
  std::string name(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, name.data(), length, "?", nullptr);
  return name;
}

#else

fs::path ToPath(std::string_view name) { return fs::path(std::string(name)); }
std::string ToName(const fs::path& path) { return path.string(); }

#endif

SplitName Split(std::string_view name) {
  SplitName out;
  std::string current;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (IsSeparator(c)) {
      if (i == 0) out.absolute = true;
      if (!current.empty()) out.parts.push_back(std::move(current));
      // A moved-from string has unspecified content, so it is cleared before collecting the next
      // component.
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

// Without copies: a recovery compares every name of a folder of thousands.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && SameNameIgnoringCase(text.substr(0, start.size()), start);
}

bool IsUsableName(std::string_view name) { return name.find('\0') == std::string_view::npos; }

std::optional<fs::path> FindExisting(std::string_view name, const fs::path& base) {
  if (!IsUsableName(name)) return std::nullopt;
  std::string_view rest;
  fs::path path = StartOf(name, base, rest);
  SplitName split = Split(rest);
  // The name was only a start, such as "\", or was empty, so there is no component to match and
  // the start itself must exist.
  if (split.parts.empty()) {
    if (ExistsNoFollowError(path)) return path.empty() ? fs::path(".") : path;
    return std::nullopt;
  }
  for (const auto& part : split.parts) {
    auto match = MatchInFolder(path, part);
    if (!match) return std::nullopt;
    // The real spelling is appended, so the next component is looked up in the folder that is
    // actually there.
    path /= ToPath(*match);
  }
  return path;
}

// With a real folder "games" holding no "NEW", "GAMES\NEW\A.MAP" becomes "games/NEW/A.MAP". Names
// are not checked for NUL bytes here; callers do that first.
fs::path PathForWriting(std::string_view name, const fs::path& base) {
  std::string_view rest;
  fs::path path = StartOf(name, base, rest);
  SplitName split = Split(rest);
  bool resolving = true;
  for (const auto& part : split.parts) {
    if (resolving) {
      auto match = MatchInFolder(path, part);
      if (match) {
        path /= ToPath(*match);
        continue;
      }
      // Nothing can exist below a missing folder, so the remaining components are taken as given
      // without lookups.
      resolving = false;
    }
    path /= ToPath(part);
  }
  return path;
}

ListingCacheScope::ListingCacheScope() { ++g_cacheDepth; }
ListingCacheScope::~ListingCacheScope() {
  // Scopes may nest, and only the end of the outermost drops the listings, so later lookups see
  // the disk afresh.
  if (--g_cacheDepth == 0) Cache().clear();
}

void NoteCreated(const fs::path& realPath) {
  if (g_cacheDepth == 0) return;
  auto it = Cache().find(realPath.parent_path());
  // A folder not yet listed needs no update: its first listing will read the new entry from disk.
  if (it == Cache().end()) return;
  std::string name = realPath.filename().string();
  auto& names = it->second.byUpper[Upper(name)];
  // Rewriting an existing file reports it again, so a known spelling is not added twice.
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
  // Leaving an empty list behind would make MatchInFolder take the front of nothing.
  if (names.empty()) it->second.byUpper.erase(entry);
}

}  // namespace kit::dos

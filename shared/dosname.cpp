#include "shared/dosname.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "shared/osfile.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kit::dos {
namespace fs = std::filesystem;

namespace {

// Number of cache scopes alive. At zero the cache is neither read, filled nor updated.
int g_cacheDepth = 0;

struct Listing {
  // Upper-case name -> real spellings, sorted byte-wise.
  std::unordered_map<std::string, std::vector<std::string>> byUpper;
};
// By the folder's path as the layer builds it (an export looks up thousands of names in one).
std::unordered_map<std::string, Listing>& Cache() {
  static std::unordered_map<std::string, Listing> cache;
  return cache;
}
// Held while the cache is looked at or changed: an import's readers look names up side by
// side, each listing the folders it comes to first.
std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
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

using Built = fs::path;
void Join(Built& path, const std::string& part) { path /= ToPath(part); }
fs::path Made(Built path) { return path; }

std::pair<std::string, std::string> FolderAndNameOf(const fs::path& path) {
  return {ToName(path.parent_path()), ToName(path.filename())};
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
  os::ForEachEntry(dir, [&](std::string_view name) { listing.byUpper[Upper(name)].emplace_back(name); });
  for (auto& [key, names] : listing.byUpper) std::sort(names.begin(), names.end());
  return listing;
}

// On POSIX a name's path is built as its text and made a path once: an export looks up
// thousands of names.
using Built = std::string;
void Join(Built& path, const std::string& part) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += part;
}
fs::path Made(Built path) { return fs::path(std::move(path)); }

// The spelling of `part` in `listing`; empty when absent.
std::optional<std::string> MatchInListing(const Listing& listing, const std::string& part) {
  auto it = listing.byUpper.find(Upper(part));
  if (it == listing.byUpper.end()) return std::nullopt;
  const auto& names = it->second;
  if (std::find(names.begin(), names.end(), part) != names.end()) return part;
  return names.front();
}

// Finds `part` inside the real folder `dir`; empty when absent.
std::optional<std::string> MatchInFolder(const Built& dir, const std::string& part) {
  if (part == "." || part == "..") return part;
  if (g_cacheDepth == 0) {
    Built path = dir;
    Join(path, part);
    if (ExistsNoFollowError(path)) return part;
    return MatchInListing(ReadListing(dir), part);
  }
  std::lock_guard<std::mutex> hold(CacheMutex());
  auto& cache = Cache();
  auto it = cache.find(dir);
  if (it == cache.end()) it = cache.emplace(dir, ReadListing(dir)).first;
  return MatchInListing(it->second, part);
}

// The start of a name: the root for an absolute name, else `base`. The rest of the name is
// left in `rest`.
Built StartOf(std::string_view name, const fs::path& base, std::string_view& rest) {
  rest = name;
  if (!name.empty() && IsSeparator(name[0])) return "/";
  return base.native();
}

// The folder part and the name of a path the layer made, as its text: the cache's key and
// entry.
std::pair<std::string, std::string> FolderAndNameOf(const fs::path& path) {
  const std::string& text = path.native();
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return {std::string(), text};
  return {slash == 0 ? std::string("/") : text.substr(0, slash), text.substr(slash + 1)};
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
  Built path = StartOf(name, base, rest);
  SplitName split = Split(rest);
  if (split.parts.empty()) {
    if (ExistsNoFollowError(Made(path))) return path.empty() ? fs::path(".") : Made(path);
    return std::nullopt;
  }
  for (const auto& part : split.parts) {
    auto match = MatchInFolder(path, part);
    if (!match) return std::nullopt;
    Join(path, *match);
  }
  return Made(std::move(path));
}

fs::path PathForWriting(std::string_view name, const fs::path& base, bool* exists) {
  std::string_view rest;
  Built path = StartOf(name, base, rest);
  SplitName split = Split(rest);
  bool resolving = !split.parts.empty();
  for (const auto& part : split.parts) {
    if (resolving) {
      auto match = MatchInFolder(path, part);
      if (match) {
        Join(path, *match);
        continue;
      }
      resolving = false;
    }
    Join(path, part);
  }
  if (exists) *exists = resolving;
  return Made(std::move(path));
}

fs::path PathInFolder(const fs::path& folder, std::string_view name, bool* exists) {
  Built path = folder.native();
  const std::string part(name);
  const auto match = MatchInFolder(path, part);
  Join(path, match ? *match : part);
  if (exists) *exists = match.has_value();
  return Made(std::move(path));
}

std::pair<std::string, std::string> FolderAndName(const fs::path& path) { return FolderAndNameOf(path); }

ListingCacheScope::ListingCacheScope() { ++g_cacheDepth; }
ListingCacheScope::~ListingCacheScope() {
  if (--g_cacheDepth > 0) return;
  std::lock_guard<std::mutex> hold(CacheMutex());
  Cache().clear();
}

void NoteCreated(const fs::path& realPath) {
  if (g_cacheDepth == 0) return;
  auto [folder, name] = FolderAndName(realPath);
  NoteCreated(folder, name);
}

void NoteCreated(const std::string& folder, const std::string& name) {
  if (g_cacheDepth == 0) return;
  std::lock_guard<std::mutex> hold(CacheMutex());
  auto it = Cache().find(folder);
  if (it == Cache().end()) return;
  auto& names = it->second.byUpper[Upper(name)];
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    names.push_back(name);
    std::sort(names.begin(), names.end());
  }
}

void NoteRemoved(const fs::path& realPath) {
  if (g_cacheDepth == 0) return;
  auto [folder, name] = FolderAndName(realPath);
  std::lock_guard<std::mutex> hold(CacheMutex());
  auto it = Cache().find(folder);
  if (it == Cache().end()) return;
  auto entry = it->second.byUpper.find(Upper(name));
  if (entry == it->second.byUpper.end()) return;
  auto& names = entry->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  if (names.empty()) it->second.byUpper.erase(entry);
}

}  // namespace kit::dos

#include "patcher/redirect.h"

#include <algorithm>

#include "shared/dosname.h"
#include "shared/files.h"

namespace splicer {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsDots(const std::string& part) { return part == "." || part == ".."; }

bool HasDrive(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

// Whether the script directory lies in the game folder: it does when it is relative and never
// climbs (ScriptDirectoryFor gives every folder inside the game folder that form).
bool InGameFolder(std::string_view scriptDirectory) {
  if (HasDrive(scriptDirectory) || (!scriptDirectory.empty() && IsSeparator(scriptDirectory.front()))) return false;
  const auto parts = kit::dos::Split(scriptDirectory).parts;
  return std::none_of(parts.begin(), parts.end(), [](const std::string& part) { return part == ".."; });
}

// `parts` after `base`, with "." dropped and each ".." taking away the name before it; one
// with no name left before it takes away the last of `base`, and with `base` empty too it
// stays where it is, as DOS keeps ".." at the root.
std::vector<std::string> Resolve(std::vector<std::string>& base, const std::vector<std::string>& parts) {
  std::vector<std::string> out;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part != "..") {
      out.push_back(part);
    } else if (!out.empty()) {
      out.pop_back();
    } else if (!base.empty()) {
      base.pop_back();
    }
  }
  return out;
}

std::string Joined(const std::vector<std::string>& parts, bool trailing) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  if (trailing && !out.empty()) out += '\\';
  return out;
}

}  // namespace

std::string CompleteFileName(std::string_view scriptDirectory, std::string_view name) {
  // "C:" is the game folder, and the game's current folder on it is its root. No file on the
  // host lies on another drive: such a name stays as it is, and is refused where it is used.
  std::string drive;
  if (HasDrive(name)) {
    if (kit::dos::Upper(name.substr(0, 1)) != "C") return std::string(name);
    drive = std::string(name.substr(0, 2));
    name.remove_prefix(2);
  }
  const bool fromRoot = !drive.empty() || (!name.empty() && IsSeparator(name.front()));
  const std::vector<std::string> parts = kit::dos::Split(name).parts;
  const bool trailing = !name.empty() && IsSeparator(name.back());
  if (std::none_of(parts.begin(), parts.end(), IsDots)) {
    if (!fromRoot) return std::string(scriptDirectory) + std::string(name);
    if (!drive.empty()) return drive + std::string(name);
    return "\\" + std::string(name.substr(1));
  }
  // A name's "." and ".." are taken away here, so that no name of a script leads out of the
  // game folder, or out of a script folder outside it: ".." climbs the script folder inside
  // the game folder as far as the game folder's root, as DOS would, and never climbs out of a
  // script folder outside it, which is all of the user's files the script was given.
  std::vector<std::string> none;
  if (fromRoot) return drive + "\\" + Joined(Resolve(none, parts), trailing);
  if (!InGameFolder(scriptDirectory)) return std::string(scriptDirectory) + Joined(Resolve(none, parts), trailing);
  std::vector<std::string> base = kit::dos::Split(scriptDirectory).parts;
  const std::size_t folders = base.size();
  const std::string below = Joined(Resolve(base, parts), trailing);
  return (base.size() == folders ? std::string(scriptDirectory) : Joined(base, true)) + below;
}

std::optional<std::string> NativeFileName(std::string_view completed) {
  if (completed.size() >= 2 && completed[1] == ':') {
    if (kit::dos::Upper(completed.substr(0, 1)) != "C") return std::nullopt;
    completed.remove_prefix(2);
  } else if (completed.empty() || completed.front() != '\\') {
    return std::string(completed);
  }
  while (!completed.empty() && IsSeparator(completed.front())) completed.remove_prefix(1);
  // What follows the root is a name in the game folder: a drive there (from "\D:\X" or
  // "C:\D:X") would be one of the host's drives on Windows, and is no DOS name.
  if (HasDrive(completed)) return std::nullopt;
  return std::string(completed);
}

bool StaysInItsFolders(std::string_view scriptDirectory, std::string_view completed) {
  const std::optional<std::string> name = NativeFileName(completed);
  if (!name) return true;
  const std::optional<std::filesystem::path> real = kit::RealLocation(*name);
  if (!real) return true;
  for (const std::optional<std::string>& folder : {std::optional<std::string>(""), NativeFileName(scriptDirectory)}) {
    if (!folder) continue;
    const std::optional<std::filesystem::path> floor = kit::RealFolder(*folder);
    if (floor && kit::LiesIn(*real, *floor)) return true;
  }
  return false;
}

void SetLevelDirectory(Redirections& tables, std::string path) {
  if (!path.empty() && !IsSeparator(path.back())) path.push_back('\\');
  tables.levelDirectory = std::move(path);
}

bool AddLevelFile(Redirections& tables, std::uint8_t level, std::string path) {
  if (tables.levelFiles.size() >= Redirections::kMaxLevelFiles) return false;
  tables.levelFiles.push_back({level, std::move(path)});
  return true;
}

void SetGraphicsTarget(Redirections& tables, GraphicsKind kind, std::string path) {
  tables.graphicsTargets[static_cast<std::size_t>(kind)] = std::move(path);
}

std::string MapFileName(const Redirections& tables, std::string_view name) {
  if (kit::dos::StartsWithIgnoringCase(name, "LEVEL")) {
    // The two characters after "LEVEL" are the level number; a name without two digits there
    // matches no registered level.
    if (name.size() >= 7 && IsDigit(name[5]) && IsDigit(name[6])) {
      // "LEVEL07.MX3" yields 7, and the search from the front lets the earliest entry for that
      // level win.
      int level = (name[5] - '0') * 10 + (name[6] - '0');
      for (const auto& entry : tables.levelFiles)
        if (entry.level == level) return entry.path;
    }
    // An unregistered level keeps its whole name behind the directory; with an empty directory the
    // name comes back unchanged.
    return tables.levelDirectory + std::string(name);
  }
  static constexpr std::pair<std::string_view, GraphicsKind> kGraphics[] = {
      {"EGAHEAD", GraphicsKind::EgaHead}, {"EGASPRIT", GraphicsKind::EgaSprit}, {"EGALATCH", GraphicsKind::EgaLatch}};
  // The target replaces the whole name, extension included, not just the matching prefix.
  for (const auto& [prefix, kind] : kGraphics)
    if (kit::dos::StartsWithIgnoringCase(name, prefix)) return tables.graphicsTargets[static_cast<std::size_t>(kind)];
  return std::string(name);
}

}  // namespace splicer

/*
 * Decides which name a file is opened under, both for the files a script mentions and for those
 * the running game asks for. CompleteFileName puts a script's name into completed form, and the
 * two setters and AddLevelFile store such names in the caller's Redirections table. MapFileName
 * only reads that table, while NativeFileName turns a completed name into one relative to the game
 * folder. No state is kept here, so the table's content depends only on the order of the caller's
 * calls.
 */
#include "patcher/redirect.h"

#include "shared/dosname.h"

namespace splicer {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The directory is put in front exactly as given, so it must bring its own separator: "MODS\" and
// "A.DAT" give "MODS\A.DAT".
std::string CompleteFileName(std::string_view scriptDirectory, std::string_view name) {
  if (name.find(':') != std::string_view::npos) return std::string(name);
  if (!name.empty() && IsSeparator(name.front())) return "\\" + std::string(name.substr(1));
  return std::string(scriptDirectory) + std::string(name);
}

std::optional<std::string> NativeFileName(std::string_view completed) {
  if (completed.size() >= 2 && completed[1] == ':') {
    if (kit::dos::Upper(completed.substr(0, 1)) != "C") return std::nullopt;
    completed.remove_prefix(2);
  } else if (completed.empty() || completed.front() != '\\') {
    return std::string(completed);
  }
  while (!completed.empty() && IsSeparator(completed.front())) completed.remove_prefix(1);
  return std::string(completed);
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

#include "patcher/dospath.h"

#include <algorithm>
#include <system_error>

#include "patcher/errors.h"
#include "shared/dosname.h"
#include "shared/shown_name.h"

namespace splicer {

namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where a completed name starts: at the game's current folder (the game folder), at the game
// folder's root ("\", "C:"), or at the host's root (on Linux a script directory from the command
// line; on Windows such a directory is made relative to the game folder first).
enum class Origin { Relative, GameRoot, Host };

// The folder names of an absolute path below its root ("/", on Windows "C:\" or a share).
std::vector<std::string> Components(const fs::path& absolute) {
  std::vector<std::string> out;
  for (const auto& part : absolute.relative_path()) {
    std::string text = kit::dos::ToName(part);
    if (!text.empty()) out.push_back(text);
  }
  return out;
}

std::string JoinDos(const std::vector<std::string>& parts, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) out += '\\';
    out += kit::dos::Upper(parts[i]);
  }
  return out;
}

class Translator {
 public:
  explicit Translator(const fs::path& gameFolder) : root_(gameFolder.root_path()), game_(Components(gameFolder)) {}

  // `folder`: the name is a folder (the level directory), whose DOS path ends in "\" so that
  // the game's names can follow it.
  std::string Translate(const std::string& name, bool folder) {
    if (name.empty()) return std::string();
    std::string_view rest = name;
    Origin origin = Origin::Relative;
    if (rest.size() >= 2 && rest[1] == ':') {
      if (kit::dos::Upper(rest.substr(0, 1)) != "C")
        Unreachable(name, "DOS sees the game folder as drive C: and no other drive");
      origin = Origin::GameRoot;
      rest.remove_prefix(2);
    } else if (rest.find(':') != std::string_view::npos) {
      Unreachable(name, "a DOS name holds \":\" only after a drive letter");
    } else if (rest.front() == '\\') {
      origin = Origin::GameRoot;
    } else if (rest.front() == '/') {
      origin = Origin::Host;
    }
    const bool trailing = folder || IsSeparator(name.back());

    // The absolute host path, with "." and ".." taken away the way DOS does: by the names.
    std::vector<std::string> parts = origin == Origin::Host ? std::vector<std::string>() : game_;
    for (const auto& part : kit::dos::Split(rest).parts) {
      if (part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }

    const bool inside = parts.size() >= game_.size() && std::equal(game_.begin(), game_.end(), parts.begin());
    if (inside && std::all_of(parts.begin() + static_cast<std::ptrdiff_t>(game_.size()), parts.end(),
                              [](const std::string& part) { return IsDosName(part); })) {
      std::string dos = origin == Origin::Relative ? std::string() : std::string("C:\\");
      std::string below = JoinDos(parts, game_.size());
      dos += below;
      if (trailing && !below.empty()) dos += '\\';
      return Checked(name, dos, folder);
    }

    // Anywhere else: the deepest folder of the path that exists gets a drive; what follows it
    // must be spelt in DOS names.
    std::size_t depth = parts.size();
    fs::path found = root_;
    for (; depth > 0; --depth) {
      auto real = kit::dos::FindExisting(kit::dos::ToName(HostPath(parts, depth)));
      std::error_code ec;
      if (real && fs::is_directory(*real, ec)) {
        found = *real;
        break;
      }
    }
    for (std::size_t i = depth; i < parts.size(); ++i)
      if (!IsDosName(parts[i])) Unreachable(name, "\"" + kit::ShownName(parts[i]) + "\" is not a DOS file name");
    std::string dos = std::string(1, DriveFor(name, found)) + ":\\";
    std::string below = JoinDos(parts, depth);
    dos += below;
    if (trailing && !below.empty()) dos += '\\';
    return Checked(name, dos, folder);
  }

  std::vector<DriveMount> mounts() const { return mounts_; }

 private:
  [[noreturn]] static void Unreachable(const std::string& name, const std::string& why) {
    throw SplicerError::Message("Error: " + kit::ShownName(name) + " cannot be reached from DOS: " + why);
  }

  static std::string Checked(const std::string& name, const std::string& dos, bool folder) {
    if (dos.size() > kMaxDosPath + (folder ? 1 : 0))
      Unreachable(name, "its DOS path " + kit::ShownName(dos) + " is longer than " + std::to_string(kMaxDosPath) + " characters");
    return dos;
  }

  // The host path of the first `count` names of `parts`, from the game folder's root.
  fs::path HostPath(const std::vector<std::string>& parts, std::size_t count) const {
    fs::path out = root_;
    for (std::size_t i = 0; i < count; ++i) out /= kit::dos::ToPath(parts[i]);
    return out;
  }

  char DriveFor(const std::string& name, const fs::path& folder) {
    for (const auto& mount : mounts_)
      if (mount.folder == folder) return mount.letter;
    const char letter = static_cast<char>(kFirstOutsideDrive + mounts_.size());
    if (letter > kLastOutsideDrive)
      Unreachable(name, "the redirected files lie in more folders outside the game folder than DOS has drives");
    mounts_.push_back({letter, folder});
    return letter;
  }

  fs::path root_;
  std::vector<std::string> game_;
  std::vector<DriveMount> mounts_;
};

}  // namespace

bool IsDosName(std::string_view name) {
  static constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
  auto allowed = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kPunctuation.find(c) != std::string_view::npos;
  };
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  return std::all_of(base.begin(), base.end(), allowed) && std::all_of(extension.begin(), extension.end(), allowed);
}

DosRedirections TranslateRedirections(const Redirections& tables, const fs::path& gameFolder) {
  Translator translator(gameFolder);
  DosRedirections out;
  out.tables.levelDirectory = translator.Translate(tables.levelDirectory, true);
  for (const auto& entry : tables.levelFiles)
    out.tables.levelFiles.push_back({entry.level, translator.Translate(entry.path, false)});
  for (std::size_t i = 0; i < tables.graphicsTargets.size(); ++i)
    out.tables.graphicsTargets[i] = translator.Translate(tables.graphicsTargets[i], false);
  out.mounts = translator.mounts();
  return out;
}

}  // namespace splicer

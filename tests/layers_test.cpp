// The layers of the source tree point one way: a folder includes its own headers and those of
// the folders below it, never one above it or beside it. The check reads every source file
// of the programs and their libraries, so a new include that breaks the order fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Each folder with the folders it may include besides itself.
const std::map<std::string, std::set<std::string>>& Layers() {
  static const std::map<std::string, std::set<std::string>> layers = {
      {"shared", {}},
      {"shared/archive", {"shared"}},
      {"graphics/base", {"shared"}},
      {"graphics/archive", {"shared", "shared/archive", "graphics/base"}},
      {"graphics/images", {"shared", "graphics/base"}},
      {"graphics/procedures", {"shared", "graphics/base", "graphics/archive", "graphics/images"}},
      {"graphics/frontend",
       {"shared", "graphics/base", "graphics/archive", "graphics/images", "graphics/procedures"}},
      {"graphics/sample", {"shared", "graphics/base", "graphics/images"}},
      {"mapedit/platform", {"shared"}},
      {"mapedit/core", {"shared", "shared/archive", "mapedit/platform"}},
      {"mapedit/ui", {"shared", "mapedit/platform", "mapedit/core"}},
      {"mapedit", {"shared", "mapedit/platform", "mapedit/core", "mapedit/ui"}},
      // The sample released episode is drawn with the sample MOX game's levels and the tiles
      // of Vexilo's sample game.
      {"mapedit/sample", {"shared", "mapedit/core", "levconv/sample", "graphics/sample"}},
      {"levconv", {"shared", "mapedit/core"}},
      // The sample MOX game is drawn with the tiles of Vexilo's sample game.
      {"levconv/sample", {"shared", "mapedit/core", "levconv", "graphics/sample"}},
      {"patcher/dos", {"shared"}},
      {"patcher/loader", {"shared"}},
      {"patcher", {"shared", "patcher/dos", "patcher/loader"}},
      // QOR5's icon is drawn with the sample game's tiles and written with the editor's PNG writer.
      {"packaging", {"shared", "graphics/sample", "mapedit/platform"}},
  };
  return layers;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The name in a line `#include "name"` (blanks allowed around the "#"), or nothing. GCC 12
// misreads <regex> in optimised sanitizer builds, so the line is taken apart by hand.
std::optional<std::string> QuotedInclude(std::string_view line) {
  auto skipBlanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skipBlanks();
  if (!line.starts_with('#')) return std::nullopt;
  line.remove_prefix(1);
  skipBlanks();
  if (!line.starts_with("include")) return std::nullopt;
  line.remove_prefix(7);
  skipBlanks();
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  const std::size_t end = line.find('"');
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  return std::string(line.substr(0, end));
}

// The project's own includes of a file ("graphics/base/context.h"), not the system's.
std::vector<std::string> ProjectIncludes(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (auto name = QuotedInclude(line)) out.push_back(*name);
  return out;
}

// The includes under `root` that break the order, as "file includes header"; `files` counts
// the files read.
std::vector<std::string> Violations(const fs::path& root, std::size_t& files) {
  std::vector<std::string> wrong;
  for (const auto& [folder, allowed] : Layers()) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      ++files;
      const std::string name = folder + "/" + entry.path().filename().string();
      for (const std::string& included : ProjectIncludes(entry.path())) {
        const std::string from = FolderOf(included);
        if (from == folder || allowed.contains(from)) continue;
        wrong.push_back(name + " includes " + included);
      }
    }
  }
  return wrong;
}

TEST(Layers, NoFolderIncludesOneAboveOrBesideIt) {
  std::size_t files = 0;
  EXPECT_EQ(Violations(KIT_SOURCE_DIR, files), std::vector<std::string>{});
  EXPECT_GT(files, 100u) << "the sources were not found under " << KIT_SOURCE_DIR;
}

TEST(Layers, EveryFolderOfTheProgramsHasItsPlace) {
  // A folder added without a place in the order would go unchecked.
  const fs::path root = KIT_SOURCE_DIR;
  std::vector<std::string> unplaced;
  for (const char* top : {"shared", "graphics", "mapedit", "levconv", "patcher", "packaging"})
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_directory()) continue;
      const std::string folder = fs::relative(entry.path(), root).generic_string();
      if (!Layers().contains(folder)) unplaced.push_back(folder);
    }
  EXPECT_EQ(unplaced, std::vector<std::string>{});
}

TEST(Layers, IncludesOfAHigherOrASideLayerAreFound) {
  const fs::path root = fs::temp_directory_path() / ("kit-layers-test-" + std::to_string(std::random_device{}()));
  fs::create_directories(root / "graphics" / "images");
  fs::create_directories(root / "graphics" / "archive");
  {
    std::ofstream out(root / "graphics" / "images" / "probe.h");
    out << "#pragma once\n#include <string>\n#include \"graphics/images/bmp.h\"\n#include \"graphics/base/context.h\"\n"
           "  #  include \"graphics/frontend/vexilo.h\"\n// #include \"graphics/procedures/jobs.h\" in a comment\n";
    std::ofstream side(root / "graphics" / "archive" / "probe.cpp");
    side << "#include \"graphics/images/planar.h\"\n";
  }
  std::size_t files = 0;
  const std::vector<std::string> found = Violations(root, files);
  fs::remove_all(root);
  EXPECT_EQ(files, 2u);
  EXPECT_EQ(found, (std::vector<std::string>{"graphics/archive/probe.cpp includes graphics/images/planar.h",
                                             "graphics/images/probe.h includes graphics/frontend/vexilo.h"}));
}

}  // namespace

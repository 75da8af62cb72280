// released_sample: writes the kit's sample released episode (VORN5E.EXE, GAMEMAPS.VN5 and
// EGAGRAPH.VN5) for qor5 --import-game, the editor and its launch to work on.
//   released_sample [FOLDER]   the game's folder (default: the current one)
#include <iostream>
#include <string>
#include <vector>

#include "mapedit/sample/sample_episode.h"
#include "shared/console.h"
#include "shared/version.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "Usage: released_sample [FOLDER]\n"
      "Writes the kit's sample released episode into FOLDER (default: here): VORN5E.EXE (a small\n"
      "DOS program of ours that holds the map header and the graphics header and dictionary, and\n"
      "that plays a level by writing what it read of it into PLAYED.TXT), GAMEMAPS.VN5 and\n"
      "EGAGRAPH.VN5, for qor5 --import-game VN5 to make a project of.\n"
      "\n"
      "  --help, -h   this text\n"
      "  --version    the kit's version\n";
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (kit::AsksForHelp(args)) {
    std::cout << kUsage;
    return 0;
  }
  if (kit::AsksForVersion(args)) {
    std::cout << kit::VersionLine("released_sample") << "\n";
    return 0;
  }
  if (argc > 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string folder = argc == 2 ? argv[1] : "";
  try {
    const qor5::sample::ReleasedGame game = qor5::sample::WriteSampleEpisode(folder);
    std::string names;
    for (const std::string& name : game.files) names += (names.empty() ? "" : ", ") + name;
    std::cout << "Sample released episode written" << (folder.empty() ? "" : " in " + folder) << ": " << names
              << "\n";
  } catch (const std::exception& e) {
    std::cerr << "released_sample: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

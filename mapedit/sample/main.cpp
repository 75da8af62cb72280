// released_sample: writes the kit's sample released episode (VORN5E.EXE, GAMEMAPS.VN5 and
// EGAGRAPH.VN5) for qor5 --import-game, the editor and its launch to work on.
//   released_sample [FOLDER]   the game's folder (default: the current one)
#include <string>

#include "mapedit/sample/sample_episode.h"
#include "shared/console.h"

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
  return kit::SampleWriterMain("released_sample", kUsage, argc, argv, [](const std::string& folder) {
    const qor5::sample::ReleasedGame game = qor5::sample::WriteSampleEpisode(folder);
    std::string names;
    for (const std::string& name : game.files) names += (names.empty() ? "" : ", ") + name;
    return "Sample released episode written" + (folder.empty() ? "" : " in " + folder) + ": " + names;
  });
}

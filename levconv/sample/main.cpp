// mox_sample: writes the kit's sample MOX game (MOXY.EXE, GAMEMAPS.MOX, EGAGRAPH.MOX and two
// level files) for ZUNDER3, QOR5 and SPLICER to work on.
//   mox_sample [FOLDER]   the game's folder (default: the current one)
#include <string>

#include "levconv/sample/mox_game.h"
#include "shared/console.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "Usage: mox_sample [FOLDER]\n"
      "Writes the kit's sample MOX game into FOLDER (default: here): MOXY.EXE, GAMEMAPS.MOX,\n"
      "EGAGRAPH.MOX and two level files, for ZUNDER3, QOR5 and SPLICER to work on.\n"
      "\n"
      "  --help, -h   this text\n"
      "  --version    the kit's version\n";
  return kit::SampleWriterMain("mox_sample", kUsage, argc, argv, [](const std::string& folder) {
    zunder3::sample::WriteSampleGame(folder);
    return "Sample MOX game written" + (folder.empty() ? "" : " in " + folder) +
           ": MOXY.EXE, GAMEMAPS.MOX, EGAGRAPH.MOX, LEVEL01.MX3, LEVEL02.MX3";
  });
}

// vexilo_sample: writes the kit's sample game, pictures and LIST.TXT ready for a Vexilo import.
//   vexilo_sample [FOLDER]   the game's folder (default: the current one); the pictures go
//                            into its subfolder ART
#include <string>

#include "graphics/sample/sample_game.h"
#include "shared/console.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "Usage: vexilo_sample [FOLDER]\n"
      "Writes the kit's sample game into FOLDER (default: here): its pictures with their LIST.TXT\n"
      "in FOLDER/ART, ready for a Vexilo import, and the stand-in VORN4E.EXE by which Vexilo\n"
      "knows the episode.\n"
      "\n"
      "  --help, -h   this text\n"
      "  --version    the kit's version\n";
  return kit::SampleWriterMain("vexilo_sample", kUsage, argc, argv, [](std::string game) {
    if (!game.empty() && game.back() != '/' && game.back() != '\\') game += '/';
    vexilo::sample::WriteSampleGame(game, game + "ART");
    return "Sample game written: pictures and LIST.TXT in " + game + "ART/, stand-in " +
           std::string(vexilo::sample::kStandInExecutable) + " in " + (game.empty() ? "./" : game);
  });
}

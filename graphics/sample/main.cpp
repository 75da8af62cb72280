// vexilo_sample: writes the kit's sample game, pictures and LIST.TXT ready for a Vexilo import.
//   vexilo_sample [FOLDER]   the game's folder (default: the current one); the pictures go
//                            into its subfolder ART
#include <iostream>
#include <string>
#include <vector>

#include "graphics/sample/sample_game.h"
#include "shared/console.h"
#include "shared/files.h"
#include "shared/version.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "Usage: vexilo_sample [FOLDER]\n"
      "Writes the kit's sample game into FOLDER (default: here): its pictures with their LIST.TXT\n"
      "in FOLDER/ART, ready for a Vexilo import, and the stand-in VORN4E.EXE by which Vexilo\n"
      "knows the episode.\n"
      "\n"
      "  --help, -h   this text\n"
      "  --version    the kit's version\n";
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (kit::AsksForHelp(args)) {
    std::cout << kUsage;
    return 0;
  }
  if (kit::AsksForVersion(args)) {
    std::cout << kit::VersionLine("vexilo_sample") << "\n";
    return 0;
  }
  if (argc > 2) {
    std::cerr << kUsage;
    return 2;
  }
  std::string game = argc == 2 ? argv[1] : "";
  if (!game.empty() && game.back() != '/' && game.back() != '\\') game += '/';
  try {
    vexilo::sample::WriteSampleGame(game, game + "ART");
  } catch (const std::exception& e) {
    std::cerr << "vexilo_sample: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Sample game written: pictures and LIST.TXT in " << game << "ART/, stand-in "
            << vexilo::sample::kStandInExecutable << " in " << (game.empty() ? "./" : game) << "\n";
  return 0;
}

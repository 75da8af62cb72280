// mox_sample: writes the kit's sample MOX game (MOXY.EXE, GAMEMAPS.MOX, EGAGRAPH.MOX and two
// level files) for ZUNDER3, QOR5 and SPLICER to work on.
//   mox_sample [FOLDER]   the game's folder (default: the current one)
#include <iostream>
#include <string>
#include <vector>

#include "levconv/sample/mox_game.h"
#include "shared/console.h"
#include "shared/version.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "Usage: mox_sample [FOLDER]\n"
      "Writes the kit's sample MOX game into FOLDER (default: here): MOXY.EXE, GAMEMAPS.MOX,\n"
      "EGAGRAPH.MOX and two level files, for ZUNDER3, QOR5 and SPLICER to work on.\n"
      "\n"
      "  --help, -h   this text\n"
      "  --version    the kit's version\n";
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (kit::AsksForHelp(args)) {
    std::cout << kUsage;
    return 0;
  }
  if (kit::AsksForVersion(args)) {
    std::cout << kit::VersionLine("mox_sample") << "\n";
    return 0;
  }
  if (argc > 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string folder = argc == 2 ? argv[1] : "";
  try {
    zunder3::sample::WriteSampleGame(folder);
  } catch (const std::exception& e) {
    std::cerr << "mox_sample: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Sample MOX game written" << (folder.empty() ? "" : " in " + folder)
            << ": MOXY.EXE, GAMEMAPS.MOX, EGAGRAPH.MOX, LEVEL01.MX3, LEVEL02.MX3\n";
  return 0;
}

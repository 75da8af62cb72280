// ZUNDER3: moves the MOX game's levels between MOXY.EXE/GAMEMAPS.MOX and the map editor's
// working files, in the current folder. It takes no arguments but --help.
#include <string>
#include <vector>

#include "levconv/zunder3.h"
#include "shared/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kit::StdConsole console;
  int status = zunder3::RunZunder3Command(args, zunder3::Zunder3Context{console, {}});
  console.Flush();
  return status;
}

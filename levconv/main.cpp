// ZUNDER3: moves the MOX game's levels between MOXY.EXE/GAMEMAPS.MOX and the map editor's
// working files, in the current folder. It takes no arguments.
#include "levconv/zunder3.h"
#include "shared/console.h"

int main() {
  kit::StdConsole console;
  int status = zunder3::RunZunder3(zunder3::Zunder3Context{console, {}});
  console.Flush();
  return status;
}

// Vexilo: exports an episode's graphics to BMP files and LIST.TXT, imports them back.
#include <string>
#include <vector>

#include "graphics/frontend/vexilo.h"
#include "shared/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kit::StdConsole console;
  int status = vexilo::RunVexilo(args, console, vexilo::StandardProcedures());
  console.Flush();
  return status;
}

// SPLICER: loads the game, applies a patch script and runs it with files redirected.
#include <string>
#include <vector>

#include "patcher/dosbox.h"
#include "patcher/startup.h"
#include "shared/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kit::StdConsole console;
  splicer::DosBoxOptions options;
  options.command = splicer::DosBoxCommand();
  splicer::DosBoxRunner dosbox(options);
  return splicer::RunSplicer(args, console, dosbox);
}

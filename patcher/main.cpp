// SPLICER: loads the game, applies a patch script and runs it with files redirected.
#include <string>
#include <vector>

#include "patcher/dosbox.h"
#include "patcher/startup.h"
#include "shared/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kit::StdConsole console;
  splicer::DosBoxRunner dosbox({splicer::DosBoxCommand(), {}, std::nullopt});
  return splicer::RunSplicer(args, console, dosbox);
}

// QOR5: batch commands run without a display; everything else starts the editor.
#include <string>
#include <vector>

#include "mapedit/core/batch.h"
#include "mapedit/program.h"
#include "shared/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kit::StdConsole console;
  if (auto status = qor5::RunBatchCommand(args, console)) return *status;
  return qor5::RunQor5(args, console);
}

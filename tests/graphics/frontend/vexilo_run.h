#pragma once
// Runs Vexilo in this process, in the current folder, with a captured console.

#include <string>
#include <vector>

#include "graphics/frontend/vexilo.h"
#include "shared/console.h"

namespace vexilo::test {

struct Run {
  int status = -1;
  std::string output;
  int waits = 0;  // reads of input past its end: each a wait for Enter that went on
};

inline Run RunIn(const std::vector<std::string>& args, const Procedures& procedures = StandardProcedures()) {
  kit::CaptureConsole console;
  Run run;
  run.status = RunVexilo(args, console, procedures);
  run.output = console.output();
  run.waits = console.readsPastEnd();
  return run;
}

inline const std::string& Stars() {
  static const std::string stars(40, '*');
  return stars;
}

// The text of a fatal frame as the console shows it (a message naming no file: "ERROR" alone).
inline std::string FatalFrame(const std::string& fileName, const std::vector<std::string>& lines) {
  std::string out = Stars() + "\nERROR" + (fileName.empty() ? "" : " WITH FILE " + fileName) + "\n" + Stars() + "\n\n";
  for (const auto& line : lines) out += line + "\n";
  return out;
}

}  // namespace vexilo::test

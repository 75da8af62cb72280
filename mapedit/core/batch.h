#pragma once
// Batch commands of qor5 that work on a project's files without any display.

#include <optional>
#include <string>
#include <vector>

#include "shared/console.h"

namespace qor5 {

// Runs the batch command named by `args` and returns its exit status, or nothing when the
// arguments are not a batch command.
std::optional<int> RunBatchCommand(const std::vector<std::string>& args, kit::Console& console);

}  // namespace qor5

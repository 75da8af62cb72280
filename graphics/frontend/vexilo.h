#pragma once
// One run of Vexilo, from the command line to the end of its job.

#include <string>
#include <vector>

#include "graphics/base/context.h"
#include "graphics/frontend/drivers.h"
#include "shared/console.h"

namespace vexilo {

constexpr int kExitSuccess = 0;
constexpr int kExitFatal = 1;         // a fatal message was shown
constexpr int kExitNotAvailable = 2;  // the job needs a part this build does not have

// The outer layer: runs the job for `args`, shows any error in its frame (waiting for Enter)
// and returns the exit status.
int RunVexilo(const std::vector<std::string>& args, kit::Console& console, const Procedures& procedures);

// The job itself: command text, single-file jobs and restore, switches, episode, folders,
// patch file, hand-over to a driver. Failures are thrown: VexiloError, NotAvailable,
// kit::FileError, kit::FormatError.
void RunJob(Context& ctx, const std::vector<std::string>& args, const Procedures& procedures);

// The fatal frame with `lines` under it, then the wait for Enter.
void ShowFatalFrame(Context& ctx, const std::string& fileName, const std::vector<std::string>& lines);

}  // namespace vexilo

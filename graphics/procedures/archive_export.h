#pragma once
// The export of the episodes kept in a graphics archive (4-7, 14-17, 21-23): the archive is
// read and decoded, then every class becomes its section of LIST.TXT and its files, in the
// archive's order.

#include "graphics/base/context.h"
#include "graphics/procedures/jobs.h"

namespace vexilo {

void ExportGraphicsArchive(Context& ctx, ExportJob& job);

}  // namespace vexilo

#pragma once
// The import of the episodes kept in a graphics archive (4-7, 14-17, 21-23): LIST.TXT is read
// section by section, every item's file becomes its chunk (pictures through the conversion
// cache), the picture tables are rebuilt, and the archive, its header and the identity
// dictionary are written into the files folder.

#include "graphics/base/context.h"
#include "graphics/procedures/jobs.h"

namespace vexilo {

void ImportGraphicsArchive(Context& ctx, ImportJob& job);

}  // namespace vexilo

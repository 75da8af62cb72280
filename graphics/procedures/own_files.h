#pragma once
// The export and import procedures of the episodes that keep their graphics in files of their
// own: latch files (1-3, 10), the MX2 files (9), the OMB files (11), the single picture file
// of episode 12 (export only) and the FND files (13). Each runs the episode's converters in
// its fixed order with the header offsets, files and name lists of its game.

#include "graphics/base/context.h"
#include "graphics/procedures/jobs.h"

namespace vexilo {

void ExportLatchFiles(Context& ctx, ExportJob& job);
void ExportMx2Files(Context& ctx, ExportJob& job);
void ExportOmbFiles(Context& ctx, ExportJob& job);
void ExportSinglePictureFile(Context& ctx, ExportJob& job);
void ExportFndFiles(Context& ctx, ExportJob& job);

// The imports rebuild the header from nothing and write every game file only when the whole
// import has succeeded.
void ImportLatchFiles(Context& ctx, ImportJob& job);
void ImportMx2Files(Context& ctx, ImportJob& job);
void ImportOmbFiles(Context& ctx, ImportJob& job);
void ImportFndFiles(Context& ctx, ImportJob& job);

}  // namespace vexilo

#pragma once
// The restore job: every BMP file and the LIST.TXT stored in a DATA.BAK are written back into
// the folder BACKUP\ under their export names.

#include <string_view>

#include "graphics/base/context.h"

namespace vexilo {

// Restores from the DATA.BAK named `dataBakName` (FilesOfBackup), which is read and checked
// whole before anything is written. Without the "QNDR" signature: fatal OldListFormat. A
// record pointing outside the file is a kit::FormatError naming it.
void RestoreFromBackup(Context& ctx, std::string_view dataBakName);

}  // namespace vexilo

// The procedures of this build of Vexilo. Each driver, once written, is plugged in here by
// setting its entry; an entry left empty makes its episodes end with a one-line message.
//
//   exportLatchFiles / importLatchFiles             episodes 1-3, 10
//   exportGraphicsArchive / importGraphicsArchive   episodes 4-7, 14-17, 21-23
//   exportMx2Files / importMx2Files                 episode 9
//   exportOmbFiles / importOmbFiles                 episode 11
//   exportSinglePictureFile                         episode 12 (its import does nothing)
//   exportFndFiles / importFndFiles                 episode 13
//   extractTextScreen / importTextScreen            command text naming an .EXE / a .BIN file
#include "graphics/frontend/drivers.h"
#include "graphics/procedures/archive_export.h"
#include "graphics/procedures/archive_import.h"
#include "graphics/procedures/own_files.h"
#include "graphics/procedures/textscreen_jobs.h"

namespace vexilo {

Procedures StandardProcedures() {
  Procedures p;
  p.exportGraphicsArchive = ExportGraphicsArchive;
  p.importGraphicsArchive = ImportGraphicsArchive;
  p.exportLatchFiles = ExportLatchFiles;
  p.exportMx2Files = ExportMx2Files;
  p.exportOmbFiles = ExportOmbFiles;
  p.exportSinglePictureFile = ExportSinglePictureFile;
  p.exportFndFiles = ExportFndFiles;
  p.importLatchFiles = ImportLatchFiles;
  p.importMx2Files = ImportMx2Files;
  p.importOmbFiles = ImportOmbFiles;
  p.importFndFiles = ImportFndFiles;
  p.extractTextScreen = [](Context& ctx, const std::string& path, const kit::Bytes& exe) {
    ExtractTextScreen(ctx, exe, path);
  };
  p.importTextScreen = [](Context& ctx, const std::string&, const kit::Bytes& screen) { ConvertTextScreen(ctx, screen); };
  return p;
}

}  // namespace vexilo

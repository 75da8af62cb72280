#pragma once
// The export and import drivers: each chooses the procedure of the episode by its number, runs
// it, and owns what every run of its direction does around it (LIST.TXT on export; LIST.TXT
// check and DATA.BAK rewrite on import).

#include <functional>
#include <string>
#include <string_view>

#include "graphics/base/context.h"
#include "graphics/procedures/jobs.h"
#include "shared/bytes.h"

namespace vexilo {

// The procedures episodes are served by.
enum class EpisodeProcedure {
  None,               // the heading only (an import still rewrites DATA.BAK)
  LatchFiles,         // episodes 1-3, 10
  GraphicsArchive,    // episodes 4-7, 14-17, 21-23
  Mx2Files,           // episode 9
  OmbFiles,           // episode 11
  SinglePictureFile,  // episode 12, export only
  FndFiles,           // episode 13
};
EpisodeProcedure ExportProcedureOf(int episode);
EpisodeProcedure ImportProcedureOf(int episode);
std::string_view ProcedureName(EpisodeProcedure procedure);

using ExportProcedure = std::function<void(Context&, ExportJob&)>;
using ImportProcedure = std::function<void(Context&, ImportJob&)>;
// A single-file job gets the path of the command text and the file's content.
using SingleFileJob = std::function<void(Context&, const std::string& path, const kit::Bytes& content)>;

// The procedures that live in the other parts of Vexilo. An empty entry is a job this build
// has no code for: it ends with a one-line message (NotAvailable) before any file is touched.
struct Procedures {
  ExportProcedure exportLatchFiles;
  ExportProcedure exportGraphicsArchive;
  ExportProcedure exportMx2Files;
  ExportProcedure exportOmbFiles;
  ExportProcedure exportSinglePictureFile;
  ExportProcedure exportFndFiles;

  ImportProcedure importLatchFiles;
  ImportProcedure importGraphicsArchive;
  ImportProcedure importMx2Files;
  ImportProcedure importOmbFiles;
  ImportProcedure importFndFiles;

  SingleFileJob extractTextScreen;  // command text ending in ".EXE"
  SingleFileJob importTextScreen;   // command text ending in ".BIN"
};

// The procedures of this build (procedures.cpp): where each driver is plugged in.
Procedures StandardProcedures();

void RunExport(Context& ctx, const Procedures& procedures);
void RunImport(Context& ctx, const Procedures& procedures);

}  // namespace vexilo

#pragma once
// What the drivers hand to an episode's export or import procedure besides the context, and
// what they do with it when the procedure returns.

#include <string>

#include "graphics/base/fileops.h"
#include "graphics/images/conversion_cache.h"

namespace vexilo {

// What an export procedure works with besides the context.
struct ExportJob {
  // The graphics archive's name: "EGAGRAPH", for episode 7 "LUMBRIX.EGA" when the files
  // folder holds one. Empty for the other procedures.
  std::string archiveName;
  // Graphics folder + "LIST.TXT": the procedure appends its sections and items; the driver
  // writes the file when the procedure returns.
  OutputFile listFile;
};

// What an import procedure works with besides the context.
struct ImportJob {
  std::string archiveName;  // as in ExportJob
  std::string listText;     // LIST.TXT after the line-end repair
  // The new DATA.BAK: the procedure fills slots and body; the driver adds DATA.BAK to the
  // files when the procedure returns.
  ConversionCache cache;
  // Every file the import writes (the game's files, their backups, DATA.BAK): the procedure
  // adds its files; the driver puts them all in place together once the procedure returns.
  kit::FileSet files;
};

}  // namespace vexilo

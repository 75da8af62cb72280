#pragma once
// The archive and game files as a run reads and writes them, around the formats of
// graphics_archive.h, executable.h and lzw.h: the files' names come from the settings, missing
// pieces are looked for in the executable (asking the user for its name when needed), the
// formats' progress goes to the console.

#include <string>
#include <vector>

#include "graphics/archive/executable.h"
#include "graphics/archive/graphics_archive.h"
#include "graphics/base/context.h"
#include "shared/bytes.h"
#include "shared/journal.h"

namespace vexilo {

// The console as the formats' progress text.
ProgressText Progress(Context& ctx);

// Files folder + executable base name + ".EXE", read whole. When it is missing the user is
// asked for another base name ("Unable to find ..."), which becomes the executable name
// setting; that file must exist (fatal FileNotFound).
GameExecutable LoadGameExecutable(Context& ctx);

// Everything an export reads: the archive (it must exist, fatal FileNotFound), the dictionary
// (EGADICT or the executable), the header (its file or the executable) with the length check
// (warning HeaderLengthNotArchiveSize), then the class discovery; each chunk is decoded when
// the export first asks for it.
DecodingArchive ReadGraphicsArchive(Context& ctx, const std::string& archiveName);

// Adds the archive of an import (BuildArchiveFiles) in the files folder to the import's files:
// the archive data (`archiveName` as ArchiveDataName makes it), EGADICT with the extension, and
// the header (the header name setting), which alone gets a .BAK copy when backups are on.
void WriteGraphicsArchive(Context& ctx, kit::FileSet& files, const std::string& archiveName, const ArchiveFiles& archive);

// Decodes files folder + `name` (it must exist) into files folder + LzwCopyName, printing
// "<name> is LZW compressed, decompressing..." and "done" or "out of data.". Returns the
// copy's name (without the folder). Code 256 prints "LZW error in Vorn data!", writes what
// was decoded to ERROR.DAT in the current folder and ends the run (RunStopped). A copy that
// would replace the packed file itself, and a stream unpacking to more than 16 MB, are refused
// (kit::FileError, kit::FormatError) before anything is written.
std::string LzwUnpackFile(Context& ctx, const std::string& name);


}  // namespace vexilo

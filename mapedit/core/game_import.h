#pragma once
// Building a QOR5 project from a released game's own files, in the game's folder:
//   - the graphics archive EGAGRAPH.ext with its header EGAHEAD.ext and dictionary
//     EGADICT.ext, each from its file or, when that is missing, found inside one of the
//     folder's executables by the search Vexilo uses;
//   - the compressed maps GAMEMAPS.ext with their game header: MAPHEAD.ext or, when that is
//     missing, the block of the RLEW tag and 100 map offsets inside an executable.
// From them come GFXINFOE.ext (the tile classes the archive's class discovery finds),
// MAPTHEAD.ext and MAPTEMP.ext (every map with its name, size and planes; each plane kept in
// the RLEW form GAMEMAPS codes, so that --torvicize codes it again as the game's file has
// it), EGAHEAD.ext and EGADICT.ext where they were missing, and the record QORGAME.ext of
// where the game keeps its map header; the game's own files the kit may replace are kept in
// RELEASE\ (game_release.h). The icon rows come from the maps: the info values below the
// smallest foreground tile they use count as icons. Everything is read and converted before
// anything is written; the files are then written together.

#include <stdexcept>
#include <string>
#include <vector>

#include "mapedit/core/records.h"
#include "shared/bytes.h"

namespace qor5 {

struct GameImportOptions {
  std::string folder;  // the game's folder: empty = the current one, else ending in "\" or "/"
  std::string ext;     // the episode's extension, upper case
  bool force = false;  // replace GFXINFOE, MAPTHEAD, MAPTEMP and QORGAME when they exist
};

// A file the import writes, and what its line says about it.
struct ImportedFile {
  std::string name;  // folder + DOS name
  kit::Bytes bytes;
  std::string about;
};

struct GameImport {
  std::vector<ImportedFile> files;   // in the order they are written
  std::vector<std::string> summary;  // the lines printed after those of the files
  std::vector<ImportedFile> kept;    // the game's own files kept in RELEASE\ with their list
  std::string keptLine;              // the line that says so, printed last
  GfxInfo gfx;
  EditorHeader header;
  int maps = 0;
};

// A project file exists and the import was not told to replace it.
class ImportRefused : public std::runtime_error {
 public:
  explicit ImportRefused(const std::string& fileName)
      : std::runtime_error(fileName +
                           " already exists: the folder holds a project already (--force replaces its files)"),
        fileName_(fileName) {}
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// Writing the prepared files failed after `written` of them had been written.
class ImportWriteFailed : public std::runtime_error {
 public:
  ImportWriteFailed(const std::string& what, std::vector<std::string> written)
      : std::runtime_error(what), written_(std::move(written)) {}
  const std::vector<std::string>& written() const { return written_; }

 private:
  std::vector<std::string> written_;
};

// Reads the game's files and converts them; writes nothing. A missing file is a
// kit::FileError, damaged or missing data (also a header or dictionary found nowhere) a
// kit::FormatError naming the file; an existing project file without `force` ImportRefused.
GameImport PrepareGameImport(const GameImportOptions& options);

// Writes the prepared files and puts them in place together in one commit (shared/journal.h):
// a failure or a kill leaves every old file, or, once the commit is made, every new one. A
// failure is ImportWriteFailed naming the files written: none, or all of them when the
// commit was made (what could not be put in place yet, the next run's recovery puts there).
void WriteGameImport(const GameImport& import);

// Prepares and writes; returns the text to print: "Wrote NAME: ..." for each file written,
// then the summary.
std::string ImportGame(const GameImportOptions& options);

}  // namespace qor5

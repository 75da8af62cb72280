#pragma once
// The released game behind a project that qor5 --import-game made of it.
//
// QORGAME.ext is the project's record of where the game keeps its map header (the RLEW tag
// and the 100 map offsets into GAMEMAPS.ext): in its own file MAPHEAD.ext, or at a byte of
// one of its executables. The import finds that byte once and writes the record; later runs
// take the place from it, since after the first compression the executable holds the kit's
// header there, which no search for the game's own would find. For a header in an
// executable, every compression of the maps (--torvicize, "Torvicize Maps", the launch)
// writes the new tag and offsets there, in the commit that writes GAMEMAPS.ext, and nothing
// else in the executable changes. A packed executable, or one whose recorded place no longer
// holds a header of that shape, is refused before anything is written.
//
// RELEASE\ keeps byte-exact copies of the game's files the kit may replace (the graphics
// archive and its header and dictionary files, GAMEMAPS.ext, MAPHEAD.ext, the executable
// holding the map header), taken at the first import of an extension and never overwritten,
// listed with their sizes and hashes in RELEASE\KEPT.ext. --restore-game puts them back in
// one commit.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes.h"
#include "shared/journal.h"

namespace qor5 {

inline constexpr char kReleaseFolder[] = "RELEASE";

// folder + "QORGAME." + ext, folder + "RELEASE\KEPT." + ext, folder + "RELEASE\" + name.
std::string GameRecordName(std::string_view ext, std::string_view folder = {});
std::string KeptListName(std::string_view ext, std::string_view folder = {});
std::string KeptCopyName(std::string_view name, std::string_view folder = {});
// folder + "RELEASE\"
std::string ReleaseFolderName(std::string_view folder = {});
// The folders a run in the project's folder claims (folder_lock.h): the folder, and the kept
// files' folder when there is one, since an import writes them in the commit of the project.
std::vector<std::string> ProjectFolders(std::string_view folder = {});

// Where the game keeps its map header.
struct GameRecord {
  std::string executable;      // the executable's name in the game's folder; empty: MAPHEAD.ext
  std::uint32_t headerAt = 0;  // the header's first byte in the executable

  bool InExecutable() const { return !executable.empty(); }
  std::string Serialize() const;
  // A damaged record is a FormatError naming `fileName`.
  static GameRecord Parse(std::span<const std::uint8_t> text, const std::string& fileName);
};
// The record of the project `ext` in `folder`; nothing when the project has none.
std::optional<GameRecord> LoadGameRecord(std::string_view folder, std::string_view ext);

// The packer whose mark the executable carries ("LZEXE", "PKLITE"), or nothing.
std::optional<std::string> ExecutablePacker(std::span<const std::uint8_t> executable);

// The 402 bytes of `header` (the RLEW tag and 100 map offsets, 0 for an empty slot, as
// MTEMP.TMP holds them) as they go over `old`, the game's header in its executable: a game
// whose header marks every empty slot with -1 keeps that mark.
kit::Bytes ExecutableHeaderBlock(std::span<const std::uint8_t> old, std::span<const std::uint8_t> header);

// A released game's executable that the map header cannot be written into. `brief()` is the
// short text a message box of the editor shows.
class ExecutableRefused : public kit::FormatError {
 public:
  ExecutableRefused(std::string fileName, const std::string& what, std::string brief)
      : kit::FormatError(std::move(fileName), what), brief_(std::move(brief)) {}
  const std::string& brief() const { return brief_; }

 private:
  std::string brief_;
};

// The executable of a record, read and checked for a new map header.
struct ExecutableHeader {
  std::string name;  // folder + the executable's name
  kit::Bytes bytes;  // as it is now
  std::size_t at = 0;

  // The executable with `header` (MTEMP.TMP's, or its first 402 bytes) at its place, as
  // ExecutableHeaderBlock writes it.
  kit::Bytes With(std::span<const std::uint8_t> header) const;
};
// Reads the record's executable and the project's GAMEMAPS.ext and checks that the map header
// can be written: refused (ExecutableRefused, naming the executable) when it is packed, or when
// its recorded place does not hold the project's RLEW tag and 100 offsets that all point at map
// records of GAMEMAPS.ext (or nowhere); a read-only executable is a FileError (Denied), a
// missing file one naming it.
ExecutableHeader CheckExecutableHeader(const GameRecord& record, std::string_view folder, std::string_view ext,
                                       std::uint16_t rlewTag);

// --- The kept originals ---

// One file of RELEASE\, as KEPT.ext lists it.
struct KeptFile {
  std::string name;  // a plain name of the game's folder (and of RELEASE\)
  std::uint64_t size = 0;
  std::uint64_t hash = 0;  // FNV-1a 64 of its bytes
};
struct KeptList {
  std::vector<KeptFile> files;
  std::string Serialize() const;
  static KeptList Parse(std::span<const std::uint8_t> text, const std::string& fileName);
};

// What an import keeps: the copies to write into RELEASE\ with the new list, and the names
// it keeps and finds kept already.
struct Originals {
  std::vector<std::string> kept, keptBefore;  // plain names
  std::vector<std::string> notKept;  // plain names: no copy, and an import before may have changed them
  std::vector<std::pair<std::string, kit::Bytes>> files;  // RELEASE\ names and bytes, list last
};
// The files of `names` (plain names of existing files in `folder`) with their copies and the
// list, when RELEASE\KEPT.ext does not exist yet; else nothing new (the files kept before).
// A copy that RELEASE\ holds already (of an executable two episodes share, or put there by
// hand) is taken as kept when it is the file's twin and refused (a FormatError naming it)
// when it differs: nothing in RELEASE\ is ever overwritten. After an import before
// (`importedBefore`: its record is there, the list is not) a file without a copy is not kept:
// the maps may have gone into it since, so it need not be the game's own.
Originals OriginalsToKeep(std::string_view folder, std::string_view ext, const std::vector<std::string>& names,
                          bool importedBefore = false);

// qor5 --restore-game: puts every file RELEASE\KEPT.ext lists back into the game's folder in
// one commit, after checking each copy against its size and hash (a changed copy is a
// FormatError naming it, and nothing is restored). Returns the lines to print.
std::string RestoreGame(std::string_view folder, std::string_view ext);

}  // namespace qor5

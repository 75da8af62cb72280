/*
 * Records where a game's map header lies, checks that place before a new header goes there, and
 * keeps and restores the game's own files. The record and the kept list are both short texts that
 * open with a fixed first line and are refused as a whole when a line is malformed. A parsed
 * record goes to CheckExecutableHeader, which hands back the executable's bytes in memory, and
 * With then builds a changed copy of them. OriginalsToKeep only prepares the copies and their list
 * for its caller to write. RestoreGame reads that list later, checks each copy against it and puts
 * the files back in one commit.
 */
#include "mapedit/core/game_release.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "mapedit/core/gamemaps.h"
#include "mapedit/core/records.h"
#include "shared/bytes.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/osfile.h"

namespace qor5 {

namespace {

constexpr std::string_view kRecordMagic = "QOR5 GAME 1";
constexpr std::string_view kKeptMagic = "QOR5 KEPT 1";
// Byte 28 is the first one after the 14 words of the fixed MZ header.
constexpr std::size_t kMzMark = 28;      // where LZEXE puts its mark
constexpr std::size_t kPackerText = 0x60;  // the start of a file that a packer's text lies in

// The mask keeps the value to four digits, so the six characters and the closing zero fit in the
// buffer.
std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", v & 0xFFFF);
  return text;
}

// A name of a file in the game's folder: no folder, drive or control character.
bool PlainName(std::string_view name) {
  // "." and ".." hold none of the characters refused below, yet they name folders. The names come
  // from text files and are joined to the folder as they stand, so this test is what keeps them
  // inside it.
  if (name.empty() || name == "." || name == "..") return false;
  // Without the cast, a platform with signed char would see bytes from 0x80 up as negative and
  // refuse them as control characters.
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// The lines of a text file, without their line ends.
std::vector<std::string> Lines(std::span<const std::uint8_t> text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t b : text) {
    if (b == '\n') {
      // Only a carriage return right before the line feed goes; one elsewhere stays part of the
      // line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      // A moved-from string has no promised content, so it is emptied before the next line is
      // gathered.
      line.clear();
    } else {
      line += static_cast<char>(b);
    }
  }
  // A last line without a line feed still counts, but a final line feed adds no empty line: "a\nb"
  // and "a\nb\n" both give two lines.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The next blank-separated word of `line` from `at`, which moves past it and one blank.
std::string_view Word(std::string_view line, std::size_t& at) {
  // With no blank left, find gives npos and the minimum turns that into the line's end. For
  // "maphead file" the first call returns "maphead" and leaves `at` at 8, the second returns
  // "file" and leaves it at 12, the size. Two blanks in a row give an empty word, and so does a
  // call at the end. The word is a view into `line` and must not outlive it.
  const std::size_t end = std::min(line.find(' ', at), line.size());
  const std::string_view word = line.substr(at, end - at);
  at = std::min(end + 1, line.size());
  return word;
}

// A name in a line of a message box: cut at its end when long.
std::string ShownInBox(std::string_view name) {
  constexpr std::size_t kWidest = 20;
  // A longer name keeps its first 17 characters, which with the three dots makes 20.
  return name.size() <= kWidest ? std::string(name) : std::string(name.substr(0, kWidest - 3)) + "...";
}

// The whole text must be the number: "12x", an empty text, a leading blank and a value too large
// for T all give nullopt. In base 16 a "0x" prefix is refused too, because from_chars stops at the
// x.
template <typename T>
std::optional<T> Number(std::string_view text, int base = 10) {
  T v{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::string GameRecordName(std::string_view ext, std::string_view folder) {
  return std::string(folder) + "QORGAME." + std::string(ext);
}

std::string ReleaseFolderName(std::string_view folder) { return std::string(folder) + kReleaseFolder + "\\"; }

std::vector<std::string> ProjectFolders(std::string_view folder) {
  std::vector<std::string> folders = {std::string(folder)};
  if (kit::FolderExists(ReleaseFolderName(folder))) folders.push_back(ReleaseFolderName(folder));
  return folders;
}

// Each extension has its own list, while the copies beside it are shared by all extensions of the
// folder.
std::string KeptListName(std::string_view ext, std::string_view folder) {
  return ReleaseFolderName(folder) + "KEPT." + std::string(ext);
}

std::string KeptCopyName(std::string_view name, std::string_view folder) {
  return ReleaseFolderName(folder) + std::string(name);
}

// --- The record ---

std::string GameRecord::Serialize() const {
  // The executable's name goes last, so that Parse can take the rest of the line for it and a name
  // with blanks survives. A line reads, for example, "maphead executable 1234 GAME.EXE", with the
  // place in decimal.
  std::string t(kRecordMagic);
  t += "\n";
  if (InExecutable())
    t += "maphead executable " + std::to_string(headerAt) + " " + executable + "\n";
  else
    t += "maphead file\n";
  return t;
}

GameRecord GameRecord::Parse(std::span<const std::uint8_t> text, const std::string& fileName) {
  const std::vector<std::string> lines = Lines(text);
  // It always throws; the declared return type only lets each check below be written as a return.
  auto damaged = [&](const std::string& what) -> GameRecord {
    throw kit::FormatError(fileName, what + " (the record qor5 --import-game writes; --import-game --force writes "
                                            "it again)");
  };
  // Exactly two lines are accepted, so even an extra blank line at the end makes the record
  // damaged.
  if (lines.size() != 2 || lines[0] != kRecordMagic) return damaged("is not a record of a released game's files");
  std::size_t at = 0;
  const std::string_view line = lines[1];
  if (Word(line, at) != "maphead") return damaged("does not say where the game's map header is");
  const std::string_view where = Word(line, at);
  GameRecord record;
  // Text after "file" leaves `at` short of the line's end, and the record is then refused by the
  // next test.
  if (where == "file" && at == line.size()) return record;
  if (where != "executable") return damaged("names no place of the game's map header");
  // A place above 4294967295 does not fit 32 bits and is refused, not cut.
  const auto headerAt = Number<std::uint32_t>(Word(line, at));
  const std::string name(line.substr(at));
  if (!headerAt || !PlainName(name)) return damaged("names the place of the game's map header wrongly");
  record.headerAt = *headerAt;
  record.executable = name;
  return record;
}

// A missing record is an ordinary answer, nullopt, while a damaged one throws from Parse.
std::optional<GameRecord> LoadGameRecord(std::string_view folder, std::string_view ext) {
  const std::string name = GameRecordName(ext, folder);
  const auto text = kit::ReadFileIfExists(name);
  if (!text) return std::nullopt;
  return GameRecord::Parse(*text, name);
}

// --- The executable ---

std::optional<std::string> ExecutablePacker(std::span<const std::uint8_t> executable) {
  // The length is tested before the bytes are compared, so a file too short for the mark simply
  // does not match.
  auto text = [&](std::size_t at, std::string_view mark) {
    return at + mark.size() <= executable.size() && std::equal(mark.begin(), mark.end(), executable.begin() + at);
  };
  if (text(kMzMark, "LZ91") || text(kMzMark, "LZ09")) return "LZEXE";
  const std::size_t end = std::min(kPackerText, executable.size());
  for (std::size_t at = 0; at < end; ++at)
    if (text(at, "PKLITE")) return "PKLITE";
  return std::nullopt;
}

// Makes the block to write over `old`: the tag and offsets of `header`, with empty slots marked
// the way `old` marks them. The offset of slot s lies at 2 + 4 * s, behind the two-byte tag, so
// slot 3 is at byte 14. Anything in `header` past the offsets is left out.
kit::Bytes ExecutableHeaderBlock(std::span<const std::uint8_t> old, std::span<const std::uint8_t> header) {
  const kit::ByteReader before(old, {}), after(header, {});
  before.require(0, GameHeader::kOffsetsSize, "a map header");
  after.require(0, GameHeader::kOffsetsSize, "a map header");
  bool zero = false, minusOne = false;
  for (std::size_t s = 0; s < kMapSlots; ++s) {
    const std::uint32_t offset = before.u32At(2 + 4 * s);
    zero = zero || offset == 0;
    minusOne = minusOne || offset == 0xFFFFFFFF;
  }
  kit::ByteWriter out(kit::Bytes(header.begin(), header.begin() + GameHeader::kOffsetsSize));
  // When the old block has slots of 0xFFFFFFFF and none of 0, each 0 in the new one becomes
  // 0xFFFFFFFF. An old block with both marks, or with neither, does not settle the question, and
  // the new offsets then stay as they are.
  if (minusOne && !zero)
    for (std::size_t s = 0; s < kMapSlots; ++s)
      if (after.u32At(2 + 4 * s) == 0) out.putU32At(2 + 4 * s, 0xFFFFFFFF);
  return out.take();
}

// Returns a changed copy of the same size and leaves `bytes` alone. subspan does not check its
// range, so `at` must have passed CheckExecutableHeader first.
kit::Bytes ExecutableHeader::With(std::span<const std::uint8_t> header) const {
  kit::Bytes out = bytes;
  const auto place = std::span<const std::uint8_t>(bytes).subspan(at, GameHeader::kOffsetsSize);
  const kit::Bytes block = ExecutableHeaderBlock(place, header);
  std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  return out;
}

// Each test relies on the ones before it: the range must hold before the tag is read. A refusal
// carries two texts, a full one with the way back and a short one broken into lines for a message
// box.
ExecutableHeader CheckExecutableHeader(const GameRecord& record, std::string_view folder, std::string_view ext,
                                       std::uint16_t rlewTag) {
  ExecutableHeader exe;
  exe.name = std::string(folder) + record.executable;
  exe.at = record.headerAt;
  exe.bytes = kit::ReadFileInItsFolder(exe.name);
  const std::string place = "the game's map header at byte " + std::to_string(record.headerAt) + " (recorded in " +
                            GameRecordName(ext, folder) + ")";
  const std::string restore = "qor5 --restore-game " + std::string(ext) + " puts the game's own files back";
  const std::string shown = ShownInBox(record.executable);
  const std::string noHeader = shown + " no longer holds\nthe map header where\n" + ShownInBox(GameRecordName(ext)) + " says!";
  // This comes first because a packed file would otherwise fail a later test and be reported as
  // having lost its header, which hides the real cause.
  if (auto packer = ExecutablePacker(exe.bytes))
    throw ExecutableRefused(exe.name,
                            "is packed (" + *packer + "), so " + place +
                                " cannot be written: use the unpacked executable (" + restore + ")",
                            shown + " is packed\n(" + *packer + "): its map\nheader can't be written!");
  // The first comparison keeps the unsigned subtraction in the second from wrapping round on a
  // short file. With a block of 402 bytes, a file of 1000 bytes allows places up to 598.
  if (exe.bytes.size() < GameHeader::kOffsetsSize || exe.at > exe.bytes.size() - GameHeader::kOffsetsSize)
    throw ExecutableRefused(exe.name,
                            "holds " + std::to_string(exe.bytes.size()) + " bytes, too few for " + place + " (" +
                                restore + ")",
                            noHeader);
  const std::string gameMapsName = GameMapsName(ext, folder);
  const auto gameMaps = kit::ReadFileIfExists(gameMapsName);
  if (!gameMaps)
    throw kit::FileError(kit::FileError::Kind::NotFound, gameMapsName,
                         "file not found: the game's maps are needed to check " + place + " (" + restore + ")");
  const std::uint16_t tag = kit::ByteReader(exe.bytes, exe.name).u16At(exe.at);
  if (tag != rlewTag)
    throw ExecutableRefused(exe.name,
                            "no longer holds " + place + ": its RLEW tag is " + Hex4(tag) + ", not the project's " +
                                Hex4(rlewTag) + " (" + restore + ")",
                            noHeader);
  // Two bytes can equal the tag by chance, so the offsets are tested against the game's maps as
  // well.
  if (!HoldsGameHeaderAt(exe.bytes, exe.at, *gameMaps))
    throw ExecutableRefused(exe.name,
                            "no longer holds " + place + ": its map offsets do not all point at maps of " +
                                gameMapsName + " (" + restore + ")",
                            noHeader);
  // Asked here so that a write-protected executable is reported before the new bytes are to be
  // written.
  if (!kit::os::MayWrite(kit::dos::PathForWriting(exe.name)))
    throw kit::FileError(kit::FileError::Kind::Denied, exe.name, "cannot write: permission denied");
  return exe;
}

// --- The kept originals ---

std::string KeptList::Serialize() const {
  std::string t(kKeptMagic);
  t += "\n";
  // The name stands last here too, because it may hold blanks.
  for (const KeptFile& f : files) t += std::to_string(f.size) + " " + kit::Hex16(f.hash) + " " + f.name + "\n";
  return t;
}

KeptList KeptList::Parse(std::span<const std::uint8_t> text, const std::string& fileName) {
  const std::vector<std::string> lines = Lines(text);
  if (lines.empty() || lines[0] != kKeptMagic)
    throw kit::FormatError(fileName, "is not the list of a released game's kept files");
  KeptList list;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    std::size_t at = 0;
    const auto size = Number<std::uint64_t>(Word(line, at));
    const std::string_view hashText = Word(line, at);
    const auto hash = Number<std::uint64_t>(hashText, 16);
    const std::string name(line.substr(at));
    if (!size || !hash || hashText.size() != 16 || !PlainName(name))
      throw kit::FormatError(fileName, "line " + std::to_string(i + 1) + " is no kept file's size, hash and name");
    list.files.push_back({name, *size, *hash});
  }
  return list;
}

// Sorts the names into copies to make, copies already there and files that can no longer be kept.
// Once a list exists for the extension, its own names are returned and `names` is not looked at.
Originals OriginalsToKeep(std::string_view folder, std::string_view ext, const std::vector<std::string>& names,
                          bool importedBefore) {
  const std::string listName = KeptListName(ext, folder);
  Originals out;
  // Only the first import keeps: later the folder holds files of the kit's own making.
  if (auto text = kit::ReadFileIfExists(listName)) {
    // The loop binds to a member of the temporary list, which keeps the whole list alive until the
    // loop ends. A function returning a reference to the files would not do that.
    for (const KeptFile& f : KeptList::Parse(*text, listName).files) out.keptBefore.push_back(f.name);
    return out;
  }
  KeptList list;
  for (const std::string& name : names) {
    const kit::Bytes bytes = kit::ReadFile(std::string(folder) + name);
    const std::string copy = KeptCopyName(name, folder);
    if (kit::dos::FindExisting(copy)) {
      // Kept for another extension (an executable two episodes share), or put there by hand.
      if (kit::ReadFile(copy) != bytes)
        throw kit::FormatError(copy, "is not a copy of " + std::string(folder) + name +
                                         ", and the kept files are never overwritten: move it out of " +
                                         ReleaseFolderName(folder));
      out.keptBefore.push_back(name);
    } else if (importedBefore) {
      // The file's present content can't be vouched for as the game's own, so it is reported and
      // also left out of the list, and RestoreGame will not touch it.
      out.notKept.push_back(name);
      continue;
    } else {
      out.files.emplace_back(copy, bytes);
      out.kept.push_back(name);
    }
    // Both branches that reach this have a copy equal to `bytes`, so the size and hash describe
    // the copy as well.
    list.files.push_back({name, bytes.size(), kit::Fnv1a(bytes)});
  }
  // An empty list is not written: the next run would take it as proof that the files were kept,
  // and RestoreGame refuses a list without files.
  if (list.files.empty()) return out;
  const std::string text = list.Serialize();
  out.files.emplace_back(listName, kit::Bytes(text.begin(), text.end()));
  return out;
}

std::string RestoreGame(std::string_view folder, std::string_view ext) {
  const std::string listName = KeptListName(ext, folder);
  const auto text = kit::ReadFileIfExists(listName);
  if (!text)
    throw kit::FileError(kit::FileError::Kind::NotFound, listName,
                         "file not found: no game files were kept for " + std::string(ext) +
                             " (qor5 --import-game keeps them at its first run in a folder)");
  const KeptList list = KeptList::Parse(*text, listName);
  if (list.files.empty()) throw kit::FormatError(listName, "lists no kept file");
  // Every copy is read and checked before anything is put back.
  kit::FileSet set(folder);
  std::string lines;
  int restored = 0;
  for (const KeptFile& f : list.files) {
    const std::string copy = KeptCopyName(f.name, folder);
    const kit::Bytes bytes = kit::ReadFileInItsFolder(copy);
    // A throw here leaves the folder as it was, because the files added so far are not yet
    // committed.
    if (bytes.size() != f.size || kit::Fnv1a(bytes) != f.hash)
      throw kit::FormatError(copy, "is no longer the copy the import kept (" + std::to_string(f.size) +
                                       " bytes listed in " + listName + ")");
    const std::string target = std::string(folder) + f.name;
    // A missing target compares as unequal to the copy, so a deleted game file is restored as
    // well.
    if (kit::ReadFileIfExists(target) == bytes) {
      lines += target + " is the game's own already.\n";
      continue;
    }
    set.Add(target, bytes);
    lines += "Restored " + target + " (" + std::to_string(f.size) + " bytes) from " + copy + ".\n";
    ++restored;
  }
  set.Commit();
  // `restored` counts only the files that differed. With three files listed and one changed, the
  // text ends "Restored 1 file of the released game." The copies and the list stay in place, so
  // the restore can be run again.
  lines += restored == 0 ? "Every kept file of " + std::string(ext) + " is the game's own already.\n"
                         : "Restored " + std::to_string(restored) + (restored == 1 ? " file" : " files") +
                               " of the released game.\n";
  return lines;
}

}  // namespace qor5

/*
 * Turns the settings into paths and moves whole files between disk and the in-memory archive,
 * dictionary, header and LZW code. For an export, the dictionary and the header are each taken
 * from their own file or, failing that, from the game executable, and all pieces are then handed
 * to one DecodingArchive. An import's finished buffers go into the caller's FileSet, whereas
 * LzwUnpackFile writes its copy directly.
 */
#include "graphics/archive/archive_files.h"

#include <algorithm>
#include <optional>

#include "graphics/archive/lzw.h"
#include "graphics/base/fileops.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace vexilo {

// The returned function keeps a reference to `ctx`, so it must not outlive the context.
// DecodingArchive receives one too.
ProgressText Progress(Context& ctx) {
  return [&ctx](std::string_view text) { ctx.Print(text); };
}

GameExecutable LoadGameExecutable(Context& ctx) {
  Settings& s = ctx.settings;
  std::string path = s.filesFolder + s.executableName + ".EXE";
  if (!FileExists(path)) {
    ctx.PrintLine("Unable to find " + s.filesFolder + s.executableName);
    std::string name =
        kit::dos::Upper(ctx.ReadAnswer("Please enter the name (Without.EXE extension) of the EXE I should use."));
    // Stored before the file is checked, so a later load in the same run starts from the answered
    // name. There is no second question: if this file is missing too, the run fails.
    s.executableName = name;
    path = s.filesFolder + name + ".EXE";
    FileExists(path, /*optional=*/false);
  }
  return GameExecutable{path, kit::ReadFile(path)};
}

DecodingArchive ReadGraphicsArchive(Context& ctx, const std::string& archiveName) {
  Settings& s = ctx.settings;
  const std::string archiveFile = s.filesFolder + ArchiveDataName(archiveName, s.extension);
  FileExists(archiveFile, /*optional=*/false);
  kit::Bytes archive = kit::ReadFile(archiveFile);

  // The dictionary: EGADICT, else searched for in the executable, which then stays loaded
  // for the header.
  std::optional<GameExecutable> exe;
  const std::string dictionaryFile = s.filesFolder + "EGADICT" + s.extension;
  kit::HuffmanDictionary dictionary;
  if (FileExists(dictionaryFile)) {
    dictionary = kit::HuffmanDictionary::Load(kit::ReadFile(dictionaryFile), dictionaryFile);
  } else {
    exe = LoadGameExecutable(ctx);
    ctx.PrintLine("EGADICT not found, reading executable for DICT...");
    const std::span<const std::uint8_t> all(archive);
    // Skips the first 4 bytes, where an explicit chunk has its length, and takes up to 10 after
    // them: a 9-byte archive gives 5. The size test keeps `all.size() - 4` from wrapping below
    // zero.
    const std::span<const std::uint8_t> sample = all.size() > 4 ? all.subspan(4, std::min<std::size_t>(10, all.size() - 4))
                                                                : std::span<const std::uint8_t>();
    dictionary = FindDictionaryInExecutable(*exe, sample, Progress(ctx));
  }

  const std::string headerName = HeaderDataName(s.headerName, s.extension);
  const std::string headerFile = s.filesFolder + headerName;
  kit::Bytes header;
  if (FileExists(headerFile)) {
    header = ReadNamedFile(headerFile);
  } else {
    // Still empty only when EGADICT was a file; otherwise the copy loaded for the dictionary is
    // used again.
    if (!exe) exe = LoadGameExecutable(ctx);
    header = HeaderFromExecutable(*exe, static_cast<std::uint32_t>(archive.size()));
    ctx.PrintLine("Extracting " + headerName + " from executable...done.");
  }
  std::vector<std::uint32_t> entries = HeaderEntries(header, headerFile);
  // The last entry is the archive's length. A mismatch is only a warning, so reading goes on. This
  // must come before `archive` is moved from below.
  if (entries.back() != archive.size()) ReportError(ctx, headerFile, MessageCode::HeaderLengthNotArchiveSize);

  return DecodingArchive(std::move(archive), std::move(entries), std::move(dictionary), archiveFile, headerFile,
                         Progress(ctx));
}


void WriteGraphicsArchive(Context& ctx, kit::FileSet& out, const std::string& archiveName, const ArchiveFiles& files) {
  const Settings& s = ctx.settings;
  const std::string archiveFile = s.filesFolder + ArchiveDataName(archiveName, s.extension);
  out.Add(archiveFile, files.graph);
  AddOutput(ctx, out, s.filesFolder + HeaderDataName(s.headerName, s.extension), files.header);
  out.Add(s.filesFolder + "EGADICT" + s.extension, files.dictionary);
}

std::string LzwUnpackFile(Context& ctx, const std::string& name) {
  const std::string& folder = ctx.settings.filesFolder;
  const std::string copy = LzwCopyName(name, ctx.settings.extension);
  const std::string path = folder + name;
  // With extension ".VN1", "ABCDEFGH.VN1" unpacks to "ABCD.VN1", but "ABCD.VN1" would be its own
  // copy.
  if (kit::dos::SameNameIgnoringCase(copy, name))
    throw kit::FileError(kit::FileError::Kind::Io, path,
                         "the unpacked copy would have the packed file's own name; give the file a name of more than "
                         "four letters");
  FileExists(path, /*optional=*/false);
  ctx.Print(name + " is LZW compressed, decompressing...");
  const kit::Bytes packed = ReadNamedFile(path);
  LzwResult r = LzwDecode(packed);
  for (int i = 0; i < r.disrupts; ++i) ctx.Print("Disrupt!");
  if (r.unsupported) {
    ctx.EndLine();
    ctx.PrintLine("LZW error in Vorn data!");
    kit::WriteFile("ERROR.DAT", r.output);
    throw RunStopped("LZW code 256 in " + path);
  }
  // Tested before the write below, so output cut off at the limit never becomes a copy. The shift
  // turns bytes into megabytes, here 16.
  if (r.tooLarge)
    throw kit::FormatError(path, "it unpacks to more than " + std::to_string(lzw::kLargestOutput >> 20) +
                                     " MB, more than any latch or sprite file holds");
  // Codes that run out without the end code 257 are not an error: what was decoded is still
  // written.
  ctx.PrintLine(r.ended ? "done" : "out of data.");
  kit::WriteFile(folder + copy, r.output);
  return copy;
}

}  // namespace vexilo

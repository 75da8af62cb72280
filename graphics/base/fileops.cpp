/*
 * Checks, reads, backs up and writes data files by name, and takes and tests names that come from
 * lists. The size checks treat a file of 0 bytes as missing, so such a file gets no backup. Each
 * write path takes its backup from the old content before the new content replaces it: by a copy
 * on disk, or as one more member of the import's file set.
 */
#include "graphics/base/fileops.h"

#include <algorithm>

#include "shared/file_writer.h"
#include "shared/files.h"
#include "shared/shown_name.h"

namespace vexilo {

bool FileExists(std::string_view name, bool optional) {
  auto size = kit::FileSize(name);
  bool present = size.has_value() && *size > 0;
  if (!present && !optional) throw VexiloError(MessageCode::FileNotFound, std::string(name));
  return present;
}

kit::Bytes ReadNamedFile(const std::string& name) { return kit::ReadFileInItsFolder(name); }

std::optional<kit::Bytes> ReadNamedFileIfPresent(const std::string& name) {
  std::optional<kit::Bytes> data = kit::ReadFileInItsFolderIfExists(name);
  if (data && data->empty()) return std::nullopt;
  return data;
}

std::string BackupName(std::string_view name) {
  // EGAHEAD.VN1 keeps its first 8 characters, point included, and becomes EGAHEAD.BAK; a name
  // shorter than three characters becomes plain BAK.
  std::string_view stem = name.size() >= 3 ? name.substr(0, name.size() - 3) : std::string_view();
  return std::string(stem) + "BAK";
}

namespace {

void KeepBackup(Context& ctx, const std::string& name) {
  if (!ctx.settings.backups) return;
  auto size = kit::FileSize(name);
  if (size && *size > 0) kit::CopyFile(name, BackupName(name));
}

}  // namespace

OutputFile OpenForWrite(Context& ctx, std::string name) {
  KeepBackup(ctx, name);
  return OutputFile(std::move(name));
}

void WriteDataFile(Context& ctx, std::string name, kit::Bytes bytes) {
  if (!ctx.fileWriter) {
    OutputFile file = OpenForWrite(ctx, std::move(name));
    file.bytes() = std::move(bytes);
    file.Close();
    return;
  }
  if (ctx.settings.backups) {
    // The backup is of the file as the files before it leave it, and this thread may touch
    // the file system only while the writer is idle.
    ctx.fileWriter->Flush();
    KeepBackup(ctx, name);
  }
  ctx.fileWriter->Write(std::move(name), std::move(bytes));
}

void AddOutput(Context& ctx, kit::FileSet& files, const std::string& name, std::span<const std::uint8_t> data) {
  if (ctx.settings.backups) {
    auto size = kit::FileSize(name);
    // Read now, while the file on disk still holds its old content.
    if (size && *size > 0) files.Add(BackupName(name), kit::ReadFile(name));
  }
  files.Add(name, data);
}

std::string NextListName(std::string& list) {
  if (list.size() < 4) throw VexiloError(MessageCode::ListNamesUsedUp, "Vexilo.exe");
  std::size_t mark = list.find('?');
  std::string name = list.substr(0, mark);
  // From "A.BMP?B.BMP?" the first call returns A.BMP and leaves "B.BMP?"; the second returns B.BMP
  // and leaves an empty list.
  list = mark == std::string::npos ? std::string() : list.substr(mark + 1);
  // Position 4 onwards (counting from 1) must still hold a "?", else the list is used up.
  if (list.find('?', 3) == std::string::npos) list.clear();
  return name;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return c == '\\' || c == '/' || c == ':' || u < 0x20 || u == 0x7F;
  });
}

// The result refers to the argument itself, so it must not outlive a temporary passed as name.
const std::string& RequirePlainFileName(const std::string& name, const std::string& source) {
  if (!IsPlainFileName(name))
    throw kit::FileError(kit::FileError::Kind::Io, source,
                         "the name \"" + kit::ShownName(name) + "\" it gives is not a file of the folder it belongs in; it is refused");
  return name;
}

}  // namespace vexilo

#pragma once
// The small file utilities every part of Vexilo uses, on top of the kit's DOS-name layer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/base/context.h"
#include "shared/bytes.h"
#include "shared/files.h"
#include "shared/journal.h"

namespace vexilo {

// True when the file exists and is longer than 0 bytes. A zero-length file counts as missing
// (and is left as it is: it is the user's). When `optional` is false a missing file is fatal
// FileNotFound naming it.
bool FileExists(std::string_view name, bool optional = true);

// A data file being written (the kit's type): collected in memory, then written at Close in
// one atomic replace.
using kit::OutputFile;

// Reads a file whose name came from a list or a script (LIST.TXT, TILEHEAD, the patch file):
// one that is a link leading out of its folder is refused (kit::FileError naming it), so that
// a mod pack cannot carry a user's private file into the game's files.
kit::Bytes ReadNamedFile(const std::string& name);
// The same for a file that may be missing, with one look at it: nullopt when there is none or
// it holds 0 bytes (which counts as missing, as FileExists has it).
std::optional<kit::Bytes> ReadNamedFileIfPresent(const std::string& name);

// Starts rewriting a data file. With backups on, an existing non-empty file is first copied
// to its name with the last three characters replaced by "BAK".
OutputFile OpenForWrite(Context& ctx, std::string name);
std::string BackupName(std::string_view name);
// Writes a data file as OpenForWrite and Close do, through the context's file writer when it
// has one (whose failures may then come from a later call or from its Flush).
void WriteDataFile(Context& ctx, std::string name, kit::Bytes bytes);
// An import's data file joins the import's set of files (all put in place together); with
// backups on, an existing non-empty file's copy under its backup name joins it too.
void AddOutput(Context& ctx, kit::FileSet& files, const std::string& name, std::span<const std::uint8_t> data);

// Takes the next name off a "?"-separated list (callers append one "?" before the first use
// and stop when the list is 4 characters or shorter). A list shorter than 4 characters is
// fatal ListNamesUsedUp.
std::string NextListName(std::string& list);

// A file name read from a game file or LIST.TXT must name a file inside the folder it is looked
// up in: not empty, not "." or "..", no drive or folder part ("\\", "/", ":"), no control
// characters.
bool IsPlainFileName(std::string_view name);
// Refuses any other name with a kit::FileError naming `source`, the file the name came from.
// Returns the name.
const std::string& RequirePlainFileName(const std::string& name, const std::string& source);

}  // namespace vexilo

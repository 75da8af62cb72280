#pragma once
// "Torvicize Maps" on the screen: the box "This will take a while." with the slot being
// compressed and the progress character, the Escape key, the finishing sound, the question
// about the report and the report itself. The work is TorvicizeMaps (gamemaps.h), which
// writes GAMEMAPS, MTEMP.TMP and the object module only once every map is compressed, so an
// Escape leaves the files of the last complete run.
//
// The report goes where a DOS program sent its printer stream: into the file MAPLEN.TXT
// beside the maps and, when QOR5_PRINT names a print command ("lpr", "lp -d office"), to that
// command as its standard input. The command is split into words at blanks and started
// without a shell.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/core/gamemaps.h"
#include "mapedit/ui/editor.h"

namespace qor5 {

inline constexpr char kLengthReportName[] = "MAPLEN.TXT";
inline constexpr char kPrintCommandVariable[] = "QOR5_PRINT";

// The words of a print command: split at blanks and tabs, empty words dropped.
std::vector<std::string> PrintCommandWords(std::string_view command);

// Writes the report into `folder` + MAPLEN.TXT and, with a print command, runs the command
// there with the file as its standard input. Returns the message that says where the report
// went (and why it was not printed, when it was not).
std::string PrintReport(const std::string& folder, std::string_view report, std::optional<std::string> printCommand);

// The menu command.
void TorvicizeMapsCommand(Editor& editor);

// The maps compressed into the game's files as --torvicize does (a released game's executable
// included), under the box of "Torvicize Maps" with its progress and Escape: what a launch
// does first. The map in memory stays; the box is closed also when the work throws.
TorvicizeResult CompressMapsInBox(Editor& editor);

}  // namespace qor5

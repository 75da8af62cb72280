#pragma once
// A command's writes of the project's files can fail: a file the user may not write, a full
// disk, data the files cannot hold (a plane that packs past 65535 bytes). Such a failure
// never ends the editor. The box says what is off and why, and the command goes back to the
// map with everything in memory as it was before the write (unsaved edits still marked
// modified), so that the modder can fix permissions, free space or shrink the map and try
// again. Every command that saves goes through here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "mapedit/ui/editor.h"

namespace qor5 {

// A file's own name, without the folders before it, as a box names the file.
std::string FileNameOf(std::string_view name);

// The box's text for `what` (the action, "The save", "The quit", ...) that could not write
// `fileName` for `reason`: "<what> is off:" over "I couldn't save <FILE>!" (the name without
// its folder), then the reason broken into lines that fit the box; at most 200 characters,
// the reason cut with "..." where it must be.
std::string SaveFailureText(std::string_view what, std::string_view fileName, std::string_view reason);

// Runs `work`; when it fails with a kit::FileError or kit::FormatError, the text to show for
// it (SaveFailureText; for a released game's executable that refuses the maps' header,
// "<what> is off:" over the refusal's short reason), else nothing. Other errors pass.
std::optional<std::string> FileWorkFailure(std::string_view what, const std::function<void()>& work);

// Runs `work`; false, with the box shown, when it failed as FileWorkFailure says.
bool SavedOrExplained(Editor& editor, std::string_view what, const std::function<void()>& work);

}  // namespace qor5

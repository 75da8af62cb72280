#pragma once
// "Graphic Map Dump" (Misc menu): the area held in the copy buffer, drawn cell by cell as the
// map view draws it, written as a 16-colour picture: a DeluxePaint II ILBM (".LBM") or an
// Apple Preferred picture (".APP") (picturedump.h), or, when the name typed ends in ".PNG",
// whichever format was chosen, a PNG with the EGA palette that any viewer shows in the game's
// colours. It works in the two EGA modes only.
//
// The picture is assembled in memory and the file written in one atomic replace, so a dump
// that is escaped or fails leaves no partial file, and an existing file of the name stays as
// it was. A name with "\", "/" or ":", or none left before the first ".", is refused; an
// existing file is replaced only after a yes/no question.

#include <string_view>

#include "mapedit/ui/editor.h"

namespace qor5 {

inline constexpr std::string_view kDumpNothingCopied =
    "You need to use the Copy command\nto copy part of the map or tiles\nso I know what I need to dump!";
inline constexpr std::string_view kDumpEgaOnly =
    "Sorry, but this function is only\navailable for EGA mode. Ask the\nmaker of QOR5 if you need it in\nanother mode.";
inline constexpr std::string_view kDumpFormatQuestion = " Which format do you require?";
inline constexpr std::string_view kDumpIlbmButton = " DeluxePaint II ILBM ";
inline constexpr std::string_view kDumpApplePreferredButton = "   Apple Preferred   ";
inline constexpr std::string_view kDumpNameQuestion = "Enter filename to\nsave (no suffix)";
inline constexpr std::string_view kDumpBusy = "One moment. I am busy.\n     Countdown:";
inline constexpr std::string_view kDumpAborted = "You aborted out of the\ngraphic dump conversion!";
inline constexpr std::string_view kDumpAbortedButton = " Yes, I know ";
inline constexpr std::string_view kDumpDone = "Graphic successfully dumped!";
inline constexpr std::string_view kDumpDoneButton = " Yeah! ";
inline constexpr std::string_view kDumpTooLarge =
    "The picture would be more than\n65535 pixels wide or high:\ncopy a smaller part!";

void DumpMapPicture(Editor& editor);

// Registers "Graphic Map Dump".
void RegisterMapDumpCommand(Editor& editor);

}  // namespace qor5

#pragma once
// The settings and display commands: the two video mode commands, the memory read-out, the
// status bar switch, the launch name, parameter string and launch icon, the background
// colour, and the grid, snap and paste overlay toggles.

#include <memory>
#include <string>
#include <string_view>

#include "mapedit/ui/editor.h"
#include "mapedit/ui/main_loop.h"

namespace qor5 {

inline constexpr std::string_view kNoEgaGraphics = "There aren't any EGA\ngraphics files available!";

// "Video Mode Switch" (F9) and "Last Video Mode" (Alt-Z): EGA 320x200 becomes 640x480, any
// other mode EGA 320x200, with the E graphics, which are installed first when they are not
// yet (kNoEgaGraphics when the project has none). Tiles of another family are never drawn in
// an EGA mode. The mode left becomes the previous mode.
void SwitchVideoMode(Editor& editor);

// "Memory Available" (F10): free extended and main memory, and which graphics and whether the
// map cache are in extended memory.
std::string MemoryReport(Editor& editor);

// "Toggle INFOBAR" (F8): the status bar off or on; the view gains or gives back its rows and
// stays inside the map.
void ToggleInfobar(Editor& editor);

// "Change LAUNCH name" and "Change PARM string": the current text, and a new one typed in the
// same box (up to 36 characters). A text longer than the field (`capacity`) is refused with a
// message in the box and typed again; an empty entry or Escape changes nothing. True with the
// new text in `text`.
bool AskSettingText(Editor& editor, std::string_view what, const std::string& current, std::size_t capacity,
                    std::string& text);
// The message the box shows for a text longer than the field.
std::string TooLongText(std::size_t capacity);

// "Change bkgnd color": the up and down buttons step the background colour through 0..15
// (each step beeps and redraws), until Exit or Escape.
void ChangeBackgroundColour(Editor& editor);

void RegisterSettingsCommands(Editor& editor, const std::shared_ptr<MainLoop>& loop);

}  // namespace qor5

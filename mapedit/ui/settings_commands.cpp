/*
 * Implements the menu commands that change the editor's display and its stored settings.
 * RegisterSettingsCommands binds each command to a function or a short lambda that works on the
 * one Editor passed in. Most change a value first and then redraw what depends on it. The launch
 * name and parameter string are asked for by AskSettingText and saved at once, while the
 * background colour and launch icon are only put into the settings record here.
 */
#include "mapedit/ui/settings_commands.h"

#include "mapedit/core/command_line.h"
#include "mapedit/core/font.h"
#include "mapedit/core/project_info.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/entry.h"
#include "mapedit/ui/file_failure.h"
#include "mapedit/ui/sound.h"
#include "mapedit/ui/startup.h"
#include "shared/files.h"

namespace qor5 {

namespace {

// Entries of the launch name and parameter boxes take this many characters.
constexpr int kSettingEntryChars = 36;

// Whether all three archive files of the E graphics are in the project's folder.
bool EgaFilesPresent(const Editor& editor) {
  const ArchiveFileNames names = ArchiveFileNames::For(editor.folder, 'E', editor.settings.names.ext);
  return kit::FileExists(names.header) && kit::FileExists(names.graph) && kit::FileExists(names.dictionary);
}

// Installs the E graphics from the menu. The installation may have freed the tiles of the
// family in use to make room before it failed (an Escape, too little memory); they are
// installed again, so that no mode is left without its own tiles.
bool InstallEgaGraphics(Editor& editor) {
  // Mode and ownership are noted before the attempt, since the installation can take this family's
  // tiles away and the test below needs to know they were there.
  const int before = editor.videoMode;
  const int family = VideoModeFamily(before);
  const bool had = editor.graphics.Has(family);
  if (InstallGraphics(editor, true, video_mode::kEga) == InstallStatus::Ok) return true;
  if (had && !editor.graphics.Has(family)) {
    // An Escape that stopped the installation would stop this one too.
    editor.ui.keyboard.WaitRelease(scan::kEsc);
    InstallGraphics(editor, true, before);
    // Needed only on this path, where the tiles in use were lost and loaded anew.
    editor.RedrawAll();
  }
  // The message is limited to missing files; after a failure with all three files present, nothing
  // is shown from here.
  if (!EgaFilesPresent(editor)) editor.Message(kNoEgaGraphics, kOkButton);
  return false;
}

}  // namespace

// Toggles between the two EGA modes; from CGA or VGA it goes to the 320 x 200 one. Both targets
// use the same tile family, so one installation serves them. If that fails, the mode and
// previousMode stay unchanged.
void SwitchVideoMode(Editor& editor) {
  const int before = editor.videoMode;
  const int target = before == video_mode::kEga ? video_mode::kEga640 : video_mode::kEga;
  if (!editor.graphics.Has(kEgaFamily) && !InstallEgaGraphics(editor)) return;
  editor.previousMode = before;
  editor.SetVideoMode(target);
  editor.RedrawAll();
}

std::string MemoryReport(Editor& editor) {
  auto yesNo = [](bool yes) { return yes ? "Yes" : "No"; };
  const InstalledGraphics& g = editor.graphics;
  // Main memory is converted to whole kilobytes rounded down, so 2047 free bytes show as 1K.
  return Format("Extended Memory \nAvailable: %uK\n\nMain Memory\nAvailable: %uK\n\nIn Extended Mem\n"
                "----------------\nCGA: %-3s EGA: %s\nVGA: %-3sMaps: %s",
                {editor.ui.xms.FreeKB(), editor.ui.memory.freeBytes() / 1024, yesNo(g.Has(kCgaFamily)),
                 yesNo(g.Has(kEgaFamily)), yesNo(g.Has(kVgaFamily)), yesNo(editor.project().HasMapCache())});
}

void ToggleInfobar(Editor& editor) {
  editor.statusBarShown = !editor.statusBarShown;
  editor.DrawMenuBar();
  // The view must learn of the new bar state before DrawMapView, or the map would be drawn for the
  // old one.
  editor.edit().ConfigureView(editor.videoMode, editor.statusBarShown);
  editor.DrawMapView();
  editor.DrawStatusBar();
}

std::string TooLongText(std::size_t capacity) {
  return Format("Too long: at most %u characters!", {static_cast<unsigned>(capacity)});
}

// True only for a non-empty text within capacity; on false the caller must ignore `text`, which
// may have been written to. Counting from `top`, the current value is on row 1, the entry on row 4
// and the refusal message on row 5.
bool AskSettingText(Editor& editor, std::string_view what, const std::string& current, std::size_t capacity,
                    std::string& text) {
  Ui& ui = editor.ui;
  const std::string w(what);
  DialogTemplate box{"Current " + w + ":\n\n\nNew " + w + ":", kSettingEntryChars + 1, 6, {}, {}};
  DrawDialog(ui, box, true);
  const int left = DialogLeft(ui, box), top = DialogTop(ui, box);
  Screen& s = ui.screen;
  s.PrintAt(left, top + 1, current);
  ui.keyboard.ClearKeys();
  bool entered = false;
  for (;;) {
    // Set again for each try, because printing the refusal moves the cursor.
    s.TextCol = s.TextLeftMargin = left;
    s.TextRow = top + 4;
    if (!InputString(ui, text, kSettingEntryChars)) break;
    if (text.size() <= capacity) {
      entered = !text.empty();
      break;
    }
    // Refused where it was typed: the message under the entry, and the entry again.
    s.PrintAt(left, top + 5, TooLongText(capacity));
    ErrorBeeps(ui.machine);
    // Blanks the full entry width so that no characters of the refused text remain beside a
    // shorter new one.
    s.PrintAt(left, top + 4, std::string(static_cast<std::size_t>(kSettingEntryChars), ' '));
  }
  // Each way out of the loop arrives here, so the area saved for the box is put back exactly once.
  s.RestoreBackground();
  return entered;
}

void ChangeBackgroundColour(Editor& editor) {
  Ui& ui = editor.ui;
  const std::string up(1, static_cast<char>(glyph::kArrowUp)), down(1, static_cast<char>(glyph::kArrowDown));
  const DialogTemplate box{"Change Backgrnd Color!",
                           22,
                           4,
                           {{up, 3, 2, button_style::kFrame},
                            {down, 8, 2, button_style::kFrame},
                            {" Exit ", 14, 2, button_style::kDefault}},
                           {}};
  for (;;) {
    DrawDialog(ui, box, true);
    const int chosen = RunDialog(ui, box);
    // The box comes off before the map is repainted and is drawn again on the next round;
    // otherwise the area restored later would show the old colour.
    ui.screen.RestoreBackground();
    if (chosen != 1 && chosen != 2) return;
    int& colour = editor.edit().backgroundColour;
    // Colours wrap within 0..15. Adding 15 steps down without going negative: 0 becomes 15 and 5
    // becomes 20 % 16 = 4.
    colour = chosen == 1 ? (colour + 15) % 16 : (colour + 1) % 16;
    editor.settings.info.backgroundColour = static_cast<std::uint8_t>(colour);
    Beep(ui.machine, 1700, 30);
    editor.DrawMapView();
    editor.DrawStatusBar();
  }
}

// The handlers hold the editor by reference, so it must outlive them. Those that need the main
// loop copy the shared pointer and so keep the loop alive.
void RegisterSettingsCommands(Editor& editor, const std::shared_ptr<MainLoop>& loop) {
  CommandRegistry& c = editor.commands;
  c.Register(EditorCommand::VideoModeSwitch, [&editor] { SwitchVideoMode(editor); });
  c.Register(EditorCommand::LastVideoMode, [&editor] { SwitchVideoMode(editor); });
  c.Register(EditorCommand::MemoryAvailable, [&editor] { editor.Message(MemoryReport(editor), kOkButton); });
  c.Register(EditorCommand::ToggleInfobar, [&editor] { ToggleInfobar(editor); });
  c.Register(EditorCommand::ChangeLaunchName, [&editor] {
    std::string text;
    if (!AskSettingText(editor, "LAUNCH name", editor.settings.info.LaunchName(), kLaunchNameChars, text)) return;
    editor.settings.info.SetLaunchName(text);
    // Kept in memory when QORINFO cannot be written now; the quit or the launch writes it.
    SavedOrExplained(editor, "The new LAUNCH name", [&editor] { editor.SaveSettings(); });
  });
  c.Register(EditorCommand::ChangeParmString, [&editor] {
    std::string text;
    if (!AskSettingText(editor, "PARM string", editor.settings.parms, kParmsChars, text)) return;
    // The string is held both in the settings and in their info record; the two must be changed
    // together.
    editor.settings.parms = text;
    editor.settings.info.SetParms(text);
    SavedOrExplained(editor, "The new PARM string", [&editor] { editor.SaveSettings(); });
  });
  c.Register(EditorCommand::ChangeLaunchIcon, [&editor] {
    MapEditor& e = editor.edit();
    const std::uint16_t value = e.selection.PlaneValue(kInfo, e.Tiles());
    // The settings keep the icon in one byte.
    if (value > 255) {
      ErrorBeeps(editor.ui.machine);
      return;
    }
    editor.settings.info.launchIcon = static_cast<std::uint8_t>(value);
    Beep(editor.ui.machine, 1700, 30);
  });
  c.Register(EditorCommand::ChangeBkgndColor, [&editor] { ChangeBackgroundColour(editor); });
  c.Register(EditorCommand::GridModeToggle, [&editor] {
    editor.edit().grid = !editor.edit().grid;
    editor.DrawMapView();
    editor.DrawStatusBar();
  });
  c.Register(EditorCommand::SnapPasteToggle, [&editor, loop] {
    MapEditor& e = editor.edit();
    if (e.mode != EditMode::kPaste) return;
    // The preview is taken off while the paste state it was drawn with still holds; ToggleSnap
    // changes that state.
    loop->preview().Remove(editor);
    CellPoint cell;
    loop->PointerCell(cell);
    e.ToggleSnap(cell);
    editor.DrawStatusBar();
  });
  c.Register(EditorCommand::PasteOverlayToggle, [&editor, loop] {
    editor.edit().TogglePasteZeros();
    loop->preview().Refresh(editor);
  });
}

}  // namespace qor5

/*
 * Runs an interactive trial of the input and menu routines, with the bottom screen row as its
 * output. RunUiTest installs the keyboard handler, sets the EGA mode and starts the menu bar's
 * event loop. The loop's handler takes a waiting key to TryEntry, which opens an entry box or file
 * list, or else shows the mouse state.
 */
#include "mapedit/ui/ui_test.h"

#include "mapedit/ui/dialog.h"
#include "mapedit/ui/editor_menus.h"
#include "mapedit/ui/entry.h"
#include "mapedit/ui/keyname.h"
#include "mapedit/ui/picker.h"

namespace qor5 {
namespace {

// The bottom row, blanked and written again.
void ShowStatus(Ui& ui, const std::string& line) {
  Screen& s = ui.screen;
  std::string text = line;
  // Padding to the full width erases a longer earlier line.
  text.resize(static_cast<std::size_t>(s.columns()), ' ');
  s.PrintAt(0, s.rows() - 1, text);
}

void TryEntry(Ui& ui, std::uint8_t code) {
  switch (code) {
    case scan::kF1: {
      DrawEntryBox(ui, "Number ($hex, %binary):", 18);
      std::uint16_t v = InputNumber(ui, 17);
      ui.screen.RestoreBackground();
      ShowStatus(ui, Format("InputNumber: %u $%04X", {static_cast<unsigned>(v), static_cast<unsigned>(v)}));
      break;
    }
    // Function keys have consecutive scan codes, so this is F2, and the cases below are F4 and F5.
    case scan::kF1 + 1: {
      DrawEntryBox(ui, "Text:", 20);
      std::string text;
      bool entered = InputString(ui, text, 20);
      ui.screen.RestoreBackground();
      ShowStatus(ui, entered ? "InputString: \"" + text + "\"" : "InputString: escaped");
      break;
    }
    case scan::kF1 + 3: {
      std::string name;
      int r = PickFile(ui, "Pick a file:", "*.*", name);
      ShowStatus(ui, r == 0 ? "PickFile: " + name : r == kPickNoFiles ? "PickFile: no files" : "PickFile: cancelled");
      break;
    }
    case scan::kF1 + 4: {
      DrawEntryBox(ui, "Amount (+ or -):", 18);
      std::optional<int> v = InputSignedNumber(ui, 17);
      ui.screen.RestoreBackground();
      ShowStatus(ui, v ? Format("Signed: %d", {*v}) : "Signed: escaped");
      break;
    }
    // Keys without a trial of their own, F3 among them, show their code and name.
    default:
      ShowStatus(ui, Format("Key $%02X %s", {static_cast<unsigned>(code), KeyName(code)}));
      break;
  }
}

}  // namespace

void RunUiTest(Ui& ui) {
  ui.keyboard.InstallKeyboardHandler();
  ui.screen.SetVideoMode(video_mode::kEga);
  CommandRegistry commands(ui);
  commands.Register(EditorCommand::QuitQor5, [&ui] {
    if (AskYesNo(ui, "Quit - Are you sure?") == ask::kYes) Quit("");
  });
  ui.menuBar.MenuBarInit(EditorMenus(commands), true);
  auto mapHandler = [&] {
    // A key takes precedence; the mouse is shown only on passes without one.
    if (auto key = ui.keyboard.TakeKey()) {
      TryEntry(ui, ScanOf(*key));
      return;
    }
    int x = 0, y = 0;
    ui.mouse.MousePosition(x, y);
    int buttons = ui.mouse.MouseButtons();
    ShowStatus(ui, Format("Mouse %3d,%3d %c%c", {x, y, buttons & 1 ? 'L' : '-', buttons & 2 ? 'R' : '-'}));
  };
  ui.menuBar.EventLoop(mapHandler, [] {});
}

}  // namespace qor5

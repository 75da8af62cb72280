/*
 * Attaches the editing commands to the registry and holds the longer handlers. Mode commands
 * change the MapEditor first and then tell the main loop, while the undo commands redraw the
 * changed cells and then refresh the loop's preview. The handlers refer to the editor, which must
 * outlive them, and share ownership of the loop, which therefore lives at least as long as they
 * stay registered.
 */
#include "mapedit/ui/edit_commands.h"

#include "mapedit/ui/entry.h"
#include "mapedit/ui/keys_help.h"
#include "mapedit/ui/map_view.h"
#include "mapedit/ui/select_tile.h"
#include "mapedit/ui/sound.h"

namespace qor5 {

void UndoLastAction(Editor& editor, MainLoop& loop) {
  MapEditor& e = editor.edit();
  if (!e.Undo()) {
    editor.Message(kNothingToUndo, kNothingToUndoButton);
    return;
  }
  Beep(editor.ui.machine, 2000, MainLoop::kShortToneMs);
  DrawMapRect(editor, e.undo.rect());
  loop.preview().Refresh(editor);
}

// Ctrl-Z and Ctrl-Y: a step of the history undone or done again, its cells drawn; a short beep
// when there is none.
void HistoryStep(Editor& editor, MainLoop& loop, bool redo) {
  MapEditor& e = editor.edit();
  const CellRect changed = redo ? e.RedoStep() : e.UndoStep();
  if (changed.Empty()) {
    Beep(editor.ui.machine, 1000, 50);
    return;
  }
  DrawMapRect(editor, changed);
  loop.preview().Refresh(editor);
}

// Nothing is drawn when StepSelection reports false. In tile search mode the map view is redrawn
// along with the status bar.
void StepTile(Editor& editor, int delta) {
  MapEditor& e = editor.edit();
  if (StepSelection(e.selection, e.planes, e.map(), e.Tiles(), delta)) {
    editor.DrawStatusBar();
    if (e.mode == EditMode::kTileSearch) editor.DrawMapView();
  }
}

void NewInfoplaneValue(Editor& editor, MainLoop& loop) {
  MapEditor& e = editor.edit();
  Ui& ui = editor.ui;
  if (e.mode == EditMode::kCopy || e.mode == EditMode::kBlockFill) {
    // Ctrl is read before the wait, since it may be let go together with Enter. In these two modes
    // the command finishes the rectangle instead of asking for a value.
    const bool ctrl = ui.keyboard.KeyDown(scan::kCtrl);
    ui.keyboard.WaitRelease(scan::kEnter);
    loop.FinishRectangle(ctrl);
    return;
  }
  if (e.mode != EditMode::kNone) return;
  // The Enter key that chose the command is still down and in the buffer: the entry starts
  // once it is up.
  ui.keyboard.WaitRelease(scan::kEnter);
  ui.keyboard.ClearKeys();
  DrawEntryBox(ui, kInfoValuePrompt, 6);
  const std::uint16_t value = InputNumber(ui, 5);
  ui.screen.RestoreBackground();
  // The escape mark has the same type as a typed number, so it must be ruled out before the value
  // is used. The screen is restored either way.
  if (value != kInputEscaped) e.NewInfoValue(value);
  editor.DrawStatusBar();
}

void RegisterEditCommands(Editor& editor, const std::shared_ptr<MainLoop>& loop) {
  CommandRegistry& c = editor.commands;
  c.Register(EditorCommand::CopyMode, [&editor, loop] {
    editor.edit().EnterCopyMode();
    loop->ModeChanged();
  });
  c.Register(EditorCommand::PasteMode, [&editor, loop] {
    // Paste mode can be refused; the loop is then not told, and no message is shown from here.
    if (editor.edit().EnterPasteMode()) loop->ModeChanged();
  });
  c.Register(EditorCommand::BlockFill, [&editor, loop] {
    editor.edit().EnterBlockFill();
    loop->ModeChanged();
  });
  c.Register(EditorCommand::FloodFill, [&editor, loop] {
    editor.edit().EnterFloodFill();
    loop->ModeChanged();
  });
  c.Register(EditorCommand::UndoLastAction, [&editor, loop] { UndoLastAction(editor, *loop); });
  c.Register(EditorCommand::UndoStep, [&editor, loop] { HistoryStep(editor, *loop, false); });
  c.Register(EditorCommand::RedoStep, [&editor, loop] { HistoryStep(editor, *loop, true); });
  c.Register(EditorCommand::NextTile, [&editor] { StepTile(editor, 1); });
  c.Register(EditorCommand::KeysHelp, [&editor] { ShowKeysHelp(editor); });
  c.Register(EditorCommand::PreviousTile, [&editor] { StepTile(editor, -1); });
  c.Register(EditorCommand::TileSearch, [&editor, loop] {
    // A refusal is explained in a message box and leaves before ModeChanged, so the loop hears
    // only of a mode really entered.
    if (!editor.edit().EnterTileSearch()) {
      editor.Message(kTileSearchOnePlane, kOkButton);
      return;
    }
    loop->ModeChanged();
  });
  c.Register(EditorCommand::SelectTile, [&editor] { SelectTile(editor, 0); });
  c.Register(EditorCommand::NewInfoplaneValue, [&editor, loop] { NewInfoplaneValue(editor, *loop); });
}

}  // namespace qor5

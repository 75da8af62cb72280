/*
 * Runs the map view while no command is active, through two hooks that RegisterMapEditing puts
 * into the editor. An idle pass looks after the screen blanker, pointer movement, held keys, the
 * wheel and the paste preview, while the map handler deals with pressed buttons and discards keys
 * that no menu item uses. Both work on one shared MainLoop, which keeps the last pointer position,
 * the scroll repeat timing and the preview between calls. Most edits are made by MapEditor, and
 * this code turns its results into redraws, tones and waits. The key tables also supply the texts
 * that describe the keys.
 */
#include "mapedit/ui/main_loop.h"

#include "mapedit/ui/edit_commands.h"
#include "mapedit/ui/screen_blanker.h"
#include "mapedit/ui/select_tile.h"
#include "mapedit/ui/settings_commands.h"
#include "mapedit/ui/sound.h"

namespace qor5 {

namespace {

// The scan code of the plane key "1" .. "6".
constexpr std::uint8_t PlaneKeyCode(int key) { return static_cast<std::uint8_t>(key + 1); }

// Whether a key is down as the key-state table stands (the handler's calls of the mouse and
// the clock have polled the machine on this pass already).
bool Down(Keyboard& keys, std::uint8_t code) { return keys.IsDown(code); }

// A flood fill checks the escape key after every neighbour; the key-state table is brought up
// to date once every this many checks, so that a fill of a whole map takes no noticeable time.
constexpr int kEscapePollEvery = 256;

// Direction and modifiers are template arguments, so that each instance is a plain function whose
// address fits into the constexpr key table.
template <ScrollDirection D, bool Ctrl, bool Alt>
ScrollStep Arrow(MapEditor& e) {
  return e.ScrollView(D, {Ctrl, Alt});
}
template <ViewJump J>
ScrollStep JumpTo(MapEditor& e) {
  return e.JumpView(J);
}

using D = ScrollDirection;
// For each key the rows needing more modifiers come first.
constexpr MapKey kViewKeys[] = {
    {scan::kUp, true, true, "Ctrl+Alt+Up", "to the map's top edge", Arrow<D::kUp, true, true>},
    {scan::kUp, true, false, "Ctrl+Up", "a view up", Arrow<D::kUp, true, false>},
    {scan::kUp, false, false, "Up", "a cell up", Arrow<D::kUp, false, false>},
    {scan::kDown, true, true, "Ctrl+Alt+Down", "to the map's bottom edge", Arrow<D::kDown, true, true>},
    {scan::kDown, true, false, "Ctrl+Down", "a view down", Arrow<D::kDown, true, false>},
    {scan::kDown, false, false, "Down", "a cell down", Arrow<D::kDown, false, false>},
    {scan::kLeft, true, true, "Ctrl+Alt+Left", "to the map's left edge", Arrow<D::kLeft, true, true>},
    {scan::kLeft, true, false, "Ctrl+Left", "a view left", Arrow<D::kLeft, true, false>},
    {scan::kLeft, false, false, "Left", "a cell left", Arrow<D::kLeft, false, false>},
    {scan::kRight, true, true, "Ctrl+Alt+Right", "to the map's right edge", Arrow<D::kRight, true, true>},
    {scan::kRight, true, false, "Ctrl+Right", "a view right", Arrow<D::kRight, true, false>},
    {scan::kRight, false, false, "Right", "a cell right", Arrow<D::kRight, false, false>},
    {scan::kPageUp, false, false, "PgUp", "a view up", JumpTo<ViewJump::kPageUp>},
    {scan::kPageDown, false, false, "PgDn", "a view down", JumpTo<ViewJump::kPageDown>},
    {scan::kHome, true, false, "Ctrl+Home", "to the map's top-left corner", JumpTo<ViewJump::kTopLeft>},
    {scan::kHome, false, false, "Home", "to the map's left edge", JumpTo<ViewJump::kLeftEdge>},
    {scan::kEnd, true, false, "Ctrl+End", "to the map's bottom-right corner", JumpTo<ViewJump::kBottomRight>},
    {scan::kEnd, false, false, "End", "to the map's right edge", JumpTo<ViewJump::kRightEdge>},
};

// The plane keys first (in key order: PlaneKeyCode), then Escape and Enter of the modes.
constexpr MapKey kIdleKeys[] = {
    {PlaneKeyCode(1), false, false, "1", "background plane active on or off", nullptr},
    {PlaneKeyCode(2), false, false, "2", "foreground plane active on or off", nullptr},
    {PlaneKeyCode(3), false, false, "3", "info plane active on or off", nullptr},
    {PlaneKeyCode(4), false, false, "4", "background plane shown or hidden", nullptr},
    {PlaneKeyCode(5), false, false, "5", "foreground plane shown or hidden", nullptr},
    {PlaneKeyCode(6), false, false, "6", "info plane shown or hidden", nullptr},
    {scan::kEsc, false, false, "Esc", "ends any mode", nullptr},
    {scan::kEnter, true, false, "Ctrl+Enter", "block fill mode: fills with the copy as a pattern", nullptr},
    {scan::kEnter, false, false, "Enter", "copy, block fill mode: copies or fills the rectangle", nullptr},
};
// PlaneKeys reads rows 0 to 5 of kIdleKeys as keys 1 to 6, so a row put ahead of them would shift
// every plane key. The rows after them only describe: EscapeKey and EnterKey test their scan codes
// themselves.
constexpr int kPlaneKeys = 6;

// Text only: what the buttons and the wheel do is decided in Click and Wheel, so a change there
// needs one here too.
constexpr MouseAction kMouseActions[] = {
    {"Left button", "draws the selection into the active planes (held: a stroke)"},
    {"Right button", "picks the cell's values up into the selection"},
    {"Left/right button", "copy, block fill mode: the rectangle's corners"},
    {"Left button", "paste mode: pastes the copy there"},
    {"Left, right button", "flood fill mode: fills (right, Ctrl+left: with the copy)"},
    {"Click on the status bar", "the tile screen"},
    {"Wheel", "scrolls the map up and down"},
    {"Shift+wheel", "scrolls the map sideways (so does a tilted wheel)"},
};

}  // namespace

// The spans point at constant tables of static lifetime, so callers may keep them.
std::span<const MapKey> ViewKeys() { return kViewKeys; }
std::span<const MapKey> IdleKeys() { return kIdleKeys; }
std::span<const MouseAction> MouseActions() { return kMouseActions; }

// Blocks until the buttons are up; the tone has no length of its own.
void ToneUntilRelease(Ui& ui, std::uint32_t hz) {
  ui.machine.Sound(hz);
  ui.mouse.WaitButtonsUp();
  ui.machine.NoSound();
}

// Fills in `cell` even when it returns false; it is a map cell only on true.
bool MainLoop::PointerCell(CellPoint& cell) {
  int x = 0, y = 0;
  editor_.ui.mouse.MousePosition(x, y);
  const qor5::MouseCell m = editor_.edit().CellAt(x, y);
  cell = m.cell;
  return m.place == MousePlace::kMapCell;
}

// Leaves the paste preview alone: when the new mode is not paste, FollowPaste takes it off on the
// next idle pass.
void MainLoop::ModeChanged() {
  editor_.DrawMapView();
  editor_.DrawStatusBar();
}

// FollowPaste comes last because a scroll by key or wheel takes the preview off, and it is then
// shown again at the cell now under the pointer.
void MainLoop::IdleHandler() {
  if (!editor_.HasProject()) return;
  Ui& ui = editor_.ui;
  editor_.ShowTitle();
  CheckBlanker();
  int x = 0, y = 0;
  ui.mouse.MousePosition(x, y);
  if (x != mouseX_ || y != mouseY_) {
    mouseX_ = x, mouseY_ = y;
    editor_.lastActivity = ui.machine.Ticks();
    editor_.ShowCoordinates();
  }
  // MapHandler acts only on pressed buttons, so their release has to be noticed here.
  if (ui.mouse.MouseButtons() == 0) editor_.edit().ButtonsReleased();
  PlaneKeys();
  EscapeKey();
  EnterKey();
  ViewKeyHeld();
  Wheel();
  FollowPaste();
}

void MainLoop::CheckBlanker() {
  Ui& ui = editor_.ui;
  const std::uint32_t now = ui.machine.Ticks();
  // The unsigned difference stays right when the tick counter wraps: with a last activity at
  // 0xFFFFFFF0 and now at 0x10, 32 ticks have passed, and a limit of 1000 leaves 968. The blanker
  // starts only below zero, hence the wake-up one tick after `left` runs out.
  const std::int32_t left =
      static_cast<std::int32_t>(editor_.commandLine.blankerTicks) - static_cast<std::int32_t>(now - editor_.lastActivity);
  if (left >= 0) {
    // An idle editor is woken when the blanker is due.
    ui.machine.WakeBy(ui.machine.Now() + Machine::TicksToMicroseconds(static_cast<std::uint32_t>(left) + 1));
    return;
  }
  ui.mouse.MouseHide();
  ScreenBlanker(ui);
  editor_.SetVideoMode(editor_.videoMode);
  editor_.RedrawAll();
  ui.mouse.MouseShow();
  // The pointer position and the time are taken afresh, or the next pass would count the time
  // spent blanked as idleness and blank the screen again.
  ui.mouse.MousePosition(mouseX_, mouseY_);
  editor_.lastActivity = ui.machine.Ticks();
}

void MainLoop::PlaneKeys() {
  Keyboard& keys = editor_.ui.keyboard;
  // Modifiers are not looked at, and a press counts as activity even when PlaneKey reports no
  // change.
  for (int key = 1; key <= kPlaneKeys; ++key) {
    const std::uint8_t code = kIdleKeys[key - 1].code;
    if (!Down(keys, code)) continue;
    if (editor_.edit().PlaneKey(key)) {
      editor_.DrawStatusBar();
      editor_.DrawMapView();
    }
    editor_.lastActivity = editor_.ui.machine.Ticks();
    // Without the wait a held key would switch its plane again on every pass.
    keys.WaitRelease(code);
  }
}

void MainLoop::EscapeKey() {
  MapEditor& e = editor_.edit();
  Keyboard& keys = editor_.ui.keyboard;
  if (e.mode == EditMode::kNone || !Down(keys, scan::kEsc)) return;
  keys.WaitRelease(scan::kEsc);
  // Taken off before the redraw; left to FollowPaste, it would go only after the new view had been
  // drawn.
  if (e.mode == EditMode::kPaste) preview_.Remove(editor_);
  e.Escape();
  editor_.DrawMapView();
  editor_.DrawStatusBar();
}

void MainLoop::EnterKey() {
  MapEditor& e = editor_.edit();
  Keyboard& keys = editor_.ui.keyboard;
  if ((e.mode != EditMode::kCopy && e.mode != EditMode::kBlockFill) || !Down(keys, scan::kEnter)) return;
  // Read before the wait, since Ctrl may be let go together with Enter.
  const bool ctrl = Down(keys, scan::kCtrl);
  keys.WaitRelease(scan::kEnter);
  // The press is still in the keyboard buffer, where it would run "New INFOPLANE value".
  if (auto key = keys.KeyWaiting(); key && ScanOf(*key) == scan::kEnter) keys.TakeKey();
  FinishRectangle(ctrl);
}

void MainLoop::FinishRectangle(bool ctrl) {
  MapEditor& e = editor_.edit();
  switch (e.FinishRectangle(ctrl)) {
    case FinishResult::kNotInMode:
    case FinishResult::kNoRectangle:
      return;
    case FinishResult::kCopied:
      Beep(editor_.ui.machine, 600, kShortToneMs);
      editor_.DrawMapView();
      break;
    // Only the rectangle held by the undo copy is redrawn, not the whole view.
    case FinishResult::kFilled:
      DrawMapRect(editor_, e.undo.rect());
      break;
  }
  editor_.DrawStatusBar();
}

// Makes at most one move a pass. A row's modifiers are the least it needs, so Alt+Up still finds
// the plain "Up" row, and the first row that fits wins.
void MainLoop::ViewKeyHeld() {
  Ui& ui = editor_.ui;
  Keyboard& keys = ui.keyboard;
  const bool ctrl = Down(keys, scan::kCtrl), alt = Down(keys, scan::kAlt);
  const MapKey* held = nullptr;
  for (const MapKey& k : kViewKeys) {
    if ((k.ctrl && !ctrl) || (k.alt && !alt)) continue;
    if (Down(keys, k.code)) {
      held = &k;
      break;
    }
  }
  if (!held) {
    scrollKey_ = 0;
    return;
  }
  const std::uint64_t now = ui.machine.Now();
  // Compares scan codes, not rows, so pressing Ctrl while an arrow is held does not start a new
  // press. A new key moves at once, again after the delay, then once a period. The next time is
  // counted from now, so a late pass is not made up for by a burst of moves.
  if (held->code == scrollKey_) {
    if (scrollNeedsRelease_) return;
    if (now < nextScroll_) {
      ui.machine.WakeBy(nextScroll_);
      return;
    }
    nextScroll_ = now + kScrollRepeatPeriodUs;
  } else {
    scrollKey_ = held->code;
    nextScroll_ = now + kScrollRepeatDelayUs;
  }
  // With Ctrl or the right Shift down a press moves once: the key must be released, or another
  // view key take over, before the next move.
  scrollNeedsRelease_ = ctrl || Down(keys, scan::kRightShift);
  // The preview is drawn over the map; it must not move with the screen contents.
  preview_.Remove(editor_);
  Scrolled(held->move(editor_.edit()));
}

void MainLoop::Wheel() {
  const Mouse::Wheel w = editor_.ui.mouse.TakeWheel();
  if (w.x == 0 && w.y == 0) return;
  Keyboard& keys = editor_.ui.keyboard;
  const bool sideways = Down(keys, scan::kLeftShift) || Down(keys, scan::kRightShift);
  preview_.Remove(editor_);
  Scrolled(editor_.edit().WheelView(w.x, w.y, sideways));
}

// An attempt at the map's edge still counts as activity, but the coordinates change only when the
// view moved.
void MainLoop::Scrolled(const ScrollStep& step) {
  ScrollMapView(editor_, step);
  editor_.lastActivity = editor_.ui.machine.Ticks();
  if (step.moved) editor_.ShowCoordinates();
}

void MainLoop::FollowPaste() {
  if (editor_.edit().mode != EditMode::kPaste) {
    if (preview_.shown()) preview_.Remove(editor_);
    return;
  }
  CellPoint cell;
  if (PointerCell(cell))
    preview_.ShowAt(editor_, cell);
  else if (preview_.shown())
    preview_.Remove(editor_);
}

void MainLoop::MapHandler() {
  if (editor_.HasProject()) {
    const int buttons = editor_.ui.mouse.MouseButtons();
    if (buttons != 0) Click(buttons);
  }
  DropKey();
}

// A menu hot key stays in the buffer for the menu bar; another key is taken out, at most one a
// call.
void MainLoop::DropKey() {
  Keyboard& keys = editor_.ui.keyboard;
  auto key = keys.KeyWaiting();
  if (key && !editor_.ui.menuBar.HotKeyItem(ScanOf(*key))) keys.TakeKey();
}

void MainLoop::Click(int buttons) {
  Ui& ui = editor_.ui;
  MapEditor& e = editor_.edit();
  int x = 0, y = 0;
  ui.mouse.MousePosition(x, y);
  const bool ctrl = ui.keyboard.KeyDown(scan::kCtrl);
  // Left wins when both buttons are down.
  const MouseButton button = (buttons & 1) ? MouseButton::kLeft : MouseButton::kRight;
  // Kept to tell whether a pick-up changed anything: a held right button comes back here
  // repeatedly, and the same values need no redraw.
  const EditSelection before = e.selection;
  const ClickResult r = e.MapClick(button, x, y, ctrl);
  switch (r.action) {
    case ClickAction::kNone:
      break;
    case ClickAction::kOutsideMap:
      Beep(ui.machine, 1000, 50);
      break;
    case ClickAction::kSelectTile:
      // The release is awaited first, so that this click does not carry over into the tile screen.
      ui.mouse.WaitButtonsUp();
      SelectTile(editor_, r.tab);
      break;
    case ClickAction::kCornerSet:
      editor_.DrawMapView();
      ToneUntilRelease(ui, 2000);
      break;
    case ClickAction::kFloodOnRelease: {
      ui.mouse.WaitButtonsUp();
      FloodCallbacks callbacks;
      int checks = 0;
      // Down only reads the key-state table, so Escape pressed during the fill shows up after the
      // next Poll, on check 256, 512 and so on.
      callbacks.stop = [&] {
        if (++checks % kEscapePollEvery == 0) ui.machine.Poll();
        return Down(ui.keyboard, scan::kEsc);
      };
      callbacks.drawCell = [&](int cx, int cy) { editor_.DrawMapCell(cx, cy); };
      const FloodResult filled = e.FloodFill(r.cell, r.pattern, callbacks);
      // A refused fill skips the redraws below; any other outcome, a stopped fill included, ends
      // with them.
      if (filled.outcome == FloodOutcome::kMoreThanOnePlane) {
        editor_.Message(kFloodOnePlane, kOkButton);
        break;
      }
      editor_.DrawMapView();
      editor_.DrawStatusBar();
      break;
    }
    case ClickAction::kPasted:
      DrawMapRect(editor_, e.undo.rect());
      // The rectangle just drawn may have covered the preview. Waiting for the release then makes
      // one press paste once.
      preview_.Refresh(editor_);
      Beep(ui.machine, 500, kShortToneMs);
      ui.mouse.WaitButtonsUp();
      break;
    case ClickAction::kPasteRefused:
      Beep(ui.machine, 500, kShortToneMs);
      ui.mouse.WaitButtonsUp();
      break;
    // No wait here, so a held button goes on drawing as the pointer moves.
    case ClickAction::kDrew:
      editor_.DrawMapCell(r.cell.x, r.cell.y);
      break;
    case ClickAction::kPickedUp:
      if (e.selection == before) break;
      editor_.DrawStatusBar();
      if (e.mode == EditMode::kTileSearch) editor_.DrawMapView();
      break;
  }
}

// The handlers and the registered commands share ownership of one loop, which lives as long as any
// of them holds it.
void RegisterMapEditing(Editor& editor) {
  auto loop = std::make_shared<MainLoop>(editor);
  editor.idleHandler = [loop] { loop->IdleHandler(); };
  editor.mapHandler = [loop] { loop->MapHandler(); };
  RegisterEditCommands(editor, loop);
  RegisterSettingsCommands(editor, loop);
}

}  // namespace qor5

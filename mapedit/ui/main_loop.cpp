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

}  // namespace

void ToneUntilRelease(Ui& ui, std::uint32_t hz) {
  ui.machine.Sound(hz);
  ui.mouse.WaitButtonsUp();
  ui.machine.NoSound();
}

bool MainLoop::PointerCell(CellPoint& cell) {
  int x = 0, y = 0;
  editor_.ui.mouse.MousePosition(x, y);
  const qor5::MouseCell m = editor_.edit().CellAt(x, y);
  cell = m.cell;
  return m.place == MousePlace::kMapCell;
}

void MainLoop::ModeChanged() {
  editor_.DrawMapView();
  editor_.DrawStatusBar();
}

void MainLoop::IdleHandler() {
  if (!editor_.HasProject()) return;
  Ui& ui = editor_.ui;
  CheckBlanker();
  int x = 0, y = 0;
  ui.mouse.MousePosition(x, y);
  if (x != mouseX_ || y != mouseY_) {
    mouseX_ = x, mouseY_ = y;
    editor_.lastActivity = ui.machine.Ticks();
    editor_.ShowCoordinates();
  }
  if (ui.mouse.MouseButtons() == 0) editor_.edit().ButtonsReleased();
  PlaneKeys();
  EscapeKey();
  EnterKey();
  ArrowKeys();
  FollowPaste();
}

void MainLoop::CheckBlanker() {
  Ui& ui = editor_.ui;
  const std::uint32_t now = ui.machine.Ticks();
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
  ui.mouse.MousePosition(mouseX_, mouseY_);
  editor_.lastActivity = ui.machine.Ticks();
}

void MainLoop::PlaneKeys() {
  Keyboard& keys = editor_.ui.keyboard;
  for (int key = 1; key <= 6; ++key) {
    const std::uint8_t code = PlaneKeyCode(key);
    if (!Down(keys, code)) continue;
    if (editor_.edit().PlaneKey(key)) {
      editor_.DrawStatusBar();
      editor_.DrawMapView();
    }
    editor_.lastActivity = editor_.ui.machine.Ticks();
    keys.WaitRelease(code);
  }
}

void MainLoop::EscapeKey() {
  MapEditor& e = editor_.edit();
  Keyboard& keys = editor_.ui.keyboard;
  if (e.mode == EditMode::kNone || !Down(keys, scan::kEsc)) return;
  keys.WaitRelease(scan::kEsc);
  if (e.mode == EditMode::kPaste) preview_.Remove(editor_);
  e.Escape();
  editor_.DrawMapView();
  editor_.DrawStatusBar();
}

void MainLoop::EnterKey() {
  MapEditor& e = editor_.edit();
  Keyboard& keys = editor_.ui.keyboard;
  if ((e.mode != EditMode::kCopy && e.mode != EditMode::kBlockFill) || !Down(keys, scan::kEnter)) return;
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
    case FinishResult::kFilled:
      DrawMapRect(editor_, e.undo.rect());
      break;
  }
  editor_.DrawStatusBar();
}

void MainLoop::ArrowKeys() {
  struct Arrow {
    std::uint8_t code;
    ScrollDirection direction;
  };
  static constexpr Arrow kArrows[] = {{scan::kUp, ScrollDirection::kUp},
                                      {scan::kRight, ScrollDirection::kRight},
                                      {scan::kDown, ScrollDirection::kDown},
                                      {scan::kLeft, ScrollDirection::kLeft}};
  Ui& ui = editor_.ui;
  Keyboard& keys = ui.keyboard;
  const Arrow* held = nullptr;
  for (const Arrow& a : kArrows)
    if (Down(keys, a.code)) {
      held = &a;
      break;
    }
  if (!held) {
    scrollKey_ = 0;
    return;
  }
  const std::uint64_t now = ui.machine.Now();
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
  const ScrollKeys modifiers{Down(keys, scan::kCtrl), Down(keys, scan::kAlt)};
  scrollNeedsRelease_ = modifiers.ctrl || Down(keys, scan::kRightShift);
  // The preview is drawn over the map; it must not move with the screen contents.
  preview_.Remove(editor_);
  const ScrollStep step = editor_.edit().ScrollView(held->direction, modifiers);
  ScrollMapView(editor_, step);
  editor_.lastActivity = ui.machine.Ticks();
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
  const MouseButton button = (buttons & 1) ? MouseButton::kLeft : MouseButton::kRight;
  const EditSelection before = e.selection;
  const ClickResult r = e.MapClick(button, x, y, ctrl);
  switch (r.action) {
    case ClickAction::kNone:
      break;
    case ClickAction::kOutsideMap:
      Beep(ui.machine, 1000, 50);
      break;
    case ClickAction::kSelectTile:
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
      callbacks.stop = [&] {
        if (++checks % kEscapePollEvery == 0) ui.machine.Poll();
        return Down(ui.keyboard, scan::kEsc);
      };
      callbacks.drawCell = [&](int cx, int cy) { editor_.DrawMapCell(cx, cy); };
      const FloodResult filled = e.FloodFill(r.cell, r.pattern, callbacks);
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
      preview_.Refresh(editor_);
      Beep(ui.machine, 500, kShortToneMs);
      ui.mouse.WaitButtonsUp();
      break;
    case ClickAction::kPasteRefused:
      Beep(ui.machine, 500, kShortToneMs);
      ui.mouse.WaitButtonsUp();
      break;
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

void RegisterMapEditing(Editor& editor) {
  auto loop = std::make_shared<MainLoop>(editor);
  editor.idleHandler = [loop] { loop->IdleHandler(); };
  editor.mapHandler = [loop] { loop->MapHandler(); };
  RegisterEditCommands(editor, loop);
  RegisterSettingsCommands(editor, loop);
}

}  // namespace qor5

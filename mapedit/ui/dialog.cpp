/*
 * Draws centred boxes and runs their modal loop. The message and question boxes measure their
 * text, build a template and pass it to DoDialog, which draws, loops and restores the screen.
 * Drawing and mouse hits both place buttons from DialogLeft and DialogTop, so the text shown is
 * the text that can be clicked. RunDialog and PollDialog share one loop and differ in whether it
 * hands control back early.
 */
#include "mapedit/ui/dialog.h"

#include <algorithm>

#include "mapedit/core/font.h"

namespace qor5 {
namespace {

// The number of a button whose text covers the cell (from 1), 0 for none.
int ButtonAt(const DialogTemplate& dialog, int left, int top, int col, int row) {
  // The frame around a button is not part of it: four characters at column 10 answer to columns 10
  // to 13 on that one row. Where texts overlap, the first button wins.
  for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
    const DialogButton& b = dialog.buttons[i];
    int from = left + b.col;
    if (row == top + b.row && col >= from && col < from + static_cast<int>(b.text.size())) return static_cast<int>(i) + 1;
  }
  return 0;
}

void PrintButton(Ui& ui, const DialogTemplate& dialog, int left, int top, int number, bool inverse) {
  // Numbers count from 1, so 0 (no button) must be ruled out before the call.
  const DialogButton& b = dialog.buttons[static_cast<std::size_t>(number - 1)];
  ui.screen.PrintAt(left + b.col, top + b.row, b.text, inverse);
}

// The keys that make PollDialog hand control back: the cursor pad, Space and C.
constexpr std::uint8_t kPollKeys[] = {scan::kUp,   scan::kDown, scan::kLeft,  scan::kRight, scan::kPageUp,
                                      scan::kPageDown, scan::kHome, scan::kEnd, scan::kSpace, 46};

int DialogLoop(Ui& ui, const DialogTemplate& dialog, bool poll) {
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  int defaultButton = 0;
  // With several default buttons the last one takes the Enter key.
  for (std::size_t i = 0; i < dialog.buttons.size(); ++i)
    if (dialog.buttons[i].style == button_style::kDefault) defaultButton = static_cast<int>(i) + 1;
  Keyboard& keys = ui.keyboard;
  keys.ClearKeys();
  int state = 0, armed = 0;
  bool armedShown = false;
  auto disarm = [&] {
    if (armed && armedShown) PrintButton(ui, dialog, left, top, armed, false);
    armed = 0;
    armedShown = false;
  };
  for (;;) {
    // Rests until something happens; a caller of PollDialog that comes straight back (a
    // key still held) rests here too.
    ui.machine.Idle();
    ui.mouse.TakeWheel();  // a box has nothing to scroll: the wheel's turns go, not to the map later
    const int buttons = ui.mouse.MouseButtons();
    int x = 0, y = 0;
    ui.mouse.MousePosition(x, y);
    const int under = ButtonAt(dialog, left, top, x / 8, y / 8);
    // Keeps the last two samples of the left button: 1 just pressed, 3 held, 2 just released, 0
    // up. A press, a hold and a release run 0, 1, 3, 2, then 0 again. Since it starts at 0, a
    // button already down when the loop begins counts as a new press.
    state = (state * 2 + (buttons & 1)) % 4;
    if (defaultButton && keys.KeyDown(scan::kEnter)) {
      keys.WaitRelease(scan::kEnter);
      keys.ClearKeys();
      disarm();
      PrintButton(ui, dialog, left, top, defaultButton, false);
      return defaultButton;
    }
    if (keys.KeyDown(scan::kEsc)) {
      keys.WaitRelease(scan::kEsc);
      disarm();
      return 0;
    }
    if (poll) {
      // Tested after Enter and Escape, so those win when keys are down together, and before the
      // switch, so a press outside the buttons returns without reaching the arming code.
      bool leave = (state == 1 && under == 0) || (buttons & 2) != 0;
      for (std::uint8_t k : kPollKeys) leave = keys.IsDown(k) || leave;
      if (leave) {
        disarm();
        return -1;
      }
    }
    switch (state) {
      case 1:
        // A press outside the buttons arms 0, and sliding onto a button afterwards does not arm
        // it.
        armed = under;
        armedShown = armed != 0;
        if (armed) PrintButton(ui, dialog, left, top, armed, true);
        break;
      case 3:
        // Prints only when the pointer crosses the armed button's edge, not on each pass while it
        // is held.
        if (armed && (under == armed) != armedShown) {
          armedShown = under == armed;
          PrintButton(ui, dialog, left, top, armed, armedShown);
        }
        break;
      case 2:
        if (armed && under == armed) {
          int chosen = armed;
          armed = 0;
          PrintButton(ui, dialog, left, top, chosen, false);
          return chosen;
        }
        disarm();
        break;
      default:
        break;
    }
  }
}

// Lines and width of a message box text: the width is the longest line counting the line
// feed that ends it.
void Measure(std::string_view text, int& width, int& lines) {
  width = 0;
  lines = 1;
  int current = 0;
  // "Save Map\nOK" gives width 9, as the first line counts its line feed, and 2 lines. A text
  // ending in a line feed counts an empty last line.
  for (char c : text) {
    ++current;
    if (c == '\n') {
      width = std::max(width, current);
      current = 0;
      ++lines;
    }
  }
  width = std::max(width, current);
}

}  // namespace

// The added 1 leaves a cell for the window's frame. With the centre at column 20 and width 10 the
// text covers columns 16 to 25, while DrawDialog saves columns 15 to 26.
int DialogLeft(const Ui& ui, const DialogTemplate& dialog) { return ui.screen.centreColumn() - dialog.width / 2 + 1; }
int DialogTop(const Ui& ui, const DialogTemplate& dialog) { return ui.screen.centreRow() - dialog.height / 2 + 1; }

void DrawDialog(Ui& ui, const DialogTemplate& dialog, bool saveBackground) {
  Screen& s = ui.screen;
  const int cx = s.centreColumn(), cy = s.centreRow();
  if (saveBackground)
    s.SaveBackground((cx - dialog.width / 2) * 8, (cy - dialog.height / 2) * 8, (dialog.width + 2) * 8,
                     (dialog.height + 2) * 8);
  // TextInverse is shared screen state: it is off while the box is drawn and put back before the
  // template's own draw function runs.
  bool inverse = s.TextInverse;
  s.TextInverse = false;
  s.CenterWindow(dialog.width, dialog.height);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  s.PrintString(dialog.text);
  for (const DialogButton& b : dialog.buttons) {
    s.PrintAt(left + b.col, top + b.row, b.text, false);
    if (b.style == button_style::kFrame || b.style == button_style::kDefault)
      DrawBox(ui, left + b.col - 1, top + b.row - 1, static_cast<int>(b.text.size()) + 1, 2, b.style);
  }
  s.TextInverse = inverse;
  if (dialog.draw) dialog.draw(left, top);
}

int RunDialog(Ui& ui, const DialogTemplate& dialog) { return DialogLoop(ui, dialog, false); }

int PollDialog(Ui& ui, const DialogTemplate& dialog) { return DialogLoop(ui, dialog, true); }

int DoDialog(Ui& ui, const DialogTemplate& dialog) {
  DrawDialog(ui, dialog, true);
  int result = RunDialog(ui, dialog);
  ui.screen.RestoreBackground();
  return result;
}

int ErrDialog(Ui& ui, std::string_view text, std::string_view button) {
  if (text.size() > 200) Quit("Programmer Error: ErrDialog string is too long!");
  int width = 0, lines = 0;
  Measure(text, width, lines);
  if (static_cast<int>(button.size()) > width) Quit("Programmer Error: ErrDialog BUTTONstring is longer than dialog!");
  // A button takes three rows below the text. With 2 lines the text is on rows 0 and 1, the button
  // on row 3 and its frame on rows 2 to 4, which makes the height 5.
  DialogTemplate dialog{std::string(text), width, button.empty() ? lines : lines + 3, {}, {}};
  if (button.empty()) {
    DrawDialog(ui, dialog, true);
    return 0;
  }
  dialog.buttons.push_back(
      {std::string(button), width / 2 - static_cast<int>(button.size()) / 2, lines + 1, button_style::kDefault});
  return DoDialog(ui, dialog);
}

int AskYesNo(Ui& ui, std::string_view text) { return AskChoice(ui, text, " Yes ", " No "); }

int AskChoice(Ui& ui, std::string_view text, std::string_view yes, std::string_view no) {
  if (text.size() > 200) Quit("Programmer Error: Message string is too long!");
  int width = 0, lines = 0;
  Measure(text, width, lines);
  DialogTemplate dialog{std::string(text), width, lines + 3, {}, {}};
  // The order of the two pushes sets the answers: no comes first and returns 1, yes returns 2
  // although it stands at the left. At width 20 they start at columns 13 and 3.
  dialog.buttons.push_back({std::string(no), width / 4 * 3 - 2, lines + 1, button_style::kFrame});
  dialog.buttons.push_back({std::string(yes), width / 4 - 2, lines + 1, button_style::kDefault});
  return DoDialog(ui, dialog);
}

void DrawBox(Ui& ui, int col, int row, int width, int height, int style) {
  if (style != button_style::kFrame && style != button_style::kDefault) return;
  // Each style has eight glyphs in a row: top left corner, top edge, top right corner, left side,
  // right side, bottom left corner, bottom edge, bottom right corner.
  const std::uint8_t first = style == button_style::kDefault ? glyph::kDefaultButtonFirst : glyph::kPlainButtonFirst;
  Screen& s = ui.screen;
  bool inverse = s.TextInverse;
  s.TextInverse = false;
  s.DrawChar(col, row, first);
  s.DrawChar(col + width, row, static_cast<std::uint8_t>(first + 2));
  s.DrawChar(col, row + height, static_cast<std::uint8_t>(first + 5));
  s.DrawChar(col + width, row + height, static_cast<std::uint8_t>(first + 7));
  for (int c = col + 1; c < col + width; ++c) {
    s.DrawChar(c, row, static_cast<std::uint8_t>(first + 1));
    s.DrawChar(c, row + height, static_cast<std::uint8_t>(first + 6));
  }
  for (int r = row + 1; r < row + height; ++r) {
    s.DrawChar(col, r, static_cast<std::uint8_t>(first + 3));
    s.DrawChar(col + width, r, static_cast<std::uint8_t>(first + 4));
  }
  s.TextInverse = inverse;
}

}  // namespace qor5

#pragma once
// Modal dialog boxes: a framed text area centred on the screen with buttons in it, the
// one-button message box and the yes/no question. Every box saves the screen under it on the
// background stack and restores it when it closes.
//
// In the modal loop the left mouse button arms a button when pressed on its text (shown in
// inverse), and chooses it when released there; leaving the button while holding shows it
// normally again, coming back shows it armed. Enter chooses the default button (style 2),
// Escape cancels.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mapedit/ui/ui.h"

namespace qor5 {

namespace button_style {
constexpr int kNoFrame = 0;
constexpr int kFrame = 1;
constexpr int kDefault = 2;  // framed, and chosen by the Enter key
}  // namespace button_style

struct DialogButton {
  std::string text;
  int col = 0;  // relative to the text area's top-left cell
  int row = 0;
  int style = button_style::kNoFrame;
};

struct DialogTemplate {
  std::string text;  // the message; line feeds start a new line at the area's left column
  int width = 0;     // the text area in character cells
  int height = 0;
  std::vector<DialogButton> buttons;
  // Draws extra contents; given the column and row of the text area's top-left cell.
  std::function<void(int col, int row)> draw;
};

// The text area's top-left cell on the current screen.
int DialogLeft(const Ui& ui, const DialogTemplate& dialog);
int DialogTop(const Ui& ui, const DialogTemplate& dialog);

// Draws the dialog (saving the screen under it first when `saveBackground` is set); the
// caller runs it and finally calls RestoreBackground.
void DrawDialog(Ui& ui, const DialogTemplate& dialog, bool saveBackground);
// The modal loop of a drawn dialog: 0 when escaped, else the chosen button's number (from 1),
// which is shown normally again. The screen is not restored.
int RunDialog(Ui& ui, const DialogTemplate& dialog);
// As RunDialog, but -1 at once when the left button is pressed outside every button, the
// right button is down, or one of Up, Down, Left, Right, Page Up, Page Down, Home, End, Space
// or C is down: the caller acts on it (the key-state table still shows it) and calls again.
int PollDialog(Ui& ui, const DialogTemplate& dialog);
// Draws, runs and restores: 0 when escaped, else the chosen button's number.
int DoDialog(Ui& ui, const DialogTemplate& dialog);

// A message box: the text in lines, one default button centred under it. With an empty
// button text the box is only drawn (its background saved) and left for the caller to
// remove with RestoreBackground. A text over 200 characters, or a button wider than the
// text, is a programmer error that ends the program.
int ErrDialog(Ui& ui, std::string_view text, std::string_view button);
// A question with the buttons " No " and " Yes " (the default): 0 escaped, 1 No, 2 Yes.
int AskYesNo(Ui& ui, std::string_view text);
// The same question box with other texts for the two buttons: `yes` (the default, at the
// left) answers ask::kYes, `no` ask::kNo.
int AskChoice(Ui& ui, std::string_view text, std::string_view yes, std::string_view no);

namespace ask {
constexpr int kEscaped = 0, kNo = 1, kYes = 2;
}  // namespace ask

// A button frame (style 1 plain, 2 default; 0 draws nothing) with corners at (col, row) and
// (col + width, row + height).
void DrawBox(Ui& ui, int col, int row, int width, int height, int style);

}  // namespace qor5

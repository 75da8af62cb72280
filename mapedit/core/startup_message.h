#pragma once
// A failure the editor reports at start-up or from a menu: a message box with one button
// and, where the failure ends the program, the text Quit prints after it.

#include <string>

namespace qor5 {

struct StartupMessage {
  std::string text;      // the message box; "\n" separates its lines
  std::string button;    // the button's label
  std::string quitText;  // Quit's message when the failure is fatal ("" = a normal end)
};

}  // namespace qor5

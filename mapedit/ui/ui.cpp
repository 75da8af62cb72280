/*
 * Gives the machine back in text mode, then passes out the request's last line and exit status.
 */
#include "mapedit/ui/ui.h"

namespace qor5 {

int Ui::End(const QuitRequest& request, std::string& lastLine) {
  keyboard.RemoveKeyboardHandler();
  xms.ReleaseAll();
  screen.SetVideoMode(video_mode::kText);
  machine.keyboard().Flush();
  machine.NoSound();
  lastLine = request.lastLine();
  return request.status();
}

}  // namespace qor5

#pragma once
// The editor's user-interface context: the machine it runs on and the primitives built on it
// (memory, extended memory, keyboard, mouse, screen, the menu bar). One of these is passed
// explicitly to everything that draws or reads input.

#include <string>

#include "mapedit/platform/machine.h"
#include "mapedit/platform/quit.h"
#include "mapedit/ui/keyboard.h"
#include "mapedit/ui/memory.h"
#include "mapedit/ui/menu.h"
#include "mapedit/ui/mouse.h"
#include "mapedit/ui/screen.h"
#include "mapedit/ui/xms_layer.h"

namespace qor5 {

struct Ui {
  // The machine's extended-memory driver must be attached (Machine::SetXms) before.
  explicit Ui(Machine& pc, MemoryLayout layout = {})
      : machine(pc),
        memory(layout),
        xms(pc.xms()),
        keyboard(pc),
        mouse(pc),
        screen(pc, memory, xms, mouse),
        menuBar(screen, mouse, keyboard) {}

  // The ending `Quit` asks for: the keyboard handler removed, the extended memory this run
  // holds freed, text mode, the key buffer empty, the speaker silent. Returns the exit status;
  // `lastLine` gets the line to print.
  int End(const QuitRequest& request, std::string& lastLine);

  Machine& machine;
  MemoryManager memory;
  Xms xms;
  Keyboard keyboard;
  Mouse mouse;
  Screen screen;
  MenuBar menuBar;
};

}  // namespace qor5

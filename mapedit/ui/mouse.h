#pragma once
// The editor's mouse calls. Positions are screen pixels: the driver counts 0-639 across the
// 320-pixel modes, so its horizontal position is halved (and in the 640-pixel mode halved and
// doubled again, an even pixel). Without a mouse every call does nothing or returns 0.

#include "mapedit/platform/machine.h"

namespace qor5 {

class Mouse {
 public:
  explicit Mouse(Machine& machine) : machine_(machine) {}

  // Whether a mouse is present; resets the driver and, in mode 0, loads the pointer shape.
  bool MouseInit(int videoMode);
  bool present() const { return present_; }
  void MouseShow();
  void MouseHide();
  void MouseSetPosition(int x, int y);
  // Horizontal and vertical ranges in screen pixels.
  void MouseSetLimits(int minX, int maxX, int minY, int maxY);
  // Bit 0 left, bit 1 right.
  int MouseButtons();
  // Returns once every button is up: a click that ends a box or opens another must be over
  // first, or its release would act on what lies under the pointer next.
  void WaitButtonsUp();
  void MousePosition(int& x, int& y);
  // The wheel's notches since the last call: `y` down (towards the user) positive, `x` to
  // the right.
  struct Wheel {
    int x = 0, y = 0;
  };
  Wheel TakeWheel();

  // The video mode changed: full-screen limits, and the 4-colour pointer in mode 0.
  void ModeChanged(int videoMode);

 private:
  void LoadCgaPointer();

  Machine& machine_;
  bool present_ = false;
  int videoMode_ = 1;
};

}  // namespace qor5

#pragma once
// The mouse driver of the virtual PC. Like the DOS driver it counts positions on a virtual
// screen 640 units wide (so a 320-pixel mode moves in steps of 2) and as high as the mode's
// pixel rows (200 or 480; text mode 200, 8 units per cell), keeps limits, buttons and a
// show/hide counter, and draws a pointer from a screen mask and a cursor mask. The pointer is
// laid over the picture when it is shown, never written into display memory, so programs
// reading the screen back always see their own pixels.

#include <array>
#include <cstdint>

#include "mapedit/platform/display.h"

namespace qor5 {

class MouseDriver {
 public:
  static constexpr int kButtons = 2;
  // Bits of buttons(): left, right, middle.
  static constexpr int kLeft = 1, kRight = 2, kMiddle = 4;

  MouseDriver();

  // Resets the driver: pointer hidden, centred, full limits, the default shape. Returns the
  // number of buttons.
  int Reset();
  void Show();
  void Hide();
  bool visible() const { return showCounter_ >= 0; }

  void SetPosition(int x, int y);
  void SetHorizontalLimits(int min, int max);
  void SetVerticalLimits(int min, int max);
  int x() const { return x_; }
  int y() const { return y_; }
  int buttons() const { return buttons_; }
  // The wheel's notches since the last call, as a wheel driver counts them: `y` towards the
  // user positive, `x` to the right.
  struct WheelMotion {
    int x = 0, y = 0;
  };
  WheelMotion TakeWheel();
  int virtualWidth() const { return 640; }
  int virtualHeight() const { return height_; }

  // A graphics pointer: 16 words of screen mask, then 16 words of cursor mask. In the
  // 4-colour mode each word holds 8 pixels of 2 bits, otherwise 16 pixels of 1 bit.
  void SetGraphicsCursor(int hotX, int hotY, const std::array<std::uint16_t, 32>& masks);

  // Machine side: the display switched modes; the hand moved the mouse; a button changed.
  void ModeChanged(std::uint8_t biosMode);
  void MoveTo(int x, int y);
  void SetButton(int bit, bool down);
  void Wheel(int dx, int dy);

  // Lays the pointer over a rendered picture of the given mode, when it is shown.
  void DrawPointer(Frame& frame, std::uint8_t biosMode) const;

 private:
  void LoadDefaultShape();

  std::uint8_t mode_ = bios_mode::kText80;
  int height_ = 200;
  int x_ = 320, y_ = 100;
  int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 199;
  int buttons_ = 0;
  WheelMotion wheel_;
  int showCounter_ = -1;
  int hotX_ = 0, hotY_ = 0;
  std::array<std::uint16_t, 32> masks_{};
};

}  // namespace qor5

/*
 * Converts between screen pixels and the mouse driver's units and guards each driver call with
 * present_, which stays false until MouseInit finds a driver. The stored video mode selects the
 * scale and the pointer shape, so ModeChanged must follow a mode switch. Button, wheel and
 * position reads poll the machine first to get current values.
 */
#include "mapedit/ui/mouse.h"

#include <array>

namespace qor5 {
namespace {

// The mode-0 pointer, 8 pixels of 2 bits per row: X black outline, # white inside.
constexpr const char* kCgaArrow[16] = {
    "X.......", "XX......", "X#X.....", "X##X....", "X###X...", "X####X..", "X#####X.", "X######X",
    "X####XXX", "X#X##X..", "XX.X##X.", "X..X##X.", "....X##X", "....XXX.", "........", "........",
};

// Driver units per pixel horizontally: 2 in the 320-pixel modes, 1 in the 640-pixel mode.
int Scale(int videoMode) { return videoMode == 2 ? 1 : 2; }

}  // namespace

void Mouse::LoadCgaPointer() {
  std::array<std::uint16_t, 32> masks{};
  for (int row = 0; row < 16; ++row) {
    std::uint16_t screen = 0, cursor = 0;
    for (int i = 0; i < 8; ++i) {
      // The leftmost pixel takes the top two bits. The driver ANDs the screen mask and XORs the
      // cursor mask, so '.' keeps the background, 'X' gives colour 0 and '#' colour 3. Row 2,
      // "X#X.....", becomes 0x03FF and 0x3000.
      int shift = 14 - 2 * i;
      if (kCgaArrow[row][i] == '.') screen |= static_cast<std::uint16_t>(3 << shift);
      if (kCgaArrow[row][i] == '#') cursor |= static_cast<std::uint16_t>(3 << shift);
    }
    masks[static_cast<std::size_t>(row)] = screen;
    masks[static_cast<std::size_t>(16 + row)] = cursor;
  }
  machine_.mouse()->SetGraphicsCursor(0, 0, masks);
}

bool Mouse::MouseInit(int videoMode) {
  videoMode_ = videoMode;
  present_ = machine_.mouse() != nullptr;
  if (!present_) return false;
  machine_.mouse()->Reset();
  if (videoMode == 0) LoadCgaPointer();
  return true;
}

void Mouse::ModeChanged(int videoMode) {
  videoMode_ = videoMode;
  if (!present_) return;
  MouseDriver& d = *machine_.mouse();
  d.SetHorizontalLimits(0, 639);
  d.SetVerticalLimits(0, videoMode == 2 ? 479 : 199);
  if (videoMode == 0) LoadCgaPointer();
}

void Mouse::MouseShow() {
  if (present_) machine_.mouse()->Show();
}

void Mouse::MouseHide() {
  if (present_) machine_.mouse()->Hide();
}

void Mouse::MouseSetPosition(int x, int y) {
  if (!present_) return;
  machine_.mouse()->SetPosition(x * Scale(videoMode_), y);
  machine_.PointerMovedByProgram();
}

void Mouse::MouseSetLimits(int minX, int maxX, int minY, int maxY) {
  if (!present_) return;
  int s = Scale(videoMode_);
  // The upper limit includes the last pixel's second unit: in a 320-pixel mode 319 becomes 639,
  // not 638.
  machine_.mouse()->SetHorizontalLimits(minX * s, maxX * s + (s - 1));
  machine_.mouse()->SetVerticalLimits(minY, maxY);
}

int Mouse::MouseButtons() {
  if (!present_) return 0;
  machine_.Poll();
  return machine_.mouse()->buttons() & 3;
}

void Mouse::WaitButtonsUp() {
  while (MouseButtons() != 0) machine_.Idle();
}

Mouse::Wheel Mouse::TakeWheel() {
  if (!present_) return {};
  machine_.Poll();
  const MouseDriver::WheelMotion m = machine_.mouse()->TakeWheel();
  return {m.x, m.y};
}

void Mouse::MousePosition(int& x, int& y) {
  x = y = 0;
  if (!present_) return;
  machine_.Poll();
  // Driver position 639 gives pixel 319, or 638 in mode 2.
  x = machine_.mouse()->x() / 2;
  if (videoMode_ == 2) x *= 2;
  y = machine_.mouse()->y();
}

}  // namespace qor5

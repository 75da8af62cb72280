/*
 * Keeps the pointer's position, limits, buttons, wheel counts and shape, and draws the pointer
 * over a rendered frame. Position changes go through SetPosition, so the limits hold wherever a
 * move comes from. A mode change or a reset reloads the arrow, because the layout of the masks
 * depends on the mode. DrawPointer reads this state without changing it.
 */
#include "mapedit/platform/mouse_driver.h"

#include <algorithm>

namespace qor5 {
namespace {

// The default arrow: X outline (black), # inside (white).
constexpr const char* kArrow[16] = {
    "X...............", "XX..............", "X#X.............", "X##X............",
    "X###X...........", "X####X..........", "X#####X.........", "X######X........",
    "X#######X.......", "X########X......", "X#####XXXXX.....", "X##X##X.........",
    "X#X.X##X........", "XX..X##X........", "X....X##X.......", ".....XXXX.......",
};

}  // namespace

MouseDriver::MouseDriver() { LoadDefaultShape(); }

void MouseDriver::LoadDefaultShape() {
  hotX_ = hotY_ = 0;
  for (int row = 0; row < 16; ++row) {
    std::uint16_t screen = 0, cursor = 0;
    if (mode_ == bios_mode::kCga320) {
      // 8 pixels of 2 bits: the left half of the arrow.
      for (int i = 0; i < 8; ++i) {
        char c = kArrow[row][i];
        int shift = 14 - 2 * i;
        // Outside pixels keep the picture (screen bits set), inside pixels become white (cursor
        // bits set), and the outline leaves both clear for black. The row X#X followed by dots
        // gives screen 0x03FF and cursor 0x3000.
        if (c == '.') screen |= static_cast<std::uint16_t>(3 << shift);
        if (c == '#') cursor |= static_cast<std::uint16_t>(3 << shift);
      }
    } else {
      for (int i = 0; i < 16; ++i) {
        char c = kArrow[row][i];
        // With one bit per pixel the same row gives screen 0x1FFF and cursor 0x4000.
        if (c == '.') screen |= static_cast<std::uint16_t>(0x8000 >> i);
        if (c == '#') cursor |= static_cast<std::uint16_t>(0x8000 >> i);
      }
    }
    masks_[static_cast<std::size_t>(row)] = screen;
    masks_[static_cast<std::size_t>(16 + row)] = cursor;
  }
}

int MouseDriver::Reset() {
  showCounter_ = -1;
  minX_ = 0;
  maxX_ = 639;
  minY_ = 0;
  maxY_ = height_ - 1;
  x_ = 320;
  y_ = height_ / 2;
  buttons_ = 0;
  wheel_ = {};
  LoadDefaultShape();
  return kButtons;
}

void MouseDriver::Show() {
  // The counter stops at 0, so extra calls to Show are not saved up against a later Hide. Hides do
  // add up: two of them need two Shows.
  if (showCounter_ < 0) ++showCounter_;
}

void MouseDriver::Hide() { --showCounter_; }

void MouseDriver::SetPosition(int x, int y) {
  x_ = std::clamp(x, minX_, maxX_);
  y_ = std::clamp(y, minY_, maxY_);
}

void MouseDriver::SetHorizontalLimits(int min, int max) {
  // std::clamp needs its lower bound not above its upper one, so limits given in reverse are
  // swapped.
  if (min > max) std::swap(min, max);
  minX_ = min;
  maxX_ = max;
  // Setting the position to itself pulls it inside the new limits.
  SetPosition(x_, y_);
}

void MouseDriver::SetVerticalLimits(int min, int max) {
  if (min > max) std::swap(min, max);
  minY_ = min;
  maxY_ = max;
  SetPosition(x_, y_);
}

void MouseDriver::SetGraphicsCursor(int hotX, int hotY, const std::array<std::uint16_t, 32>& masks) {
  hotX_ = hotX;
  hotY_ = hotY;
  masks_ = masks;
}

void MouseDriver::ModeChanged(std::uint8_t biosMode) {
  // The mode must be stored before LoadDefaultShape runs, since it chooses the mask layout from
  // it.
  mode_ = biosMode;
  height_ = biosMode == bios_mode::kVga640 ? 480 : 200;
  minX_ = 0;
  maxX_ = 639;
  minY_ = 0;
  maxY_ = height_ - 1;
  // The pointer stays where it was if it fits: going from 480 rows to 200, y 400 becomes 199. The
  // show counter and buttons are untouched.
  SetPosition(x_, y_);
  LoadDefaultShape();
}

void MouseDriver::MoveTo(int x, int y) { SetPosition(x, y); }

void MouseDriver::SetButton(int bit, bool down) {
  if (down)
    buttons_ |= bit;
  else
    buttons_ &= ~bit;
}

void MouseDriver::Wheel(int dx, int dy) {
  wheel_.x += dx;
  wheel_.y += dy;
}

MouseDriver::WheelMotion MouseDriver::TakeWheel() {
  WheelMotion m = wheel_;
  // Reading empties the counts, so each notch is reported once.
  wheel_ = {};
  return m;
}

void MouseDriver::DrawPointer(Frame& frame, std::uint8_t biosMode) const {
  if (!visible() || frame.width == 0) return;
  auto pixel = [&frame](int px, int py) -> std::uint8_t* {
    // Pixels beyond the frame give null and are skipped, which clips the pointer at the edges.
    if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) return nullptr;
    return &frame.index[static_cast<std::size_t>(py) * frame.width + px];
  };
  if (biosMode == bios_mode::kText80) {
    // Text pointer: the cell under it shows its colours inverted.
    int col = x_ / 8, row = y_ / 8;
    for (int yy = 0; yy < 8; ++yy)
      for (int xx = 0; xx < 8; ++xx)
        if (auto* p = pixel(col * 8 + xx, row * 8 + yy)) *p = static_cast<std::uint8_t>((*p & 7) ^ 7);
    return;
  }
  // Units are scaled to the frame's width before the hot spot, which is in pixels, is taken off:
  // unit 200 on a 320-pixel frame is pixel 100.
  int px = x_ * frame.width / 640 - hotX_;
  int py = y_ - hotY_;
  // The mask limits the result to the mode's colour range, so a white pixel is 3, 15 or 255.
  std::uint8_t colourMask = biosMode == bios_mode::kVga256 ? 0xFF : biosMode == bios_mode::kCga320 ? 0x03 : 0x0F;
  for (int row = 0; row < 16; ++row) {
    std::uint16_t screen = masks_[static_cast<std::size_t>(row)];
    std::uint16_t cursor = masks_[static_cast<std::size_t>(16 + row)];
    if (biosMode == bios_mode::kCga320) {
      for (int i = 0; i < 8; ++i) {
        int shift = 14 - 2 * i;
        if (auto* p = pixel(px + i, py + row))
          *p = static_cast<std::uint8_t>(((*p & ((screen >> shift) & 3)) ^ ((cursor >> shift) & 3)) & colourMask);
      }
    } else {
      for (int i = 0; i < 16; ++i) {
        std::uint16_t bit = static_cast<std::uint16_t>(0x8000 >> i);
        if (auto* p = pixel(px + i, py + row)) {
          // The single bit is widened to a whole byte, so AND keeps or clears the full colour and
          // XOR then inverts it. With both bits set the picture shows through inverted.
          std::uint8_t andMask = (screen & bit) ? 0xFF : 0x00;
          std::uint8_t xorMask = (cursor & bit) ? 0xFF : 0x00;
          *p = static_cast<std::uint8_t>(((*p & andMask) ^ xorMask) & colourMask);
        }
      }
    }
  }
}

}  // namespace qor5

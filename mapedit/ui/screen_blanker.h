#pragma once
// The screen blanker: in the 320 x 200 256-colour mode a trail of 256 points wanders over a
// black screen, the newest brightest, until the mouse moves or a key is down. The caller
// switches its own video mode back and redraws.

#include <array>
#include <cstdint>

#include "mapedit/ui/ui.h"

namespace qor5 {

// The blanker's random numbers: a small linear congruential generator seeded from the time
// of day, so that every start looks different.
class BlankerRandom {
 public:
  explicit BlankerRandom(std::uint32_t seed) : state_(seed) {}
  // A number in 0 .. n-1 (n > 0).
  int Below(int n);
  // A number in low .. high.
  int Between(int low, int high) { return low + Below(high - low + 1); }

 private:
  std::uint32_t state_;
};

// The trail's motion and looks, without the screen. All points start at (160, 100); the head
// moves by (dx, dy) and turns back at the screen's edges.
struct BlankerTrail {
  static constexpr int kPoints = 256;
  struct Point {
    int x = 160, y = 100;
  };

  int size = 2;        // s, 2..11: a point is an s x s square or a line of s pixels
  bool lines = false;  // draw horizontal lines instead of squares
  int dx = 1, dy = 1;
  std::array<Point, kPoints> points{};  // points[0] is the head, the newest
  std::array<std::uint8_t, 768> palette{};  // 6-bit red, green, blue of colours 0..255

  // Size, form, first velocity (non-zero, -s .. s-1) and the palette: colour k is
  // (k R >> 10, k G >> 10, k B >> 10) for R, G, B random in 56..255.
  static BlankerTrail Start(BlankerRandom& random);
  // One step: now and then (one chance in five) dx and dy each change by -1, 0 or +1. A head
  // leaving s+1 .. 319-s across (s+1 .. 199-s down) reverses that component and stays where
  // it was in that direction; otherwise a component larger than s-1 is halved and reversed.
  // The trail moves up by one point behind the new head.
  void Step(BlankerRandom& random);
};

// Runs the blanker on the screen until the mouse moves or any key is down.
void ScreenBlanker(Ui& ui);

}  // namespace qor5

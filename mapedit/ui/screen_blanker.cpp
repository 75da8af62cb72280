#include "mapedit/ui/screen_blanker.h"

#include <algorithm>

namespace qor5 {

int BlankerRandom::Below(int n) {
  state_ = state_ * 1103515245u + 12345u;
  return static_cast<int>((state_ >> 16) % static_cast<std::uint32_t>(n));
}

BlankerTrail BlankerTrail::Start(BlankerRandom& random) {
  BlankerTrail t;
  t.size = random.Between(2, 11);
  t.lines = random.Between(0, 10) > 6;
  auto velocity = [&] {
    int v = 0;
    while (v == 0) v = random.Between(-t.size, t.size - 1);
    return v;
  };
  t.dx = velocity();
  t.dy = velocity();
  const int r = random.Between(56, 255), g = random.Between(56, 255), b = random.Between(56, 255);
  for (int k = 0; k < 256; ++k) {
    const auto at = static_cast<std::size_t>(k) * 3;
    t.palette[at] = static_cast<std::uint8_t>(k * r >> 10);
    t.palette[at + 1] = static_cast<std::uint8_t>(k * g >> 10);
    t.palette[at + 2] = static_cast<std::uint8_t>(k * b >> 10);
  }
  return t;
}

void BlankerTrail::Step(BlankerRandom& random) {
  if (random.Below(5) == 0) {
    dx += random.Between(-1, 1);
    dy += random.Between(-1, 1);
  }
  const Point head = points[0];
  // One component of the motion: the new coordinate, and the velocity turned at the edges.
  auto move = [&](int at, int& v, int limit) {
    int to = at + v;
    if (to < size + 1 || to > limit - size) {
      v = -v;
      return at;
    }
    if (v > size - 1 || v < -(size - 1)) v = -(v >> 1);
    return to;
  };
  Point next{move(head.x, dx, 319), move(head.y, dy, 199)};
  std::copy_backward(points.begin(), points.end() - 1, points.end());
  points[0] = next;
}

namespace {

// Draws the trail into the 320 x 200 byte-per-pixel screen, oldest point first, point n in
// colour 255 - n (the oldest in 0, which wipes what it leaves behind).
void DrawTrail(std::span<std::uint8_t> screen, const BlankerTrail& t) {
  for (int n = BlankerTrail::kPoints - 1; n >= 0; --n) {
    const auto colour = static_cast<std::uint8_t>(255 - n);
    const BlankerTrail::Point& p = t.points[static_cast<std::size_t>(n)];
    const int height = t.lines ? 1 : t.size;
    for (int y = p.y; y < p.y + height && y < 200; ++y)
      for (int x = p.x; x < p.x + t.size && x < 320; ++x)
        if (x >= 0 && y >= 0) screen[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)] = colour;
  }
}

bool AnyKeyDown(Keyboard& keyboard) {
  if (keyboard.KeyWaiting()) return true;
  const auto& table = keyboard.table();
  return std::any_of(table.begin(), table.end(), [](std::uint8_t down) { return down != 0; });
}

}  // namespace

void ScreenBlanker(Ui& ui) {
  Machine& machine = ui.machine;
  BlankerRandom random(machine.Ticks());
  BlankerTrail trail = BlankerTrail::Start(random);
  // The mode is switched at the display alone: the editor's screen state (its mode, font
  // copies, saved areas) stays as it was for the caller to return to.
  machine.SetBiosMode(bios_mode::kVga256);
  machine.display().SetDac(trail.palette);
  int startX = 0, startY = 0;
  ui.mouse.MousePosition(startX, startY);
  for (;;) {
    int x = 0, y = 0;
    ui.mouse.MousePosition(x, y);
    if (x != startX || y != startY || AnyKeyDown(ui.keyboard)) break;
    trail.Step(random);
    DrawTrail(machine.display().linear(), trail);
    ui.screen.WaitRetrace(1);
  }
  // The key that ended the blanker does nothing in the editor.
  ui.keyboard.ClearKeys();
}

}  // namespace qor5

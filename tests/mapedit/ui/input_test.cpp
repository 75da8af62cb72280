// Scripted keys and mouse actions reach the key-state table, the BIOS buffer and the mouse
// calls the way the editor expects.

#include <gtest/gtest.h>

#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

using test::Rig;

TEST(Keyboard, AScriptedPressReachesTheTableAndTheBuffer) {
  Rig rig("wait 10\ndown A\nwait 100\nup A\n");
  Keyboard& k = rig.ui.keyboard;
  k.InstallKeyboardHandler();
  while (!k.KeyDown(30)) ASSERT_LT(rig.backend.Now(), 20000u);
  EXPECT_GE(rig.backend.Now(), 10000u);
  auto waiting = k.KeyWaiting();
  ASSERT_TRUE(waiting);
  EXPECT_EQ(ScanOf(*waiting), 30);
  EXPECT_EQ(CharOf(*waiting), 'a');
  k.WaitRelease(30);
  EXPECT_GE(rig.backend.Now(), 110000u);
  EXPECT_FALSE(k.table()[30]);
  EXPECT_EQ(k.TakeKey(), waiting);  // still there after the release
  EXPECT_FALSE(k.TakeKey());
}

TEST(Keyboard, TheBufferHoldsOnlyTheNewestKeyWhileTheHandlerIsInstalled) {
  // B is held long enough to repeat; A, C and D follow.
  const char* script = "down B\nwait 2000\nup B\npress A\npress C\npress D\nwait 100\n";
  Rig with(script);
  with.ui.keyboard.InstallKeyboardHandler();
  while (with.backend.Now() < 2000000) with.machine.Poll();
  EXPECT_EQ(with.machine.keyboard().count(), 1);  // many repeats of B, one of them waits
  while (!with.backend.InputExhausted()) with.machine.Poll();
  ASSERT_EQ(with.machine.keyboard().count(), 1);
  EXPECT_EQ(ScanOf(*with.ui.keyboard.TakeKey()), 32);  // D

  Rig without(script);
  while (!without.backend.InputExhausted()) without.machine.Poll();
  EXPECT_EQ(without.machine.keyboard().count(), 15);  // the BIOS alone fills its buffer
}

TEST(Keyboard, ClearKeysAndRemovingTheHandler) {
  Rig rig("down LSHIFT\npress X\nwait 100\nup LSHIFT\nwait 100\ndown Z\nwait 100\n");
  Keyboard& k = rig.ui.keyboard;
  k.InstallKeyboardHandler();
  k.InstallKeyboardHandler();  // a second install changes nothing
  while (rig.backend.Now() < 60000) rig.machine.Poll();
  EXPECT_TRUE(k.table()[42]);
  EXPECT_EQ(CharOf(*k.KeyWaiting()), 'X');
  k.ClearKeys();
  EXPECT_FALSE(k.table()[42]);
  EXPECT_FALSE(k.KeyWaiting());
  k.RemoveKeyboardHandler();
  EXPECT_FALSE(rig.machine.keyboard().hooked());
  while (!rig.backend.InputExhausted()) rig.machine.Poll();
  EXPECT_FALSE(k.table()[44]);  // no handler, no table
  EXPECT_EQ(ScanOf(*k.TakeKey()), 44);
}

TEST(Mouse, PositionsButtonsAndLimitsThroughTheMouseCalls) {
  Rig rig("move 101 50\nwait 10\nmousedown right\nwait 10\nmousedown left\nwait 10\nmouseup right\nwait 10\n"
          "move 101 470\nwait 10\n");
  Mouse& m = rig.ui.mouse;
  ASSERT_TRUE(m.MouseInit(video_mode::kEga));
  rig.ui.screen.SetVideoMode(video_mode::kEga);
  auto at = [&](std::uint64_t time) {
    while (rig.backend.Now() < time) rig.machine.Poll();
  };
  int x = 0, y = 0;
  at(5000);
  m.MousePosition(x, y);
  EXPECT_EQ(x, 101);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(m.MouseButtons(), 0);
  at(15000);
  EXPECT_EQ(m.MouseButtons(), 2);
  at(25000);
  EXPECT_EQ(m.MouseButtons(), 3);
  at(35000);
  EXPECT_EQ(m.MouseButtons(), 1);
  // In the 640-pixel mode the position is an even pixel.
  rig.ui.screen.SetVideoMode(video_mode::kEga640);
  at(45000);
  m.MousePosition(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 470);
  m.MouseSetLimits(10, 20, 5, 6);
  m.MousePosition(x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 6);
  m.MouseSetPosition(15, 0);
  m.MousePosition(x, y);
  EXPECT_EQ(x, 14);
  EXPECT_EQ(y, 5);
  rig.ui.screen.SetVideoMode(video_mode::kVga);  // a mode switch gives the whole screen back
  m.MouseSetPosition(300, 190);
  m.MousePosition(x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 190);
}

TEST(Mouse, WithoutAMouseEveryCallDoesNothing) {
  Rig rig("nomouse\nmove 10 10\nmousedown left\n");
  Mouse& m = rig.ui.mouse;
  EXPECT_FALSE(m.MouseInit(video_mode::kEga));
  m.MouseShow();
  m.MouseSetPosition(5, 5);
  int x = -1, y = -1;
  m.MousePosition(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(m.MouseButtons(), 0);
}

TEST(Mouse, ThePointerShowsOnlyWhileShownAndModeZeroHasItsOwnShape) {
  Rig rig;
  Mouse& m = rig.ui.mouse;
  ASSERT_TRUE(m.MouseInit(video_mode::kCga));
  rig.ui.screen.SetVideoMode(video_mode::kCga);
  rig.ui.screen.FillChars(10, 10, 16, 16, ' ');  // white paper under the pointer
  m.MouseSetPosition(100, 100);
  Frame f;
  rig.machine.Render(f);
  EXPECT_EQ(f.Rgb(100, 103), 0xFFFFFFu);
  m.MouseShow();
  rig.machine.Render(f);
  EXPECT_EQ(f.Rgb(100, 103), 0u);          // the outline
  EXPECT_EQ(f.Rgb(101, 103), 0xFFFFFFu);   // the inside
  EXPECT_EQ(f.Rgb(100, 108), 0u);
  EXPECT_EQ(f.Rgb(101, 109), 0xFFFFFFu);
  EXPECT_EQ(f.Rgb(108, 107), 0xFFFFFFu);   // the 4-colour pointer is 8 pixels wide
  m.MouseHide();
  rig.machine.Render(f);
  EXPECT_EQ(f.Rgb(100, 103), 0xFFFFFFu);
}

}  // namespace
}  // namespace qor5

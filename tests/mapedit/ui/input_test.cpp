// Scripted keys and mouse actions reach the key-state table, the BIOS buffer and the mouse
// calls the way the editor expects.

#include <gtest/gtest.h>

#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

using test::Rig;

// How long a pass of the loop in the tests of quick input waits between two of its polls: not
// at all, and longer than the patience of a loop that calls no Idle (a loaded machine's
// program waiting for a processor).
constexpr std::uint64_t kStalls[] = {0, 3 * Machine::kKeyPatience / 2};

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

TEST(Keyboard, TheBufferKeepsEveryKeyInOrderAndOneRepeatOfAHeldKey) {
  // B is held long enough to repeat; A, C and D follow.
  const char* script = "down B\nwait 2000\nup B\nwait 300\npress A\nwait 300\npress C\nwait 300\npress D\nwait 300\n";
  Rig with(script);
  with.ui.keyboard.InstallKeyboardHandler();
  while (with.backend.Now() < 2000000) with.machine.Poll();
  EXPECT_EQ(with.machine.keyboard().count(), 1);  // many repeats of B, one of them waits
  while (!with.backend.InputExhausted()) with.machine.Poll();
  with.RunTo(with.backend.Now() + 400000);
  ASSERT_EQ(with.machine.keyboard().count(), 4);
  for (std::uint8_t code : {48, 30, 46, 32}) EXPECT_EQ(ScanOf(*with.ui.keyboard.TakeKey()), code);  // B A C D

  Rig without(script);
  while (!without.backend.InputExhausted()) without.machine.Poll();
  EXPECT_EQ(without.machine.keyboard().count(), 15);  // the BIOS alone fills its buffer with repeats
}

// Keys typed far quicker than the program looks: every transition is handed over once the
// program's loop has made a whole pass with the one before, so a reader of the buffer gets
// them all, in order, and a reader of the key-state table sees each tap down.
TEST(Keyboard, TapsQuickerThanTheProgramLooksAllArriveInOrder) {
  Rig rig;
  Keyboard& k = rig.ui.keyboard;
  k.InstallKeyboardHandler();
  const std::string word = "quickbrownfox";
  for (char c : word) {
    rig.machine.KeyEvent(*scan::CodeByName(std::string(1, c)), true);
    rig.machine.KeyEvent(*scan::CodeByName(std::string(1, c)), false);
  }
  std::string typed;
  while (typed.size() < word.size() && rig.backend.Now() < 1000000) {
    if (auto key = k.TakeKey()) typed += static_cast<char>(CharOf(*key));
    rig.machine.Idle();
  }
  EXPECT_EQ(typed, word);
  EXPECT_LT(rig.backend.Now(), 20000u) << "each key follows a pass after the one before";

  // The same taps to a program that only reads the table of the keys it wants.
  for (std::uint8_t code : {2, 3, 2}) {
    rig.machine.KeyEvent(code, true);
    rig.machine.KeyEvent(code, false);
  }
  std::vector<int> seen;
  bool was1 = false, was2 = false;
  while (seen.size() < 3 && rig.backend.Now() < 2000000) {
    const bool one = k.KeyDown(2), two = k.IsDown(3);
    if (one && !was1) seen.push_back(1);
    if (two && !was2) seen.push_back(2);
    was1 = one, was2 = two;
    rig.machine.Idle();
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
}

// Alt+X and Ctrl+Home typed in one instant, the modifier let go before the key as xdotool
// does: a loop that takes the key from the buffer finds the modifier down when it reads the
// table, however late in its pass the key came, and so does the pass after it. So it does
// when every pass takes long between two of its polls, as on a loaded machine where the
// program waits for a processor: a slow pass is still one pass.
TEST(Keyboard, AQuickKeyWithAModifierHasTheModifierDownForAWholePass) {
  for (const std::uint64_t stall : kStalls) {
    SCOPED_TRACE("a pass stalls for " + std::to_string(stall) + " us");
    Rig rig;
    Keyboard& k = rig.ui.keyboard;
    k.InstallKeyboardHandler();
    for (std::uint8_t key : {std::uint8_t{45}, scan::kHome}) {
      const std::uint8_t modifier = key == 45 ? scan::kAlt : scan::kCtrl;
      rig.machine.KeyEvent(modifier, true);
      rig.machine.KeyEvent(key, true);
      rig.machine.KeyEvent(modifier, false);
      rig.machine.KeyEvent(key, false);
      // Passes of a loop: the table read at its start, the buffer at its end. With a stall,
      // a pass that has a key to read polls once more, late (a poll that waits stands for
      // a program that gets no processor), before it reads it.
      int passes = 0;
      bool keyWithModifier = false, keySeen = false;
      while (rig.machine.inputQueued() > 0 || k.IsDown(modifier) || k.IsDown(key)) {
        const bool mod = k.KeyDown(modifier), down = k.IsDown(key);
        keyWithModifier = keyWithModifier || (mod && down);
        if (stall && rig.machine.keyboard().count() > 0) rig.machine.Microseconds(rig.machine.Now() + stall);
        if (auto waiting = k.TakeKey()) {
          EXPECT_EQ(ScanOf(*waiting), key);
          EXPECT_TRUE(k.IsDown(modifier)) << "the modifier when the key is taken";
          keySeen = true;
        }
        rig.machine.Idle();
        ASSERT_LT(++passes, 100);
      }
      EXPECT_TRUE(keySeen);
      EXPECT_TRUE(keyWithModifier) << "a pass sees the key and its modifier down together";
    }
    if (!stall) {
      EXPECT_LT(rig.backend.Now(), 10000u);
    }
  }
}

TEST(Keyboard, ClearKeysAndRemovingTheHandler) {
  Rig rig("down LSHIFT\nwait 200\npress X\nwait 200\nup LSHIFT\nwait 200\ndown Z\nwait 100\n");
  Keyboard& k = rig.ui.keyboard;
  k.InstallKeyboardHandler();
  k.InstallKeyboardHandler();  // a second install changes nothing
  while (rig.backend.Now() < 260000) rig.machine.Poll();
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
  // A waiting loop's passes up to `time`.
  auto at = [&](std::uint64_t time) {
    while (rig.backend.Now() < time) rig.machine.Idle(time);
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

// A click quicker than the program looks, the button let go in the same moment it went down:
// the loop sees it down for a whole pass, and so it does when the pass is slow (a poll that
// waits standing for a program that gets no processor), as on a loaded machine.
TEST(Mouse, AClickQuickerThanAPassIsSeenDownForAWholePass) {
  for (const std::uint64_t stall : kStalls) {
    SCOPED_TRACE("a pass stalls for " + std::to_string(stall) + " us");
    Rig rig;
    Mouse& m = rig.ui.mouse;
    ASSERT_TRUE(m.MouseInit(video_mode::kEga));
    for (int bit : {MouseDriver::kLeft, MouseDriver::kRight}) {
      rig.machine.Idle();
      rig.machine.Idle();
      rig.machine.MouseButton(bit, true);
      rig.machine.MouseButton(bit, false);
      // Ten passes of a loop: a poll, late with a stall, then the buttons read.
      int down = 0, last = -1;
      for (int pass = 0; pass < 10; ++pass) {
        if (stall) rig.machine.Microseconds(rig.machine.Now() + stall);
        last = m.MouseButtons();
        down += last == bit;
        rig.machine.Idle();
      }
      EXPECT_GE(down, 1) << "passes that saw button " << bit << " down";
      EXPECT_EQ(last, 0) << "up again";
    }
  }
}

// Keys, clicks and moves made in one instant, far quicker than the program looks: the loop
// meets them in the order they were made. Esc and P typed before a click put the editor into
// paste mode before it sees the button (the click had overtaken the keys and drew a tile);
// a press is seen where it was made before the pointer moves on, and a drag's release where
// the drag ended. So it is when every pass is slow, as on a loaded machine.
TEST(Mouse, KeysClicksAndMovesArriveInTheOrderTheyWereMade) {
  for (const std::uint64_t stall : kStalls) {
    SCOPED_TRACE("a pass stalls for " + std::to_string(stall) + " us");
    Rig rig;
    Keyboard& k = rig.ui.keyboard;
    k.InstallKeyboardHandler();
    Mouse& m = rig.ui.mouse;
    ASSERT_TRUE(m.MouseInit(video_mode::kEga));
    rig.ui.screen.SetVideoMode(video_mode::kEga);
    rig.machine.MouseMoveTo(10, 10);
    rig.machine.Idle();
    rig.machine.Idle();
    for (std::uint8_t code : {scan::kEsc, std::uint8_t{25}}) {  // Esc, P
      rig.machine.KeyEvent(code, true);
      rig.machine.KeyEvent(code, false);
    }
    rig.machine.MouseMoveTo(100, 50);
    rig.machine.MouseButton(MouseDriver::kLeft, true);
    rig.machine.MouseButton(MouseDriver::kLeft, false);
    rig.machine.MouseMoveTo(200, 60);
    // A drag: pressed at one place, let go at another.
    rig.machine.MouseMoveTo(30, 150);
    rig.machine.MouseButton(MouseDriver::kRight, true);
    rig.machine.MouseMoveTo(60, 170);
    rig.machine.MouseMoveTo(80, 180);
    rig.machine.MouseButton(MouseDriver::kRight, false);
    // Passes of a loop: a poll, late with a stall, then the buffer and the mouse read; every
    // key taken and every change of the buttons or the position noted.
    std::vector<std::string> seen;
    std::string last;
    for (int pass = 0; pass < 60; ++pass) {
      if (stall) rig.machine.Microseconds(rig.machine.Now() + stall);
      if (auto key = k.TakeKey()) seen.push_back(ScanOf(*key) == scan::kEsc ? "Esc" : "P");
      int x = 0, y = 0;
      m.MousePosition(x, y);
      const std::string now = std::to_string(m.MouseButtons()) + "@" + std::to_string(x) + "," + std::to_string(y);
      if (now != last) seen.push_back(last = now);
      rig.machine.Idle();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Esc", "0@10,10", "P", "0@100,50", "1@100,50", "0@30,150", "2@30,150",
                                              "2@80,180", "0@80,180"}));
  }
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

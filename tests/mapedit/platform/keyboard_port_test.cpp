// The BIOS side of the keyboard: characters by shift state, a buffer of 15 keys, and hooks
// that run before the BIOS handler.

#include "mapedit/platform/keyboard_port.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor5 {
namespace {

// Sends the press code, then the release code, which is the same number with bit 7 set: 0x1E, then
// 0x9E.
void Press(KeyboardPort& k, std::uint8_t code) {
  k.Interrupt(code);
  k.Interrupt(static_cast<std::uint8_t>(code | 0x80));
}

TEST(KeyboardPort, FilesKeysWithTheCharacterOfTheShiftState) {
  struct Case {
    std::vector<std::uint8_t> held;
    std::uint8_t code;
    std::uint8_t character;
  } cases[] = {
      {{}, 30, 'a'},          {{42}, 30, 'A'},        {{54}, 2, '!'},       {{29}, 31, 19},
      {{56}, 31, 0},          {{}, 28, 13},           {{}, 1, 27},          {{}, 14, 8},
      {{}, 59, 0},            {{}, 72, 0},            {{}, 57, ' '},        {{42}, 40, '"'},
  };
  for (const auto& c : cases) {
    // A new port for each case keeps held modifiers from leaking into the next, since their
    // release codes are not sent.
    KeyboardPort k;
    for (auto h : c.held) k.Interrupt(h);
    Press(k, c.code);
    auto key = k.Take();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(ScanOf(*key), c.code);
    EXPECT_EQ(CharOf(*key), c.character) << "code " << int(c.code);
    EXPECT_FALSE(k.Take().has_value());  // modifiers themselves are not filed
  }
}

TEST(KeyboardPort, CapsLockTogglesLettersOnly) {
  KeyboardPort k;
  Press(k, 58);
  Press(k, 30);
  Press(k, 2);
  // Shift stays held here, so with caps lock on the letter comes out small.
  k.Interrupt(42);
  Press(k, 30);
  EXPECT_EQ(CharOf(*k.Take()), 'A');
  EXPECT_EQ(CharOf(*k.Take()), '1');
  EXPECT_EQ(CharOf(*k.Take()), 'a');
}

TEST(KeyboardPort, BufferHoldsFifteenKeysAndDropsTheRest) {
  KeyboardPort k;
  for (int i = 0; i < 20; ++i) Press(k, static_cast<std::uint8_t>(16 + i % 10));
  EXPECT_EQ(k.count(), 15);
  // Codes run from 16 to 25 and repeat. Finding 16 in front shows that the late keys were dropped;
  // losing the first five instead would leave 21 there.
  EXPECT_EQ(ScanOf(*k.Peek()), 16);
  EXPECT_EQ(k.count(), 15);
  k.Flush();
  EXPECT_FALSE(k.Peek().has_value());
}

TEST(KeyboardPort, HookSeesEveryCodeBeforeTheBios) {
  KeyboardPort k;
  std::vector<std::uint8_t> seen;
  // Starts at -1 so that a hook that never ran cannot pass for an empty buffer.
  int bufferedWhenHooked = -1;
  k.SetHook([&](std::uint8_t code) {
    seen.push_back(code);
    if (code == 0x1E) bufferedWhenHooked = k.count();
  });
  Press(k, 0x1E);
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x1E, 0x9E}));
  EXPECT_EQ(bufferedWhenHooked, 0);
  EXPECT_EQ(k.count(), 1);
  // Installing a null hook removes the current one and hands it back, so a caller can restore it
  // later.
  auto previous = k.SetHook(nullptr);
  EXPECT_TRUE(previous);
  EXPECT_FALSE(k.hooked());
}

}  // namespace
}  // namespace qor5

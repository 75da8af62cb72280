// The virtual PC under the headless backend: the clock moves on at every poll, script events
// arrive when due, ticks and retraces follow the virtual time, held keys repeat, screenshots
// are written, and a run whose script is over ends instead of waiting forever.

#include "mapedit/platform/machine.h"

#include <gtest/gtest.h>

#include "mapedit/platform/headless.h"
#include "mapedit/platform/png.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

Script Parse(const char* text) { return ParseScript(text, "TEST"); }

TEST(Machine, EveryPollMovesTheVirtualClockOrJumpsToTheAwaitedMoment) {
  HeadlessBackend backend;
  Machine m(backend);
  EXPECT_EQ(m.Microseconds(), HeadlessBackend::kPollStep);
  EXPECT_EQ(m.Microseconds(), 2 * HeadlessBackend::kPollStep);
  EXPECT_EQ(m.Microseconds(50000), 50000u);
  EXPECT_EQ(m.Microseconds(10), 50000u + HeadlessBackend::kPollStep);  // a moment already past
}

TEST(Machine, ScriptEventsArriveWhenDueAndNotBefore) {
  HeadlessBackend backend(Parse("wait 5\npress A\nmove 100 50\n"));
  Machine m(backend);
  while (m.Microseconds() < 4900) EXPECT_EQ(m.keyboard().count(), 0);
  // Waiting for a later moment stops at the event.
  EXPECT_EQ(m.Microseconds(1000000), 5000u);
  EXPECT_EQ(m.keyboard().count(), 1);
  EXPECT_EQ(m.PointerPixelX(), 320);  // the driver starts with the pointer in the middle
  // A waiting loop's passes: the move follows the key's release, which follows its press.
  while (!m.InputExhausted() || m.inputQueued() > 0) m.Idle();
  EXPECT_EQ(m.PointerPixelX(), 100);
  EXPECT_EQ(m.PointerPixelY(), 50);
  EXPECT_TRUE(m.InputExhausted());
}

TEST(Machine, TicksCountFromMidnightAtEighteenPointTwoPerSecond) {
  HeadlessBackend backend(Parse("clock 00:00:00\n"));
  backend.SetIdleLimit(120000000);
  Machine m(backend);
  EXPECT_EQ(m.Ticks(), 0u);
  m.Microseconds(1000000);
  EXPECT_EQ(m.Ticks(), 18u);
  m.Microseconds(60000000);
  EXPECT_EQ(m.Ticks(), 1092u);  // 60 s = 1092.3 ticks

  HeadlessBackend late(Parse("clock 23:59:59\n"));
  Machine n(late);
  EXPECT_GT(n.Ticks(), Machine::kTicksPerDay - 40);
  n.Microseconds(2000000);
  EXPECT_LT(n.Ticks(), 40u);  // past midnight the count starts again
}

TEST(Machine, SeventyRetracesASecond) {
  HeadlessBackend backend;
  backend.SetIdleLimit(60000000);
  Machine m(backend);
  int starts = 0;
  bool was = m.InRetrace();
  int polls = 0;
  while (backend.Now() < 1000000) {
    bool now = m.InRetrace();
    if (now && !was) ++starts;
    was = now;
    ++polls;
  }
  EXPECT_NEAR(starts, 70, 1);
  EXPECT_LT(polls, 200);  // each poll jumps to the next change
}

TEST(Machine, AHeldKeyRepeatsAfterHalfASecond) {
  HeadlessBackend backend(Parse("down A\nwait 1000\nup A\n"));
  Machine m(backend);
  while (backend.Now() < 1010000) m.Microseconds(1010000);
  // The press, then repeats at 500 ms and every 91.7 ms after: 500, 592, 684, 775, 867, 959.
  EXPECT_EQ(m.keyboard().count(), 7);
}

TEST(Machine, MousePositionsAreScaledToTheDriversUnitsAndClamped) {
  HeadlessBackend backend;
  Machine m(backend);
  m.SetBiosMode(0x0D);
  m.MouseMoveTo(100, 50);
  EXPECT_EQ(m.mouse()->x(), 200);
  EXPECT_EQ(m.mouse()->y(), 50);
  m.MouseMoveTo(1000, 900);
  EXPECT_EQ(m.mouse()->x(), 639);
  EXPECT_EQ(m.mouse()->y(), 199);
  m.SetBiosMode(0x12);
  m.MouseMoveTo(601, 470);
  EXPECT_EQ(m.mouse()->x(), 601);
  EXPECT_EQ(m.mouse()->y(), 470);
  m.mouse()->SetHorizontalLimits(10, 20);
  EXPECT_EQ(m.mouse()->x(), 20);
  m.MouseButton(MouseDriver::kRight, true);
  EXPECT_EQ(m.mouse()->buttons(), MouseDriver::kRight);

  HeadlessBackend other;
  Machine none(other, false);
  EXPECT_EQ(none.mouse(), nullptr);
}

TEST(Machine, PointerIsLaidOverThePictureOnlyWhenShown) {
  HeadlessBackend backend;
  Machine m(backend);
  m.SetBiosMode(0x0D);
  m.mouse()->Reset();
  m.MouseMoveTo(40, 30);
  Frame f;
  m.Render(f);
  EXPECT_EQ(f.Rgb(41, 32), 0u);
  m.mouse()->Show();
  m.Render(f);
  EXPECT_EQ(f.Rgb(41, 32), 0xFFFFFFu);  // inside the arrow
  m.Render(f, false);
  EXPECT_EQ(f.Rgb(41, 32), 0u);
  m.mouse()->Hide();
  m.mouse()->Hide();
  m.mouse()->Show();
  m.Render(f);
  EXPECT_EQ(f.Rgb(41, 32), 0u);  // two hides need two shows
}

TEST(Machine, ScreenshotEventsWritePngFiles) {
  kit::test::TempDir dir;
  HeadlessBackend backend(Parse("wait 10\nshot one\nshot two.PNG nopointer\n"), dir.path().string());
  Machine m(backend);
  m.SetBiosMode(0x13);
  m.display().linear()[0] = 15;
  m.Microseconds(20000);
  ASSERT_EQ(backend.screenshots().size(), 2u);
  RgbImage one = DecodePng(kit::test::ReadBytes(dir / "one.png"));
  EXPECT_EQ(one.width, 320);
  EXPECT_EQ(one.height, 200);
  EXPECT_EQ(one.At(0, 0), 0xFFFFFFu);
  EXPECT_TRUE(std::filesystem::exists(dir / "two.PNG"));
}

TEST(Machine, ARunWhoseScriptIsOverEndsInsteadOfWaiting) {
  HeadlessBackend backend(Parse("wait 100\npress ESC\n"));
  Machine m(backend);
  try {
    for (;;) m.Poll();
  } catch (const PlatformStop& stop) {
    EXPECT_EQ(stop.status(), 2);
    EXPECT_STREQ(stop.what(), "QOR5: the script has ended while QOR5 is still waiting for input");
    EXPECT_GE(backend.Now(), 150000 + HeadlessBackend::kIdleLimit);
  }
  HeadlessBackend empty;
  Machine n(empty);
  EXPECT_THROW(
      for (;;) n.Poll(), PlatformStop);
}

// An idle pass rests (the virtual clock goes straight on) only when nothing has happened since
// the last one; input, a key taken, a repeat or a moment asked for with WakeBy end the rest.
TEST(Machine, AnIdlePassRestsUntilInputOrTheMomentAskedFor) {
  kit::test::TempDir dir;
  HeadlessBackend backend(Parse("wait 300\nwheel down 2\nwait 300\ntitle T\n"), dir.path().string());
  Machine m(backend);
  m.Idle(200000);
  EXPECT_EQ(backend.Now(), 200000u);
  m.WakeBy(250000);
  m.Idle();
  EXPECT_EQ(backend.Now(), 250000u);
  m.Idle();
  EXPECT_EQ(backend.Now(), 300000u);  // the script's wheel turn
  EXPECT_EQ(m.mouse()->TakeWheel().y, 2);
  m.Idle();
  EXPECT_EQ(backend.Now(), 300000u + HeadlessBackend::kPollStep);  // something happened: no rest
  m.SetTitle("QOR5 - MOX");
  m.Idle();
  EXPECT_EQ(backend.Now(), 600000u);
  EXPECT_EQ(kit::test::ReadText(dir / "T.txt"), "QOR5 - MOX\n");
  // A key transition comes once the program has made a whole pass with the one before: two
  // calls of Idle; a loop that calls none gets the next after the patience.
  m.KeyEvent(30, true);
  m.KeyEvent(30, false);
  EXPECT_EQ(m.inputQueued(), 1u);
  m.Idle();
  EXPECT_EQ(m.inputQueued(), 1u);
  m.Idle();
  EXPECT_EQ(m.inputQueued(), 0u);
  EXPECT_LT(backend.Now(), 600000u + 1000);
  const std::uint64_t pressed = backend.Now();
  m.KeyEvent(31, true);
  m.KeyEvent(31, false);
  while (m.inputQueued() > 0) m.Poll();
  // The press a patience after the release handed over before it, its release one more.
  EXPECT_EQ(backend.Now(), pressed + 2 * Machine::kKeyPatience);
}

TEST(Machine, SpeakerChangesAreRecordedWithTheirTime) {
  HeadlessBackend backend;
  Machine m(backend);
  m.Microseconds(1000);
  m.Sound(440);
  m.Sound(440);
  m.Microseconds(3000);
  m.NoSound();
  ASSERT_EQ(backend.tones().size(), 2u);
  EXPECT_EQ(backend.tones()[0].at, 1000u);
  EXPECT_EQ(backend.tones()[0].hz, 440u);
  EXPECT_EQ(backend.tones()[1].at, 3000u);
  EXPECT_EQ(backend.tones()[1].hz, 0u);
}

}  // namespace
}  // namespace qor5

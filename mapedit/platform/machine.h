#pragma once
// The virtual PC the editor runs on: display adapter, keyboard with its interrupt, mouse
// driver, clock ticks, vertical retrace, PC speaker and the extended-memory driver. The
// editor is a polling program: every question it asks (a key waiting? a button down? the time?
// in retrace?) is a poll, at which the backend hands over due input. In a headless run each
// poll also moves the virtual clock on, so the program's own waiting loops run unchanged.
//
// A waiting loop of the program calls `Idle` once a pass: when nothing has happened since its
// last pass the backend may rest (a window waits for its events) until input comes, the next
// timed event, or a moment the program asked to be woken at (`WakeBy`).
//
// Input from the backend (key transitions, mouse buttons, moves, wheel turns) waits in one
// queue and reaches the keyboard and the mouse driver in the order it was made. A key
// transition, a button's press or release and a wheel turn each go once the program has been
// through a whole pass of its loop with the transition before (two calls of Idle since it
// came), or, in a loop that calls no Idle, once it has polled kKeyPatiencePolls times and
// kKeyPatience has passed. So every state of the keys and buttons lasts a whole pass: however
// quick a tap, the loop sees the key down in its key-state table and finds it in the buffer,
// in order; a quick Alt+X or Ctrl+Home still has its modifier down when the loop reads the
// key; a click is seen, after the keys typed before it. A pass polls far fewer times than the
// patience asks, so a pass that a loaded machine makes slow (the program waiting for a
// processor between two polls) is still one pass. A move goes as soon as what came before it
// has gone, except after a press, which is seen where it was made for a pass first; a move
// with a button down counts as a transition, so a drag's release is seen where it ended.
// Moves that wait together are one move, and so are wheel turns.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

#include "mapedit/platform/backend.h"
#include "mapedit/platform/display.h"
#include "mapedit/platform/keyboard_port.h"
#include "mapedit/platform/mouse_driver.h"

namespace qor5 {

class XmsDriver;

class Machine {
 public:
  // Clock ticks: 1193182 / 65536 (about 18.2) per second, counted from midnight.
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;
  // Vertical retrace: 70 per second, the retrace itself lasting about a millisecond.
  static constexpr std::uint64_t kRetracesPerSecond = 70;
  static constexpr std::uint64_t kRetraceMicroseconds = 1000;
  // Typematic: a held key repeats after half a second, about 11 times a second.
  static constexpr std::uint64_t kRepeatDelay = 500000;
  static constexpr std::uint64_t kRepeatPeriod = 91743;
  // In a loop that calls no Idle a key transition is followed by the next after this long and
  // this many polls.
  static constexpr std::uint64_t kKeyPatience = 100000;
  static constexpr std::uint64_t kKeyPatiencePolls = 1000;
  // Input beyond this many waiting is dropped, as a keyboard's own buffer would.
  static constexpr std::size_t kKeyQueueLimit = 256;
  // An idle pass rests at most this long when nothing else is due.
  static constexpr std::uint64_t kIdleRest = 500000;

  explicit Machine(Backend& backend, bool mousePresent = true);

  Display& display() { return display_; }
  const Display& display() const { return display_; }
  KeyboardPort& keyboard() { return keyboard_; }
  // Null when no mouse driver is installed.
  MouseDriver* mouse() { return mousePresent_ ? &mouse_ : nullptr; }
  const MouseDriver* mouse() const { return mousePresent_ ? &mouse_ : nullptr; }
  // Null when no extended-memory driver is installed.
  XmsDriver* xms() { return xms_; }
  void SetXms(XmsDriver* driver) { xms_ = driver; }
  Backend& backend() { return backend_; }

  // Switches the screen mode through the BIOS (display and mouse driver follow).
  bool SetBiosMode(std::uint8_t biosMode);

  // The clock as it stands, without a poll (for working out deadlines).
  std::uint64_t Now() const { return backend_.Now(); }

  // Polls. Each hands over due input before it answers.
  void Poll();
  std::uint64_t Microseconds(std::uint64_t waitingFor = 0);
  std::uint32_t Ticks();
  // The retrace state at this moment; the clock then moves on towards the next change.
  bool InRetrace();
  // A pass of a waiting loop is done. When nothing has happened since the previous call (no
  // input handed over, no key taken from the buffer) the backend rests until input comes or
  // `until`, the next timed event, or a WakeBy moment, whichever is first; otherwise this is
  // a poll.
  void Idle(std::uint64_t until);
  void Idle() { Idle(Now() + kIdleRest); }
  // The program wants to look again at `moment` (a repeat or a timeout of its own).
  void WakeBy(std::uint64_t moment) { wakeBy_ = std::min(wakeBy_, moment); }
  // Microseconds of `ticks` clock ticks (rounded up).
  static std::uint64_t TicksToMicroseconds(std::uint32_t ticks);

  // The PC speaker: a square wave of `hz`, or silence.
  void Sound(std::uint32_t hz);
  void NoSound() { Sound(0); }
  std::uint32_t sound() const { return soundHz_; }

  // Input from the backend. Key codes are set-1 make codes; positions are screen pixels of
  // the current mode (the mouse driver's own units are derived from them).
  void KeyEvent(std::uint8_t code, bool down);
  void MouseMoveTo(int x, int y);
  void MouseButton(int bit, bool down);
  // Wheel notches: `dy` towards the user (scrolling down) positive, `dx` to the right.
  void MouseWheel(int dx, int dy);
  // Input handed over but not yet given to the keyboard or the mouse driver.
  std::size_t inputQueued() const { return inputQueue_.size(); }
  // Screen pixel of the mouse driver's position.
  int PointerPixelX() const;
  int PointerPixelY() const;
  // The program moved the pointer (tells the backend so a real pointer can follow).
  void PointerMovedByProgram();

  // What the program shows is called (the window's title).
  void SetTitle(const std::string& title);
  const std::string& title() const { return title_; }

  // The picture as shown, with the pointer when it is shown and `withPointer` is set.
  void Render(Frame& frame, bool withPointer = true) const;
  bool InputExhausted() const { return backend_.InputExhausted(); }
  // The next moment the machine itself does something (a key repeat, the next waiting key
  // transition), so a virtual clock stops there; UINT64_MAX when nothing is due.
  std::uint64_t NextTimedEvent() const;

 private:
  struct Input {
    enum class Kind : std::uint8_t { kKey, kButton, kMove, kWheel } kind;
    int a, b;   // the key's code, the button's bit, the position, the wheel's notches
    bool down;  // a key or button
  };
  // After every poll: repeats of a held key, and the waiting input the program is ready for.
  void AfterPoll(std::uint64_t now);
  void Typematic(std::uint64_t now);
  void Queue(const Input& input);
  void DeliverInput(std::uint64_t now);
  bool InputDeliverable(std::uint64_t now) const;
  // The last transition has been seen for a whole pass, or the patience has passed in a loop
  // that calls no Idle.
  bool PassedSinceLast(std::uint64_t now) const {
    return idleCalls_ >= lastIdle_ + 2 || (polls_ >= lastPoll_ + kKeyPatiencePolls && now >= lastAt_ + kKeyPatience);
  }
  // Counts everything the program may want to act on: input handed over, keys it took.
  std::uint64_t Progress() const { return progress_ + keyboard_.taken(); }

  Backend& backend_;
  Display display_;
  KeyboardPort keyboard_;
  MouseDriver mouse_;
  bool mousePresent_;
  XmsDriver* xms_ = nullptr;
  std::uint32_t soundHz_ = 0;
  std::uint8_t repeatingKey_ = 0;
  std::uint64_t nextRepeat_ = 0;
  std::deque<Input> inputQueue_;
  std::uint64_t idleCalls_ = 0;
  std::uint64_t polls_ = 0;
  // When the last transition was given: the counts of Idle calls and polls, the time.
  std::uint64_t lastIdle_ = 0, lastPoll_ = 0, lastAt_ = 0;
  bool given_ = false;      // a transition has been given (the first goes at once)
  bool lastPress_ = false;  // the last transition was a button's press
  std::uint64_t progress_ = 0;
  std::uint64_t idleMark_ = 0;   // Progress() at the last Idle
  std::uint64_t wakeBy_ = UINT64_MAX;
  std::string title_;
};

}  // namespace qor5

#pragma once
// The editor's part of the event loop: the idle handler that runs on every pass with no menu
// open, and the map handler that gets the mouse buttons pressed below the menu bar and the
// keys that are no hot key. `RegisterMapEditing` sets both handlers and registers the
// editing, settings and display commands, which share the loop's paste preview.
//
// IdleHandler, in this order:
//   1. the screen blanker once the delay has passed without activity;
//   2. a mouse movement: activity, and the coordinates shown;
//   3. no button down: a drawing stroke ends;
//   4. the plane keys 1-6 (once per press);
//   5. Escape ends any mode (snap off, corners unset, the paste preview removed);
//   6. Enter in copy or block fill mode finishes the rectangle; the Enter key is taken out of
//      the keyboard buffer, so it does not also run the ENTER hot key;
//   7. the keys that move the view (kViewKeys: the arrows one cell, two in 640 x 480, a view
//      with Ctrl, to the map's edge with Ctrl and Alt; PgUp and PgDn a view; Home and End to
//      the left and right edge, with Ctrl to the top-left and bottom-right corner): with Ctrl
//      or right Shift down a key acts once per press, otherwise it repeats while held; the
//      mouse wheel scrolls up and down, with Shift (or tilted) sideways;
//   8. in paste mode the preview follows the mouse.
// The tables of these keys and of the mouse's actions are what the help screen lists.

#include <cstdint>
#include <memory>
#include <span>

#include "mapedit/ui/editor.h"
#include "mapedit/ui/map_view.h"

namespace qor5 {

class MainLoop;

// A key of the map view as the idle handler acts on it and the help screen lists it: the scan
// code, the modifiers it needs (the row needing the most of those held is the one that acts),
// the key's name and what it does.
struct MapKey {
  std::uint8_t code;
  bool ctrl, alt;
  const char* keys;
  const char* does;
  ScrollStep (*move)(MapEditor&);  // for the keys that move the view
};
// The keys that move the view, and the other keys the idle handler reads (plane keys, Escape
// and Enter of the modes; they have no `move`).
std::span<const MapKey> ViewKeys();
std::span<const MapKey> IdleKeys();
// What the mouse does on the map, as the map handler and the idle handler do it.
struct MouseAction {
  const char* what;
  const char* does;
};
std::span<const MouseAction> MouseActions();

class MainLoop {
 public:
  // A held arrow key repeats after this long, then at this period.
  static constexpr std::uint64_t kScrollRepeatDelayUs = 300000;
  static constexpr std::uint64_t kScrollRepeatPeriodUs = 30000;
  // Tones that mark an action done in no time last at least this long, so they are heard.
  static constexpr std::uint32_t kShortToneMs = 40;

  explicit MainLoop(Editor& editor) : editor_(editor) {}

  void IdleHandler();
  void MapHandler();

  // The paste preview (commands redraw or remove it).
  PastePreviewer& preview() { return preview_; }
  // The cell under the mouse (counted from the view's corner even off the map); true when it
  // is a cell of the map.
  bool PointerCell(CellPoint& cell);
  // After a command changed the mode: the map (without a preview that no longer applies) and
  // the status bar are drawn again.
  void ModeChanged();
  // Enter in copy or block fill mode (`ctrl`: a pattern fill): the copy is made, or the
  // rectangle filled, and drawn; nothing while the rectangle has no corners.
  void FinishRectangle(bool ctrl);

 private:
  void CheckBlanker();
  void PlaneKeys();
  void EscapeKey();
  void EnterKey();
  void ViewKeyHeld();
  void Wheel();
  void Scrolled(const ScrollStep& step);
  void FollowPaste();
  void Click(int buttons);
  // Drops a key waiting in the buffer unless it is a hot key (which the loop runs next).
  void DropKey();

  Editor& editor_;
  PastePreviewer preview_;
  int mouseX_ = -1, mouseY_ = -1;
  // The key that moved the view last (0 none), when it acts again, and whether it must be
  // released first.
  std::uint8_t scrollKey_ = 0;
  std::uint64_t nextScroll_ = 0;
  bool scrollNeedsRelease_ = false;
};

// A tone for as long as the mouse buttons stay down.
void ToneUntilRelease(Ui& ui, std::uint32_t hz);

// Sets the editor's idle and map handlers and registers the commands of map editing (modes,
// undo, tile search, tile screen, info value), of the settings and display (video modes,
// memory, status bar, launch name and parameters, launch icon, background colour, grid, snap,
// paste overlay).
void RegisterMapEditing(Editor& editor);

}  // namespace qor5

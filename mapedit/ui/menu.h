#pragma once
// The pull-down menu bar on the top text row and the event loop that drives the editor.
//
// The bar shows each menu's title; pressing a mouse button on a title opens its pull-down
// (the screen under it saved on the background stack), moving with the button held
// highlights the item under the pointer, and releasing chooses it: the item flashes, the
// menu closes and its command runs. While a menu is open Up and Down move the highlight,
// Left and Right open the neighbouring menus and Enter chooses. With no menu open a key is a
// hot key when an item has its scan code (and its modifier key is down, if it has one); the
// first such item in menu order runs. Everything else (buttons below the bar, keys that are
// no hot key) goes to the map handler, and on every pass with no menu open the idle handler
// runs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mapedit/ui/keyboard.h"
#include "mapedit/ui/mouse.h"
#include "mapedit/ui/screen.h"

namespace qor5 {

// A command of a menu item: a function of no arguments. An empty one is a separator line.
using MenuCommand = std::function<void()>;

// Modifier scan codes of hot keys.
namespace key_modifier {
constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kCtrl = 29;
constexpr std::uint8_t kAlt = 56;
}  // namespace key_modifier

struct MenuItem {
  std::string text;
  MenuCommand command;                           // empty: a separator, choosing it does nothing
  std::uint8_t modifier = key_modifier::kNone;   // 0, 29 (Ctrl) or 56 (Alt)
  std::uint8_t key = 0;                          // the hot key's scan code, 0 for none
};

// A menu without items ends the bar: it and the menus after it are not shown.
struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

class MenuBar {
 public:
  using Handler = std::function<void()>;

  MenuBar(Screen& screen, Mouse& mouse, Keyboard& keyboard) : screen_(screen), mouse_(mouse), keyboard_(keyboard) {}

  // Installs the menus and draws the bar over a cleared screen, in the columns of the
  // current video mode; with `withMouse` the mouse is initialised. No menu is open
  // afterwards. Call it again after a video mode change or a screen that cleared the display.
  void MenuBarInit(std::vector<Menu> menus, bool withMouse);
  // Draws the installed bar again over a cleared screen.
  void DrawMenuBar();

  // Runs the editor: passes of the loop below for ever. Commands end the program (through
  // Quit); the platform may end it too (a closed window, a script that ran out).
  [[noreturn]] void EventLoop(const Handler& mapHandler, const Handler& idleHandler);
  // One pass of the event loop: the pointer shown, the idle handler when no menu is open, the
  // mouse buttons (press, hold, release), then a waiting key.
  void Pass(const Handler& mapHandler, const Handler& idleHandler);

  // The item a key with this scan code runs as its hot key with the modifiers now down (the
  // first in menu order), or null when the key is no hot key.
  const MenuItem* HotKeyItem(std::uint8_t code);
  // Keys that run a command without an item in the menus (their text says what they do). One
  // with a modifier is looked for before the menus, so that Ctrl-S is not the S of an item
  // without a modifier; one without after them. They stay through MenuBarInit.
  void SetExtraKeys(std::vector<MenuItem> keys) { extraKeys_ = std::move(keys); }
  const std::vector<MenuItem>& extraKeys() const { return extraKeys_; }

  // The state, for commands and tests. Menus and items are counted from 1; 0 is none.
  const std::vector<Menu>& menus() const { return menus_; }
  int shownMenus() const { return shown_; }
  int openMenu() const { return open_; }
  int highlightedItem() const { return highlighted_; }
  int titleColumn(int menu) const { return layout_[static_cast<std::size_t>(menu - 1)].column; }
  int titleWidth(int menu) const { return layout_[static_cast<std::size_t>(menu - 1)].width; }
  // The open pull-down's left column and width in character cells (frame included).
  int boxLeft() const { return boxLeft_; }
  int boxWidth() const { return boxWidth_; }
  // The pull-down's lines as it draws them: frame glyph, item text, hot key, frame glyph.
  std::vector<std::string> PullDownLines(int menu) const;

 private:
  struct TitleLayout {
    int column = 0;
    int width = 0;       // title length + 2 (less when cut at the right edge)
    int widestItem = 0;  // the widest item text + 1
  };

  int TitleAt(int x, int y) const;
  void OpenMenu(int menu);
  void CloseMenu();
  void Highlight(int item);
  void PrintItem(int item, bool inverse);
  // Flashes the highlighted item and closes the menu; returns the item's command.
  MenuCommand Choose();
  void Track(int x, int y);
  void Key(KeyWord key, const Handler& mapHandler);

  Screen& screen_;
  Mouse& mouse_;
  Keyboard& keyboard_;
  std::vector<Menu> menus_;
  std::vector<MenuItem> extraKeys_;
  std::vector<TitleLayout> layout_;
  int columns_ = 40;
  int shown_ = 0;
  int open_ = 0;
  int highlighted_ = 0;
  int boxLeft_ = 0, boxWidth_ = 0;
  std::vector<std::string> openLines_;
  int buttonState_ = 0;
  int trackedX_ = -1, trackedY_ = -1;
};

}  // namespace qor5

/*
 * Draws the title bar and runs its pull-downs from a polled loop. Pass samples the mouse, then one
 * waiting key. A press on a title opens a menu and a release or Enter closes it, so the keys that
 * steer an open menu act while the button is held. OpenMenu stores the box's lines and position
 * for Track, Key and Choose, which share one highlight. Commands run only with no menu open,
 * because they may replace the menus or redraw the screen.
 */
#include "mapedit/ui/menu.h"

#include <algorithm>

#include "mapedit/core/font.h"
#include "mapedit/ui/keyname.h"

namespace qor5 {
namespace {

// The pull-down's row of the item under a pointer at pixel row y.
int ItemRow(int y) { return y / 8; }

}  // namespace

void MenuBar::MenuBarInit(std::vector<Menu> menus, bool withMouse) {
  menus_ = std::move(menus);
  // Cutting the list at the first menu without items leaves only non-empty menus, which OpenMenu's
  // front() and the highlight of item 1 rely on.
  auto end = std::find_if(menus_.begin(), menus_.end(), [](const Menu& m) { return m.items.empty(); });
  menus_.erase(end, menus_.end());
  DrawMenuBar();
  if (withMouse) mouse_.MouseInit(screen_.videoMode());
}

void MenuBar::DrawMenuBar() {
  columns_ = screen_.columns();
  // The clear below wipes an open pull-down, so it is just forgotten. With the history at 0, a
  // button still held counts as a new press on the next pass.
  open_ = highlighted_ = 0;
  buttonState_ = 0;
  screen_.ClearScreen();
  screen_.TextInverse = false;
  screen_.FillChars(0, 0, columns_ - 1, 0, ' ');
  layout_.assign(menus_.size(), {});
  shown_ = 0;
  int col = 0;
  for (std::size_t m = 0; m < menus_.size() && col < columns_; ++m) {
    std::string title = " " + menus_[m].title + " ";
    bool cut = col + static_cast<int>(title.size()) > columns_;
    // A title that runs past the edge is cut and ends the bar: at column 36 of 40, an 8-character
    // title keeps 4 and later menus are not shown.
    if (cut) title.resize(static_cast<std::size_t>(columns_ - col));
    layout_[m].column = col;
    layout_[m].width = static_cast<int>(title.size());
    screen_.PrintAt(col, 0, title);
    col += layout_[m].width;
    ++shown_;
    if (cut) break;
  }
  screen_.ClearPixelRow(7);
  for (std::size_t m = 0; m < menus_.size(); ++m) {
    std::size_t widest = 0;
    for (const MenuItem& item : menus_[m].items) widest = std::max(widest, item.text.size());
    layout_[m].widestItem = static_cast<int>(widest) + 1;
  }
}

std::vector<std::string> MenuBar::PullDownLines(int menu) const {
  const Menu& m = menus_[static_cast<std::size_t>(menu - 1)];
  // Room for the frame glyph, the widest text and one blank: a widest text of 8 gives 10, so the
  // hot keys start in one column.
  const auto pad = static_cast<std::size_t>(layout_[static_cast<std::size_t>(menu - 1)].widestItem + 1);
  std::vector<std::string> lines;
  std::size_t longest = 0;
  for (const MenuItem& item : m.items) {
    std::string line = static_cast<char>(glyph::kFrameLeft) + item.text;
    if (line.size() < pad) line.resize(pad, ' ');
    if (item.modifier == key_modifier::kAlt) line += " ALT-";
    if (item.modifier == key_modifier::kCtrl) line += "CTRL-";
    line += KeyName(item.key);
    longest = std::max(longest, line.size());
    lines.push_back(std::move(line));
  }
  for (std::string& line : lines) {
    line.resize(longest, ' ');
    line += static_cast<char>(glyph::kFrameRight);
  }
  return lines;
}

int MenuBar::TitleAt(int x, int y) const {
  // Titles are 8 pixels high, but 3 more rows count. With no menu open Pass sends a press at row 8
  // or below to the map, so the margin only matters while a menu is open.
  if (y > 10) return 0;
  for (int m = 0; m < shown_; ++m) {
    const TitleLayout& t = layout_[static_cast<std::size_t>(m)];
    if (x >= t.column * 8 && x < (t.column + t.width) * 8) return m + 1;
  }
  return 0;
}

void MenuBar::OpenMenu(int menu) {
  openLines_ = PullDownLines(menu);
  const TitleLayout& t = layout_[static_cast<std::size_t>(menu - 1)];
  boxWidth_ = static_cast<int>(openLines_.front().size());
  boxLeft_ = t.column;
  // A box reaching the right edge moves left and leaves the last column free: 15 wide at column 28
  // of 40, it goes to 24 and covers 24 to 38.
  if (boxLeft_ + boxWidth_ >= columns_) boxLeft_ = std::max(0, columns_ - 1 - boxWidth_);
  const int count = static_cast<int>(openLines_.size());
  screen_.SaveBackground(boxLeft_ * 8, 0, boxWidth_ * 8, count * 8 + 16);
  // The title in inverse (only what the bar shows of it, when it was cut at the edge).
  const std::string& title = menus_[static_cast<std::size_t>(menu - 1)].title;
  screen_.PrintAt(t.column + 1, 0, std::string_view(title).substr(0, static_cast<std::size_t>(std::max(0, t.width - 1))),
                  true);
  for (int i = 0; i < count; ++i) screen_.PrintAt(boxLeft_, i + 1, openLines_[static_cast<std::size_t>(i)]);
  std::string bottom(static_cast<std::size_t>(boxWidth_), static_cast<char>(glyph::kFrameBottom));
  bottom.front() = static_cast<char>(glyph::kFrameBottomLeft);
  bottom.back() = static_cast<char>(glyph::kFrameBottomRight);
  screen_.PrintAt(boxLeft_, count + 1, bottom);
  open_ = menu;
  highlighted_ = 0;
}

void MenuBar::CloseMenu() {
  if (!open_) return;
  screen_.RestoreBackground();
  open_ = highlighted_ = 0;
}

void MenuBar::PrintItem(int item, bool inverse) {
  const std::string& line = openLines_[static_cast<std::size_t>(item - 1)];
  screen_.PrintAt(boxLeft_ + 1, item, std::string_view(line).substr(1, line.size() - 2), inverse);
}

void MenuBar::Highlight(int item) {
  if (item == highlighted_) return;
  if (highlighted_) PrintItem(highlighted_, false);
  highlighted_ = item;
  if (item) PrintItem(item, true);
}

MenuCommand MenuBar::Choose() {
  MenuCommand command;
  if (highlighted_) {
    bool inverse = true;
    for (int i = 0; i < 10; ++i) {
      inverse = !inverse;
      PrintItem(highlighted_, inverse);
      screen_.WaitRetrace(3);
    }
    // Copied before CloseMenu zeroes the two numbers that index it. Without a highlight the
    // command stays empty.
    command = menus_[static_cast<std::size_t>(open_ - 1)].items[static_cast<std::size_t>(highlighted_ - 1)].command;
  }
  CloseMenu();
  return command;
}

void MenuBar::Track(int x, int y) {
  int title = TitleAt(x, y);
  if (title && title != open_) {
    CloseMenu();
    OpenMenu(title);
    return;
  }
  const int count = static_cast<int>(openLines_.size());
  int col = x / 8, row = ItemRow(y);
  if (col >= boxLeft_ && col < boxLeft_ + boxWidth_ && row >= 1 && row <= count)
    Highlight(row);
  else
    Highlight(0);
}

void MenuBar::Key(KeyWord key, const Handler& mapHandler) {
  const std::uint8_t code = ScanOf(key);
  if (open_) {
    // Taken before anything runs, so a command that reads keys does not get the one that chose it.
    keyboard_.TakeKey();
    const int count = static_cast<int>(openLines_.size());
    switch (code) {
      case scan::kEnter:
        if (MenuCommand command = Choose()) command();
        break;
      case scan::kUp:
        if (highlighted_) Highlight(highlighted_ == 1 ? count : highlighted_ - 1);
        break;
      case scan::kDown:
        if (highlighted_) Highlight(highlighted_ == count ? 1 : highlighted_ + 1);
        break;
      case scan::kLeft:
      case scan::kRight: {
        // Wraps round the shown menus only: with 5 shown, Left from 1 opens 5. Item 1 is then
        // highlighted because Up and Down do nothing without a highlight.
        int next = code == scan::kLeft ? (open_ == 1 ? shown_ : open_ - 1) : (open_ == shown_ ? 1 : open_ + 1);
        CloseMenu();
        OpenMenu(next);
        Highlight(1);
        break;
      }
      default:
        break;
    }
    return;
  }
  if (const MenuItem* item = HotKeyItem(code)) {
    // The command may change the menus; it runs from a copy.
    MenuCommand command = item->command;
    if (command) command();
    // The key is still queued while the command runs; left there, it would run the command again
    // on the next pass.
    if (keyboard_.KeyWaiting()) keyboard_.TakeKey();
    return;
  }
  mapHandler();
}

const MenuItem* MenuBar::HotKeyItem(std::uint8_t code) {
  auto matches = [&](const MenuItem& item) {
    if (item.key == 0 || item.key != code) return false;
    // An item without a modifier matches even while Ctrl or Alt is down, so the order of the three
    // searches below decides which item wins.
    return item.modifier == key_modifier::kNone || keyboard_.KeyDown(item.modifier);
  };
  for (const MenuItem& item : extraKeys_)
    if (item.modifier != key_modifier::kNone && matches(item)) return &item;
  for (const Menu& menu : menus_)
    for (const MenuItem& item : menu.items)
      if (matches(item)) return &item;
  for (const MenuItem& item : extraKeys_)
    if (item.modifier == key_modifier::kNone && matches(item)) return &item;
  return nullptr;
}

void MenuBar::Pass(const Handler& mapHandler, const Handler& idleHandler) {
  mouse_.MouseShow();
  const bool pressed = (mouse_.MouseButtons() & 3) != 0;
  int x = 0, y = 0;
  mouse_.MousePosition(x, y);
  screen_.TextCol = 0;
  screen_.TextRow = 3;
  if (!open_) idleHandler();
  // The last two samples as bits, older one first: a click gives 1 (pressed), 3 for as long as it
  // is held, 2 (released), then 0. The % 4 drops older samples.
  buttonState_ = (buttonState_ * 2 + (pressed ? 1 : 0)) % 4;
  switch (buttonState_) {
    case 1:  // just pressed
      if (!open_ && y >= 8) {
        mapHandler();
      } else if (int title = TitleAt(x, y); title && title != open_) {
        CloseMenu();
        OpenMenu(title);
      }
      trackedX_ = x, trackedY_ = y;
      break;
    case 3:  // held: the open menu follows the pointer when it moves, so a key's change
             // of menu or highlight stays until the pointer goes somewhere else
      if (!open_) {
        mapHandler();
      } else if (x != trackedX_ || y != trackedY_) {
        trackedX_ = x, trackedY_ = y;
        Track(x, y);
      }
      break;
    case 2:  // just released
      if (!open_) {
        mapHandler();
      } else {
        // The pointer is not looked at again on release: the highlight left by the last move or
        // key decides, and with none the menu just closes.
        MenuCommand command = Choose();
        highlighted_ = 0;
        if (command) command();
      }
      break;
    default:
      break;
  }
  if (auto key = keyboard_.KeyWaiting()) Key(*key, mapHandler);
}

void MenuBar::EventLoop(const Handler& mapHandler, const Handler& idleHandler) {
  for (;;) {
    Pass(mapHandler, idleHandler);
    keyboard_.machine().Idle();
  }
}

}  // namespace qor5

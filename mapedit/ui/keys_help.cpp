#include "mapedit/ui/keys_help.h"

#include <algorithm>

#include "mapedit/ui/keyname.h"
#include "mapedit/ui/main_loop.h"

namespace qor5 {
namespace {

constexpr std::size_t kKeyColumn = 15;
constexpr const char* kTitle = "KEYS AND MOUSE ACTIONS";
constexpr const char* kHint = "Arrows, PgUp, PgDn, wheel; ESC: back";

// A hot key as the pull-downs show it: "ALT-S", "CTRL-Z", "F9".
std::string HotKeyName(const MenuItem& item) {
  std::string name = item.modifier == key_modifier::kAlt ? "ALT-" : item.modifier == key_modifier::kCtrl ? "CTRL-" : "";
  return name + KeyName(item.key);
}

class Lines {
 public:
  explicit Lines(int width) : width_(static_cast<std::size_t>(std::max(width, 20))) {}

  void Heading(const std::string& text) {
    if (!lines_.empty()) lines_.emplace_back();
    lines_.push_back(text);
  }
  // The key in its column, what it does beside it, wrapped at blanks into the same column. The
  // same entry twice running (a key of two places, as + and the keypad's +) is shown once.
  void Entry(const std::string& keys, const std::string& does) {
    if (keys == lastKeys_ && does == lastDoes_) return;
    lastKeys_ = keys, lastDoes_ = does;
    std::string line = keys;
    if (line.size() >= kKeyColumn) {
      Add(line);
      line.clear();
    }
    line.resize(kKeyColumn, ' ');
    std::string rest = does;
    while (!rest.empty()) {
      const std::size_t room = width_ - kKeyColumn;
      std::size_t take = rest.size();
      if (take > room) {
        take = rest.rfind(' ', room);
        if (take == std::string::npos || take == 0) take = room;
      }
      Add(line + rest.substr(0, take));
      rest = rest.substr(take);
      rest.erase(0, rest.find_first_not_of(' '));
      line = std::string(kKeyColumn, ' ');
    }
  }
  // A paragraph of its own in the text's column, a blank line above and below.
  void Note(const std::string& text) {
    lines_.emplace_back();
    Entry("", text);
    lines_.emplace_back();
  }
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  void Add(const std::string& line) { lines_.push_back(line); }

  std::string lastKeys_, lastDoes_;
  std::size_t width_;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> KeysHelpLines(const MenuBar& bar, int width) {
  Lines out(width);
  out.Heading("ON THE MAP");
  for (const MapKey& k : ViewKeys()) out.Entry(k.keys, k.does);
  out.Note("in 640x480 an arrow moves two cells; held, a key repeats, with Ctrl or right Shift it acts once");
  for (const MapKey& k : IdleKeys()) out.Entry(k.keys, k.does);
  out.Heading("THE MOUSE");
  for (const MouseAction& m : MouseActions()) out.Entry(m.what, m.does);
  out.Heading("KEYS");
  for (const MenuItem& item : bar.extraKeys()) out.Entry(HotKeyName(item), item.text);
  for (const Menu& menu : bar.menus()) {
    bool any = false;
    for (const MenuItem& item : menu.items) {
      if (item.key == 0 || !item.command) continue;
      if (!any) {
        std::string title = menu.title;
        title.erase(0, title.find_first_not_of(' '));
        out.Heading("MENU " + title.substr(0, title.find_last_not_of(' ') + 1));
      }
      any = true;
      out.Entry(HotKeyName(item), item.text);
    }
  }
  return out.Take();
}

void ShowKeysHelp(Editor& editor) {
  Ui& ui = editor.ui;
  Screen& s = ui.screen;
  Keyboard& keys = ui.keyboard;
  const int width = s.columns() - 2, height = s.rows() - 2;
  const std::vector<std::string> lines = KeysHelpLines(ui.menuBar, width);
  const int shown = height - 2;  // the title and the hint take a row each
  const int last = std::max(0, static_cast<int>(lines.size()) - shown);
  ui.mouse.MouseHide();
  s.ClearScreen();
  s.DrawWindow(0, 0, s.columns() - 1, s.rows() - 1);
  s.PrintAt(1, 1, kTitle, true);
  s.PrintAt(1, s.rows() - 2, kHint);
  int first = -1;
  auto draw = [&](int to) {
    to = std::clamp(to, 0, last);
    if (to == first) return;
    first = to;
    for (int r = 0; r < shown; ++r) {
      const std::size_t at = static_cast<std::size_t>(first + r);
      std::string line = at < lines.size() ? lines[at] : std::string();
      line.resize(static_cast<std::size_t>(width), ' ');
      s.PrintAt(1, 2 + r, line);
    }
  };
  draw(0);
  // The F1 that opened the page, held, would repeat: the page takes keys once it is up, and
  // the F1 that closes it is up again before the command ends, so that it opens nothing.
  keys.WaitRelease(scan::kF1);
  keys.ClearKeys();
  ui.mouse.TakeWheel();
  for (;;) {
    ui.machine.Idle();
    if (const Mouse::Wheel w = ui.mouse.TakeWheel(); w.y != 0) draw(first + 2 * w.y);
    const auto key = keys.TakeKey();
    if (!key) continue;
    const std::uint8_t code = ScanOf(*key);
    if (code == scan::kEsc || code == scan::kF1) break;
    switch (code) {
      case scan::kUp: draw(first - 1); break;
      case scan::kDown: draw(first + 1); break;
      case scan::kPageUp: draw(first - shown); break;
      case scan::kPageDown: draw(first + shown); break;
      case scan::kHome: draw(0); break;
      case scan::kEnd: draw(last); break;
      default: break;
    }
  }
  keys.WaitRelease(scan::kEsc);
  editor.RedrawAll();
  ui.mouse.MouseShow();
  keys.WaitRelease(scan::kF1);
  keys.ClearKeys();
}

}  // namespace qor5

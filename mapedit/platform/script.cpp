/*
 * Turns the text of an input script into a list of timed events; it only records them and performs
 * none. ParseScript cuts the text into lines and hands them in order to one Parser, which keeps
 * the line number, the running time and the script being built. Events are stamped with the
 * running time, which moves forward only for waits, key presses, typed characters and clicks, so
 * other commands in a row share one moment. The first bad line ends the parsing with a ScriptError
 * that names the file and line.
 */
#include "mapedit/platform/script.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>

#include "mapedit/platform/mouse_driver.h"
#include "mapedit/platform/scancodes.h"

namespace qor5 {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // Without the cast, a char with a negative value would be undefined input for tolower.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Accepts a decimal number only if it fills the whole word: "12x", "+5", an empty string and a
// value too large for long long give nullopt. "-5" is accepted, so callers check the range
// themselves.
std::optional<long long> Number(const std::string& s) {
  long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Without slashes, backslashes, colons or a leading dot, a name cannot lead into another
// directory. The limit of 64 is checked before any extension is added.
bool ValidShotName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

class Parser {
 public:
  explicit Parser(const std::string& fileName) : fileName_(fileName) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw ScriptError(fileName_ + " line " + std::to_string(line_) + ": " + what);
  }

  std::uint8_t Key(const std::string& name) const {
    auto code = scan::CodeByName(name);
    if (!code) Fail("unknown key \"" + name + "\"");
    return *code;
  }

  int Button(const std::string& name) const {
    std::string b = Lower(name);
    if (b == "left") return MouseDriver::kLeft;
    if (b == "right") return MouseDriver::kRight;
    if (b == "middle") return MouseDriver::kMiddle;
    Fail("unknown mouse button \"" + name + "\" (left, right or middle)");
  }

  int Coordinate(const std::string& s) const {
    auto v = Number(s);
    if (!v || *v < 0 || *v > 4095) Fail("bad coordinate \"" + s + "\"");
    return static_cast<int>(*v);
  }

  // Callers that need a name or the pointer flag set them on events.back() straight afterwards.
  void Add(ScriptEvent::Kind kind, int a = 0, int b = 0) {
    ScriptEvent e;
    e.at = time_;
    e.kind = kind;
    e.a = a;
    e.b = b;
    e.line = line_;
    script_.events.push_back(std::move(e));
  }

  // Keys go down in the order given and come up in reverse, so LSHIFT+A gives LSHIFT down, A down,
  // A up, LSHIFT up. The next action starts kPressStepUs after this one began, not after the keys
  // are released.
  void Press(const std::vector<std::uint8_t>& keys) {
    for (auto k : keys) Add(ScriptEvent::Kind::KeyDown, k);
    std::uint64_t start = time_;
    time_ += kPressHoldUs;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) Add(ScriptEvent::Kind::KeyUp, *it);
    time_ = start + kPressStepUs;
  }

  void Line(std::string_view text) {
    // Counted before blank lines and # comments are skipped, so that messages give the line number
    // an editor shows.
    ++line_;
    std::vector<std::string> w = Words(text);
    if (w.empty() || w[0][0] == '#') return;
    std::string cmd = Lower(w[0]);
    // The limits count the arguments without the command word itself.
    auto need = [&](std::size_t min, std::size_t max) {
      if (w.size() - 1 < min || w.size() - 1 > max) Fail("wrong number of arguments for \"" + w[0] + "\"");
    };
    if (cmd == "wait") {
      need(1, 1);
      auto ms = Number(w[1]);
      // The longest single wait is one day. The running time is in microseconds, so "wait 250"
      // adds 250000.
      if (!ms || *ms < 0 || *ms > 86400000) Fail("bad time \"" + w[1] + "\" (milliseconds)");
      time_ += static_cast<std::uint64_t>(*ms) * 1000;
    } else if (cmd == "down" || cmd == "up") {
      need(1, 1);
      Add(cmd == "down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, Key(w[1]));
    } else if (cmd == "press" || cmd == "key") {
      need(1, 1);
      std::vector<std::uint8_t> keys;
      std::string combo = w[1];
      std::size_t start = 0;
      // Splits the combination at its plus signs. "LSHIFT++" gives LSHIFT and then "+", while
      // "LSHIFT+" leaves an empty last part and fails, as does the doubled plus in "A++B".
      for (;;) {
        std::size_t plus = combo.find('+', start);
        // A lone "+" (or a trailing one) names the plus key itself.
        if (plus == start && plus + 1 == combo.size()) plus = std::string::npos;
        std::string part = combo.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (part.empty()) Fail("bad key combination \"" + combo + "\"");
        keys.push_back(Key(part));
        if (plus == std::string::npos) break;
        start = plus + 1;
      }
      Press(keys);
    } else if (cmd == "type") {
      // The raw line is used instead of the split words, so that spaces in the text survive. Only
      // one blank after the command is dropped: with two, the second is typed.
      std::size_t at = text.find_first_not_of(" \t");
      at = text.find_first_of(" \t", at);
      std::string_view rest = at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
      if (rest.empty()) Fail("nothing to type");
      for (char c : rest) {
        auto stroke = scan::StrokeForChar(c);
        if (!stroke) Fail(std::string("cannot type the character '") + c + "'");
        // Shift is pressed and released anew for each character that needs it.
        if (stroke->shift)
          Press({scan::kLeftShift, stroke->code});
        else
          Press({stroke->code});
      }
    } else if (cmd == "move") {
      need(2, 2);
      Add(ScriptEvent::Kind::MouseMove, Coordinate(w[1]), Coordinate(w[2]));
    } else if (cmd == "mousedown" || cmd == "mouseup") {
      need(0, 1);
      int b = w.size() > 1 ? Button(w[1]) : MouseDriver::kLeft;
      Add(cmd == "mousedown" ? ScriptEvent::Kind::ButtonDown : ScriptEvent::Kind::ButtonUp, b);
    } else if (cmd == "click") {
      need(0, 3);
      std::size_t next = 1;
      int b = MouseDriver::kLeft;
      // A first argument that does not begin with a digit is taken as the button. "click 10 20"
      // leaves `next` at 1 with two words to go, so it moves there and presses left; "click right"
      // leaves none and clicks where the pointer is; "click 10" fails.
      if (w.size() > 1 && !std::isdigit(static_cast<unsigned char>(w[1][0]))) b = Button(w[next++]);
      if (w.size() - next == 2) {
        Add(ScriptEvent::Kind::MouseMove, Coordinate(w[next]), Coordinate(w[next + 1]));
      } else if (w.size() != next) {
        Fail("click takes a button and optionally X Y");
      }
      // A move given with the click has the same time as the button press and comes before it in
      // the list, so the list order must be kept.
      Add(ScriptEvent::Kind::ButtonDown, b);
      std::uint64_t start = time_;
      time_ += kPressHoldUs;
      Add(ScriptEvent::Kind::ButtonUp, b);
      time_ = start + kPressStepUs;
    } else if (cmd == "wheel") {
      need(1, 2);
      const std::string way = Lower(w[1]);
      int notches = 1;
      if (w.size() > 2) {
        auto n = Number(w[2]);
        if (!n || *n < 1 || *n > 100) Fail("bad number of wheel notches \"" + w[2] + "\" (1 to 100)");
        notches = static_cast<int>(*n);
      }
      // Positive counts mean down in `b` and right in `a`: "wheel up 3" is stored as a = 0, b =
      // -3.
      if (way == "down")
        Add(ScriptEvent::Kind::Wheel, 0, notches);
      else if (way == "up")
        Add(ScriptEvent::Kind::Wheel, 0, -notches);
      else if (way == "right")
        Add(ScriptEvent::Kind::Wheel, notches, 0);
      else if (way == "left")
        Add(ScriptEvent::Kind::Wheel, -notches, 0);
      else
        Fail("the wheel turns up, down, left or right, not \"" + w[1] + "\"");
    } else if (cmd == "shot" || cmd == "screenshot") {
      need(1, 2);
      std::string name = w[1];
      if (!ValidShotName(name)) Fail("screenshot names are plain file names (letters, digits, . _ -)");
      // A name with a dot anywhere is kept as it is: "menu" becomes "menu.png", but "menu.v2" gets
      // no extension.
      if (name.find('.') == std::string::npos) name += ".png";
      bool pointer = true;
      if (w.size() > 2) {
        if (Lower(w[2]) != "nopointer") Fail("unknown screenshot option \"" + w[2] + "\"");
        pointer = false;
      }
      Add(ScriptEvent::Kind::Screenshot);
      script_.events.back().name = name;
      script_.events.back().pointer = pointer;
    } else if (cmd == "text" || cmd == "title") {
      need(1, 1);
      std::string name = w[1];
      if (!ValidShotName(name)) Fail("text file names are plain file names (letters, digits, . _ -)");
      if (name.find('.') == std::string::npos) name += ".txt";
      Add(cmd == "text" ? ScriptEvent::Kind::Text : ScriptEvent::Kind::Title);
      script_.events.back().name = name;
    } else if (cmd == "nomouse") {
      need(0, 0);
      // Holds for the whole script, wherever the line stands, since it sets a flag and adds no
      // event.
      script_.mouse = false;
    } else if (cmd == "clock") {
      need(1, 1);
      int h = 0, m = 0, s = 0;
      char c1 = 0, c2 = 0;
      std::istringstream in(w[1]);
      in >> h >> c1 >> m;
      if (in.peek() == ':') in >> c2 >> s;
      if (!in || c1 != ':' || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || !in.eof())
        Fail("bad time of day \"" + w[1] + "\" (HH:MM or HH:MM:SS)");
      // Sets the time of day at the start without moving the running time; a later clock line
      // replaces an earlier one. 08:30:15 is 30615 seconds, stored as 30615000.
      script_.startTimeOfDayMs = (static_cast<std::uint64_t>(h) * 3600 + m * 60 + s) * 1000;
    } else {
      Fail("unknown command \"" + w[0] + "\"");
    }
  }

  // Moves the script out, so call it once, after the last line.
  Script Take() { return std::move(script_); }

 private:
  std::string fileName_;
  int line_ = 0;
  // Microseconds since the start of the script.
  std::uint64_t time_ = 0;
  Script script_;
};

}  // namespace

Script ParseScript(std::string_view text, const std::string& fileName) {
  Parser parser(fileName);
  // Lines end in LF, CR LF or a CR alone, as editors on any system write them.
  std::size_t start = 0;
  // With <=, a text that ends in a line break yields one more, empty line, which Line ignores. For
  // "a\r\nb" the starts are 0 and 3, then 5, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    parser.Line(text.substr(start, end - start));
    // CR LF is skipped as a pair; taken singly, it would count as two lines and put the line
    // numbers in messages out.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return parser.Take();
}

}  // namespace qor5

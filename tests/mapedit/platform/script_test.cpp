// Reading event scripts: times, key names and combinations, mouse commands, screenshots,
// settings, and clear errors with the line number.

#include "mapedit/platform/script.h"

#include <gtest/gtest.h>

namespace qor5 {
namespace {

using Kind = ScriptEvent::Kind;

// A running clock carries from command to command. A press, a click or a typed letter holds its
// key or button for 50 ms and leaves another 50 ms before the next command, while down, up, move,
// mousedown and mouseup take no time.
TEST(Script, CommandsBecomeTimedEvents) {
  // The last line ends in CR LF, so the name check on the second screenshot also shows that the CR
  // does not become part of the file name.
  Script s = ParseScript(
      "# a comment\n"
      "\n"
      "wait 250\n"
      "press ALT+S\n"
      "down #57\n"
      "up $39\n"
      "move 10 20\n"
      "click right 5 6\n"
      "mousedown\n"
      "mouseup middle\n"
      "type aB\n"
      "shot first nopointer\n"
      "wait 1000\n"
      "screenshot second.png\r\n",
      "T.SCR");
  // Times are in microseconds: wait 250 gives 250000, ALT+S goes down there and up at 300000, and
  // the next command starts at 350000. Combined keys are let go in the reverse order of pressing.
  // #57 is decimal and $39 hexadecimal for the same key, and the capital B is key 48 pressed while
  // shift, key 42, is down.
  struct Expect {
    std::uint64_t at;
    Kind kind;
    int a, b;
  } expected[] = {
      {250000, Kind::KeyDown, 56, 0},  {250000, Kind::KeyDown, 31, 0}, {300000, Kind::KeyUp, 31, 0},
      {300000, Kind::KeyUp, 56, 0},    {350000, Kind::KeyDown, 57, 0}, {350000, Kind::KeyUp, 57, 0},
      {350000, Kind::MouseMove, 10, 20}, {350000, Kind::MouseMove, 5, 6}, {350000, Kind::ButtonDown, 2, 0},
      {400000, Kind::ButtonUp, 2, 0},  {450000, Kind::ButtonDown, 1, 0}, {450000, Kind::ButtonUp, 4, 0},
      {450000, Kind::KeyDown, 30, 0},  {500000, Kind::KeyUp, 30, 0},   {550000, Kind::KeyDown, 42, 0},
      {550000, Kind::KeyDown, 48, 0},  {600000, Kind::KeyUp, 48, 0},   {600000, Kind::KeyUp, 42, 0},
      {650000, Kind::Screenshot, 0, 0}, {1650000, Kind::Screenshot, 0, 0},
  };
  // The counts must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(s.events.size(), std::size(expected));
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    EXPECT_EQ(s.events[i].at, expected[i].at) << i;
    EXPECT_EQ(s.events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(s.events[i].a, expected[i].a) << i;
    EXPECT_EQ(s.events[i].b, expected[i].b) << i;
  }
  // A name without an extension gets .png, while second.png below stays as written.
  EXPECT_EQ(s.events[18].name, "first.png");
  EXPECT_FALSE(s.events[18].pointer);
  EXPECT_EQ(s.events[19].name, "second.png");
  EXPECT_TRUE(s.events[19].pointer);
  EXPECT_EQ(s.events[12].line, 11);
  EXPECT_TRUE(s.mouse);
}

// The settings nomouse and clock fill fields of the script and add no events. The four presses
// give eight events, so the key-downs sit at the even indices.
TEST(Script, SettingsAndKeyNames) {
  Script s = ParseScript("nomouse\nclock 23:59:30\npress enter\npress +\npress F10\npress pgdn\n", "S");
  EXPECT_FALSE(s.mouse);
  // 23:59:30 is 86370 seconds after midnight, kept as 86370000 milliseconds.
  EXPECT_EQ(s.startTimeOfDayMs, (23u * 3600 + 59 * 60 + 30) * 1000);
  ASSERT_EQ(s.events.size(), 8u);
  EXPECT_EQ(s.events[0].a, 28);
  EXPECT_EQ(s.events[2].a, 78);  // the key labelled "+"
  EXPECT_EQ(s.events[4].a, 68);
  EXPECT_EQ(s.events[6].a, 81);
}

TEST(Script, TextCommandsNameAFile) {
  Script s = ParseScript("text menu\nwait 5\ntext LIST.TXT\n", "T.SCR");
  ASSERT_EQ(s.events.size(), 2u);
  EXPECT_EQ(s.events[0].kind, Kind::Text);
  EXPECT_EQ(s.events[0].name, "menu.txt");
  // The first text command takes no time, so the second comes at the 5 ms of the wait alone.
  EXPECT_EQ(s.events[1].at, 5000u);
  EXPECT_EQ(s.events[1].name, "LIST.TXT");
}

// The LF version is the reference: the same six lines joined with another line end must give the
// same events, line numbers included.
TEST(Script, LinesEndInLfCrLfOrCrAlone) {
  const std::string lines[] = {"# drive the map", "wait 100", "press A", "type bc", "wait 50", "press ESC"};
  auto joined = [&](std::string_view end) {
    std::string text;
    for (const std::string& l : lines) text += l + std::string(end);
    return text;
  };
  const Script lf = ParseScript(joined("\n"), "LF");
  // Two events for A, four for the letters b and c, and two for ESC; the comment and the waits
  // give none.
  ASSERT_EQ(lf.events.size(), 8u);
  for (const char* end : {"\r\n", "\r"}) {
    // For the one-character string, end[1] is its closing null, which selects the label CR.
    SCOPED_TRACE(end[1] ? "CR LF" : "CR");
    const Script s = ParseScript(joined(end), "S");
    ASSERT_EQ(s.events.size(), lf.events.size());
    for (std::size_t i = 0; i < s.events.size(); ++i) {
      EXPECT_EQ(s.events[i].at, lf.events[i].at) << i;
      EXPECT_EQ(s.events[i].kind, lf.events[i].kind) << i;
      EXPECT_EQ(s.events[i].a, lf.events[i].a) << i;
      EXPECT_EQ(s.events[i].line, lf.events[i].line) << i;
    }
  }
  // Mixed ends count every line once; an error names its line.
  try {
    ParseScript("wait 1\r\rwait 2\r\nwait\n", "M.SCR");
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), "M.SCR line 4: wrong number of arguments for \"wait\"");
  }
}

TEST(Script, WheelAndTitleCommands) {
  Script s = ParseScript("wheel down\nwheel up 3\nwheel LEFT 2\nwheel right\ntitle NOW\n", "T.SCR");
  ASSERT_EQ(s.events.size(), 5u);
  // Each pair is the horizontal turn, then the vertical one: right and down are positive, left and
  // up negative. Without a number the wheel turns one notch, and the direction may be in capitals.
  const std::pair<int, int> turns[] = {{0, 1}, {0, -3}, {-2, 0}, {1, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.events[i].kind, Kind::Wheel);
    EXPECT_EQ(std::pair(s.events[i].a, s.events[i].b), turns[i]);
  }
  EXPECT_EQ(s.events[4].kind, Kind::Title);
  EXPECT_EQ(s.events[4].name, "NOW.txt");
}

// Each script fails at its one faulty command, and the whole message is compared, so a change of
// wording in the parser has to be made here as well. The wait -5 case starts with an empty line to
// show that the number is counted and not fixed at 1.
TEST(Script, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"wait\n", "B.SCR line 1: wrong number of arguments for \"wait\""},
      {"\nwait -5\n", "B.SCR line 2: bad time \"-5\" (milliseconds)"},
      {"press NOSUCHKEY\n", "B.SCR line 1: unknown key \"NOSUCHKEY\""},
      {"press A++B\n", "B.SCR line 1: bad key combination \"A++B\""},
      {"click sideways\n", "B.SCR line 1: unknown mouse button \"sideways\" (left, right or middle)"},
      {"move 1\n", "B.SCR line 1: wrong number of arguments for \"move\""},
      {"move 1 x\n", "B.SCR line 1: bad coordinate \"x\""},
      {"shot ../etc/passwd\n", "B.SCR line 1: screenshot names are plain file names (letters, digits, . _ -)"},
      {"shot a.png maybe\n", "B.SCR line 1: unknown screenshot option \"maybe\""},
      {"text ../x\n", "B.SCR line 1: text file names are plain file names (letters, digits, . _ -)"},
      {"text\n", "B.SCR line 1: wrong number of arguments for \"text\""},
      {"clock 25:00\n", "B.SCR line 1: bad time of day \"25:00\" (HH:MM or HH:MM:SS)"},
      {"type\n", "B.SCR line 1: nothing to type"},
      {"jump 3\n", "B.SCR line 1: unknown command \"jump\""},
      {"down #200\n", "B.SCR line 1: unknown key \"#200\""},
      {"wheel sideways\n", "B.SCR line 1: the wheel turns up, down, left or right, not \"sideways\""},
      {"wheel up 0\n", "B.SCR line 1: bad number of wheel notches \"0\" (1 to 100)"},
      {"title\n", "B.SCR line 1: wrong number of arguments for \"title\""},
  };
  for (const auto& c : cases) {
    try {
      ParseScript(c.text, "B.SCR");
      // Reached when the parser accepts the text, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace qor5

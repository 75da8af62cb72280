#pragma once
// QOR5's command line. "--help" and "-h" (in any case) ask for the kit's usage text. Every
// other argument is upper-cased and loses one leading "-" or "/"; then "?" asks for the
// editor's own help text, "EXT=", "GFX=", "PARMS=" and "TIME=" take a value, "LAUNCH",
// "BAT", "NOXMSMAPS" and "NOABOUT" are switches, and anything else names the game program
// to launch. Texts that do not fit the fields they go into are cut, and the cut is reported
// as a warning the caller prints.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor5 {

// The program's name and the first two numbers of the kit's version ("QOR5 v1.0"), as the
// help text and the about box show them.
std::string ProgramTitle();

// Clock ticks (18.2 a second) per half-minute of the screen-blanker delay, and the default
// delay of two minutes.
inline constexpr std::uint32_t kTicksPerHalfMinute = 546;
inline constexpr std::uint32_t kDefaultBlankerTicks = 4 * kTicksPerHalfMinute;

// The launch name and the PARMS string live in zero-terminated fields of the project
// settings (14 and 64 bytes), so they hold one character less.
inline constexpr std::size_t kLaunchNameChars = 13;
inline constexpr std::size_t kParmsChars = 63;

struct CommandLine {
  bool help = false;            // "?": print HelpLines() and end with status 0
  bool usage = false;           // "--help" or "-h": print the program's usage and end with status 0
  std::string ext;              // EXT=: the project extension, empty when not given
  char graphicsLetter = 0;      // GFX=: 'C', 'E' or 'V'; 0 when not given
  bool launch = false;          // LAUNCH: start-up after a game launch
  bool bat = false;             // BAT: a launch ends the editor instead of starting the game
  bool parmsGiven = false;      // PARMS= was given
  std::string parms;            // its text, at most 63 characters
  bool noXmsMaps = false;       // NOXMSMAPS: no map cache in extended memory
  bool noAbout = false;         // NOABOUT: no about box at start-up
  std::string launchName;       // the game program to launch, at most 13 characters
  std::uint32_t blankerTicks = kDefaultBlankerTicks;  // TIME=n: n x 546 ticks
  std::vector<std::string> warnings;  // one line each, for the console
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The help text of "?", one entry a line.
std::vector<std::string> HelpLines();

}  // namespace qor5

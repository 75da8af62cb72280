/*
 * Turns the program's arguments into a CommandLine record and supplies the title and help text.
 * ParseCommandLine goes through the arguments once, left to right, and changes nothing outside the
 * record. A bad or overlong value never stops it: it adds a warning and carries on. When an option
 * is repeated, the last accepted value stands.
 */
#include "mapedit/core/command_line.h"

#include <charconv>

#include "shared/dosname.h"
#include "shared/shown_name.h"
#include "shared/version.h"

namespace qor5 {

namespace {

// The largest TIME= value taken: n x 546 ticks then still fits 32 bits with room to spare.
constexpr std::uint32_t kMaxHalfMinutes = 65535;

// A text shorter than the prefix yields a shorter piece and compares unequal, so no length check
// is needed.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// `text` cut to `limit` characters, with a warning when it was longer.
std::string Fit(std::string_view text, std::size_t limit, std::string_view what, std::vector<std::string>& warnings) {
  if (text.size() <= limit) return std::string(text);
  std::string cut(text.substr(0, limit));
  warnings.push_back(std::string(what) + " \"" + kit::ShownName(text) + "\" is longer than " + std::to_string(limit) +
                     " characters; using \"" + kit::ShownName(cut) + "\".");
  return cut;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (const std::string& raw : args) {
    // The whole argument is upper-cased, values included, so "/parms=abc" stores "ABC".
    std::string arg = kit::dos::Upper(raw);
    // The kit's own help options, before the prefix is dropped: "-H" would otherwise name a
    // game program "H", and "--HELP" one called "-HELP".
    if (arg == "--HELP" || arg == "-H") {
      cl.usage = true;
      continue;
    }
    // Only one prefix character goes: "--BAT" becomes "-BAT", which matches no switch and is taken
    // as the launch name.
    if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) arg.erase(0, 1);
    std::string_view a = arg;
    if (a == "?") {
      cl.help = true;
    } else if (StartsWith(a, "EXT=")) {
      cl.ext = std::string(a.substr(4));
    } else if (StartsWith(a, "GFX=")) {
      // Only the first letter counts, so "GFX=EGA" selects E. An empty value gives a zero
      // character and ends in the warning.
      char letter = a.size() > 4 ? a[4] : '\0';
      if (letter == 'C' || letter == 'E' || letter == 'V') {
        cl.graphicsLetter = letter;
      } else {
        cl.warnings.push_back("GFX= takes C, E or V; \"" + kit::ShownName(a.substr(4)) + "\" is ignored.");
      }
    } else if (a == "LAUNCH") {
      cl.launch = true;
    } else if (a == "BAT") {
      cl.bat = true;
    } else if (StartsWith(a, "PARMS=")) {
      // The flag tells an empty "PARMS=" from one that was not given.
      cl.parmsGiven = true;
      cl.parms = Fit(a.substr(6), kParmsChars, "The PARMS string", cl.warnings);
    } else if (StartsWith(a, "TIME=")) {
      std::string_view value = a.substr(5);
      std::uint32_t n = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The conversion stops at the first non-digit, so its end must also be the value's end: "4X"
      // is refused, as are an empty value and a number too big for 32 bits. The delay set before
      // then stays.
      if (ec != std::errc() || end != value.data() + value.size() || n == 0 || n > kMaxHalfMinutes) {
        cl.warnings.push_back("TIME= takes a number of half-minutes from 1 to " + std::to_string(kMaxHalfMinutes) +
                              "; \"" + kit::ShownName(value) + "\" is ignored.");
      } else {
        // TIME=4 gives 2184 ticks, the default delay; the largest value gives 35782110.
        cl.blankerTicks = n * kTicksPerHalfMinute;
      }
    } else if (a == "NOXMSMAPS") {
      cl.noXmsMaps = true;
    } else if (a == "NOABOUT") {
      cl.noAbout = true;
    } else {
      cl.launchName = Fit(a, kLaunchNameChars, "The launch name", cl.warnings);
    }
  }
  return cl;
}

std::string ProgramTitle() { return "QOR5 v" + std::string(kit::ShortVersion()); }

// The lines are fixed text, so a change to the default delay or to an option must be made here as
// well.
std::vector<std::string> HelpLines() {
  return {
      ProgramTitle(),
      "",
      "Command Line parameters:",
      "/?              : gets this stuff",
      "/EXT=???        : set the project extension",
      "<filename>      : set the Launch filename",
      "/PARMS=<string> : set parms to Launch with",
      "/NOXMSMAPS      : don't cache maps in XMS",
      "/GFX=???        : set gfx to use - E,C,V",
      "/TIME=???       : half-minutes until screenblanker (default 2 minutes)",
  };
}

}  // namespace qor5

/*
 * Decides how a project's game is started and prepares the data for it, without starting anything
 * itself. The launch name is checked and the target classified by its first bytes and name; the
 * argument list built for the game can then be wrapped into a DOSBox command line for DOS targets.
 * Input a user can get wrong comes back as a message to show, while a missing program is an
 * exception. Separate decisions move the launch icon in the info plane and choose which tile
 * graphics stay in memory.
 */
#include "mapedit/core/launch.h"

#include <algorithm>

#include "shared/dosname.h"

namespace qor5 {

namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && kit::dos::SameNameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
  // The size test comes first because std::equal reads as many bytes as the magic has; a file
  // shorter than the magic doesn't match.
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// Runs of blanks and tabs count as one cut and give no empty parts, unlike SplitParms: "dosbox
// -conf x" gives three parts.
std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t blank = text.find_first_of(" \t", start);
    if (blank == std::string_view::npos) break;
    if (blank > start) parts.emplace_back(text.substr(start, blank - start));
    start = blank + 1;
  }
  if (start < text.size()) parts.emplace_back(text.substr(start));
  return parts;
}

// A name DOS can hold: 1..8 characters, optionally "." and 1..3 more, none of the
// characters DOS reserves.
bool IsDosShortName(std::string_view name) {
  constexpr std::string_view kReserved = " \"*+,./:;<=>?[\\]|";
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  // A trailing dot is refused here, as "GAME." has a dot but an empty extension. A second dot
  // falls to the character check below, since the extension of "GAME.A.B" is "A.B" and "." is
  // reserved.
  if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string_view::npos && ext.empty())) return false;
  for (std::string_view part : {base, ext})
    for (char c : part)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || kReserved.find(c) != std::string_view::npos) return false;
  return true;
}

}  // namespace

std::vector<std::string> SplitParms(std::string_view parms) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The loop ends after the part behind the last blank, even an empty one: "a  b" gives "a", ""
  // and "b", and "a " gives "a" and "".
  for (;;) {
    const std::size_t blank = parms.find(' ', start);
    parts.emplace_back(parms.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
    if (blank == std::string_view::npos) return parts;
    start = blank + 1;
  }
}

std::vector<std::string> GameCommandLine(std::string_view launchName, int slot,
                                         std::optional<CellPosition> shiftCell, std::string_view parms) {
  std::vector<std::string> args{std::string(launchName), kLevelSwitch, std::to_string(slot)};
  if (shiftCell) {
    args.push_back(std::to_string(shiftCell->column));
    args.push_back(std::to_string(shiftCell->row));
  }
  for (std::string& part : SplitParms(parms)) args.push_back(std::move(part));
  return args;
}

std::optional<std::string> CheckLaunchName(std::string_view launchName) {
  if (launchName.empty()) return std::string(kNoLaunchNameMessage);
  // "." and ".." need their own tests because they hold no separator, yet name folders.
  const bool plain = launchName.find_first_of("/\\:") == std::string_view::npos && launchName != "." &&
                     launchName != ".." && kit::dos::IsUsableName(launchName);
  if (!plain) return std::string(kLaunchNameNotPlainMessage);
  return std::nullopt;
}

LaunchKind ClassifyLaunchTarget(std::string_view fileName, std::span<const std::uint8_t> firstBytes) {
  // The literal is cut in two because E is a hex digit: written together, the escape would run on
  // past 7F.
  if (StartsWith(firstBytes, "\x7F" "ELF")) return LaunchKind::Native;
  if (StartsWith(firstBytes, "MZ") || StartsWith(firstBytes, "ZM")) return LaunchKind::DosProgram;
  if (EndsWithIgnoringCase(fileName, ".COM")) return LaunchKind::DosProgram;
  if (EndsWithIgnoringCase(fileName, ".BAT")) return LaunchKind::DosBatch;
  if (StartsWith(firstBytes, "#!")) return LaunchKind::Native;
  return LaunchKind::Unknown;
}

bool MoveLaunchIconForLaunch(MapData& map, const EditorHeader& header, ProjectInfo& info, CellPosition to) {
  auto& infoPlane = map.planes[2];
  const std::size_t cells = map.record.Cells();
  // The size test must hold before the plane is indexed by row and column below; a zero icon is
  // refused because 0 is also what the old cell is cleared to.
  if (info.launchIcon == 0 || !header.HasPlane(2) || infoPlane.size() != cells || cells == 0) return false;
  if (to.column >= map.record.width || to.row >= map.record.height) return false;
  const auto icon = std::find(infoPlane.begin(), infoPlane.end(), std::uint16_t{info.launchIcon});
  if (icon == infoPlane.end()) return false;
  const auto at = static_cast<std::size_t>(icon - infoPlane.begin());
  // Cells lie row by row: in a map 64 wide, column 5 of row 2 is cell 2 * 64 + 5 = 133. The home
  // cell is turned back the same way, 133 % 64 = 5 and 133 / 64 = 2.
  const std::size_t target = std::size_t{to.row} * map.record.width + to.column;
  // What the target cell holds before anything changes (the icon itself when it is the home).
  const std::uint16_t under = infoPlane[target];
  *icon = 0;
  info.SetLaunchHome(static_cast<std::uint16_t>(at % map.record.width), static_cast<std::uint16_t>(at / map.record.width));
  info.SetLaunchTarget(static_cast<std::uint16_t>(to.column), static_cast<std::uint16_t>(to.row), under);
  // Written last: when the target is the icon's own cell, clearing the old place would otherwise
  // wipe the icon.
  infoPlane[target] = info.launchIcon;
  return true;
}

std::array<GraphicsFate, 3> PlanGraphicsPreservation(const std::array<FamilyGraphics, 3>& families,
                                                     std::uint32_t freeKB, bool memoryOutlivesRun) {
  std::array<GraphicsFate, 3> fate{};
  std::uint64_t free = freeKB;
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (!families[i].installed) {
      fate[i] = GraphicsFate::NotInstalled;
      continue;
    }
    // Rounded up to whole kilobytes: 300 tiles and 100 masked ones need 1600 bytes, and (1600 +
    // 1023) / 1024 gives 2.
    const std::uint64_t neededKB = (OffsetTableBytes(families[i]) + 1023) / 1024;
    if (memoryOutlivesRun && neededKB <= free) {
      fate[i] = GraphicsFate::KeepWithTable;
      free -= neededKB;
    } else {
      // A family that doesn't fit takes nothing from the free memory, so a later one with a
      // smaller table can still be kept.
      fate[i] = GraphicsFate::Free;
    }
  }
  return fate;
}

namespace {
// DOSBox expands its -c lines as a batch file's lines: a "%" stays one when doubled.
std::string DoublePercents(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}
}  // namespace

std::string DosCommandText(std::span<const std::string> gameCommandLine) {
  std::string text;
  for (std::size_t i = 0; i < gameCommandLine.size(); ++i) {
    if (i > 0) text += ' ';
    text += DoublePercents(gameCommandLine[i]);
  }
  return text;
}

Checked<std::vector<std::string>> DosBoxCommandLine(std::string_view configured, std::string_view hostFolder,
                                                    std::span<const std::string> gameCommandLine, bool batchFile) {
  if (gameCommandLine.empty()) throw std::invalid_argument("DosBoxCommandLine: no program");
  auto hasControl = [](std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  };
  // The folder is put between double quotes in the mount command, so a quote inside it would end
  // the path early.
  if (hostFolder.empty() || hostFolder.find('"') != std::string_view::npos || hasControl(hostFolder))
    return Refusal{"DOSBox can't mount the project\nfolder: its path holds a quote\nor a control character!"};
  if (!IsDosShortName(gameCommandLine[0]))
    return Refusal{"DOSBox needs a DOS name for\nthe game: up to 8 characters,\n\".\" and up to 3 more!"};
  std::size_t tail = 0;
  for (std::size_t i = 1; i < gameCommandLine.size(); ++i) {
    const std::string& a = gameCommandLine[i];
    if (a.find_first_of("<>|") != std::string::npos || hasControl(a))
      return Refusal{"The game's parameters hold\n<, >, | or a control character,\nwhich DOS would not pass on!"};
    // Each argument counts with the blank before it: "/QORLEVEL" takes 10 and slot "12" takes 3,
    // 13 together. Percent signs count once, because their doubling is undone before the program
    // sees them.
    tail += 1 + a.size();
  }
  if (tail > 126) return Refusal{"The game's command line is\nlonger than DOS allows\n(126 characters)!"};

  // A value of blanks alone gives no parts, so it falls back to the default command like an empty
  // one.
  std::vector<std::string> argv = SplitAtBlanks(configured);
  if (argv.empty()) argv.emplace_back(kDefaultDosBox);
  // The configuration's own autoexec lines are skipped: one that mounts C: elsewhere would
  // make the game start in the wrong folder.
  argv.insert(argv.end(), {"-noautoexec", "-c", "mount c \"" + DoublePercents(hostFolder) + "\"", "-c", "c:", "-c",
                           (batchFile ? "call " : "") + DosCommandText(gameCommandLine), "-c", "exit"});
  return argv;
}

std::string UserShell(const char* shellVariable) {
  if (shellVariable && *shellVariable) return shellVariable;
  return "/bin/sh";
}

}  // namespace qor5

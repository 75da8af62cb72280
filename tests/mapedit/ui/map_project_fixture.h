#pragma once
// Helpers of the map command tests: projects with maps in chosen slots (written by
// project_fixture.h), reading a project back through the map model, script
// lines that choose a menu item with the mouse or a row of the map list, and an editor on
// the headless rig started on a generated project.

#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "mapedit/core/command_line.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/ui/startup.h"
#include "shared/console.h"
#include "tests/mapedit/ui/editor_fixture.h"
#include "tests/mapedit/ui/project_fixture.h"

namespace qor5::test {

inline constexpr int kProjectTiles = 40, kProjectMasked = 30;

// The columns of the menu titles on the 40-column screen.
inline constexpr int kFileMenu = 5, kEditMenu = 11, kMiscMenu = 24;

// Script lines that open the menu whose title starts at `titleColumn` with the mouse, move
// down to item `item` (from 0) with the button held and release it there.
inline std::string MenuItem(int titleColumn, int item) {
  const std::string x = std::to_string((titleColumn + 2) * 8 + 4);
  return "move " + x + " 3\nmousedown\nwait 200\nmove " + x + " " + std::to_string((1 + item) * 8 + 4) +
         "\nwait 200\nmouseup\nwait 800\n";
}

// A click on row `row` (0..9) of the map list ("SELECT MAP"), then time for its flash.
inline std::string ListRow(int row) { return "click " + CellCentre(10, 8 + row) + "\nwait 800\n"; }
// Script lines that show the ten slots from `first` in the map list (it opens on the page
// it was left at, 0..9 the first time): presses of Down, or of Up to go back.
inline std::string ListPage(int from, int to) {
  std::string s;
  for (int p = from; p < to; p += 10) s += "press DOWN\nwait 200\n";
  for (int p = from; p > to; p -= 10) s += "press UP\nwait 200\n";
  return s;
}

// Every map of the project in `dir`, read by a fresh project object.
inline std::map<int, MapData> ReadMaps(const std::filesystem::path& dir, const std::string& ext = "VN4") {
  MapProject::Options options;
  options.folder = FolderOf(dir);
  MapProject p(ext, options);
  p.Open(false);
  std::map<int, MapData> maps;
  for (int s = 0; s < kMapSlots; ++s)
    if (p.header.SlotUsed(s)) maps[s] = p.ReadMap(s);
  return maps;
}

// The project in `dir` opened by a fresh project object (header, names, TILEINFO planes).
inline std::unique_ptr<MapProject> OpenProject(const std::filesystem::path& dir, const std::string& ext = "VN4") {
  MapProject::Options options;
  options.folder = FolderOf(dir);
  auto p = std::make_unique<MapProject>(ext, options);
  p->Open(false);
  return p;
}

// The generated value of a map of WriteMapFiles (the info plane holds 0).
inline std::uint16_t Generated(int slot, int plane, int x, int y) {
  return MapValue(slot, plane, x, y, kProjectTiles, kProjectMasked);
}

// The value of plane p at (x, y) of the map in `slot`.
using CellValueFn = std::function<std::uint16_t(int slot, int plane, int x, int y)>;

// A project in `dir` as `spec` says (project_fixture.h) with these maps filled by `value`: the
// archive, map files written by the map model, the game header and, for a current slot,
// QORINFO.
inline void WriteProject(const std::filesystem::path& dir, const std::vector<ExistingMap>& maps,
                         const ProjectSpec& spec, const CellValueFn& value, const std::string& ext = "VN4") {
  ProjectSpec s = spec;
  s.maps = maps;
  s.value = value;
  s.ext = ext;
  WriteProject(dir, s);
}

// A project VN4 in `dir` with the generated values, 40 tiles and 30 masked ones.
inline void WriteProject(const std::filesystem::path& dir, const std::vector<ExistingMap>& maps, int currentSlot = -1) {
  ProjectSpec spec;
  spec.currentSlot = currentSlot;
  WriteProject(dir, maps, spec, Generated);
}

// The editor of a run on the headless rig, on the project in `folder`, started as the program
// starts it (without the about box). The script's events should come after the start-up,
// which takes a little virtual time: `kStarted` milliseconds are enough for these projects.
struct MapEditorRig {
  static constexpr int kStarted = 1000;

  explicit MapEditorRig(const std::filesystem::path& folder, const std::string& script,
                        std::vector<std::string> args = {"NOABOUT"})
      : rig("wait " + std::to_string(kStarted) + "\n" + script),
        editor(rig.ui, ParseCommandLine(args), console, FolderOf(folder)) {
    StartEditor(editor);
    started = rig.backend.Now();
  }
  Rig rig;
  kit::CaptureConsole console;
  Editor editor;
  std::uint64_t started = 0;  // the virtual time the start-up took, in microseconds
};

}  // namespace qor5::test

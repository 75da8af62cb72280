#pragma once
// Projects and stand-in games for the tests of "Launch Project" and "Visit DOS": a project
// whose map 7 holds the launch icon, launch targets generated as small shell scripts that
// record their arguments, their folder and copies of the files they see, the path of the
// built qor5 for a script that starts it again, and a check of a screenshot against the tiles
// the map view must show.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapedit/core/command_line.h"
#include "mapedit/core/font.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/project_info.h"
#include "mapedit/platform/png.h"
#include "mapedit/platform/scancodes.h"
#include "mapedit/platform/screen_text.h"
#include "mapedit/platform/xms_driver.h"
#include "mapedit/ui/editor.h"
#include "shared/console.h"
#include "tests/mapedit/ui/editor_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5::test {

inline constexpr int kLaunchTiles = 40, kLaunchMasked = 30;
inline constexpr std::uint8_t kLaunchIcon = 3;
// Where map 7 has its launch icon.
inline constexpr int kIconHomeX = 7, kIconHomeY = 5;

// The built qor5 (KIT_BIN_DIR, as the tests' RunProgram finds it).
inline std::string Qor5Path() {
  const char* bin = std::getenv("KIT_BIN_DIR");
  return (std::filesystem::path(bin && *bin ? bin : KIT_BIN_DIR) / "qor5").string();
}

// A project VN4 with map 0 (20 x 12) and map 7 (60 x 40) filled by MapValue, map 7 holding the
// launch icon at its home cell, and QORINFO naming map 7 as the current map, the launch icon
// and `info`'s other fields as given (tile size 2).
inline TileArchive WriteLaunchProject(const std::filesystem::path& dir, ProjectInfo info = {}) {
  TileArchive archive = WriteArchive(dir, kLaunchTiles, kLaunchMasked);
  WriteMapFiles(dir, {{0, "First", 20, 12}, {7, "Seventh", 60, 40}}, kLaunchTiles, kLaunchMasked, kLaunchTiles);
  MapProject::Options options;
  options.folder = FolderOf(dir);
  MapProject p("VN4", options);
  p.Open(false);
  p.LoadMap(7);
  p.map.planes[2][static_cast<std::size_t>(kIconHomeY * 60 + kIconHomeX)] = kLaunchIcon;
  p.mapModified = true;
  p.SaveMap();
  p.SaveGameHeader();
  info.mapSlot = 7;
  info.tileSize = 2;
  info.launchIcon = kLaunchIcon;
  WriteProjectInfo(dir, info);
  return archive;
}

// The info plane of map `slot` as saved in `dir`.
inline std::vector<std::uint16_t> SavedInfoPlane(const std::filesystem::path& dir, int slot) {
  MapProject::Options options;
  options.folder = FolderOf(dir);
  MapProject p("VN4", options);
  p.Open(false);
  p.LoadMap(slot);
  return p.map.planes[2];
}

// A launch target: a shell script `name` in `dir` that writes its arguments to ARGS.TXT (one
// "[argument]" a line), its folder to PWD.TXT, copies the project's files as they are when it
// runs into SEEN/, and then runs the shell lines `then`.
inline void WriteRecorder(const std::filesystem::path& dir, const std::string& name, const std::string& then = {}) {
  const std::filesystem::path file = dir / name;
  kit::test::WriteText(file, "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > ARGS.TXT\n"
                             "pwd > PWD.TXT\n"
                             "mkdir -p SEEN\n"
                             "for f in QORINFO.TMP QORINFO.VN4 MAPTHEAD.VN4 MAPTEMP.VN4 MAPHEAD.VN4; do\n"
                             "  [ -f \"$f\" ] && cp \"$f\" SEEN/\n"
                             "done\n" +
                                 then);
  ::chmod(file.c_str(), 0755);
}

// The lines a recorder wrote to ARGS.TXT, brackets removed.
inline std::vector<std::string> RecordedArguments(const std::filesystem::path& dir) {
  std::vector<std::string> args;
  const std::string text = kit::test::ReadText(dir / "ARGS.TXT");
  for (const std::string& line : ScreenTextRows(text))
    if (line.size() >= 2) args.push_back(line.substr(1, line.size() - 2));
  return args;
}

// A script argument for a shell line: in single quotes.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Pixels of the map view in `shot` (16x16 tiles, the view's top-left cell at pixel 0, 8) that
// differ from what map `slot` of the generated project shows from (scrollX, scrollY), over
// `columns` x `rows` cells: the background tile, the masked foreground tile and the icon of
// the info plane `info` (map width `mapWidth`) drawn over it.
inline int WrongViewPixels(const RgbImage& shot, const TileArchive& a, int slot, int scrollX, int scrollY, int columns,
                           int rows, const std::vector<std::uint16_t>& info, int mapWidth) {
  int wrong = 0;
  for (int vy = 0; vy < rows; ++vy)
    for (int vx = 0; vx < columns; ++vx) {
      const int x = scrollX + vx, y = scrollY + vy;
      const int background = MapValue(slot, 0, x, y, kLaunchTiles, kLaunchMasked);
      const int foreground = MapValue(slot, 1, x, y, kLaunchTiles, kLaunchMasked);
      const int icon = info[static_cast<std::size_t>(y * mapWidth + x)];
      for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 16; ++px) {
          int colour = EgaTilePixel(*a.tiles[static_cast<std::size_t>(background)], px, py);
          if (foreground) colour = EgaOverlayPixel(colour, *a.masked[static_cast<std::size_t>(foreground)], px, py);
          if (icon) colour = EgaOverlayPixel(colour, *a.masked[static_cast<std::size_t>(icon)], px, py);
          wrong += shot.At(vx * 16 + px, 8 + vy * 16 + py) != kEgaRgb[colour];
        }
    }
  return wrong;
}

// An editor on the headless rig over a project folder, for commands called in-process. Its
// extended memory is a shared file in the folder, which outlives a run.
struct EditorOnRig {
  explicit EditorOnRig(const std::filesystem::path& folder, std::vector<std::string> args = {"NOABOUT"})
      : rig({}, {}, MappedXmsDriver::Attach(folder / "XMS", {4096, 64})),
        editor(rig.ui, ParseCommandLine(args), console, FolderOf(folder)) {}
  Rig rig;
  kit::CaptureConsole console;
  Editor editor;

  // `milliseconds` after the present moment of the virtual clock: the screen's text is kept
  // (returned, filled in then), and the key `code` is pressed (down, up 50 ms later).
  std::shared_ptr<std::string> Answer(std::uint64_t milliseconds, std::uint8_t code) {
    auto screen = std::make_shared<std::string>();
    const std::uint64_t at = rig.backend.Now() / 1000 + milliseconds;
    rig.backend.At(at, [this, screen, code] {
      *screen = ScreenText(rig.machine.display(), ProgramFont());
      rig.machine.KeyEvent(code, true);
    });
    rig.backend.At(at + 50, [this, code] { rig.machine.KeyEvent(code, false); });
    return screen;
  }
  // The screen's text `milliseconds` after the present moment (filled in then).
  std::shared_ptr<std::string> Capture(std::uint64_t milliseconds) {
    auto screen = std::make_shared<std::string>();
    rig.backend.At(rig.backend.Now() / 1000 + milliseconds,
                   [this, screen] { *screen = ScreenText(rig.machine.display(), ProgramFont()); });
    return screen;
  }
  // A click of the left button at screen pixel (x, y) `milliseconds` after the present moment.
  void ClickAt(std::uint64_t milliseconds, int x, int y) {
    const std::uint64_t at = rig.backend.Now() / 1000 + milliseconds;
    rig.backend.At(at, [this, x, y] {
      rig.machine.MouseMoveTo(x, y);
      rig.machine.MouseButton(MouseDriver::kLeft, true);
    });
    rig.backend.At(at + 50, [this] { rig.machine.MouseButton(MouseDriver::kLeft, false); });
  }
  // The same on the middle of text cell (col, row).
  void Click(std::uint64_t milliseconds, int col, int row) { ClickAt(milliseconds, col * 8 + 4, row * 8 + 4); }
  // Types `text` (lower-case letters, digits and unshifted punctuation) `milliseconds` after the
  // present moment, 100 ms a key, then Enter.
  void TypeLine(std::uint64_t milliseconds, std::string_view text) {
    const std::uint64_t at = rig.backend.Now() / 1000 + milliseconds;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      const std::uint8_t code = i < text.size() ? *scan::CodeByName(std::string(1, text[i])) : scan::kEnter;
      rig.backend.At(at + 100 * i, [this, code] { rig.machine.KeyEvent(code, true); });
      rig.backend.At(at + 100 * i + 50, [this, code] { rig.machine.KeyEvent(code, false); });
    }
  }
};

}  // namespace qor5::test

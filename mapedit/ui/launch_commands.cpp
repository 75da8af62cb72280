#include "mapedit/ui/launch_commands.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "mapedit/core/game_release.h"
#include "mapedit/platform/scancodes.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/file_failure.h"
#include "mapedit/ui/handoff.h"
#include "mapedit/ui/startup.h"
#include "mapedit/ui/torvicize_ui.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/process.h"

namespace qor5 {

namespace {

namespace fs = std::filesystem;

// Bytes of the launch target looked at: its magic number, or its "#!" line.
constexpr std::size_t kFirstBytes = 256;
// Widest text of a name in a message line.
constexpr std::size_t kShownName = 24;

std::string Shown(std::string_view text) {
  if (text.size() <= kShownName) return std::string(text);
  return std::string(text.substr(0, kShownName - 3)) + "...";
}

// The project folder as a path DOSBox and the shell can be given.
fs::path ProjectFolder(const Editor& editor) {
  std::error_code ec;
  const fs::path folder = editor.folder.empty() ? fs::current_path(ec) : fs::absolute(kit::dos::ToPath(editor.folder), ec);
  return folder.lexically_normal();
}

// What the launch name names in the project folder.
struct LaunchTarget {
  fs::path path;
  LaunchKind kind = LaunchKind::Unknown;
};

// The "#!" line's interpreter, or empty.
std::string Interpreter(const kit::Bytes& first) {
  std::string line(first.begin(), first.end());
  line = line.substr(0, line.find('\n'));
  if (line.rfind("#!", 0) != 0) return {};
  const std::size_t start = line.find_first_not_of(" \t", 2);
  if (start == std::string::npos) return {};
  return line.substr(start, line.find_first_of(" \t\r", start) - start);
}

bool Executable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0; }

// The launch target, or the message that refuses it.
Checked<LaunchTarget> FindLaunchTarget(const Editor& editor, const std::string& name) {
  const auto path = kit::dos::FindExisting(editor.folder + name);
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec))
    return Refusal{"I can't find the launching\nfile " + Shown(name) + "\nin the project folder!"};
  kit::Bytes first(kFirstBytes);
  std::ifstream in(*path, std::ios::binary);
  in.read(reinterpret_cast<char*>(first.data()), static_cast<std::streamsize>(first.size()));
  first.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  if (!in && !in.eof()) return Refusal{"I can't read the launching\nfile " + Shown(name) + "!"};
  LaunchTarget target{*path, ClassifyLaunchTarget(path->filename().string(), first)};
  switch (target.kind) {
    case LaunchKind::Unknown:
      return Refusal{"I don't know how to start\n" + Shown(name) + ": it is no\nprogram, script, EXE, COM\nor BAT file!"};
    case LaunchKind::Native: {
      if (!Executable(*path)) return Refusal{Shown(name) + " is not\nexecutable! (chmod +x)"};
      const std::string interpreter = Interpreter(first);
      if (first.size() >= 2 && first[0] == '#' && first[1] == '!' &&
          (interpreter.empty() || !Executable(kit::dos::ToPath(interpreter))))
        return Refusal{"The interpreter of " + Shown(name) + "\nis missing:\n" + Shown(interpreter)};
      break;
    }
    default:
      break;
  }
  return target;
}

// The DOSBox command and its arguments for the game, or the refusal of DosBoxCommandLine.
Checked<std::vector<std::string>> DosBoxArguments(const Editor& editor, const std::vector<std::string>& game,
                                                  bool batchFile) {
  const char* configured = std::getenv(kDosBoxVariable);
  return DosBoxCommandLine(configured ? configured : "", kit::dos::ToName(ProjectFolder(editor)), game, batchFile);
}

// What a leaving command puts back when a save fails: the map's planes (the launch icon) and
// the settings.
struct Undo {
  std::array<std::vector<std::uint16_t>, kPlaneCount> planes;
  ProjectInfo info;
};

// After a failed save: the launch icon back where it was and the settings as they were. When
// the map had been saved with the icon moved, it counts as modified, to be saved again.
void PutBack(Editor& editor, const Undo& undo) {
  MapProject& project = editor.project();
  if (project.map.planes != undo.planes) {
    project.map.planes = undo.planes;
    project.mapModified = true;
  }
  editor.settings.info = undo.info;
}

// Saves what the next start needs, as far as the map: the map if modified and the game header.
// False (with the message shown and the map and settings as they were) when a write fails.
bool SaveMapForLeaving(Editor& editor, const Undo& undo, std::string_view what) {
  MapProject& project = editor.project();
  const std::optional<std::string> failure = FileWorkFailure(what, [&] {
    if (project.mapModified) project.SaveMap();
    project.SaveGameHeader();
  });
  if (!failure) return true;
  PutBack(editor, undo);
  editor.DrawMapView();
  editor.Message(*failure, " OK ");
  return false;
}

// Preserves the graphics and writes QORINFO and QORINFO.TMP. False when a write fails: the
// graphics are this run's again (and the mode's tiles installed again when they had to go),
// the settings as they were, the message shown.
bool SaveSettingsForLeaving(Editor& editor, const Undo& undo, std::string_view what) {
  ProjectSettings& settings = editor.settings;
  Ui& ui = editor.ui;
  const PreservedGraphics preserved = PreserveGraphics(editor.graphics, settings.info, ui.xms);
  editor.UseInstalledGraphics();
  const std::optional<std::string> failure = FileWorkFailure(what, [&] {
    editor.SaveSettings();
    WriteHandOver(settings.names.handOver,
                  HandOver{static_cast<std::uint16_t>(editor.videoMode), settings.names.ext});
  });
  if (!failure) return true;
  kit::RemoveFile(settings.names.handOver);
  TakeBackPreservedGraphics(preserved, editor.graphics, settings.info, ui.xms);
  PutBack(editor, undo);
  if (!editor.graphics.Has(VideoModeFamily(editor.videoMode))) InstallGraphics(editor, true, editor.videoMode);
  editor.UseInstalledGraphics();
  editor.RedrawAll();
  editor.Message(*failure, " OK ");
  return false;
}

// The last steps before the editor ends: the map cache freed, "Launching ..." shown, keys,
// speaker and pointer quiet, the undo copies freed, the keyboard handler removed, and the
// preserved graphics no longer the editor's to free.
void Leave(Editor& editor) {
  Ui& ui = editor.ui;
  editor.project().ReleaseMapCache();
  editor.Busy("Launching " + editor.settings.info.LaunchName() + "...");
  ui.keyboard.ClearKeys();
  ui.machine.NoSound();
  ui.mouse.MouseHide();
  editor.edit().undo.Release();
  ui.keyboard.RemoveKeyboardHandler();
  ui.screen.SetTileGraphics(nullptr);
  editor.graphics = InstalledGraphics{};
}

// The reason a released game's files cannot take the maps, as a message box shows it.
std::string GameFilesFailure(const std::exception& e) {
  if (const auto* refused = dynamic_cast<const ExecutableRefused*>(&e)) return refused->brief();
  if (const auto* file = dynamic_cast<const kit::FileError*>(&e)) {
    const std::string name = Shown(FileNameOf(file->fileName()));
    switch (file->kind()) {
      case kit::FileError::Kind::NotFound: return "I can't find\n" + name + "!";
      case kit::FileError::Kind::Denied: return "I may not write\n" + name + "!";
      default: return "I couldn't write\n" + name + "!";
    }
  }
  if (const auto* format = dynamic_cast<const kit::FormatError*>(&e))
    return Shown(FileNameOf(format->fileName())) + " is damaged:\nthe maps can't be\ncompressed!";
  return "The maps can't be\ncompressed!";
}

void ShowGameFilesFailure(Editor& editor, const std::string& why) {
  editor.Message(why + "\nThe launch is off.", " OK ");
}

// The place in a released game's executable that the maps' new header goes to, checked before
// anything is saved (game_release.h). False, with the reason shown, when it cannot take it.
bool CheckGameFiles(Editor& editor, const std::optional<GameRecord>& record) {
  if (!record || !record->InExecutable()) return true;
  MapProject& project = editor.project();
  try {
    CheckExecutableHeader(*record, editor.folder, project.ext(), project.header.rlewTag);
  } catch (const std::exception& e) {
    ShowGameFilesFailure(editor, GameFilesFailure(e));
    return false;
  }
  return true;
}

// The saved maps compressed into the game's files. False (the map and settings as they were,
// the reason shown) when that fails or Escape stops it: the game's files are as before.
bool CompressIntoGame(Editor& editor, const Undo& undo) {
  std::string why;
  try {
    if (!CompressMapsInBox(editor).escaped) return true;
    why = "ESC: the maps were not\ncompressed into the game!";
  } catch (const std::exception& e) {
    why = GameFilesFailure(e);
  }
  PutBack(editor, undo);
  editor.DrawMapView();
  ShowGameFilesFailure(editor, why);
  return false;
}

// Why DOSBox cannot be started: its command `program` is not on the PATH.
std::string DosBoxMissing(const std::string& program) {
  return "DOSBox is missing: no\n\"" + Shown(program) + "\" on the PATH.\nSet " + kDosBoxVariable + ".";
}

// DOSBox is not there: the failure box over the editor's screen, then a restart.
[[noreturn]] void FailBeforeStart(Editor& editor, std::string_view why) {
  Ui& ui = editor.ui;
  ui.keyboard.InstallKeyboardHandler();
  editor.EndBusy();
  ui.mouse.MouseShow();
  ErrDialog(ui, LaunchFailureText(why), kLaunchFailedButton);
  ui.mouse.MouseHide();
  ui.keyboard.RemoveKeyboardHandler();
  throw HandOffRequest(HandOff(HandOff::Kind::kRestart));
}

}  // namespace

PreservedGraphics PreserveGraphics(InstalledGraphics& graphics, ProjectInfo& info, ExtendedMemory& xms) {
  std::array<FamilyGraphics, kGraphicsFamilies> families{};
  for (int f = 0; f < kGraphicsFamilies; ++f)
    if (graphics.Has(f))
      families[static_cast<std::size_t>(f)] = {true, static_cast<std::uint32_t>(graphics.Get(f).offsets.size()), 0};
  PreservedGraphics preserved;
  preserved.fate = PlanGraphicsPreservation(families, xms.FreeKB(), xms.OutlivesRun());
  for (int f = 0; f < kGraphicsFamilies; ++f) {
    const auto i = static_cast<std::size_t>(f);
    info.graphicsHandle[i] = 0;
    info.graphicsBytes[i] = 0;
    info.offsetTableHandle[i] = 0;
    switch (preserved.fate[i]) {
      case GraphicsFate::NotInstalled:
        break;
      case GraphicsFate::Free:
        graphics.Free(f, xms);
        break;
      case GraphicsFate::KeepWithTable: {
        const InstalledTiles& tiles = graphics.Get(f);
        kit::ByteWriter table;
        for (std::int32_t offset : tiles.offsets) table.appendU32(static_cast<std::uint32_t>(offset));
        const kit::Bytes bytes = table.take();
        const XmsHandle handle = xms.Allocate(static_cast<std::uint32_t>(bytes.size()));
        xms.Store(handle, 0, bytes);
        xms.Preserve(handle);
        if (tiles.block != 0) xms.Preserve(tiles.block);
        preserved.tables[i] = handle;
        info.graphicsHandle[i] = tiles.block;
        info.graphicsBytes[i] = static_cast<std::int32_t>(tiles.blockBytes);
        info.offsetTableHandle[i] = handle;
        break;
      }
    }
  }
  return preserved;
}

void TakeBackPreservedGraphics(const PreservedGraphics& preserved, const InstalledGraphics& graphics,
                               ProjectInfo& info, ExtendedMemory& xms) {
  for (int f = 0; f < kGraphicsFamilies; ++f) {
    const auto i = static_cast<std::size_t>(f);
    if (preserved.fate[i] == GraphicsFate::KeepWithTable) {
      if (graphics.Has(f) && graphics.Get(f).block != 0) xms.Reclaim(graphics.Get(f).block);
      if (xms.Reclaim(preserved.tables[i])) xms.Free(preserved.tables[i]);
    }
    info.graphicsHandle[i] = 0;
    info.graphicsBytes[i] = 0;
    info.offsetTableHandle[i] = 0;
  }
}

void LaunchGame(Editor& editor) {
  Ui& ui = editor.ui;
  ProjectSettings& settings = editor.settings;
  MapProject& project = editor.project();
  const std::string name = settings.info.LaunchName();
  const bool bat = editor.commandLine.bat;
  if (auto refusal = CheckLaunchName(name)) {
    editor.Message(*refusal, name.empty() ? kNoLaunchNameButton : " OK ");
    return;
  }
  // One look at the keys and the pointer: Shift passes the cell under the pointer to the game,
  // Ctrl moves the launch icon there.
  const bool shift = ui.keyboard.KeyDown(scan::kLeftShift);
  const bool ctrl = ui.keyboard.KeyDown(scan::kCtrl);
  int mouseX = 0, mouseY = 0;
  ui.mouse.MousePosition(mouseX, mouseY);
  const MouseCell pointer = editor.edit().CellAt(mouseX, mouseY);
  const bool onMap = pointer.place == MousePlace::kMapCell;
  const CellPosition cell{static_cast<std::uint32_t>(std::max(pointer.cell.x, 0)),
                          static_cast<std::uint32_t>(std::max(pointer.cell.y, 0))};
  if (shift && !onMap && !bat) {
    editor.Message(kShiftOffTheMapMessage, " OK ");
    return;
  }
  const int slot = project.currentSlot;
  const std::vector<std::string> game =
      GameCommandLine(name, slot, shift && onMap ? std::optional<CellPosition>(cell) : std::nullopt, settings.parms);

  // What will start, checked before anything is saved. With BAT a batch file starts the game.
  LaunchTarget target;
  std::vector<std::string> dosBox;
  if (!bat) {
    auto found = FindLaunchTarget(editor, name);
    if (!found.ok()) {
      editor.Message(found.refusal(), " OK ");
      return;
    }
    target = *found;
    if (target.kind != LaunchKind::Native) {
      auto argv = DosBoxArguments(editor, game, target.kind == LaunchKind::DosBatch);
      if (!argv.ok()) {
        editor.Message(argv.refusal(), " OK ");
        return;
      }
      dosBox = *argv;
    }
  }

  // A released game whose map header lies in its executable gets the maps compressed into its
  // files first, so that it starts with what is on the screen.
  std::optional<GameRecord> record;
  try {
    record = LoadGameRecord(editor.folder, project.ext());
  } catch (const std::exception& e) {
    ShowGameFilesFailure(editor, GameFilesFailure(e));
    return;
  }
  const bool compress = record && record->InExecutable();
  if (!CheckGameFiles(editor, record)) return;
  // The maps go into the game's files only for a game that can be started: without DOSBox
  // the launch is off before anything is saved.
  if (compress && !dosBox.empty() && !kit::process::FindOnPath(dosBox[0])) {
    ShowGameFilesFailure(editor, DosBoxMissing(dosBox[0]));
    return;
  }

  const Undo undo{project.map.planes, settings.info};
  if (ctrl && onMap && !bat && MoveLaunchIconForLaunch(project.map, project.header, settings.info, cell)) {
    project.mapModified = true;
    editor.DrawMapCell(settings.info.LaunchHomeColumn(), settings.info.LaunchHomeRow());
    editor.DrawMapCell(pointer.cell.x, pointer.cell.y);
  }
  settings.info.SetParms(settings.parms);
  if (!SaveMapForLeaving(editor, undo, "The launch")) return;
  if (compress && !CompressIntoGame(editor, undo)) return;
  if (!SaveSettingsForLeaving(editor, undo, "The launch")) return;
  Leave(editor);

  if (bat) {
    ui.screen.SetVideoMode(video_mode::kText);
    HandOff exit(HandOff::Kind::kExit);
    exit.status = BatExitStatus(slot);
    throw HandOffRequest(exit);
  }
  if (target.kind == LaunchKind::Native) {
    HandOff replace(HandOff::Kind::kReplace);
    replace.program = kit::dos::ToName(target.path);
    replace.argv = game;
    replace.name = Shown(name);
    throw HandOffRequest(replace);
  }
  const auto program = kit::process::FindOnPath(dosBox[0]);
  if (!program) FailBeforeStart(editor, DosBoxMissing(dosBox[0]));
  HandOff run(HandOff::Kind::kRunAndRestart);
  run.program = kit::dos::ToName(*program);
  run.argv = dosBox;
  run.folder = kit::dos::ToName(ProjectFolder(editor));
  run.launch = true;
  run.name = "DOSBox";
  throw HandOffRequest(run);
}

void DosShell(Editor& editor) {
  MapProject& project = editor.project();
  const Undo undo{project.map.planes, editor.settings.info};
  editor.settings.info.SetParms(editor.settings.parms);
  if (!SaveMapForLeaving(editor, undo, "The DOS visit")) return;
  if (!SaveSettingsForLeaving(editor, undo, "The DOS visit")) return;
  Leave(editor);
  editor.ui.screen.SetVideoMode(video_mode::kText);
  const std::string shell = UserShell(std::getenv("SHELL"));
  HandOff run(HandOff::Kind::kRunAndRestart);
  // A shell named without a folder is looked up on the PATH.
  const auto found = shell.find('/') == std::string::npos ? kit::process::FindOnPath(shell) : std::nullopt;
  run.program = found ? kit::dos::ToName(*found) : shell;
  run.argv = {shell};
  run.folder = kit::dos::ToName(ProjectFolder(editor));
  run.lines = {std::string(kShellMessage)};
  run.name = shell;
  throw HandOffRequest(run);
}

void RegisterLaunchCommands(Editor& editor) {
  editor.commands.Register(EditorCommand::LaunchProject, [&editor] { LaunchGame(editor); });
  editor.commands.Register(EditorCommand::VisitDos, [&editor] { DosShell(editor); });
}

}  // namespace qor5

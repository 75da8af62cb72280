/*
 * Takes one Editor from an empty screen to a drawn map, and later to another project or out of the
 * program. OpenProject is the path shared by start-up and re-select: it picks a project, fills
 * editor.settings, opens the maps from them and then installs tiles of the size they name, so each
 * step reads what the one before left in the editor. The quit and re-select commands write their
 * files first and release the project's memory last, so a refusal or a failed write returns to a
 * working editor.
 */
#include "mapedit/ui/startup.h"

#include "mapedit/core/project_open.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/file_failure.h"
#include "mapedit/ui/map_dialogs.h"
#include "mapedit/ui/new_project.h"
#include "mapedit/ui/picker.h"
#include "shared/bytes.h"
#include "shared/files.h"

namespace qor5 {

namespace {

// What the screen does while tiles are installed: the progress box with the tiles still to
// do, the Escape key, and the switch to the mode whose graphics were found.
class ScreenInstallHooks : public InstallHooks {
 public:
  explicit ScreenInstallHooks(Editor& editor) : editor_(editor) {}
  // Closes the second progress box when the hooks go out of scope, also when the installation
  // throws.
  ~ScreenInstallHooks() override { CloseReinitializing(); }

  // Changes the editor's mode in the middle of an installation, which is why InstallGraphics notes
  // the old mode beforehand.
  void VideoModeFound(int mode) override { editor_.SetVideoMode(mode); }
  void ShowInstalling() override {
    editor_.Busy(kInstallingText);
    // The box has just been opened by Busy, so the last window is this one. With col1 10 and row1
    // 8 the count goes to column 27, row 12.
    const Screen::WindowRecord& w = editor_.ui.screen.lastWindow();
    countCol_ = w.col1 + 1 + 16;  // after "Extended memory:"
    countRow_ = w.row1 + 4;
  }
  void ShowTilesLeft(std::size_t tiles) override {
    // Six cells, right-aligned, so that 99 printed over 100 leaves no old digit behind.
    editor_.ui.screen.PrintAt(countCol_, countRow_, Format("%6u", {static_cast<unsigned>(tiles)}));
  }
  bool EscapePressed() override { return editor_.ui.keyboard.KeyDown(scan::kEsc); }
  void CloseInstalling() override { editor_.EndBusy(); }
  void ShowReinitializing() override {
    editor_.Busy(kReinitializingText);
    reinitializing_ = true;
  }
  // The flag pairs one EndBusy with one Busy, so the destructor can call this again after the box
  // is gone.
  void CloseReinitializing() {
    if (reinitializing_) editor_.EndBusy();
    reinitializing_ = false;
  }

 private:
  Editor& editor_;
  int countCol_ = 0, countRow_ = 0;
  bool reinitializing_ = false;
};

}  // namespace

// The launch part of the result is filled only from a hand-over; both other ways out leave it
// empty.
SelectedProject SelectProject(Editor& editor, bool atStartup) {
  if (atStartup && editor.commandLine.launch) {
    HandOverRead read = TakeHandOver(editor.folder + "QORINFO.TMP");
    if (read.handOver) return {ProjectFromHandOver(*read.handOver), read.handOver};
    editor.console.WriteLine(read.message);
    editor.console.Flush();
  }
  const ProjectSearch search = SearchProjects(editor.folder, editor.commandLine);
  if (search.nothingFound()) editor.Fail(NoGraphicsFileMessage());
  if (search.choice) return {*search.choice, std::nullopt};
  // The list cannot be dismissed: it comes back until a project is picked.
  for (;;) {
    // A negative result is a dismissed list. The index counts in search.names, so ChooseProject
    // must see the same search.
    const int picked = PickFromList(editor.ui, kProjectListTitle, search.names);
    if (picked >= 0) return {ChooseProject(search, static_cast<std::size_t>(picked), editor.commandLine), std::nullopt};
  }
}

void LoadProjectInfo(Editor& editor, const SelectedProject& project) {
  try {
    // This is the overload that takes a folder and returns settings, not a recursion. The
    // assignment happens only once it has returned, so a failed load leaves editor.settings alone.
    editor.settings = LoadProjectInfo(editor.folder, project.choice, editor.commandLine, project.launch);
  } catch (const kit::FileError& e) {
    Quit(LoadErrorText(e.fileName()));
  }
}

void OpenMapFiles(Editor& editor) {
  ProjectSettings& settings = editor.settings;
  // Comes before the two references below, which have to name the new project and its editing
  // model.
  editor.NewProject(settings.names.ext);
  MapProject& project = editor.project();
  MapEditor& edit = editor.edit();
  // Set ahead of the branches, so a project created from scratch starts with these values too.
  edit.planes = PlaneSwitches::FromByte(settings.info.planeSwitches);
  edit.backgroundColour = settings.info.backgroundColour;
  // A missing map header file is what makes a project count as new.
  if (!kit::FileExists(project.names().mapthead)) {
    CreateNewProject(editor);
    return;
  }
  // The maps were made for the tile size their header records; a settings file that says
  // otherwise would have the wrong tiles installed for them.
  if (settings.info.tileSize != 0) {
    kit::Bytes file = kit::ReadFile(project.names().mapthead);
    const std::uint16_t size = EditorHeader::Parse(kit::ByteReader(file, project.names().mapthead)).tileSize;
    // Only sizes 1 to 3 are believed. A header with 2 against settings with 1 changes the settings
    // to 2; a header with 0 or 7 leaves them as they are.
    if (size >= 1 && size <= 3 && size != settings.info.tileSize) settings.SetTileSize(size);
  }
  const OpenedProject opened = OpenExistingProject(project, settings, !editor.commandLine.noXmsMaps);
  if (opened.slot >= 0) {
    editor.MapLoaded();
    // Kept inside the map by the view of the mode the installation switches to.
    edit.view.scrollX = settings.info.scrollX;
    edit.view.scrollY = settings.info.scrollY;
  }
  for (const StartupMessage& m : opened.messages) editor.Show(m);
  // A negative slot means no map was opened, so one is created here, after the messages have been
  // shown.
  if (opened.slot < 0) CreateMap(editor, false);
}

InstallStatus InstallGraphics(Editor& editor, bool fromMenu, int videoMode) {
  const ProjectSettings& settings = editor.settings;
  InstallRequest request;
  request.folder = editor.folder;
  request.ext = settings.names.ext;
  request.videoMode = videoMode;
  request.fromMenu = fromMenu;
  request.afterLaunch = settings.afterLaunch;
  request.gfx = settings.gfx;
  request.tileSize = settings.info.tileSize;
  request.freeConventionalBytes = editor.ui.memory.freeBytes();
  // The hooks may switch the mode even when the installation then fails, so the mode to return to
  // is kept here.
  const int modeBefore = editor.videoMode;
  InstallResult result;
  {
    // The inner scope ends the hooks, and with them any box still open, before a message is shown
    // or the new graphics are used.
    ScreenInstallHooks hooks(editor);
    result = InstallGraphics(request, editor.graphics, editor.ui.xms, hooks);
  }
  if (result.status == InstallStatus::Ok) {
    editor.UseInstalledGraphics();
    editor.edit().GraphicsInstalled();
    return result.status;
  }
  editor.Show(result.message);
  if (!fromMenu) Quit(result.message.quitText);
  // From the menu the mode in force before stays, with its graphics.
  if (editor.videoMode != modeBefore) {
    // Needed only when a hook has switched the mode; otherwise the screen still shows the old
    // graphics.
    editor.SetVideoMode(modeBefore);
    editor.RedrawAll();
  }
  return result.status;
}

// The order matters: OpenMapFiles may correct the tile size, and both the reclaiming of kept
// graphics and the installation depend on it.
void OpenProject(Editor& editor, bool atStartup) {
  const SelectedProject selected = SelectProject(editor, atStartup);
  LoadProjectInfo(editor, selected);
  OpenMapFiles(editor);
  // A re-select opens no such box, so there is nothing to close then.
  if (atStartup) editor.EndBusy();  // "Initializing. One moment."
  ProjectSettings& settings = editor.settings;
  if (settings.afterLaunch)
    ReclaimKeptGraphics(settings.info, settings.gfx, settings.info.tileSize, editor.folder, settings.names.ext,
                        editor.graphics, editor.ui.xms);
  // Passes false for fromMenu on a re-select as well, so a failed installation ends the program
  // there too: the old project is already closed.
  InstallGraphics(editor, false, settings.StartupVideoMode());
  editor.RedrawAll();
}

void StartEditor(Editor& editor) {
  Ui& ui = editor.ui;
  // Keyboard and video mode come before the mouse test because its failure box has to be drawn and
  // answered.
  ui.keyboard.InstallKeyboardHandler();
  ui.screen.SetVideoMode(video_mode::kEga);
  editor.videoMode = editor.previousMode = video_mode::kEga;
  if (!ui.mouse.MouseInit(video_mode::kEga)) {
    editor.Message(kNoMouseText, " Press ENTER ");
    Quit("Only REAL developers have a mouse!");
  }
  ui.mouse.MouseSetPosition(0, 0);
  editor.Busy(kInitializingText);
  ui.xms.XmsInit([&] { editor.Message(kNoExtendedMemoryText, " I Suck "); });
  OpenProject(editor, true);
  if (!editor.commandLine.launch && !editor.commandLine.noAbout) ShowAbout(editor);
  // Taken last, so that loading and the time the boxes stood open lie before the mark.
  editor.lastActivity = ui.machine.Ticks();
}

void ShowAbout(Editor& editor) { editor.Message(ProgramTitle(), " OK "); }

// A write of the quit or the re-select that fails ends the command with its box: the editor
// goes on with the map as it is.
void QuitEditor(Editor& editor) {
  if (AskYesNo(editor.ui, kQuitQuestion) != ask::kYes) return;
  // Must precede SaveSettings, so that the settings written no longer name graphics that are about
  // to be freed.
  editor.settings.info.ForgetKeptGraphics();
  if (!SavedOrExplained(editor, "The quit", [&] { editor.SaveSettings(); })) return;
  MapProject& project = editor.project();
  if (project.mapModified) {
    const int answer = AskYesNo(editor.ui, kSaveBeforeQuitQuestion);
    // Escape is told apart from No: it keeps the editor running, though the settings are already
    // written, while No goes on without saving the map.
    if (answer == ask::kEscaped) return;
    if (answer == ask::kYes && !SavedOrExplained(editor, "The quit", [&] { project.SaveMap(); })) return;
  }
  if (!SavedOrExplained(editor, "The quit", [&] { project.SaveGameHeader(); })) return;
  // Waits for the last write to succeed, since each return above leaves the editor running on
  // these blocks.
  editor.ReleaseExtendedMemory();
  Quit("");
}

void ReselectProject(Editor& editor) {
  if (AskChoice(editor.ui, kReselectQuestion, " Do It! ", " No! Help! ") != ask::kYes) return;
  editor.settings.info.ForgetKeptGraphics();
  // Both writes share one guard: if the settings fail, the game header is not attempted.
  if (!SavedOrExplained(editor, "The re-select", [&] {
        editor.SaveSettings();
        editor.project().SaveGameHeader();
      }))
    return;
  // An escape here still cancels the switch, but the settings and the game header are already on
  // disk.
  if (!AskSaveIfModified(editor)) return;
  // From here there is no way back to the old project. Its slot numbers and list position would
  // point into the wrong maps, so they are reset before the next one opens.
  editor.CloseProject();
  editor.settings = ProjectSettings{};
  editor.previousSlot = -1;
  editor.mapListFirst = 0;
  OpenProject(editor, false);
}

// The handlers hold the editor by reference, so it must outlive them and stay at its address.
void RegisterProjectCommands(Editor& editor) {
  editor.commands.Register(EditorCommand::About, [&editor] { ShowAbout(editor); });
  editor.commands.Register(EditorCommand::QuitQor5, [&editor] { QuitEditor(editor); });
  editor.commands.Register(EditorCommand::ProjectReselect, [&editor] { ReselectProject(editor); });
}

}  // namespace qor5

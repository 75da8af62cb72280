/*
 * Copies single maps of another project into this one from a dialog loop. Each copy opens the
 * source anew from the stored folder setting, so a changed path counts from the next import on.
 * Failures are told where they occur and lead back to the dialog, while a replaced current map is
 * reloaded just once, after the loop.
 */
#include "mapedit/ui/import_maps.h"

#include <memory>

#include "mapedit/core/mapcommands.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/entry.h"
#include "mapedit/ui/file_failure.h"
#include "mapedit/ui/map_commands.h"
#include "mapedit/ui/map_dialogs.h"
#include "shared/bytes.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace qor5 {

namespace {

constexpr int kMaxPathLength = 36;

// Asks for a new import folder; an existing one with map files of this extension is stored.
void AskImportPath(Editor& editor) {
  Ui& ui = editor.ui;
  ProjectInfo& info = editor.settings.info;
  std::string current = info.ImportFolder();
  if (current.empty()) current = "- current dir -";
  // A folder set by another program may be longer than the box: its end is shown.
  constexpr std::size_t kShown = kMaxPathLength + 1;
  // A folder of 50 characters shows as "..." and its last 34, which fills the 37 cells of the box.
  if (current.size() > kShown) current = "..." + current.substr(current.size() - (kShown - 3));
  DrawEntryBox(ui, "Current Path:\n" + current, kMaxPathLength + 1);
  std::string typed;
  const bool entered = InputString(ui, typed, kMaxPathLength);
  // The box is taken down before the test, so that an escaped or empty entry, which keeps the old
  // folder, removes it too.
  ui.screen.RestoreBackground();
  if (!entered || typed.empty()) return;
  // File names are appended directly to the folder, as MAPTHEAD is below, so it must end in a
  // separator.
  if (typed.back() != '\\' && typed.back() != '/') typed += '\\';
  const std::string folder = ImportFolderPath(editor.folder, typed);
  if (!kit::FileExists(folder + "MAPTHEAD." + editor.project().ext())) {
    editor.Message(kNoMapFilesAtPath, " OK ");
    return;
  }
  editor.Busy("Verifying path...");
  info.SetImportFolder(typed);
  editor.EndBusy();
}

// One map of the other project into the same slot here, after the questions. True when the
// current map was replaced.
bool ImportOne(Editor& editor) {
  Ui& ui = editor.ui;
  MapProject& project = editor.project();
  editor.Busy("Loading File Info...");
  std::unique_ptr<MapProject> source;
  // The handlers only set a flag, so that EndBusy also runs after a failure, before the message
  // opens.
  bool unreadable = false;
  try {
    source = OpenImportSource(project, ImportFolderPath(editor.folder, editor.settings.info.ImportFolder()));
  } catch (const kit::FileError&) {
    unreadable = true;
  } catch (const kit::FormatError&) {
    unreadable = true;
  }
  editor.EndBusy();
  if (unreadable) {
    editor.Message(kUnreadableSource, " OK ");
    return false;
  }
  if (!source) {
    editor.Message(kPathProblem, " OK ");
    return false;
  }
  if (std::optional<std::string> refusal = CheckImportSource(project, *source)) {
    editor.Message(*refusal, " OK ");
    return false;
  }
  const int slot = ChooseMapSlot(editor, *source, "TO IMPORT", SlotRule::kHoldsMap, true);
  if (slot < 0) return false;
  std::string question = "Are you SURE you want to\nImport " + source->mapNames[static_cast<std::size_t>(slot)] + "?";
  if (project.header.SlotUsed(slot))
    question += "\nIt replaces '" + project.mapNames[static_cast<std::size_t>(slot)] + "'\nin this project!";
  if (AskYesNo(ui, question) != ask::kYes) return false;
  editor.Busy("Importing. One moment.");
  bool sourceDamaged = false;
  // FileWorkFailure words file errors as failed saves. A FormatError that names the source's own
  // maptemp or mapthead is therefore caught inside and told as an unreadable source; others are
  // thrown on to it.
  const std::optional<std::string> failure = FileWorkFailure("The import", [&] {
    try {
      ImportMap(project, *source, slot, slot);
    } catch (const kit::FormatError& e) {
      // A damaged map of the other project: nothing was written here.
      if (e.fileName() != source->names().maptemp && e.fileName() != source->names().mapthead) throw;
      sourceDamaged = true;
    }
  });
  editor.EndBusy();
  if (sourceDamaged || failure) {
    editor.Message(sourceDamaged ? std::string(kUnreadableSource) : *failure, " OK ");
    return false;
  }
  // An import into another slot leaves the edited map as it was, so it returns false and causes no
  // reload.
  return slot == project.currentSlot;
}

}  // namespace

std::string ImportFolderPath(const std::string& projectFolder, std::string_view setting) {
  if (setting.empty()) return projectFolder;
  if (kit::dos::Split(setting).absolute) return std::string(setting);
  // Joined as they stand: "maps/" and "OTHER\" give "maps/OTHER\".
  return projectFolder + std::string(setting);
}

void ImportMaps(Editor& editor) {
  Ui& ui = editor.ui;
  if (!AskSaveIfModified(editor)) return;
  const int scrollX = editor.edit().view.scrollX, scrollY = editor.edit().view.scrollY;
  DialogTemplate dialog{"Map Importing",
                        14,
                        10,
                        {{"New Path", 3, 2, button_style::kFrame},
                         {" Import ", 3, 5, button_style::kFrame},
                         {"  Exit  ", 3, 8, button_style::kDefault}},
                        {}};
  // ImportOne must stay on the left of the || below: with the flag first, a true flag would skip
  // every later import.
  bool currentReplaced = false;
  for (;;) {
    const int chosen = DoDialog(ui, dialog);
    if (chosen == 1)
      AskImportPath(editor);
    else if (chosen == 2)
      currentReplaced = ImportOne(editor) || currentReplaced;
    else
      break;
  }
  if (currentReplaced) MapReloaded(editor, scrollX, scrollY);
  editor.RedrawAll();
}

}  // namespace qor5

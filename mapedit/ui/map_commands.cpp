/*
 * Carries out the map management commands, which take their state from one shared Editor. A
 * typical command settles unsaved edits, asks for slots or values in dialogs, changes the
 * MapProject, and only then brings the editor in line with it and redraws. A negative slot stands
 * for a cancelled choice or for no map, so it is tested before it is used as an index. File work
 * mostly runs inside SavedOrExplained, and a false result generally ends the command before the
 * editor's state is touched. Commands that move or remove maps must also keep previousSlot and the
 * slot in the settings right, since both are plain slot numbers.
 */
#include "mapedit/ui/map_commands.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapedit/core/font.h"
#include "mapedit/core/mapcommands.h"
#include "mapedit/core/mapmanage.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/entry.h"
#include "mapedit/ui/fields.h"
#include "mapedit/ui/file_failure.h"
#include "mapedit/ui/import_maps.h"
#include "mapedit/ui/map_dialogs.h"
#include "mapedit/ui/tileinfo_editor.h"
#include "mapedit/ui/torvicize_ui.h"

namespace qor5 {

namespace {

// `slot` becomes the current map, read from the files (unmodified), with the map shown.
void OpenMap(Editor& editor, int slot) {
  MapProject& project = editor.project();
  // Taken before the load, so that the map being left, not the one being opened, can become the
  // previous map.
  const int was = project.currentSlot;
  project.LoadMap(slot);
  project.mapModified = false;
  // Opening the same slot again, or opening a first map, leaves previousSlot alone. Going from
  // slot 3 to slot 7 stores 3; going back then stores 7, so Switch to Last Map toggles between the
  // two.
  if (was >= 0 && was != slot) editor.previousSlot = was;
  editor.settings.info.mapSlot = static_cast<std::uint16_t>(slot);
  // The editing model has to start on the new map before the redraw, which would otherwise show it
  // with the old map's view and undo state.
  editor.MapLoaded();
  editor.RedrawAll();
}

// Brings the slot in the settings up to date after a command that may have changed which slot is
// current. Without a current map the setting is kept, because -1 cast to 16 bits would be stored
// as 65535.
void ShowMapSlot(Editor& editor) {
  if (editor.project().currentSlot >= 0)
    editor.settings.info.mapSlot = static_cast<std::uint16_t>(editor.project().currentSlot);
}

// The previous map is forgotten when its slot no longer holds a map.
void CheckPreviousSlot(Editor& editor) {
  const int previous = editor.previousSlot;
  // The sign is tested first, so -1 (no previous map) never reaches SlotUsed.
  if (previous >= 0 && !editor.project().header.SlotUsed(previous)) editor.previousSlot = -1;
}

// The column layout of the dialogs that list the TILEINFO names (left) and TILEINFOM names
// (right): a framed column of ten 8-cell fields each, from row 3.
constexpr int kNameRow = 3, kNameWidth = 8;
// Counted from the dialog's left edge: the fields fill columns 1 to 8 and 12 to 19, which leaves
// room for a frame around each column.
constexpr int kNameColumns[2] = {1, 12};

// Both the drawing of the names and the test for clicks take their fields from here, so what is
// shown and what can be hit stay in the same place. For example, masked index 2 is the field at
// column 12, row 5.
EntryField PlaneNameField(bool masked, int index) {
  return EntryField{kNameColumns[masked ? 1 : 0], kNameRow + index, kNameWidth};
}

}  // namespace

void EditNewMap(Editor& editor) {
  MapProject& project = editor.project();
  const bool wasModified = project.mapModified;
  bool discarded = false;
  if (project.mapModified) {
    const int answer = AskChoice(editor.ui, kMapChangedQuestion, " Yes ", " No! ");
    if (answer == ask::kEscaped) return;
    if (answer == ask::kYes) {
      // A failed save ends the command with the map and its edits still current, so nothing is
      // lost by it.
      if (!SavedOrExplained(editor, "The switch", [&] { project.SaveMap(); })) return;
    } else {
      project.mapModified = false;
      // Set only for the "No!" answer. After a successful save it stays false, so a cancelled
      // choice does not mark the saved map as modified again.
      discarded = true;
    }
  }
  const int slot = ChooseMapSlot(editor, "TO EDIT", SlotRule::kHoldsMap, true);
  if (slot < 0) {
    // The edits are still in memory: they count as unsaved again.
    if (discarded) project.mapModified = wasModified;
    return;
  }
  OpenMap(editor, slot);
}

void SaveMapCommand(Editor& editor) {
  MapProject& project = editor.project();
  // Without a current map there is no slot to write to.
  if (project.currentSlot < 0) return;
  // Writes the map even if it is not marked modified. The result can be ignored because nothing
  // follows that depends on it.
  SavedOrExplained(editor, "The save", [&] { project.SaveMap(); });
}

void CreateMapCommand(Editor& editor) {
  MapProject& project = editor.project();
  if (project.mapModified) {
    const int answer = AskYesNo(editor.ui, kSaveBeforeCreateQuestion);
    if (answer == ask::kEscaped) return;
    // "No" goes on without touching mapModified, so if the creation is then cancelled the edits
    // still count as unsaved.
    if (answer == ask::kYes && !SavedOrExplained(editor, "The new map", [&] { project.SaveMap(); })) return;
  }
  const int was = project.currentSlot;
  // The old slot is read above, before CreateMap can change it. A false result returns before
  // previousSlot, the settings or the screen are touched.
  if (!CreateMap(editor, true)) return;
  if (was >= 0 && was != project.currentSlot) editor.previousSlot = was;
  ShowMapSlot(editor);
  editor.RedrawAll();
}

void DeleteMapCommand(Editor& editor) {
  MapProject& project = editor.project();
  const int slot = ChooseMapSlot(editor, "TO DELETE", SlotRule::kHoldsMap, true);
  if (slot < 0) return;
  // Refused before the question is asked, because the editor would go on working on a map whose
  // slot is gone.
  if (slot == project.currentSlot) {
    editor.Message(kDeleteCurrentRefusal, kDeleteCurrentButton);
    return;
  }
  const std::string question =
      std::string(kDeleteQuestion) + "\n" + project.mapNames[static_cast<std::size_t>(slot)] + "?";
  if (AskYesNo(editor.ui, question) != ask::kYes) return;
  // A delete that fails returns here, so the header is not marked changed and the previous map is
  // not checked.
  if (!SavedOrExplained(editor, "The delete", [&] { project.DeleteMap(slot); })) return;
  // The map names of the header file change with it.
  project.headerChanged = true;
  // The deleted map may be the one Switch to Last Map would return to.
  CheckPreviousSlot(editor);
}

void SwitchMaps(Editor& editor) {
  MapProject& project = editor.project();
  bool swapped = false;
  for (;;) {
    const int a = ChooseMapSlot(editor, "TO SWAP", SlotRule::kHoldsMap, true);
    if (a < 0) break;
    const std::string purpose = "TO SWAP WITH '" + project.mapNames[static_cast<std::size_t>(a)] + "'";
    // The second slot may be empty, so a swap can also move a map to a free slot.
    const int b = ChooseMapSlot(editor, purpose, SlotRule::kAny, true);
    // Cancelling the second choice drops only this pair; the pairs swapped before it stand.
    if (b < 0) break;
    // With previousSlot 4, swapping 4 and 9 makes it 9. The second test below must stay an else
    // branch: as a separate test it would see the new 9 and turn it back into 4.
    project.SwapMaps(a, b);
    // The previous map follows its map as the current one does.
    if (editor.previousSlot == a)
      editor.previousSlot = b;
    else if (editor.previousSlot == b)
      editor.previousSlot = a;
    swapped = true;
  }
  if (!swapped) return;
  // The current map may now sit in another slot. The map's contents are the same, so the status
  // bar is redrawn and the map is not.
  ShowMapSlot(editor);
  editor.DrawStatusBar();
}

void AmputateMapsCommand(Editor& editor) {
  MapProject& project = editor.project();
  int first = ChooseMapSlot(editor, "TO START AMPUTATE", SlotRule::kHoldsMap, true);
  if (first < 0) return;
  int last = ChooseMapSlot(editor, "TO END AMPUTATE", SlotRule::kAny, true);
  if (last < 0) return;
  // The ends may be chosen in either order: 12 and then 5 means slots 5 to 12, both included.
  if (first > last) std::swap(first, last);
  // With no map loaded currentSlot is negative and lies below any range, so the command is
  // allowed.
  if (project.currentSlot >= first && project.currentSlot <= last) {
    editor.Message(kAmputateCurrentRefusal, kAmputateCurrentButton);
    return;
  }
  if (AskYesNo(editor.ui, kDeleteQuestion) != ask::kYes) return;
  if (!SavedOrExplained(editor, "The amputation", [&] { project.AmputateMaps(first, last); })) return;
  // Runs after the removal, since it looks at which slots still hold maps.
  CheckPreviousSlot(editor);
}

void SwitchToLastMap(Editor& editor) {
  MapProject& project = editor.project();
  if (!AskSaveIfModified(editor)) return;
  int target = editor.previousSlot;
  // The sign comes first to keep -1 out of SlotUsed. A previous slot that is current or empty is
  // no use as a target, so the user is asked instead.
  if (target < 0 || target == project.currentSlot || !project.header.SlotUsed(target)) {
    target = ChooseMapSlot(editor, "TO EDIT", SlotRule::kHoldsMap, true);
    if (target < 0) return;
  }
  OpenMap(editor, target);
}

void EditMapNames(Editor& editor) {
  Ui& ui = editor.ui;
  MapProject& project = editor.project();
  if (!AskSaveIfModified(editor)) return;
  int slot = ChooseMapSlot(editor, "TO RENAME", SlotRule::kHoldsMap, true);
  if (slot < 0) return;

  DialogTemplate dialog{"     MAP RENAME\n\nChange...\n\n\n\nTo...", 20, 13, {{" Exit ", 7, 11, button_style::kDefault}},
                        {}};
  const EntryField oldField{1, 4, 16}, newField{1, 8, 16};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  DrawFieldFrame(ui, left, top, oldField);
  DrawFieldFrame(ui, left, top, newField);
  // Captures slot by reference, so after another map is chosen the same call shows that map's
  // name.
  auto showName = [&] { DrawFieldText(ui, left, top, oldField, project.mapNames[static_cast<std::size_t>(slot)]); };
  // A name entered goes into the files at once; the current map's unsaved edits are not
  // written with it.
  auto enterName = [&] {
    std::string typed;
    // The tests run in order: Escape or an empty entry writes nothing, and the upper field changes
    // only once the rename has succeeded. A failed one leaves the old name on show.
    if (EditField(ui, left, top, newField, 15, typed) && !typed.empty() &&
        SavedOrExplained(editor, "The rename", [&] { RenameMap(project, slot, typed); }))
      showName();
    DrawFieldText(ui, left, top, newField, "");
  };
  showName();
  // The first name can be typed at once, without clicking the field.
  enterName();
  for (;;) {
    const int chosen = PollDialog(ui, dialog);
    if (chosen == 0 || chosen == 1) break;
    // -1 means that no dialog button was chosen; only then can a press of the left mouse button be
    // meant for one of the two fields.
    if (chosen != -1 || !(ui.mouse.MouseButtons() & 1)) continue;
    if (PointerOnField(ui, left, top, oldField)) {
      // The press must end before the slot dialog opens, or it could count as a click in that
      // dialog.
      ui.mouse.WaitButtonsUp();
      const int other = ChooseMapSlot(editor, "TO RENAME", SlotRule::kHoldsMap, true);
      // A cancelled choice keeps the map being renamed and returns to the dialog.
      if (other < 0) continue;
      slot = other;
      showName();
      enterName();
    } else if (PointerOnField(ui, left, top, newField)) {
      enterName();
    }
  }
  ui.screen.RestoreBackground();
  editor.DrawStatusBar();
}

void ChangeMapEdges(Editor& editor) {
  Ui& ui = editor.ui;
  MapProject& project = editor.project();
  MapEditor& edit = editor.edit();
  const std::string up(1, static_cast<char>(glyph::kArrowUp)), down(1, static_cast<char>(glyph::kArrowDown));
  const std::string leftArrow(1, static_cast<char>(glyph::kArrowLeft));
  const std::string rightArrow(1, static_cast<char>(glyph::kArrowRight));
  // Buttons 1..4 are the top, bottom, left and right edge, in a cross; 5 is " Exit ".
  DialogTemplate dialog{"  PICK MAP EDGE\n    TO CHANGE",
                        17,
                        14,
                        {{up, 7, 4, button_style::kFrame},
                         {down, 7, 8, button_style::kFrame},
                         {leftArrow, 3, 6, button_style::kFrame},
                         {rightArrow, 11, 6, button_style::kFrame},
                         {" Exit ", 5, 12, button_style::kFrame}},
                        {}};
  // In the order of the buttons, so button n stands for kEdges[n - 1]. Reordering one list means
  // reordering the other.
  constexpr MapEdge kEdges[4] = {MapEdge::Top, MapEdge::Bottom, MapEdge::Left, MapEdge::Right};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  auto showSize = [&] {
    std::string size = "W:" + std::to_string(project.map.record.width) + ", H:" + std::to_string(project.map.record.height);
    // Padded to the dialog's width so that a shorter text wipes out a longer one, as when "W:100,
    // H:64" becomes "W:99, H:64".
    size.resize(17, ' ');
    ui.screen.PrintAt(left, top + 10, size);
  };
  bool changed = false;
  for (;;) {
    showSize();
    const int chosen = RunDialog(ui, dialog);
    if (chosen < 1 || chosen > 4) break;
    DrawEntryBox(ui, "+ or - value", 7);
    const std::optional<int> d = InputSignedNumber(ui, 6);
    ui.screen.RestoreBackground();
    // Escape and 0 change nothing and lead back to the choice of an edge.
    if (!d || *d == 0) continue;
    // New cells get the selection: b, f - N and i - N.
    const TileNumbering tiles = edit.Tiles();
    std::vector<std::uint16_t> fill;
    for (int p = 0; p < kPlaneCount; ++p) fill.push_back(edit.selection.PlaneValue(p, tiles));
    MapData& m = project.map;
    // The resize works from a copy and returns new planes, so a refusal leaves the map exactly as
    // it was.
    const std::vector<std::vector<std::uint16_t>> planes(m.planes.begin(), m.planes.end());
    Checked<ResizedPlanes> resized =
        ChangeMapEdge(planes, m.record.width, m.record.height, kEdges[chosen - 1], *d, fill);
    if (!resized) {
      editor.Message(resized.refusal(), " OK ");
      // A refusal ends the command, but edges changed earlier in the same dialog stay changed and
      // are still redrawn below.
      break;
    }
    // Width, height and all planes are replaced together before MapLoaded runs, because the
    // planes' lengths must agree with the record.
    m.record.width = resized->width;
    m.record.height = resized->height;
    for (std::size_t p = 0; p < kPlaneCount; ++p) m.planes[p] = std::move(resized.value().planes[p]);
    project.mapModified = true;
    // New undo copies, the copy buffer fitted to the new size, the view at 0,0.
    editor.MapLoaded();
    changed = true;
  }
  ui.screen.RestoreBackground();
  if (changed) editor.RedrawAll();
}

// Counts from the map in memory, so unsaved edits are included. Nothing is changed.
void ShowMapStats(Editor& editor) {
  MapProject& project = editor.project();
  const MapData& m = project.map;
  const MapHeaderRecord& r = m.record;
  const MapStats stats = ComputeMapStats(r.width, r.height, project.header.planeFlags, m.planes[0], m.planes[1], m.planes[2]);
  const std::string text = "        MAP STATS\n\nWidth   : " + std::to_string(r.width) +
                           "\nHeight  : " + std::to_string(r.height) + "\nName    : " + r.Name() +
                           "\nPlanes  : " + PlaneListText(project.header.planeFlags) +
                           "\nUnique Bkgnd Tiles: " + std::to_string(stats.uniqueBackground) +
                           "\nUnique Frgnd Tiles: " + std::to_string(stats.uniqueForeground) +
                           "\nAmount of Icons: " + std::to_string(stats.icons) +
                           "\nSize of map: " + std::to_string(stats.sizeK) + "K";
  // The box is built here rather than by the message box, whose texts are limited to 200
  // characters: a long name and large counts can pass that.
  DialogTemplate dialog{text, 26, 13, {{" OK ", 11, 11, button_style::kDefault}}, {}};
  DoDialog(editor.ui, dialog);
}

void ChangeIconRowsCommand(Editor& editor) {
  Ui& ui = editor.ui;
  MapProject& project = editor.project();
  MapEditor& edit = editor.edit();
  if (!project.header.HasPlane(kInfo)) {
    editor.Message(kNoIconPlane, " OK ");
    return;
  }
  if (!AskSaveIfModified(editor)) return;
  DrawEntryBox(ui, kIconAmountQuestion, 4);
  const std::optional<int> typed = InputSignedNumber(ui, 3);
  ui.screen.RestoreBackground();
  if (!typed || *typed == 0) return;
  // Taken before the change, because the selected foreground tile is still expressed in this
  // numbering when it is shifted further down.
  const TileNumbering before = edit.Tiles();
  // Kept to find out afterwards whether the rows really changed, and by how many.
  const std::uint16_t rowsBefore = project.header.iconRows;
  // A placeholder, since the result is assigned inside the lambda. If the call fails by exception,
  // this empty refusal is what remains.
  Checked<IconRowChange> change = Refusal{""};
  const bool saved = SavedOrExplained(editor, "The icon rows' change", [&] { change = ChangeIconRows(project, *typed); });
  // A save that failed after its commit has changed the rows all the same.
  if (!saved && project.header.iconRows == rowsBefore) return;
  // The refusal is shown only when the call came back normally. After a failed save that still
  // changed the rows, the result may be just the empty placeholder, and the steps below must run.
  if (saved && !change) {
    editor.Message(change.refusal(), " OK ");
    return;
  }
  // Computed from the rows before and after rather than from the number typed, so it is a whole
  // number of rows. From 2 rows to 3 it is 18, from 3 to 2 it is -18.
  const std::int32_t amount = (std::int32_t{project.header.iconRows} - rowsBefore) * kIconsPerRow;
  // A map copy and the selected foreground tile follow the shifted numbers.
  if (edit.copy.source == CopySource::kMap)
    for (std::uint16_t& v : edit.copy.planes[kForeground]) {
      // Computed in 64 bits so that neither end wraps. With an amount of -18, tile 20 becomes 2
      // while 18 and 10 become 0, the empty cell; with +18, 65530 passes 65535 and also becomes 0.
      // Cells that were 0 stay 0.
      const std::int64_t shifted = std::int64_t{v} + amount;
      if (v != 0) v = shifted >= 1 && shifted <= 65535 ? static_cast<std::uint16_t>(shifted) : 0;
    }
  // A selection equal to before.tiles is the empty foreground tile, which has no number to shift.
  if (edit.selection.f != before.tiles) {
    const std::int64_t f = std::int64_t{edit.selection.f} + amount;
    // With 1000 background and 90 masked tiles, 1001 to 1089 are accepted. Shifting 1005 by 18
    // gives 1023; shifting it by -18 gives 987, a background tile, so the selection falls back to
    // 1000, the empty one.
    const bool inside = f > before.tiles && f < std::int64_t{before.tiles} + project.maskedTileCount;
    edit.selection.f = inside ? static_cast<int>(f) : before.tiles;
  }
  // The scroll values are passed by value, so they survive the reset of the view inside.
  MapReloaded(editor, edit.view.scrollX, edit.view.scrollY);
  editor.UseInstalledGraphics();
  editor.RedrawAll();
  editor.Message(kRegrabMessage, " OK ");
}

void TileInfoMCopy(Editor& editor) {
  Ui& ui = editor.ui;
  MapProject& project = editor.project();
  DialogTemplate dialog{"TILEINFOM Copy Kludge\n\nFrom:\n  To:\nRows:", 21, 5, {}, {}};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  std::uint16_t values[3] = {};
  bool entered = true;
  for (int i = 0; i < 3 && entered; ++i) {
    Screen& s = ui.screen;
    // Column 6 lies just past the labels and their space. The margin is set along with the column,
    // and the rows are those of the three labels in the dialog's text.
    s.TextCol = s.TextLeftMargin = left + 6;
    s.TextRow = top + 2 + i;
    values[i] = InputNumber(ui, 5);
    // One value of the 16-bit range is reserved for Escape, so it has to be recognised here before
    // the numbers are used. The first Escape ends the entry.
    entered = values[i] != kInputEscaped;
  }
  ui.screen.RestoreBackground();
  if (!entered) return;
  const auto [from, to, rows] = values;
  // Checked once before any plane is touched, so the copy is made in all planes or in none.
  if (std::optional<std::string> refusal = CheckTileInfoMCopy(from, to, rows, project.maskedTileCount)) {
    editor.Message(*refusal, " OK ");
    return;
  }
  for (kit::Bytes& plane : project.tileInfoM) {
    // A plane may be shorter than the masked tiles; it is brought to full length, with 0 in new
    // entries, because the rows were checked against maskedTileCount and not against the plane's
    // own size.
    plane.resize(project.maskedTileCount, 0);
    CopyTileInfoMRows(plane, from, to, rows);
  }
  project.headerChanged = true;
  // No map cell has changed, but the flag makes the commands that would leave this map offer a
  // save first.
  project.mapModified = true;
}

namespace {

// "Add to what?": which group gets a new plane; false when a refusal ends the command.
bool AddTileInfoPlane(Editor& editor) {
  Ui& ui = editor.ui;
  MapProject& project = editor.project();
  DialogTemplate which{"      Add to what?", 24, 4,
                       {{" Tileinfo  ", 1, 2, button_style::kDefault}, {" TileinfoM ", 13, 2, button_style::kFrame}},
                       {}};
  const int chosen = DoDialog(ui, which);
  // Escape is no refusal: true leads back to the dialog with Add and Delete.
  if (chosen == 0) return true;
  const bool masked = chosen == 2;
  if (!masked && project.tileInfo.size() >= kMaxTileInfoPlanes) {
    editor.Message(kTenTileInfoPlanes, " OK ");
    return false;
  }
  if (masked && project.maskedTileCount == 0) {
    editor.Message(kNoMaskedTiles, kNoMaskedTilesButton);
    return false;
  }
  if (masked && project.tileInfoM.size() >= kMaxTileInfoPlanes) {
    editor.Message(kTenTileInfoMPlanes, " OK ");
    return false;
  }
  DrawEntryBox(ui, "Gimme a name!", 13);
  std::string name;
  // Up to 7 characters, which fit the 8-cell fields the names are listed in.
  const bool entered = InputString(ui, name, 7);
  ui.screen.RestoreBackground();
  // Escape or an empty name adds nothing and still counts as a normal end.
  if (entered && !name.empty()) project.AddTileInfoPlane(masked, name);
  return true;
}

// "   Which to delete?": the plane names in two columns; a click on one deletes it after a
// question. " Done " or Escape ends.
void DeleteTileInfoPlanes(Editor& editor) {
  Ui& ui = editor.ui;
  MapProject& project = editor.project();
  DialogTemplate dialog{"   Which to delete?\n TILEINFO   TILEINFOM", 22, 17, {{" Done ", 8, 15, button_style::kDefault}}, {}};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  // Looks the directory up at each call, so names and counts are current after a deletion.
  auto directory = [&](bool masked) -> const TileInfoDirectory& {
    return masked ? project.header.tileInfoM : project.header.tileInfo;
  };
  // Draws all ten fields of both columns, the unused ones blank. After one of 4 planes is deleted,
  // the field at index 3 is overwritten with blanks and no old name stays behind.
  auto drawNames = [&] {
    for (bool masked : {false, true})
      for (int i = 0; i < kMaxTileInfoPlanes; ++i) {
        const TileInfoDirectory& d = directory(masked);
        DrawFieldText(ui, left, top, PlaneNameField(masked, i),
                      i < d.planes ? FieldText(d.name[static_cast<std::size_t>(i)]) : std::string());
      }
  };
  for (bool masked : {false, true})
    DrawBox(ui, left + kNameColumns[masked ? 1 : 0] - 1, top + kNameRow - 1, kNameWidth + 1, kMaxTileInfoPlanes + 1,
            button_style::kFrame);
  drawNames();
  for (;;) {
    const int chosen = PollDialog(ui, dialog);
    if (chosen == 0 || chosen == 1) break;
    if (chosen != -1 || !(ui.mouse.MouseButtons() & 1)) continue;
    std::optional<std::pair<bool, int>> clicked;
    // Only fields that hold a plane can be hit, so a click on a blank one does nothing.
    for (bool masked : {false, true})
      for (int i = 0; i < directory(masked).planes && !clicked; ++i)
        if (PointerOnField(ui, left, top, PlaneNameField(masked, i))) clicked = std::pair{masked, i};
    if (!clicked) continue;
    // Without this wait the same press could answer the question that opens next.
    ui.mouse.WaitButtonsUp();
    if (AskYesNo(ui, "Are you sure?") != ask::kYes) continue;
    project.DeleteTileInfoPlane(clicked->first, clicked->second);
    drawNames();
  }
  ui.screen.RestoreBackground();
}

}  // namespace

void AddDelTileInfoPlanes(Editor& editor) {
  DialogTemplate dialog{"       TILEINFO/M\n     Pick a function",
                        26,
                        6,
                        {{" Add ", 1, 4, button_style::kFrame},
                         {" Delete ", 9, 4, button_style::kFrame},
                         {" Exit ", 19, 4, button_style::kDefault}},
                        {}};
  for (;;) {
    const int chosen = DoDialog(editor.ui, dialog);
    if (chosen == 1) {
      // A refusal closes the whole command, while a finished, cancelled or empty entry returns to
      // this dialog.
      if (!AddTileInfoPlane(editor)) return;
    } else if (chosen == 2) {
      DeleteTileInfoPlanes(editor);
    } else {
      return;
    }
  }
}

void MapReloaded(Editor& editor, int scrollX, int scrollY) {
  // Comes first because it puts the view at 0,0; a scroll position set earlier would be lost.
  editor.MapLoaded();
  MapView& view = editor.edit().view;
  view.scrollX = scrollX;
  view.scrollY = scrollY;
  // The map may be smaller than when the position was taken, so the restored position is limited
  // to its present size.
  view.ClampScroll(MapWidth(editor.edit().map()), MapHeight(editor.edit().map()));
}

// The handlers hold the editor by reference. They are kept in the editor's own registry, so the
// Editor must stay at the same address once they are registered.
void RegisterMapCommands(Editor& editor) {
  using C = EditorCommand;
  CommandRegistry& c = editor.commands;
  c.Register(C::EditNewMap, [&editor] { EditNewMap(editor); });
  c.Register(C::SaveMap, [&editor] { SaveMapCommand(editor); });
  c.Register(C::CreateMap, [&editor] { CreateMapCommand(editor); });
  c.Register(C::DeleteMap, [&editor] { DeleteMapCommand(editor); });
  c.Register(C::SwitchMap, [&editor] { SwitchMaps(editor); });
  c.Register(C::AmputateMaps, [&editor] { AmputateMapsCommand(editor); });
  c.Register(C::ImportMaps, [&editor] { ImportMaps(editor); });
  c.Register(C::ChangeIconRows, [&editor] { ChangeIconRowsCommand(editor); });
  c.Register(C::TorvicizeMaps, [&editor] { TorvicizeMapsCommand(editor); });
  c.Register(C::SwitchToLastMap, [&editor] { SwitchToLastMap(editor); });
  c.Register(C::EditTileinfoValues, [&editor] { EditTileInfoValues(editor); });
  c.Register(C::EditTileinfoNames, [&editor] { EditTileInfoNames(editor); });
  c.Register(C::AddDelTileinfoPlanes, [&editor] { AddDelTileInfoPlanes(editor); });
  c.Register(C::EditMapNames, [&editor] { EditMapNames(editor); });
  c.Register(C::ChangeMapEdges, [&editor] { ChangeMapEdges(editor); });
  c.Register(C::MapStats, [&editor] { ShowMapStats(editor); });
  c.Register(C::TileinfomCopy, [&editor] { TileInfoMCopy(editor); });
}

}  // namespace qor5

/*
 * Runs the modal map dialogs on the editor's text screen. The three larger ones draw their box,
 * poll it in a loop and put the background back before they return, so a new way out of a loop has
 * to do the same. PollDialog answers with a button's number counted from 1, with 0 for escape, or
 * with -1 while nothing is chosen, which is when the loops look at keys and mouse themselves.
 * CreateMap chains the slot list and the size entry and hands their answers to the project, then
 * tells the editor that another map is loaded.
 */
#include "mapedit/ui/map_dialogs.h"

#include <algorithm>
#include <utility>

#include "mapedit/core/font.h"
#include "mapedit/core/mapmanage.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/entry.h"
#include "mapedit/ui/fields.h"
#include "mapedit/ui/file_failure.h"
#include "mapedit/ui/picker.h"
#include "mapedit/ui/sound.h"

namespace qor5 {

namespace {

// The map list: ten rows of slots from row 5 of a 30 x 19 text area; the slot number in
// columns 1-2, the name from column 7; the arrow buttons at the right of the first and last
// row.
constexpr int kListRows = 10;
constexpr int kListTop = 5;
constexpr int kListWidth = 26;
// The row format below puts the name there.

std::string SlotRow(const MapProject& project, int slot) {
  // The mark, two digits and four blanks make seven characters, so the name starts at column 7:
  // slot 5 as the current map gives "* 5    ".
  std::string row = Format("%c%2d    ", {project.currentSlot == slot ? '*' : ' ', slot});
  row += project.header.SlotUsed(slot) ? project.mapNames[static_cast<std::size_t>(slot)] : "--not created yet--";
  // Cuts a long name and pads a short one to the same width, so a row printed over another leaves
  // no old characters behind. After the seven characters in front, 19 remain for the name.
  row.resize(kListWidth, ' ');
  return row;
}

}  // namespace

bool SlotAllowed(SlotRule rule, bool slotUsed) {
  switch (rule) {
    case SlotRule::kHoldsMap: return slotUsed;
    case SlotRule::kEmpty: return !slotUsed;
    case SlotRule::kAny: return true;
  }
  // Reached only by a value outside the enumeration, which then allows no slot.
  return false;
}

int ChooseMapSlot(Editor& editor, std::string_view purpose, SlotRule rule, bool cancellable) {
  return ChooseMapSlot(editor, editor.project(), purpose, rule, cancellable);
}

int ChooseMapSlot(Editor& editor, const MapProject& project, std::string_view purpose, SlotRule rule,
                  bool cancellable) {
  Ui& ui = editor.ui;
  DialogTemplate dialog{"          SELECT MAP", 30, 19, {}, {}};
  // The numbers follow the order in which the buttons are added. Exit is added last, so leaving it
  // out does not renumber the arrows.
  const int kUpButton = 1, kDownButton = 2, kExitButton = 3;
  dialog.buttons.push_back({std::string(1, static_cast<char>(glyph::kArrowUp)), 28, kListTop, button_style::kFrame});
  dialog.buttons.push_back(
      {std::string(1, static_cast<char>(glyph::kArrowDown)), 28, kListTop + kListRows - 1, button_style::kFrame});
  if (cancellable) dialog.buttons.push_back({" Exit ", 12, 17, button_style::kFrame});
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  // Centres the purpose in the 30 columns: the 9 characters of "TO CREATE" start at column (30 -
  // 9) / 2 = 10. The size is made signed first, so the subtraction is not done in unsigned
  // arithmetic.
  ui.screen.PrintAt(left + (30 - static_cast<int>(purpose.size())) / 2, top + 1, purpose);
  ui.screen.PrintAt(left + 1, top + 3, "Map   Name");

  // Rounds the remembered slot down to the start of its page and keeps a full page in range: 37
  // gives 37 / 10 * 10 = 30, and with 100 slots the last page starts at 90.
  int first = std::clamp(editor.mapListFirst / kListRows * kListRows, 0, kMapSlots - kListRows);
  auto drawRow = [&](int r, bool inverse) { ui.screen.PrintAt(left, top + kListTop + r, SlotRow(project, first + r), inverse); };
  auto drawList = [&] {
    for (int r = 0; r < kListRows; ++r) drawRow(r, false);
  };
  // At either end the clamp gives the same first slot and nothing is redrawn. `first` has to
  // change before drawList, because the rows are built from it.
  auto page = [&](int by) {
    int to = std::clamp(first + by, 0, kMapSlots - kListRows);
    if (to == first) return;
    first = to;
    drawList();
  };
  // Every return of the list goes through here, so the page is remembered after a cancel as well
  // as after a choice.
  auto finish = [&](int slot) {
    ui.screen.RestoreBackground();
    editor.mapListFirst = first;
    return slot;
  };
  drawList();
  Keyboard& keys = ui.keyboard;
  // When the list cannot be cancelled, an escape matches none of the branches and the loop polls
  // again.
  for (;;) {
    const int chosen = PollDialog(ui, dialog);
    if (chosen == kUpButton) {
      page(-kListRows);
    } else if (chosen == kDownButton) {
      page(kListRows);
    } else if (chosen == kExitButton || (chosen == 0 && cancellable)) {
      return finish(-1);
    } else if (chosen == -1) {
      if (keys.KeyDown(scan::kUp)) {
        page(-kListRows);
        // Waits for the key to come up, so one press turns one page however long it is held.
        keys.WaitRelease(scan::kUp);
      } else if (keys.KeyDown(scan::kDown)) {
        page(kListRows);
        keys.WaitRelease(scan::kDown);
      } else {
        const int row = TrackList(
            ui, left, top + kListTop, kListWidth, kListRows, [&](int r) { drawRow(r, true); },
            [&](int r) { drawRow(r, false); }, true);
        // TrackList counts rows within the page, so the page's first slot is added: row 4 of the
        // page from 30 is slot 34. A refused slot leaves the list open.
        if (row >= 0 && SlotAllowed(rule, project.header.SlotUsed(first + row))) return finish(first + row);
      }
    }
  }
}

// Asks for the three values once in order, then polls the dialog. Done leaves only when nothing is
// missing and otherwise goes back to the missing fields.
std::optional<MapDimensions> AskMapDimensions(Editor& editor, bool cancellable) {
  Ui& ui = editor.ui;
  DialogTemplate dialog{"   MAP DIMENSIONS\n Map Name:\n\n\n\n Map Width:\n\n\n\n Map Height:\n", 20, 16,
                        {{" Done ", 7, 14, button_style::kDefault}}, {}};
  const EntryField nameField{2, 3, 16}, widthField{2, 7, 6}, heightField{2, 11, 6};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  for (const EntryField* f : {&nameField, &widthField, &heightField}) DrawFieldFrame(ui, left, top, *f);

  MapDimensions d;
  bool haveName = false;
  // Zero stands for no value yet, so it shows as a blank field.
  auto shownNumber = [](std::uint16_t v) { return v == 0 ? std::string() : std::to_string(v); };
  // Typing goes into a separate string, so the earlier name survives an escaped or empty entry and
  // the redraw puts it back in the field.
  auto editName = [&] {
    std::string typed;
    if (EditField(ui, left, top, nameField, 15, typed) && !typed.empty()) {
      d.name = typed;
      haveName = true;
    }
    DrawFieldText(ui, left, top, nameField, d.name);
  };
  // Unlike the name, an accepted number replaces the old one whatever it parses to, so a result of
  // 0 makes the field count as missing again.
  auto editNumber = [&](const EntryField& field, std::uint16_t& value) {
    std::string typed;
    if (EditField(ui, left, top, field, 5, typed)) value = ParseNumberEntry(typed);
    DrawFieldText(ui, left, top, field, shownNumber(value));
  };
  // Editing runs through the fields that still lack a value, from the first of them.
  auto editMissing = [&] {
    if (!haveName) editName();
    if (d.width == 0) editNumber(widthField, d.width);
    if (d.height == 0) editNumber(heightField, d.height);
  };
  editName();
  editNumber(widthField, d.width);
  editNumber(heightField, d.height);
  for (;;) {
    const int chosen = PollDialog(ui, dialog);
    if (chosen == 1) {
      // Width and height are judged as a pair, so both are cleared when refused. The test below
      // then fails and editMissing asks for the two again, while the name is kept.
      if (d.width != 0 && d.height != 0 && !MapSizeAllowed(d.width, d.height)) {
        ErrorBeeps(ui.machine);
        d.width = d.height = 0;
        DrawFieldText(ui, left, top, widthField, "");
        DrawFieldText(ui, left, top, heightField, "");
      }
      if (haveName && d.width != 0 && d.height != 0) {
        ui.screen.RestoreBackground();
        return d;
      }
      editMissing();
    } else if (chosen == 0) {
      if (cancellable) {
        ui.screen.RestoreBackground();
        return std::nullopt;
      }
    } else if (chosen == -1 && (ui.mouse.MouseButtons() & 1)) {
      if (PointerOnField(ui, left, top, nameField))
        editName();
      else if (PointerOnField(ui, left, top, widthField))
        editNumber(widthField, d.width);
      else if (PointerOnField(ui, left, top, heightField))
        editNumber(heightField, d.height);
    }
  }
}

bool CreateMap(Editor& editor, bool cancellable) {
  const int slot = ChooseMapSlot(editor, "TO CREATE", SlotRule::kEmpty, cancellable);
  if (slot < 0) return false;
  std::optional<MapDimensions> d = AskMapDimensions(editor, cancellable);
  if (!d) return false;
  if (!SavedOrExplained(editor, "The new map", [&] { editor.project().CreateMap(slot, d->name, d->width, d->height); }))
    return false;
  // Comes after the project has made the map, and is left out when that failed.
  editor.MapLoaded();
  return true;
}

bool AskSaveIfModified(Editor& editor) {
  MapProject& project = editor.project();
  if (!project.mapModified) return true;
  const int answer = AskYesNo(editor.ui, "The map has been modified!\nSave it?");
  if (answer == ask::kEscaped) return false;
  // True lets the caller go on. No passes at once, but Yes passes only if the save succeeded, so a
  // failed save holds the caller back just as an escape does.
  return answer != ask::kYes || SavedOrExplained(editor, "The save", [&] { project.SaveMap(); });
}

void EditTileInfoNames(Editor& editor) {
  Ui& ui = editor.ui;
  MapProject& project = editor.project();
  DialogTemplate dialog{"  Enter plane names:\n TILEINFO   TILEINFOM", 22, 17, {{" Done ", 8, 15, button_style::kDefault}}, {}};
  constexpr int kFirstRow = 3, kNameWidth = 8;
  // Indexed by `masked`: false picks column 1 for TILEINFO, true picks column 12 for TILEINFOM.
  constexpr int kColumns[2] = {1, 12};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  auto directory = [&](bool masked) -> const TileInfoDirectory& {
    return masked ? project.header.tileInfoM : project.header.tileInfo;
  };
  auto field = [&](bool masked, int index) { return EntryField{kColumns[masked], kFirstRow + index, kNameWidth}; };
  auto drawName = [&](bool masked, int index) {
    const TileInfoDirectory& d = directory(masked);
    // Rows past the last existing plane have no name to read and are drawn blank.
    std::string name = index < d.planes ? FieldText(d.name[static_cast<std::size_t>(index)]) : std::string();
    DrawFieldText(ui, left, top, field(masked, index), name);
  };
  for (bool masked : {false, true}) {
    DrawBox(ui, left + kColumns[masked] - 1, top + kFirstRow - 1, kNameWidth + 1, kMaxTileInfoPlanes + 1,
            button_style::kFrame);
    for (int i = 0; i < kMaxTileInfoPlanes; ++i) drawName(masked, i);
  }
  for (;;) {
    const int chosen = PollDialog(ui, dialog);
    if (chosen == 1 || chosen == 0) break;
    if (!(ui.mouse.MouseButtons() & 1)) continue;
    // The clicked field of an existing plane, if any.
    std::optional<std::pair<bool, int>> clicked;
    for (bool masked : {false, true})
      for (int i = 0; i < directory(masked).planes && !clicked; ++i)
        if (PointerOnField(ui, left, top, field(masked, i))) clicked = std::pair{masked, i};
    if (!clicked) continue;
    // Names are taken plane after plane down the column until one is left empty.
    const bool masked = clicked->first;
    // With 4 planes, a click on index 2 asks for 2 and then 3. An escaped or empty entry keeps the
    // old name, which drawName puts back before the run ends.
    for (int p = clicked->second; p < directory(masked).planes; ++p) {
      std::string typed;
      const bool entered = EditField(ui, left, top, field(masked, p), 7, typed) && !typed.empty();
      if (entered) project.RenameTileInfoPlane(masked, p, typed);
      drawName(masked, p);
      if (!entered) break;
    }
  }
  ui.screen.RestoreBackground();
}

}  // namespace qor5

#include "mapedit/ui/new_project.h"

#include <optional>
#include <utility>

#include "mapedit/core/mapmanage.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/entry.h"
#include "mapedit/ui/fields.h"
#include "mapedit/ui/map_dialogs.h"
#include "mapedit/ui/sound.h"

namespace qor5 {

namespace {

// " Which tile size to use?" with a button per size and its count after it. A size without
// tiles ("<-Not available") keeps the dialog open; Escape ends the program.
std::uint16_t AskTileSize(Editor& editor) {
  Ui& ui = editor.ui;
  const GfxInfo& gfx = editor.settings.gfx;
  const std::array<std::string, 3> choices = TileSizeChoices(gfx);
  constexpr std::size_t kLabel = 7;  // "  8x8  ", " 16x16 ", " 32x32 "
  DialogTemplate dialog{std::string(kTileSizeQuestion), 28, 10, {}, {}};
  for (int i = 0; i < 3; ++i)
    dialog.buttons.push_back({choices[static_cast<std::size_t>(i)].substr(0, kLabel), 1, 2 + 3 * i, button_style::kFrame});
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  for (int i = 0; i < 3; ++i) ui.screen.PrintAt(left + 10, top + 2 + 3 * i, choices[static_cast<std::size_t>(i)].substr(kLabel));
  for (;;) {
    const int chosen = RunDialog(ui, dialog);
    if (chosen == 0) Quit("");
    const auto size = static_cast<std::uint16_t>(chosen);
    if (TileSizeAvailable(gfx, size)) {
      ui.screen.RestoreBackground();
      return size;
    }
  }
}

// The foreground and information planes, both on at first; nothing when dismissed.
std::optional<std::uint16_t> AskPlanes(Editor& editor) {
  Ui& ui = editor.ui;
  DialogTemplate dialog{"Which other planes\nto enable?\n\n    Foreground\n\n\n    Information", 19, 11,
                        {{"X", 1, 3, button_style::kFrame},
                         {"X", 1, 6, button_style::kFrame},
                         {" Done ", 6, 9, button_style::kDefault}},
                        {}};
  bool on[2] = {true, true};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  for (;;) {
    const int chosen = RunDialog(ui, dialog);
    if (chosen == 1 || chosen == 2) {
      bool& box = on[chosen - 1];
      box = !box;
      DialogButton& b = dialog.buttons[static_cast<std::size_t>(chosen - 1)];
      b.text = box ? "X" : " ";
      ui.screen.PrintAt(left + b.col, top + b.row, b.text);
      continue;
    }
    ui.screen.RestoreBackground();
    if (chosen == 0) return std::nullopt;
    return static_cast<std::uint16_t>(kBackgroundPlane | (on[0] ? kForegroundPlane : 0) | (on[1] ? kInfoPlane : 0));
  }
}

// The number of TILEINFO planes and, with a foreground plane, of TILEINFOM planes: each
// entry of 1 to 10 is taken, anything else leaves the count as it was. Ends with " Done ".
std::pair<int, int> AskTileInfoCounts(Editor& editor, bool foreground) {
  Ui& ui = editor.ui;
  DialogTemplate dialog{foreground ? " How many TILEINFO planes?\n\n\n\n How many TILEINFOM planes?"
                                   : " How many TILEINFO planes?",
                        28, 11, {{" Done ", 11, 9, button_style::kDefault}}, {}};
  const EntryField fields[2] = {{12, 2, 3}, {12, 6, 3}};
  const int shown = foreground ? 2 : 1;
  int counts[2] = {0, 0};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  auto edit = [&](int i) {
    std::string typed;
    if (EditField(ui, left, top, fields[i], 2, typed)) {
      const int n = ParseNumberEntry(typed);
      if (AcceptTileInfoCount(n)) counts[i] = n;
    }
    DrawFieldText(ui, left, top, fields[i], std::to_string(counts[i]));
  };
  for (int i = 0; i < shown; ++i) {
    DrawFieldFrame(ui, left, top, fields[i]);
    DrawFieldText(ui, left, top, fields[i], "0");
  }
  for (int i = 0; i < shown; ++i) edit(i);
  for (;;) {
    const int chosen = PollDialog(ui, dialog);
    if (chosen == 1) break;
    if (chosen != -1 || !(ui.mouse.MouseButtons() & 1)) continue;
    for (int i = 0; i < shown; ++i)
      if (PointerOnField(ui, left, top, fields[i])) edit(i);
  }
  ui.screen.RestoreBackground();
  return {counts[0], counts[1]};
}

// "Enter maximum amount\nof icons to reserve:" until a number from 1 to 900 is entered (more
// would need more icon rows than a map header keeps).
int AskIconCount(Editor& editor) {
  Ui& ui = editor.ui;
  for (;;) {
    DrawEntryBox(ui, "Enter maximum amount\nof icons to reserve:", 20);
    const std::uint16_t n = InputNumber(ui, 3);
    ui.screen.RestoreBackground();
    if (n == kInputEscaped || n == 0) continue;
    if (n <= kMaxReservedIcons) return n;
    ErrorBeeps(ui.machine);
  }
}

}  // namespace

void CreateNewProject(Editor& editor) {
  ProjectSettings& settings = editor.settings;
  if (std::optional<StartupMessage> refusal = CheckGrabbedTiles(settings.gfx)) editor.Fail(*refusal);
  std::uint16_t planeFlags = 0;
  for (;;) {
    std::optional<std::uint16_t> only = OnlyTileSize(settings.gfx);
    settings.SetTileSize(only ? *only : AskTileSize(editor));
    if (std::optional<std::uint16_t> flags = AskPlanes(editor)) {
      planeFlags = *flags;
      break;
    }
  }
  const bool foreground = (planeFlags & kForegroundPlane) != 0, info = (planeFlags & kInfoPlane) != 0;
  const auto [tileInfoPlanes, tileInfoMPlanes] = AskTileInfoCounts(editor, foreground);
  MapProject& project = editor.project();
  project.CreateNew(planeFlags, settings.info.tileSize, settings.tileCount, settings.maskedTileCount, tileInfoPlanes,
                    tileInfoMPlanes);
  if (tileInfoPlanes + tileInfoMPlanes > 0) EditTileInfoNames(editor);
  CreateMap(editor, false);
  project.header.iconRows = IconRowsFor(info ? AskIconCount(editor) : 0, info);
  // The first map went into the files before the icon rows were known: write them too.
  project.mapModified = true;
  project.SaveMap();
  project.headerChanged = true;
}

}  // namespace qor5

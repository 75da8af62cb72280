/*
 * Turns the copied area into a picture file. DumpMapPicture first turns away what it cannot dump,
 * then asks for format and file name, and only then composes the picture in memory, one row of
 * cells at a time. Writing the file is the last step, so an escape before it leaves the disk
 * alone. The format chosen by button travels through the name question, where the typed name may
 * change it, and the result picks the encoder.
 */
#include "mapedit/ui/map_dump.h"

#include <optional>
#include <string>

#include "mapedit/core/maprender.h"
#include "mapedit/core/picturedump.h"
#include "mapedit/platform/scancodes.h"
#include "mapedit/ui/area_cells.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/fields.h"
#include "mapedit/ui/file_failure.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace qor5 {

namespace {

// The largest picture side both formats can record.
constexpr std::uint64_t kLargestSide = 65535;

std::optional<DumpFormat> AskFormat(Ui& ui) {
  DialogTemplate dialog{std::string(kDumpFormatQuestion), 30, 7, {}, {}};
  dialog.buttons.push_back({std::string(kDumpIlbmButton), 4, 2, button_style::kDefault});
  dialog.buttons.push_back({std::string(kDumpApplePreferredButton), 4, 5, button_style::kFrame});
  // Buttons count from 1 in the order added; any other result means that no format was chosen.
  switch (DoDialog(ui, dialog)) {
    case 1: return DumpFormat::Ilbm;
    case 2: return DumpFormat::ApplePreferred;
    default: return std::nullopt;
  }
}

// The typed name, or nothing when the entry is escaped.
std::optional<std::string> AskName(Ui& ui) {
  const DialogTemplate dialog{std::string(kDumpNameQuestion), 17, 5, {}, {}};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  // Room for a name of 8 characters and ".PNG" (and the cursor).
  const EntryField field{2, 3, kDumpNameLength + 1};
  DrawFieldFrame(ui, left, top, field);
  std::string typed;
  const bool entered = EditField(ui, left, top, field, kDumpNameLength, typed);
  // Done before the test below, so an escaped entry takes its box off the screen too.
  ui.screen.RestoreBackground();
  if (!entered) return std::nullopt;
  return typed;
}

// The format is the one settled by the typed name, which may differ from the button pressed.
struct DumpFile {
  std::string path;
  DumpFormat format;
};

// The file to write in the project folder, asked until a usable name is given (and an
// existing file may be replaced), and the format its name asks for; nothing when the user
// leaves.
std::optional<DumpFile> AskFile(Editor& editor, DumpFormat chosen) {
  for (;;) {
    const std::optional<std::string> typed = AskName(editor.ui);
    if (!typed) return std::nullopt;
    // Worked out afresh from the button's choice on each round, so a refused ".PNG" name does not
    // carry its format over to the next name typed.
    const DumpFormat format = DumpFormatFor(*typed, chosen);
    const Checked<std::string> name = DumpFileName(*typed, format);
    if (!name.ok()) {
      editor.Message(name.refusal(), " OK ");
      continue;
    }
    const std::string file = editor.folder + *name;
    if (kit::FileExists(file)) {
      // The `continue` belongs to the loop around the switch: No asks for another name, while an
      // escape gives up the whole dump.
      switch (AskYesNo(editor.ui, *name + " is there already.\nReplace it?")) {
        case ask::kYes: return DumpFile{file, format};
        case ask::kNo: continue;
        default: return std::nullopt;
      }
    }
    // Reached only when FileExists said no, so anything found under the name here is taken for a
    // folder.
    if (kit::dos::FindExisting(file)) {
      editor.Message(*name + " is a folder!", " OK ");
      continue;
    }
    return DumpFile{file, format};
  }
}

}  // namespace

void DumpMapPicture(Editor& editor) {
  Ui& ui = editor.ui;
  MapEditor& edit = editor.edit();
  const CopyBuffer& copy = edit.copy;
  if (!copy.HasCopy()) {
    editor.Message(kDumpNothingCopied, " OK ");
    return;
  }
  if (editor.videoMode != video_mode::kEga && editor.videoMode != video_mode::kEga640) {
    editor.Message(kDumpEgaOnly, " OK ");
    return;
  }
  // The sides are multiplied in 64 bits below, so the products cannot wrap. With tiles of 16
  // pixels, 4095 cells give 65520 and pass, while 4096 give 65536 and are refused.
  const std::uint32_t pixels = TilePixels(edit.Tiles().tileSize);
  const auto cellsWide = static_cast<std::uint32_t>(copy.rect.width);
  const auto cellsHigh = static_cast<std::uint32_t>(copy.rect.height);
  if (std::uint64_t{cellsWide} * pixels > kLargestSide || std::uint64_t{cellsHigh} * pixels > kLargestSide) {
    editor.Message(kDumpTooLarge, " OK ");
    return;
  }
  const std::optional<DumpFormat> format = AskFormat(ui);
  if (!format) return;
  const std::optional<DumpFile> file = AskFile(editor, *format);
  if (!file) return;

  // From here on each way out has to call EndBusy before it shows its message.
  editor.Busy(kDumpBusy);
  // The busy box is the last window at this point, so its corner tells where the count goes. Five
  // blanks and the ten characters of "Countdown:" make the 15 columns skipped.
  const Screen::WindowRecord& box = ui.screen.lastWindow();
  const int countColumn = box.col1 + 1 + 15, countRow = box.row1 + 2;  // after "Countdown:"
  PlanarPicture picture = StartPicture(cellsWide, pixels);
  // An empty span is the sign to stop. Escape is looked at for each cell asked for, so a wide row
  // need not be finished first.
  const CellImageSource cell = [&](std::uint32_t column, std::uint32_t row) -> std::span<const std::uint8_t> {
    if (ui.keyboard.KeyDown(scan::kEsc)) return {};
    return ComposeCopyCell(editor, copy, static_cast<int>(column), static_cast<int>(row));
  };
  for (std::uint32_t row = 0; row < cellsHigh; ++row) {
    // The blank after the number wipes the digit left over when the count gets shorter, as from 10
    // to 9.
    ui.screen.PrintAt(countColumn, countRow, std::to_string(cellsHigh - row) + " ");
    if (!AppendCellRow(picture, pixels, cell)) {
      editor.EndBusy();
      // Waits until the key is up, so the press that aborted the dump is not still down when the
      // message appears.
      ui.keyboard.WaitRelease(scan::kEsc);
      editor.Message(kDumpAborted, kDumpAbortedButton);
      return;
    }
  }
  try {
    switch (file->format) {
      case DumpFormat::Ilbm: kit::WriteFile(file->path, EncodeIlbm(picture)); break;
      case DumpFormat::ApplePreferred: kit::WriteFile(file->path, EncodeApplePreferred(picture)); break;
      case DumpFormat::Png:
        kit::WriteFileFrom(file->path, [&picture](const kit::ByteSink& sink) { WritePicturePng(picture, sink); });
        break;
    }
  } catch (const kit::FileError&) {
    editor.EndBusy();
    editor.Message("I couldn't write the file\n" + FileNameOf(file->path) + ": nothing was\ndumped!", " OK ");
    return;
  }
  editor.EndBusy();
  editor.Message(std::string(kDumpDone) + "\nIt is in " + FileNameOf(file->path) + ".", kDumpDoneButton);
}

void RegisterMapDumpCommand(Editor& editor) {
  // The handler holds a reference to the editor, which must therefore outlive it.
  editor.commands.Register(EditorCommand::GraphicMapDump, [&editor] { DumpMapPicture(editor); });
}

}  // namespace qor5

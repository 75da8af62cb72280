/*
 * Shows the compression of a project's maps on the screen and delivers the report on their
 * lengths. Both entry points hand a ScreenTorvicizeUi to the core code, which calls back for
 * drawing, keys and questions. ShowBox has to come first, then ShowSlot, because each works out
 * the cells that the next drawing call uses. Both also close the box when an exception passes
 * through. Print passes the report to PrintReport, which writes the file and may feed it to a
 * print command.
 */
#include "mapedit/ui/torvicize_ui.h"

#include <cstdlib>

#include "mapedit/core/gamemaps.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/file_failure.h"
#include "mapedit/ui/map_commands.h"
#include "mapedit/ui/sound.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/process.h"

namespace qor5 {

namespace {

// A program name as a message shows it: long paths are cut to their end.
std::string Shown(const std::string& program) {
  // A 25-character path becomes three dots and its last 17 characters, 20 in all.
  constexpr std::size_t kMax = 20;
  return program.size() <= kMax ? program : "..." + program.substr(program.size() - (kMax - 3));
}

// The box of the compression run and the keyboard, sound and dialogs it uses.
class ScreenTorvicizeUi : public TorvicizeUi {
 public:
  explicit ScreenTorvicizeUi(Editor& editor) : editor_(editor) {}

  // The text must have a second line with an opening bracket in it, since the positions are found
  // by searching for them.
  void ShowBox(std::string_view text) override {
    editor_.Busy(text);
    const Screen::WindowRecord& w = editor_.ui.screen.lastWindow();
    // Inside the brackets of the box's second line.
    const std::size_t line = text.find('\n') + 1;
    const std::size_t bracket = text.find('[', line);
    // For "GAMEMAPS.ABC. [" the bracket is at index 14 of its line, so printing starts at col1 +
    // 16: one for the frame, 14 to the bracket, one past it.
    column_ = w.col1 + 1 + static_cast<int>(bracket - line) + 1;
    row_ = w.row1 + 2;
    open_ = true;
  }
  void ShowSlot(int slot) override {
    std::string text = "Torvicizing" + std::to_string(slot);
    // Taken before the padding: "Torvicizing7" has 12 characters, so progress goes to the 13th
    // cell. Padding to 15 then wipes the previous slot's progress character.
    progressColumn_ = column_ + static_cast<int>(text.size());
    text.resize(15, ' ');
    editor_.ui.screen.PrintAt(column_, row_, text);
  }
  void ShowProgress(char c) override { editor_.ui.screen.PrintAt(progressColumn_, row_, std::string(1, c)); }
  bool EscapePressed() override {
    Keyboard& keys = editor_.ui.keyboard;
    if (!keys.KeyDown(scan::kEsc)) return false;
    // Waits for the key to come up, so that one press counts once and does not also answer the
    // next dialog.
    keys.WaitRelease(scan::kEsc);
    return true;
  }
  // The error paths call this without knowing whether a box is open; the flag makes that harmless.
  void CloseBox() override {
    if (open_) editor_.EndBusy();
    open_ = false;
  }
  void PlayFinishSound() override { BeepRising(editor_.ui.machine); }
  // The qualifier is needed because this member hides the free function of the same name. Escape
  // counts as No.
  bool AskYesNo(std::string_view question) override { return qor5::AskYesNo(editor_.ui, question) == ask::kYes; }
  void ShowMessage(std::string_view text, std::string_view button) override { editor_.Message(text, button); }
  void Print(std::string_view text) override {
    const char* command = std::getenv(kPrintCommandVariable);
    std::optional<std::string> print;
    // An unset and an empty variable are treated alike: the report goes to the file only.
    if (command && *command) print = command;
    editor_.Message(PrintReport(editor_.folder, text, print), " OK ");
  }

 private:
  Editor& editor_;
  int column_ = 0, row_ = 0, progressColumn_ = 0;
  bool open_ = false;
};

}  // namespace

// Quotes have no special meaning, so a program path with a blank in it is split. "lp  -d office"
// gives three words despite the double blank.
std::vector<std::string> PrintCommandWords(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is emptied before the next word.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The file is written first, so each later failure can still tell the user where the report is.
std::string PrintReport(const std::string& folder, std::string_view report, std::optional<std::string> printCommand) {
  const std::string name = folder + kLengthReportName;
  try {
    kit::WriteFile(name, report);
  } catch (const kit::FileError&) {
    return std::string("Can't write the report\nto ") + kLengthReportName + "!";
  }
  const std::string where = std::string("The report on lengths is\nin ") + kLengthReportName;
  // No command and one made only of blanks both give an empty list and end at the next line.
  std::vector<std::string> argv = printCommand ? PrintCommandWords(*printCommand) : std::vector<std::string>{};
  if (argv.empty()) return where + ".";
  // Kept as typed for the messages, because argv[0] is replaced by the path found.
  const std::string program = argv[0];
  const auto found = kit::process::FindOnPath(program);
  if (!found) return where + ". Can't find\nthe print command\n'" + Shown(program) + "'!";
  argv[0] = kit::dos::ToName(*found);
  kit::process::Options options;
  const auto file = kit::dos::FindExisting(name);
  if (!file) return where + ", but it\ncan't be read back!";
  options.input = *file;
  if (!folder.empty()) options.workingFolder = kit::dos::ToPath(folder);
  try {
    const int status = kit::process::Run(argv, options);
    if (status != 0) return where + ". The print\ncommand '" + Shown(program) + "'\nended with status " + std::to_string(status) + "!";
  } catch (const kit::process::StartError&) {
    return where + ". Can't start\nthe print command\n'" + Shown(program) + "'!";
  }
  return where + "\nand went to '" + Shown(program) + "'.";
}

void TorvicizeMapsCommand(Editor& editor) {
  // Noted before the run, since MapReloaded needs the old view position afterwards.
  const int scrollX = editor.edit().view.scrollX, scrollY = editor.edit().view.scrollY;
  ScreenTorvicizeUi ui(editor);
  bool done = false;
  try {
    done = SavedOrExplained(editor, "Torvicize Maps", [&] { TorvicizeMaps(editor.project(), ui); });
  } catch (...) {
    ui.CloseBox();
    throw;
  }
  // After a run the editing starts afresh on the map, the view where it was; after a failure
  // the map in memory is as it was.
  if (done && editor.project().currentSlot >= 0) MapReloaded(editor, scrollX, scrollY);
  editor.RedrawAll();
}

TorvicizeResult CompressMapsInBox(Editor& editor) {
  ScreenTorvicizeUi ui(editor);
  // The 15 blanks between the brackets are the width ShowSlot pads its text to.
  ui.ShowBox("This will take a while.\nGAMEMAPS." + editor.project().ext() + ". [               ]");
  try {
    const TorvicizeResult result = TorvicizeProjectFiles(editor.project(), &ui);
    ui.CloseBox();
    return result;
  } catch (...) {
    ui.CloseBox();
    throw;
  }
}

}  // namespace qor5

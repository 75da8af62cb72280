#include "mapedit/ui/editor_main.h"

#include <exception>
#include <optional>

#include "mapedit/platform/png.h"
#include "mapedit/ui/editor.h"
#include "mapedit/ui/editor_commands.h"
#include "mapedit/ui/platform_test.h"
#include "mapedit/ui/startup.h"
#include "mapedit/ui/ui.h"
#include "mapedit/ui/ui_test.h"
#include "shared/bytes.h"
#include "shared/files.h"

namespace qor5 {

namespace {

[[noreturn]] void RunEntry(Ui& ui, const EditorRun& run, std::optional<Editor>& editor, kit::Console& console) {
  if (run.entry == EditorEntry::PlatformTest) RunPlatformTest(ui, run.shotsFolder);
  if (run.entry == EditorEntry::UiTest) RunUiTest(ui);
  editor.emplace(ui, run.commandLine, console, run.folder);
  RegisterEditorCommands(*editor);
  StartEditor(*editor);
  editor->RunEventLoop();
}

}  // namespace

int RunEditor(Machine& machine, const EditorRun& run, std::string& lastLine, kit::Console& console,
              std::optional<HandOff>& handOff) {
  Ui ui(machine);
  std::optional<Editor> editor;
  // Every ending frees the editor's extended memory first; a failure there must not hide
  // the reason the program ends.
  auto end = [&](const QuitRequest& request) {
    if (editor) {
      try {
        editor->ReleaseExtendedMemory();
      } catch (...) {
      }
    }
    return ui.End(request, lastLine);
  };
  try {
    RunEntry(ui, run, editor, console);
  } catch (const HandOffRequest& request) {
    // The editor ends as for a quit, without freeing what it preserved for its next start: the
    // launch took the kept graphics out of the editor's hands already.
    ui.End(QuitRequest(""), lastLine);
    lastLine.clear();
    handOff = request.handOff;
    return request.handOff.status;
  } catch (const QuitRequest& request) {
    return end(request);
  } catch (const PlatformStop& stop) {
    end(QuitRequest(""));
    lastLine = stop.what();
    return stop.status();
  } catch (const std::exception& e) {
    return end(EndingFor(e));
  }
}

QuitRequest EndingFor(const std::exception& error) {
  if (dynamic_cast<const kit::FileError*>(&error) || dynamic_cast<const kit::FormatError*>(&error) ||
      dynamic_cast<const PngError*>(&error))
    return QuitRequest(error.what());
  // A fault of the program itself: still a clean end with the reason.
  return QuitRequest(std::string("internal error: ") + error.what());
}

}  // namespace qor5

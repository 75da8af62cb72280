#include "mapedit/ui/editor_main.h"

#include "mapedit/platform/png.h"
#include "mapedit/ui/platform_test.h"
#include "mapedit/ui/ui.h"
#include "mapedit/ui/ui_test.h"
#include "shared/files.h"

namespace qor5 {

int RunEditor(Machine& machine, const EditorRun& run, std::string& lastLine) {
  if (run.entry == EditorEntry::Editor) {
    lastLine = kStartUpNotBuilt;
    return 1;
  }
  Ui ui(machine);
  try {
    if (run.entry == EditorEntry::PlatformTest) RunPlatformTest(ui, run.shotsFolder);
    RunUiTest(ui);
  } catch (const QuitRequest& request) {
    return ui.End(request, lastLine);
  } catch (const PlatformStop& stop) {
    ui.End(QuitRequest(""), lastLine);
    lastLine = stop.what();
    return stop.status();
  } catch (const kit::FileError& e) {
    return ui.End(QuitRequest(e.what()), lastLine);
  } catch (const PngError& e) {
    return ui.End(QuitRequest(e.what()), lastLine);
  }
}

}  // namespace qor5

/*
 * Carries out a hand-off after the editor's run: it ends with a status, replaces the process, or
 * runs a program and waits for it. Every path except the plain exit leads to Restart unless the
 * process has been replaced or the failure box ends the run. Failed launches are collected as text
 * and shown before that restart, while a shell that can't start is reported on the console.
 */
#include "mapedit/ui/handoff.h"

#include "mapedit/ui/dialog.h"
#include "shared/process.h"

namespace qor5 {

namespace {

constexpr std::size_t kFailureLineWidth = 30;

void Print(const HandOffContext& context, std::string_view line) {
  if (!context.console) return;
  context.console->WriteLine(std::string(line));
  // Flushed at once, since the process may be replaced next or another program may write to the
  // same terminal.
  context.console->Flush();
}

// Starts the editor again; returns only when that fails.
int Restart(const HandOff& handOff, const HandOffContext& context) {
  try {
    kit::process::Replace(context.restartArgs(), context.restartProgram);
  } catch (const kit::process::StartError&) {
  }
  // The shell's wording is used only for a run that is no launch; a game, DOSBox or an immediate
  // restart gets the launch wording.
  Print(context, handOff.launch || handOff.kind != HandOff::Kind::kRunAndRestart ? kLaunchRestartFailed
                                                                                  : kShellRestartFailed);
  return 1;
}

}  // namespace

std::string LaunchFailureText(std::string_view why) {
  std::string text(kLaunchFailedText);
  text += "\n";
  // The <= lets an empty `why`, or one ending in a line break, still add an empty last line. Each
  // line is cut on its own, so a long one does not shift those after it.
  for (std::size_t at = 0; at <= why.size();) {
    std::size_t end = why.find('\n', at);
    if (end == std::string_view::npos) end = why.size();
    text += "\n" + std::string(why.substr(at, std::min(end - at, kFailureLineWidth)));
    at = end + 1;
  }
  // A message box holds 200 characters.
  if (text.size() > 200) text.resize(200);
  return text;
}

void ShowLaunchFailure(Ui& ui, std::string_view why) {
  ui.keyboard.InstallKeyboardHandler();
  ui.screen.SetVideoMode(video_mode::kEga);
  // The mouse is set up for the mode just chosen, so this follows SetVideoMode.
  ui.mouse.MouseInit(video_mode::kEga);
  ui.mouse.MouseShow();
  ErrDialog(ui, LaunchFailureText(why), kLaunchFailedButton);
  ui.mouse.MouseHide();
  ui.keyboard.RemoveKeyboardHandler();
  // Drops keys left over from the box, so that they are not taken as input later.
  ui.keyboard.ClearKeys();
  ui.screen.SetVideoMode(video_mode::kText);
}

int RunHandOff(const HandOff& handOff, const HandOffContext& context) {
  std::optional<std::string> failure;
  switch (handOff.kind) {
    case HandOff::Kind::kExit:
      return handOff.status;
    case HandOff::Kind::kRestart:
      return Restart(handOff, context);
    case HandOff::Kind::kReplace:
      try {
        // A successful replacement does not come back, so the code after the switch runs only when
        // the start failed.
        kit::process::Replace(handOff.argv, handOff.program);
      } catch (const kit::process::StartError& e) {
        failure = handOff.name + " did not start:\n" + e.why();
      }
      break;
    case HandOff::Kind::kRunAndRestart: {
      for (const std::string& line : handOff.lines) Print(context, line);
      kit::process::KeepDescriptorsFromPrograms();
      kit::process::Options options;
      options.workingFolder = handOff.folder;
      // Ctrl+C in the game or the shell is theirs; the editor waits to come back.
      options.ignoreInterruptsWhileWaiting = true;
      std::vector<std::string> argv = handOff.argv;
      // Run gets no separate program argument as Replace does, so the file to start takes the
      // place of the name in argv[0]. `argv` must therefore hold at least one entry.
      argv[0] = handOff.program;
      try {
        const int status = kit::process::Run(argv, options);
        if (handOff.launch && status != 0)
          failure = handOff.name + " ended with status " + std::to_string(status) + ".";
      } catch (const kit::process::StartError& e) {
        if (handOff.launch)
          failure = handOff.name + " did not start:\n" + e.why();
        else
          Print(context, "QOR5: " + std::string(e.what()));
      }
      break;
    }
  }
  // A status from showFailure ends the program instead of restarting it; without that callback the
  // failure text is dropped and the restart goes ahead.
  if (failure && context.showFailure) {
    if (auto ended = context.showFailure(*failure)) return *ended;
  }
  return Restart(handOff, context);
}

}  // namespace qor5

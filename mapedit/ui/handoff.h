#pragma once
// How the editor leaves for another program and comes back. "Launch Project" and "Visit DOS"
// save everything the next start needs (the map, QORINFO, the game header, QORINFO.TMP and
// the tile graphics kept in extended memory) and then throw HandOffRequest. The editor's run
// ends as for a quit, but keeps the graphics it preserved; once the display is closed and
// extended memory detached, the program carries the hand-off out with RunHandOff: it ends
// with a status for a batch file, replaces itself by a native game, or runs DOSBox or the
// shell, waits, and starts itself again with LAUNCH, so the user is back on the same map.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/ui/ui.h"
#include "shared/console.h"

namespace qor5 {

inline constexpr std::string_view kLaunchFailedText = "LAUNCHing failed. QOR5 will\nnow restart.";
inline constexpr std::string_view kLaunchFailedButton = " I have gubs ";
inline constexpr std::string_view kLaunchRestartFailed = "Couldn't find QOR5 for some reason!";
inline constexpr std::string_view kShellRestartFailed = "Can't find QOR5 for some reason!";
inline constexpr std::string_view kShellMessage = "The QOR5 DOS shell. Type 'EXIT' to return to QOR5.";

struct HandOff {
  enum class Kind {
    kExit,           // BAT: end with `status` (the batch file starts the game and QOR5 again)
    kReplace,        // the editor is replaced by `program` (a native game) and does not return
    kRunAndRestart,  // `program` runs in `folder`; when it ends the editor starts again
    kRestart,        // the editor starts again at once (a launch that failed)
  };
  explicit HandOff(Kind k = Kind::kRestart) : kind(k) {}
  Kind kind;
  std::string program;             // the file to start
  std::vector<std::string> argv;   // its arguments, argv[0] the name it sees
  std::string folder;              // kRunAndRestart: its working folder
  std::vector<std::string> lines;  // console lines printed before it runs
  int status = 0;                  // kExit
  // kRunAndRestart: the program is DOSBox, whose failure to start or non-zero status is a
  // failed launch (the failure box before the restart); otherwise (the shell) only a failure
  // to start is reported, on the console.
  bool launch = false;
  std::string name;  // what the failure line calls the program ("DOSBox", the game's name)
};

class HandOffRequest : public std::exception {
 public:
  explicit HandOffRequest(HandOff handOff) : handOff(std::move(handOff)) {}
  const char* what() const noexcept override { return "the editor hands over to another program"; }
  HandOff handOff;
};

// The failure box's text: kLaunchFailedText, a blank line, then `why` (short lines, at most
// 30 characters each; longer ones are cut).
std::string LaunchFailureText(std::string_view why);
// The failure box on a display of its own (the editor's has closed): EGA mode, the box with
// kLaunchFailedButton, then text mode again.
void ShowLaunchFailure(Ui& ui, std::string_view why);

struct HandOffContext {
  // The command that starts the editor again (argv[0] the name it sees) and its program.
  std::function<std::vector<std::string>()> restartArgs;
  std::string restartProgram = "/proc/self/exe";
  kit::Console* console = nullptr;
  // Shows ShowLaunchFailure on a fresh display; an exit status when that display ended the run
  // instead (a window closed, a script that ran out), which ends the program with it.
  std::function<std::optional<int>(std::string_view why)> showFailure;
};

// Carries the hand-off out. Returns an exit status when the program ends here (BAT, a restart
// that failed, a failure box whose display ended the run); otherwise this process becomes the
// game or the restarted editor and nothing returns.
int RunHandOff(const HandOff& handOff, const HandOffContext& context);

}  // namespace qor5

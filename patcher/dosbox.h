#pragma once
// Starting the prepared game: the platform seam SPLICER runs the game through. The DOSBox
// runner puts the run's files (loader, executable, run file) into a fresh temporary folder,
// mounts the game folder as C:, every outside folder the tables reach as a drive of its own
// and the run's files as Y:, starts the loader there, waits for DOSBox to end and reads the
// loader's status. The temporary folder is removed in every case.
//
// On Linux the drives are links in the run folder, so DOSBox's configuration names only the
// run folder, whatever characters the user's folders hold. Windows gives links to privileged
// users only, so there DOSBox mounts the folders themselves, and a folder whose path DOSBox's
// configuration cannot carry is refused before the run.

#include <filesystem>
#include <string>

#include "patcher/run.h"

namespace splicer {

class GameRunner {
 public:
  virtual ~GameRunner() = default;
  // Runs the game and returns when it has ended. Throws SplicerError (a message) when the
  // game could not be started.
  virtual void Run(const PreparedRun& run) = 0;
};

struct DosBoxOptions {
  // The DOSBox program: a plain name is looked up on PATH (on Windows as NAME.exe); a value
  // holding a folder is taken as it is (on Windows with ".exe" added when it has no extension).
  std::string command = "dosbox";
  std::filesystem::path temporaryParent;  // where the run folder is made; empty: the system's
  int timeoutSeconds = 0;                 // > 0: stop DOSBox after this long (tests)
};

// The environment variable naming the DOSBox program to start instead of "dosbox". DOSBox's
// Windows installer does not put DOSBox on the PATH, so there it is the usual way.
inline constexpr const char* kDosBoxVariable = "SPLICER_DOSBOX";
// SPLICER_DOSBOX when set and not empty, else "dosbox".
std::string DosBoxCommand();

class DosBoxRunner : public GameRunner {
 public:
  explicit DosBoxRunner(DosBoxOptions options) : options_(std::move(options)) {}
  void Run(const PreparedRun& run) override;

  // DOSBox's configuration for a run whose files lie in `runFolder`: no sound, full speed,
  // no waiting on errors; the autoexec mounts the drives (on Linux the links in `runFolder`,
  // on Windows the folders themselves), starts the loader and ends DOSBox.
  static std::string Configuration(const std::filesystem::path& runFolder, const PreparedRun& run);

 private:
  DosBoxOptions options_;
};

}  // namespace splicer

#pragma once
// Starting another program and waiting for it: the kit's one place that does so. A program
// gets its arguments as a list, exactly as given, never through a shell or a command string
// that it could reinterpret.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shared/osfile.h"

namespace kit::process {

// The program could not be started at all (missing, not executable, out of resources).
class StartError : public std::runtime_error {
 public:
  StartError(std::string program, std::string why)
      : std::runtime_error(program + ": cannot start: " + why), program_(std::move(program)), why_(std::move(why)) {}
  const std::string& program() const { return program_; }
  const std::string& why() const { return why_; }  // the reason alone, for messages of the caller's own

 private:
  std::string program_;
  std::string why_;
};

// The status of a program killed at its timeout: what a shell reports for SIGKILL, on every
// system.
inline constexpr int kKilledStatus = 128 + 9;

struct Options {
  std::filesystem::path workingFolder;  // empty: the current folder
  std::filesystem::path input;          // file read as standard input; empty: this process's
  std::filesystem::path output;         // file (created or emptied) taking standard output and
                                        // standard error; empty: this process's
  int timeoutSeconds = 0;               // > 0: a program still running after that long is
                                        // killed, and Run returns kKilledStatus
  // The terminal's interrupt keys (Ctrl+C and the quit key: SIGINT and SIGQUIT on POSIX; Ctrl+C
  // and Ctrl+Break on Windows) reach the started program and this process alike. With this set,
  // this process ignores them until the program has ended, so that it outlives an interrupted
  // program and can clean up after it; the program gets them as it would without us (on POSIX
  // at their default action unless this process ignored them already).
  bool ignoreInterruptsWhileWaiting = false;
  // Open files whose locks the program holds as well while it runs, so that what they guard
  // stays guarded until the program has ended too, whenever this process ends. POSIX only,
  // where a lock belongs to the open file and the program inherits it; on Windows a lock stays
  // with the process that took it.
  std::vector<const os::File*> sharedLocks;
};

// Runs the program at path argv[0] with the arguments argv[1..] and waits for it to end. The
// strings are bytes as the DOS-name layer holds names (dos::ToName gives a path's).
// The program ends with this process: should this process end while it runs, however it ends
// (killed too), the system ends the program (on Linux by the signal a parent's death sends, on
// Windows by a job object that ends what it holds when its last handle closes).
// Returns its exit status; on POSIX a program ended by a signal gives 128 + the signal's
// number (a program killed at its timeout gives 137 on every system). Throws StartError when it
// cannot be started. argv[0] is a path and is not looked up
// on the search path: use FindOnPath for that.
int Run(const std::vector<std::string>& argv, const Options& options = {});

// Marks every descriptor above standard error close-on-exec, so that a program started
// afterwards (by Run or Replace) inherits standard input, output and error only: files, locks
// and display connections this process holds stay its own. Nothing on Windows, where a handle
// is inherited only when asked for.
void KeepDescriptorsFromPrograms();

// Replaces this process by the program at path `program` (argv[0] when empty; not looked up on
// the search path) with the arguments argv (argv[0] the name the program sees), after
// KeepDescriptorsFromPrograms. Returns only by throwing StartError, when the program cannot be
// started (this process then goes on as it was). On Windows, which cannot replace a process,
// it always throws.
void Replace(const std::vector<std::string>& argv, const std::string& program = {});

// The program of that name on the search path (the PATH variable), in the order of its
// folders; nullopt when none is there. A name holding a folder is not searched but taken as it
// is. Empty entries of PATH are skipped rather than meaning the current folder, so a file
// dropped into a game's folder is never started in place of a program. On Windows a name
// without an extension means a ".exe" file: batch files need a command interpreter, and ".com"
// programs are DOS programs that today's Windows cannot start.
std::optional<std::filesystem::path> FindOnPath(std::string_view program);

}  // namespace kit::process

#pragma once
// The patch script's top level: the %ext rule, version gating and each command, performed
// on the loaded game and the redirection tables as soon as it has been read.

#include <string>

#include "patcher/errors.h"
#include "patcher/game.h"
#include "patcher/redirect.h"
#include "shared/console.h"

namespace splicer {

// Everything one script run works on, passed explicitly.
struct ScriptContext {
  kit::Console& console;
  std::string scriptPath;       // as the user gave it (or with PATCH.PAT added)
  std::string scriptDirectory;  // completes the script's file names
  LoadedGame& game;
  Redirections& redirections;
};

// Reads and performs the script up to "%end". Throws SplicerError on the first error and on
// an active %abort.
void ProcessScript(ScriptContext& context);

// The three-line report of a script error: position and message, the script's line, a caret
// under the column.
std::string FormatScriptError(const std::string& scriptPath, ScriptPosition at, const std::string& message);
// What is printed for an error thrown by ProcessScript: the three-line report of a script
// error, the two lines of an active %abort, or a message line as it stands.
std::string FormatScriptReport(const std::string& scriptPath, const SplicerError& error);

}  // namespace splicer

#pragma once
// The one error type of SPLICER's inner code. It carries what the outer layer needs to print
// the report: a start-up message, or a script message with the position it refers to, or
// the stop at an active %abort.

#include <stdexcept>
#include <string>

namespace splicer {

// Line (from 1) and column (from 1; 0 before the first character) in the script.
struct ScriptPosition {
  int line = 1;
  int column = 0;
  bool operator==(const ScriptPosition&) const = default;
};

class SplicerError : public std::runtime_error {
 public:
  enum class Kind {
    Message,  // a line printed as it stands
    Script,   // a script error, reported with the line of the script and a caret
    Abort,    // an active %abort
  };

  static SplicerError Message(std::string text) { return SplicerError(Kind::Message, std::move(text), {}); }
  static SplicerError Script(std::string message, ScriptPosition at) {
    return SplicerError(Kind::Script, std::move(message), at);
  }
  static SplicerError Abort(ScriptPosition at) { return SplicerError(Kind::Abort, "%abort encountered", at); }

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  ScriptPosition position() const { return position_; }

 private:
  SplicerError(Kind kind, std::string message, ScriptPosition at)
      : std::runtime_error(message), kind_(kind), message_(std::move(message)), position_(at) {}
  Kind kind_;
  std::string message_;
  ScriptPosition position_;
};

}  // namespace splicer

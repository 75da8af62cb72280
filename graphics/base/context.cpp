/*
 * Wraps the console so that midLine_ tracks whether the cursor stands inside a line, and routes
 * messages by severity. Output has to go through Print and PrintLine for the flag to stay right;
 * text sent straight to console() is not tracked, and EndLine, Clear and Warn would then misjudge
 * whether a line break is due.
 */
#include "graphics/base/context.h"

#include "graphics/base/messages.h"

namespace vexilo {

void Context::Print(std::string_view text) {
  // back() on an empty view is undefined, and an empty text leaves the cursor where it was.
  if (text.empty()) return;
  console_.Write(text);
  midLine_ = text.back() != '\n';
}

void Context::PrintLine(std::string_view text) {
  console_.Write(text);
  console_.Write("\n");
  midLine_ = false;
}


void Context::EndLine() {
  if (midLine_) PrintLine();
}

void Context::Clear() {
  EndLine();
  console_.Clear();
}

void Context::WaitForEnter(std::string_view prompt) {
  Print(prompt);
  // Without the flush a buffered prompt could stay unseen while the program waits.
  console_.Flush();
  bool gotLine = console_.ReadLine().has_value();
  // Typed input ends the line on the terminal; at the end of input end it ourselves.
  if (!gotLine) EndLine();
  midLine_ = false;
}

std::string Context::ReadAnswer(std::string_view prompt) {
  Print(prompt);
  console_.Flush();
  std::optional<std::string> line = console_.ReadLine();
  if (!line) EndLine();
  midLine_ = false;
  return line.value_or(std::string());
}

void Context::Warn(MessageCode code, std::string_view fileName, const MessageValues& values) {
  if (!settings.warnings) return;
  EndLine();
  Print(WarningFrameHead(fileName));
  for (const auto& line : MessageLines(code, values)) PrintLine(line);
  WaitForEnter();
}

// Control returns to the caller after a warning, even one the settings suppress, so the code after
// the call must cope with the condition; a fatal code does not return.
void ReportError(Context& ctx, std::string_view fileName, MessageCode code, const MessageValues& values) {
  if (IsWarning(code)) {
    ctx.Warn(code, fileName, values);
    return;
  }
  throw VexiloError(code, std::string(fileName), values);
}

}  // namespace vexilo

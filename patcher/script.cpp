/*
 * Carries out a patch script in a single pass: the interpreter pulls tokens from the reader and
 * acts on one command before it looks at the next. Commands that come before an error have
 * therefore already changed the game image or the redirection tables when the error is thrown.
 * Errors leave as a SplicerError with the position to blame, and the caller turns that into text
 * with the report functions at the end. Those read the script from disk a second time to quote the
 * line concerned.
 */
#include "patcher/script.h"

#include <array>
#include <optional>

#include "patcher/errors.h"
#include "patcher/script_reader.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/shown_name.h"

namespace splicer {

namespace {

// Only A to Z change, whatever the locale; other bytes pass through as they are.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// CheckFile takes out Ok and OutsideImage before it asks for a text, so neither needs a case here.
const char* FileErrorText(OpStatus status) {
  switch (status) {
    case OpStatus::FileNotFound: return "File not found";
    case OpStatus::FileCreationError: return "File creation error";
    case OpStatus::ReadError: return "Disk error while reading file";
    case OpStatus::DiskFull: return "Out of disk space";
    case OpStatus::WriteDenied: return "Cannot write: permission denied";
    case OpStatus::LinkRefused: return "File is a link that leads out of its folder";
    default: return "File error";
  }
}

// Holds the context by reference, so the context must outlive the run; the script's text is moved
// into the reader.
class Interpreter {
 public:
  Interpreter(ScriptContext& context, kit::Bytes text) : context_(context), reader_(std::move(text)) {}

  void Run() {
    std::string command;
    if (reader_.ReadCommand(command) != kParseOk || command != "ext") Fail("First command must be %ext");
    Token episode = Parameter();
    // Only the first three characters count, in either case: "mx3" and "MX3demo" both pass.
    if (kit::dos::Upper(episode.text.substr(0, 3)) != "MX3") Fail("Episode not recognised");

    for (;;) {
      int error = reader_.ReadCommand(command);
      if (error == kEndOfFile) Fail("Script must terminate with %end");
      if (error) Fail(ParseErrorText(error));
      // Nothing after %end is read, and it ends the script even where a %version has switched the
      // commands off.
      if (command == "end") return;
      Perform(command);
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& message) { Fail(message, reader_.reportPosition()); }
  [[noreturn]] void Fail(const std::string& message, ScriptPosition at) {
    throw SplicerError::Script(message, at);
  }
  void Check(int error) {
    if (error) Fail(ParseErrorText(error));
  }
  Token Parameter() {
    Token token;
    Check(reader_.ReadParameter(token));
    return token;
  }
  // The position is handed back at once because the next read moves the reader's own.
  std::int32_t Number(ScriptPosition& at) {
    std::int32_t value = 0;
    Check(reader_.ReadNumber(value));
    at = reader_.reportPosition();
    return value;
  }
  // An optional trailing number: the end of the file or the next command leave it out.
  std::optional<std::int32_t> OptionalNumber(ScriptPosition& at) {
    // When the number is left out, `at` keeps what the caller put there, which %dump relies on. A
    // word that is present but no number is still an error.
    std::int32_t value = 0;
    int error = reader_.ReadNumber(value);
    if (error == kEndOfFile || error == kCommandForParameter) return std::nullopt;
    Check(error);
    at = reader_.reportPosition();
    return value;
  }
  // The name completed, and refused at its token when a link on its way leads out.
  std::string Complete(const Token& name) {
    std::string completed = CompleteFileName(context_.scriptDirectory, name.text);
    if (!StaysInItsFolders(context_.scriptDirectory, completed))
      Fail("Name goes through a link that leads out of the game folder", name.start);
    return completed;
  }
  // A range error is reported at the number it is about, a file error at the file's name:
  // by then the reader may have gone on to the next command, looking for optional numbers.
  void CheckFile(OpStatus status, ScriptPosition rangeAt, const char* rangeMessage, ScriptPosition fileAt) {
    if (status == OpStatus::Ok) return;
    if (status == OpStatus::OutsideImage) Fail(rangeMessage, rangeAt);
    Fail(FileErrorText(status), fileAt);
  }

  // Parameters are read whether or not the commands are active: that keeps the reader in step, and
  // bad syntax in a skipped section still stops the script. Only the effects depend on active_.
  void Perform(const std::string& command) {
    LoadedGame& game = context_.game;
    if (command == "ext") Fail("%ext must only appear once");
    if (command == "version") {
      // Each %version replaces the state the one before it set; they do not nest, and "all"
      // switches the commands on again.
      std::string name = LowerAscii(Parameter().text).substr(0, 7);
      active_ = name == "all" || name == LowerAscii(game.version().name);
    } else if (command == "abort") {
      if (active_) throw SplicerError::Abort(reader_.reportPosition());
    } else if (command == "patch") {
      ScriptPosition addressAt;
      std::int32_t address = Number(addressAt);
      std::array<std::uint8_t, kPatchBufferSize> buffer{};
      std::size_t count = 0;
      std::vector<std::uint32_t> relocated;
      // The load segment is already added to the relocatable words here; their offsets go along to
      // ApplyPatch beside the bytes.
      Check(reader_.ReadPatchData(buffer, count, game.loadSegment(), &relocated));
      if (active_)
        CheckFile(game.ApplyPatch(address, std::span(buffer).first(count), relocated), addressAt,
                  "Patch data does not fit in the game image", addressAt);
    } else if (command == "patchfile") {
      ScriptPosition addressAt, offsetAt, unused;
      std::int32_t address = Number(addressAt);
      Token file = Parameter();
      std::int32_t offset = OptionalNumber(offsetAt).value_or(0);
      std::optional<std::int32_t> length = OptionalNumber(unused);
      if (active_) {
        // A file cannot be read from before its start: the error is the offset's.
        if (offset < 0) Fail(FileErrorText(OpStatus::ReadError), offsetAt);
        // Stays empty when no length was given, which keeps that case apart from a length of 0.
        std::optional<std::int64_t> wanted;
        if (length) wanted = *length;
        CheckFile(game.CopyFileToImage(address, Complete(file), offset, wanted), addressAt,
                  "File data does not fit in the game image", file.start);
      }
    } else if (command == "dump") {
      Token file = Parameter();
      // Fallbacks for numbers left out: an error in the offset is then shown at the file name, one
      // in the length at the offset or, failing that, at the file name.
      ScriptPosition offsetAt = file.start, lengthAt = file.start;
      std::int32_t offset = OptionalNumber(offsetAt).value_or(0);
      lengthAt = offsetAt;
      std::optional<std::int32_t> given = OptionalNumber(lengthAt);
      if (active_) {
        // Without a length the dump runs to the image's end: size 1000 and offset 200 give 800.
        // The sum is made in 64 bits, as a large negative offset would overflow 32.
        std::int64_t length = given ? *given : static_cast<std::int64_t>(game.version().imageSize) - offset;
        // If an empty range at the offset fits, the offset is good and the length must be to
        // blame.
        ScriptPosition rangeAt = game.Fits(offset, 0) ? lengthAt : offsetAt;
        CheckFile(game.DumpImage(context_.console, Complete(file), offset, length), rangeAt,
                  "Dump range lies outside the game image", file.start);
      }
    } else if (command == "level.dir") {
      Token name = Parameter();
      if (active_) SetLevelDirectory(context_.redirections, Complete(name));
    } else if (command == "level.file") {
      ScriptPosition levelAt;
      std::int32_t level = Number(levelAt);
      // Tested before the cast below, which would turn 300 into 44; it applies in skipped sections
      // too.
      if (level < 0 || level > 99) Fail("Command not supported for level " + std::to_string(level));
      Token name = Parameter();
      // Every registration takes a place, a repeated level included, so with 24 places the 25th
      // fails.
      if (active_ && !AddLevelFile(context_.redirections, static_cast<std::uint8_t>(level), Complete(name)))
        Fail("Maximum number of redirected level files is " + std::to_string(Redirections::kMaxLevelFiles));
    } else if (command == "egahead" || command == "egasprit" || command == "egalatch") {
      Token name = Parameter();
      GraphicsKind kind = command == "egahead"    ? GraphicsKind::EgaHead
                          : command == "egasprit" ? GraphicsKind::EgaSprit
                                                  : GraphicsKind::EgaLatch;
      if (active_) SetGraphicsTarget(context_.redirections, kind, Complete(name));
    } else {
      Fail("Unrecognised command");
    }
  }

  ScriptContext& context_;
  ScriptReader reader_;
  // Starts true, so commands ahead of the first %version apply to every game version.
  bool active_ = true;
};

// The script's lines as the error report shows them, split at the same line ends the reader
// counts.
std::string LineOfScript(const kit::Bytes& text, int wanted) {
  // CR LF counts as one line end: in "a", CR, LF, "b" the second line is "b". A line number past
  // the end gives an empty string.
  int line = 1;
  std::string current;
  for (std::size_t i = 0; i < text.size() && text[i] != 0x1A; ++i) {
    std::uint8_t c = text[i];
    if (c == '\r' || c == '\n') {
      if (line == wanted) break;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++line;
      current.clear();
      continue;
    }
    if (line == wanted && current.size() < kMaxTokenLength) current.push_back(static_cast<char>(c));
  }
  return line == wanted ? current : std::string();
}

}  // namespace

void ProcessScript(ScriptContext& context) {
  kit::Bytes text;
  try {
    text = kit::ReadFile(context.scriptPath);
  } catch (const kit::FileError&) {
    // Sent as a plain message, since there is no script position to point at.
    throw SplicerError::Message("Error: Cannot open script file " + kit::ShownName(context.scriptPath));
  }
  Interpreter(context, std::move(text)).Run();
}

std::string FormatScriptError(const std::string& scriptPath, ScriptPosition at, const std::string& message) {
  std::string line;
  try {
    // A script that has gone missing since leaves the line empty, and the report still has its
    // three lines.
    if (auto text = kit::ReadFileIfExists(scriptPath)) line = LineOfScript(*text, at.line);
  } catch (const kit::FileError&) {
    // The report goes out without the line.
  }
  std::string out = "Error: " + kit::ShownName(scriptPath) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                    ": " + message + "\n";
  out += line + "\n";
  // Column 5 gives four blanks before the caret. Column 0, the reader's position before its first
  // character, must not reach the subtraction: -1 would become a huge count.
  out += std::string(static_cast<std::size_t>(at.column > 1 ? at.column - 1 : 0), ' ') + "^\n";
  return out;
}

std::string FormatScriptReport(const std::string& scriptPath, const SplicerError& error) {
  ScriptPosition at = error.position();
  switch (error.kind()) {
    case SplicerError::Kind::Script:
      return FormatScriptError(scriptPath, at, error.message());
    case SplicerError::Kind::Abort:
      return "%abort encountered at " + kit::ShownName(scriptPath) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
             "\nPatching halted at this point.\n";
    case SplicerError::Kind::Message:
      break;
  }
  return error.message() + "\n";
}

}  // namespace splicer

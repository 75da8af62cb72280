#include "mapedit/ui/file_failure.h"

#include <algorithm>

#include "mapedit/core/game_release.h"
#include "shared/bytes.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/shown_name.h"

namespace qor5 {

namespace {

// The widest line of the box, and the longest text a message box takes.
constexpr std::size_t kLineWidth = 30;
constexpr std::size_t kMaxText = 200;
// The widest file name on the second line.
constexpr std::size_t kShownFile = 22;

std::string ShownFile(std::string_view name) {
  std::string last = FileNameOf(name);
  if (last.size() > kShownFile) last = last.substr(0, kShownFile - 3) + "...";
  return last;
}

// `text` broken at blanks into lines of at most kLineWidth characters (a longer word is cut).
std::string Wrapped(std::string_view text) {
  std::string out, line;
  auto flush = [&] {
    if (line.empty()) return;
    if (!out.empty()) out += '\n';
    out += line;
    line.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    at = end;
    while (!word.empty()) {
      if (line.empty()) {
        const std::size_t n = std::min(word.size(), kLineWidth);
        line = std::string(word.substr(0, n));
        word.remove_prefix(n);
        if (!word.empty()) flush();
      } else if (line.size() + 1 + word.size() <= kLineWidth) {
        line += " " + std::string(word);
        word = {};
      } else {
        flush();
      }
    }
  }
  flush();
  return out;
}

// The part of a FileError's text after the file's name.
std::string Reason(const kit::FileError& e) {
  const std::string text = e.what(), prefix = kit::ShownName(e.fileName()) + ": ";
  return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

}  // namespace

std::string FileNameOf(std::string_view name) {
  const auto parts = kit::dos::Split(name).parts;
  return parts.empty() ? std::string(name) : parts.back();
}

std::string SaveFailureText(std::string_view what, std::string_view fileName, std::string_view reason) {
  // The box's lines are this function's: a line end or other control character in the reason
  // is a blank.
  std::string shown;
  for (char c : reason) shown += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  std::string text = std::string(what) + " is off:\nI couldn't save " + ShownFile(fileName) + "!";
  std::string lines = Wrapped(shown);
  if (lines.empty()) return text;
  const std::size_t room = kMaxText - text.size() - 1;
  if (lines.size() > room) {
    lines.resize(room - 3);
    while (!lines.empty() && (lines.back() == ' ' || lines.back() == '\n')) lines.pop_back();
    lines += "...";
  }
  return text + "\n" + lines;
}

std::optional<std::string> FileWorkFailure(std::string_view what, const std::function<void()>& work) {
  try {
    work();
  } catch (const ExecutableRefused& e) {
    // A released game's executable that cannot take the maps' header: nothing was written,
    // and the short reason fits the box whole, as the launch shows it.
    return std::string(what) + " is off:\n" + e.brief();
  } catch (const kit::FileError& e) {
    return SaveFailureText(what, e.fileName(), Reason(e));
  } catch (const kit::FormatError& e) {
    return SaveFailureText(what, e.fileName(), e.detail());
  }
  return std::nullopt;
}

bool SavedOrExplained(Editor& editor, std::string_view what, const std::function<void()>& work) {
  const std::optional<std::string> failure = FileWorkFailure(what, work);
  if (failure) editor.Message(*failure, " OK ");
  return !failure;
}

}  // namespace qor5

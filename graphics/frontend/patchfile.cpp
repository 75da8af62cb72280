#include "graphics/frontend/patchfile.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "graphics/base/fileops.h"
#include "graphics/base/profiles.h"
#include "graphics/frontend/command.h"
#include "shared/dosname.h"

namespace vexilo {

namespace {

constexpr std::size_t kPaletteNumbers = 48;

enum class Field { Palette, Extension, Header, Latch, Sprite, FirstPreview, SecondPreview, HeaderByName };

struct Key {
  std::string_view text;
  Field field;
};

// In the order they are tried at each position.
constexpr std::array<Key, 23> kKeys{{
    {"$13054", Field::Palette},       {"$17784", Field::Palette},       {"$19824", Field::Palette},
    {"$1DCB0", Field::Palette},       {"$21850", Field::Palette},       {"$14F15", Field::Extension},
    {"$19A07", Field::Extension},     {"$1BA15", Field::Extension},     {"$158C1", Field::Header},
    {"$19EB8", Field::Header},        {"$1C054", Field::Header},        {"$158CA", Field::Latch},
    {"$19EC1", Field::Latch},         {"$1C05D", Field::Latch},         {"$158D4", Field::Sprite},
    {"$19ECB", Field::Sprite},        {"$1C067", Field::Sprite},        {"$16166", Field::FirstPreview},
    {"$16173", Field::SecondPreview}, {"$15CB2", Field::SecondPreview}, {"$1A2EC", Field::SecondPreview},
    {"$1C4FC", Field::SecondPreview}, {"%EGAHE", Field::HeaderByName},
}};

std::string_view From(std::string_view text, std::size_t at) {
  return at <= text.size() ? text.substr(at) : std::string_view();
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-'; }

// The positions of the double quotes of a text, found once for all the keys in it.
class DoubleQuotes {
 public:
  explicit DoubleQuotes(std::string_view text) : text_(text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '"') positions_.push_back(i);
  }
  // ParsePatchValue of the text from position `from`.
  std::string ValueFrom(std::size_t from) const {
    auto first = std::lower_bound(positions_.begin(), positions_.end(), from);
    if (first == positions_.end()) throw VexiloError(MessageCode::NoStartingQuote, std::string(From(text_, from)));
    auto second = std::next(first);
    if (second == positions_.end()) throw VexiloError(MessageCode::NoEndingQuote, std::string(From(text_, from)));
    return std::string(text_.substr(*first + 1, *second - *first - 1));
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> positions_;
};

// The text with digits and "-" kept and every run of other characters made one "*", built
// only as far as it is read.
class NumberText {
 public:
  explicit NumberText(std::string_view source) : source_(source) {}
  // True when position i exists.
  bool Has(std::size_t i) {
    while (out_.size() <= i && next_ < source_.size()) {
      char c = source_[next_++];
      if (IsNumberChar(c))
        out_ += c;
      else if (out_.empty() || out_.back() != '*')
        out_ += '*';
    }
    return i < out_.size();
  }
  char At(std::size_t i) { return Has(i) ? out_[i] : '\0'; }
  // The numeric value of the text from position i: an optional "-" and digits.
  std::int64_t ValueAt(std::size_t i) {
    std::string number;
    if (At(i) == '-') number += out_[i++];
    while (Has(i) && out_[i] >= '0' && out_[i] <= '9') number += out_[i++];
    return NumericValue(number);
  }

 private:
  std::string_view source_;
  std::size_t next_ = 0;
  std::string out_;
};

// The names a patch file gives are data files of the files folder (the extension is part of
// every such name): one with a drive or folder part, or "..", would make an import write
// outside it. An empty value stays as it was read.
std::string PlainName(const Context& ctx, std::string name) {
  if (!name.empty()) RequirePlainFileName(name, ctx.settings.filesFolder + ctx.settings.patchFileName);
  return name;
}

void Apply(Context& ctx, std::string_view text, std::size_t at, Field field, const DoubleQuotes& quotes,
           const QuotedValues& blankQuoted) {
  Settings& s = ctx.settings;
  switch (field) {
    case Field::Palette: {
      std::vector<std::uint32_t> values = ParsePatchValues(From(text, at + 9), kPaletteNumbers);
      if (values.size() < kPaletteNumbers) throw VexiloError(MessageCode::PalettePatchUnreadable, "palette");
      PalettePatch patch{};
      for (std::size_t i = 0; i < kPaletteNumbers; ++i) patch[i] = values[i];
      s.palettePatch = patch;
      s.palette = BuildPalette(s.palettePatch, s.transparency, s.transparencyColour);
      ctx.PrintLine("Palette patch found");
      break;
    }
    case Field::Extension:
      s.extension = ExtensionOf(PlainName(ctx, quotes.ValueFrom(at + 1)));
      ctx.PrintLine("Extension is " + s.extension);
      break;
    case Field::Header:
      s.headerName = PlainName(ctx, quotes.ValueFrom(at + 1));
      ctx.PrintLine("Header file is " + s.headerName);
      break;
    case Field::Latch:
      s.latchName = PlainName(ctx, quotes.ValueFrom(at + 1));
      ctx.PrintLine("Egalatch file is " + s.latchName);
      break;
    case Field::Sprite:
      s.spriteName = PlainName(ctx, quotes.ValueFrom(at + 1));
      ctx.PrintLine("Sprite file is " + s.spriteName);
      break;
    case Field::FirstPreview:
      s.firstPreviewName = PlainName(ctx, quotes.ValueFrom(at + 1));
      ctx.PrintLine("1st preview image file is " + s.firstPreviewName);
      break;
    case Field::SecondPreview:
      s.secondPreviewName = PlainName(ctx, quotes.ValueFrom(at + 1));
      ctx.PrintLine("2nd preview image file is " + s.secondPreviewName);
      break;
    case Field::HeaderByName:
      s.headerName = PlainName(ctx, blankQuoted.At(at + 8));
      ctx.PrintLine("EGAHEAD file is " + s.headerName);
      break;
  }
}

}  // namespace

std::string ParsePatchValue(std::string_view text) { return DoubleQuotes(text).ValueFrom(0); }

std::vector<std::uint32_t> ParsePatchValues(std::string_view text, std::size_t count) {
  NumberText numbers(text);
  std::vector<std::uint32_t> values;
  // Character by character, while at least two are left.
  for (std::size_t at = 0; numbers.Has(at + 1) && values.size() <= count; ++at) {
    char c = numbers.At(at);
    if (c == '*') {
      values.push_back(static_cast<std::uint32_t>(numbers.ValueAt(at + 1)));
    } else if (c == '-' && numbers.ValueAt(at) == 0 && !values.empty()) {
      // A "-" that starts no number was read as a 0 by the "*" before it.
      values.pop_back();
    }
  }
  return values;
}

std::string_view PatchTextInEffect(std::string_view text) {
  std::size_t end = text.find("%END");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

void ApplyPatchText(Context& ctx, std::string_view text) {
  const DoubleQuotes quotes(text);
  const QuotedValues blankQuoted(text, ctx.settings.quoteCharacter);
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '$' && text[at] != '%') continue;
    std::string_view here = text.substr(at, 6);
    for (const Key& key : kKeys)
      if (here == key.text) Apply(ctx, text, at, key.field, quotes, blankQuoted);
  }
}

void ApplyPatchFile(Context& ctx) {
  Settings& s = ctx.settings;
  if (s.patchFileName.empty()) return;
  const std::string name = s.filesFolder + s.patchFileName;
  // The user asked for this file: without it the run would go on with the wrong palette and
  // file names.
  FileExists(name, /*optional=*/false);
  s.quoteCharacter = ' ';
  std::string text = kit::dos::Upper(kit::ToString(kit::ReadFile(name)));
  ApplyPatchText(ctx, PatchTextInEffect(text));
  s.quoteCharacter = '\'';
}

}  // namespace vexilo

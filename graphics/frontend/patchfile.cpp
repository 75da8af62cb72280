#include "graphics/frontend/patchfile.h"

#include <array>

#include "graphics/frontend/command.h"
#include "graphics/frontend/fileops.h"
#include "graphics/frontend/profiles.h"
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

void Apply(Context& ctx, std::string_view text, std::size_t at, Field field) {
  Settings& s = ctx.settings;
  switch (field) {
    case Field::Palette: {
      std::vector<std::uint32_t> values = ParsePatchValues(From(text, at + 9), kPaletteNumbers);
      if (values.size() < kPaletteNumbers) throw VexiloError(16, "palette");
      PalettePatch patch{};
      for (std::size_t i = 0; i < kPaletteNumbers; ++i) patch[i] = values[i];
      s.palettePatch = patch;
      s.palette = BuildPalette(s.palettePatch, s.transparency, s.transparencyColour);
      ctx.PrintLine("Palette patch found");
      break;
    }
    case Field::Extension:
      s.extension = ExtensionOf(ParsePatchValue(From(text, at + 1)));
      ctx.PrintLine("Extension is " + s.extension);
      break;
    case Field::Header:
      s.headerName = ParsePatchValue(From(text, at + 1));
      ctx.PrintLine("Header file is " + s.headerName);
      break;
    case Field::Latch:
      s.latchName = ParsePatchValue(From(text, at + 1));
      ctx.PrintLine("Egalatch file is " + s.latchName);
      break;
    case Field::Sprite:
      s.spriteName = ParsePatchValue(From(text, at + 1));
      ctx.PrintLine("Sprite file is " + s.spriteName);
      break;
    case Field::FirstPreview:
      s.firstPreviewName = ParsePatchValue(From(text, at + 1));
      ctx.PrintLine("1st preview image file is " + s.firstPreviewName);
      break;
    case Field::SecondPreview:
      s.secondPreviewName = ParsePatchValue(From(text, at + 1));
      ctx.PrintLine("2nd preview image file is " + s.secondPreviewName);
      break;
    case Field::HeaderByName:
      s.headerName = ExtractQuoted(From(text, at + 8), s.quoteCharacter);
      ctx.PrintLine("EGAHEAD file is " + s.headerName);
      break;
  }
}

}  // namespace

std::string ParsePatchValue(std::string_view text) {
  std::size_t open = text.find('"');
  if (open == std::string_view::npos) throw VexiloError(14, std::string(text));
  std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) throw VexiloError(15, std::string(text));
  return std::string(text.substr(open + 1, close - open - 1));
}

std::vector<std::uint32_t> ParsePatchValues(std::string_view text, std::size_t count) {
  // Digits and "-" stay; every run of anything else becomes one "*".
  std::string rewritten;
  for (char c : text) {
    if (IsNumberChar(c))
      rewritten += c;
    else if (rewritten.empty() || rewritten.back() != '*')
      rewritten += '*';
  }
  std::vector<std::uint32_t> values;
  std::string_view rest = rewritten;
  while (rest.size() > 1 && values.size() <= count) {
    if (rest[0] == '*') {
      values.push_back(static_cast<std::uint32_t>(NumericValue(rest.substr(1))));
    } else if (rest[0] == '-' && NumericValue(rest) == 0 && !values.empty()) {
      // A "-" that starts no number was read as a 0 by the "*" before it.
      values.pop_back();
    }
    rest.remove_prefix(1);
  }
  return values;
}

std::string_view PatchTextInEffect(std::string_view text) {
  std::size_t end = text.find("%END");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

void ApplyPatchText(Context& ctx, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string_view here = text.substr(at, 6);
    for (const Key& key : kKeys)
      if (here == key.text) Apply(ctx, text, at, key.field);
  }
}

void ApplyPatchFile(Context& ctx) {
  Settings& s = ctx.settings;
  if (s.patchFileName.empty()) return;
  const std::string name = s.filesFolder + s.patchFileName;
  if (!FileExists(name)) return;
  s.quoteCharacter = ' ';
  std::string text = kit::dos::Upper(kit::ToString(ReadWholeFile(ctx, name)));
  ApplyPatchText(ctx, PatchTextInEffect(text));
  s.quoteCharacter = '\'';
}

}  // namespace vexilo

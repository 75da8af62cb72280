#include "mapedit/platform/screen_text.h"

#include <algorithm>
#include <unordered_map>

#include "mapedit/platform/romfont.h"

namespace qor5 {
namespace {

// A cell's eight rows of paper bits packed into one number.
std::uint64_t Pack(const std::array<std::uint8_t, 8>& rows) {
  std::uint64_t v = 0;
  for (std::size_t r = 0; r < 8; ++r) v |= static_cast<std::uint64_t>(rows[r]) << (8 * r);
  return v;
}

bool Printable(int code) { return code >= 32 && code < 127; }

// The top seven pixel rows of a packed cell.
constexpr std::uint64_t kTopRows = 0x00FFFFFFFFFFFFFFull;

// Every glyph pattern, normal and inverse, with the cell it reads as; printable characters
// win over drawing glyphs with the same pattern, and lower codes over higher ones. With
// `mask` only the bits it keeps are compared.
std::unordered_map<std::uint64_t, TextCell> Patterns(const TextFont& font, std::uint64_t mask) {
  std::unordered_map<std::uint64_t, TextCell> patterns;
  for (int pass = 0; pass < 2; ++pass) {
    for (int code = 0; code < 128; ++code) {
      if (Printable(code) != (pass == 0)) continue;
      char ch = pass == 0 ? static_cast<char>(code) : '?';
      std::uint64_t normal = Pack(font[static_cast<std::size_t>(code)]);
      patterns.try_emplace(normal & mask, TextCell{ch, false});
      patterns.try_emplace(~normal & mask, TextCell{ch, true});
    }
  }
  return patterns;
}

int PaperIndex(std::uint8_t biosMode) {
  switch (biosMode) {
    case bios_mode::kCga320: return 3;
    case bios_mode::kVga256: return 255;
    default: return 15;
  }
}

}  // namespace

const TextFont& RomTextFont() {
  static const TextFont font = [] {
    TextFont f{};
    for (std::size_t code = 0; code < 128; ++code)
      for (std::size_t r = 0; r < 8; ++r) f[code][r] = static_cast<std::uint8_t>(~kRomFont[code][r]);
    return f;
  }();
  return font;
}

std::vector<std::vector<TextCell>> ReadTextCells(const Display& display, const TextFont& font) {
  std::vector<std::vector<TextCell>> rows;
  if (display.mode() == bios_mode::kText80) {
    auto mem = display.b800();
    for (int row = 0; row < 25; ++row) {
      std::vector<TextCell>& line = rows.emplace_back();
      for (int col = 0; col < 80; ++col) {
        std::size_t at = static_cast<std::size_t>(row * 160 + col * 2);
        std::uint8_t ch = mem[at], attr = mem[at + 1];
        // The editor writes dark on light; light on a black background is its inverse.
        line.push_back({Printable(ch) ? static_cast<char>(ch) : '?', ((attr >> 4) & 7) == 0 && (attr & 15) != 0});
      }
    }
    return rows;
  }
  Frame frame;
  display.Render(frame);
  const int paper = PaperIndex(display.mode());
  const auto patterns = Patterns(font, ~0ull);
  const auto topPatterns = Patterns(font, kTopRows);
  for (int row = 0; row < frame.height / 8; ++row) {
    std::vector<TextCell>& line = rows.emplace_back();
    // A text row whose bottom pixel row is ink all the way across has a line drawn under it
    // (as the menu bar has): its cells are read by their top seven pixel rows.
    const std::uint8_t* bottom = &frame.index[static_cast<std::size_t>((row * 8 + 7) * frame.width)];
    bool underlined = std::all_of(bottom, bottom + frame.width, [](std::uint8_t i) { return i == 0; });
    const auto& lookup = underlined ? topPatterns : patterns;
    const std::uint64_t mask = underlined ? kTopRows : ~0ull;
    for (int col = 0; col < frame.width / 8; ++col) {
      std::array<std::uint8_t, 8> bits{};
      bool text = true;
      for (int y = 0; y < 8 && text; ++y) {
        const std::uint8_t* px = &frame.index[static_cast<std::size_t>((row * 8 + y) * frame.width + col * 8)];
        for (int x = 0; x < 8; ++x) {
          if (px[x] == paper)
            bits[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
          else if (px[x] != 0)
            text = false;
        }
      }
      auto found = text ? lookup.find(Pack(bits) & mask) : lookup.end();
      line.push_back(found == lookup.end() ? TextCell{'?', false} : found->second);
    }
  }
  return rows;
}

std::string ScreenText(const Display& display, const TextFont& font) {
  std::string out;
  for (const auto& line : ReadTextCells(display, font)) {
    for (const TextCell& cell : line) out += cell.ch;
    out += '\n';
  }
  return out;
}

}  // namespace qor5

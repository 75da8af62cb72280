// Build-time generator of the display adapter's character ROM: reads an 8-pixel-wide console
// font (PSF version 1 or 2, gzip-compressed as Debian ships them), picks the glyph of every
// code page 437 character through the font's Unicode table, and writes a C++ source holding
// 256 glyphs of 8 rows, most significant bit leftmost, set bit = foreground.
//
//   qor5_fontgen FONT.psf.gz OUTPUT.cpp

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapedit/platform/cp437.h"

namespace {

using qor5::kCp437;

// Look-alikes tried when a font lacks the exact character.
const std::map<std::uint16_t, std::vector<std::uint16_t>> kFallbacks = {
    {0x25BA, {0x25B6, 0x25B8}}, {0x25C4, {0x25C0, 0x25C2}}, {0x20A7, {0x0050}},
    {0x2310, {0x00AC}},         {0x221E, {0x006F}},         {0x2229, {0x006E}},
    {0x2261, {0x003D}},         {0x00A0, {0x0020}},
};

// Returns the whole decompressed file, gathered in 64 KB pieces because the unpacked size isn't
// known beforehand. gzread gives 0 at the end and a negative number on an error; both ways out
// close the file.
std::vector<std::uint8_t> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 65536> chunk{};
  for (;;) {
    int n = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) {
      gzclose(file);
      throw std::runtime_error("cannot decompress " + path);
    }
    if (n == 0) break;
    data.insert(data.end(), chunk.begin(), chunk.begin() + n);
  }
  gzclose(file);
  return data;
}

// `byCodePoint` maps a character to its index in `glyphs`. Several characters may share one glyph,
// and as entries are added with emplace, the first glyph listed for a character wins.
struct Font {
  std::vector<std::array<std::uint8_t, 8>> glyphs;
  std::map<std::uint32_t, std::size_t> byCodePoint;
};

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  if (at + 4 > d.size()) throw std::runtime_error("font file too short");
  // The top byte is widened to unsigned before the shift, since a value of 0x80 or more shifted by
  // 24 would not fit a signed int.
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 sequence of a PSF2 table; returns 0 on a malformed one.
std::uint32_t Utf8At(const std::vector<std::uint8_t>& d, std::size_t& at) {
  // The caller makes sure that `at` is inside the data. It is left after the bytes consumed, so
  // the table walk moves on even when the result is 0. Example: E2 96 BA starts with 2, becomes
  // 0x96 and then 0x25BA.
  std::uint8_t lead = d[at++];
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  std::uint32_t cp = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
  for (int i = 0; i < extra; ++i) {
    if (at >= d.size()) return 0;
    cp = (cp << 6) | (d[at++] & 0x3F);
  }
  return cp;
}

// Reads either PSF version into the same Font: the header gives the glyph count, the size and the
// start of the bitmaps, and the Unicode table, if there is one, follows directly after them.
Font ParsePsf(const std::vector<std::uint8_t>& d) {
  Font font;
  std::size_t count = 0, height = 0, start = 0, bytesPerGlyph = 0;
  bool hasTable = false, psf2 = false;
  // The version 1 header is four bytes: two of signature, a mode byte whose bit 0 means 512 glyphs
  // and bit 1 a Unicode table, and the height, which at 8 pixels wide is also the bytes per glyph.
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    count = (d[2] & 1) ? 512 : 256;
    hasTable = (d[2] & 2) != 0;
    height = d[3];
    bytesPerGlyph = height;
    start = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    start = Le32(d, 8);
    hasTable = (Le32(d, 12) & 1) != 0;
    count = Le32(d, 16);
    bytesPerGlyph = Le32(d, 20);
    height = Le32(d, 24);
    if (Le32(d, 28) != 8) throw std::runtime_error("the font is not 8 pixels wide");
  } else {
    throw std::runtime_error("not a PSF console font");
  }
  // The copy below takes exactly eight rows of one byte from each glyph, so other sizes are
  // refused, not scaled.
  if (height != 8 || bytesPerGlyph != 8) throw std::runtime_error("the font is not 8 pixels high");
  // A version 1 font of 256 glyphs needs 4 + 256 * 8 = 2052 bytes. Checking this once lets the
  // loop below index without further tests.
  if (start + count * bytesPerGlyph > d.size()) throw std::runtime_error("font file too short");
  for (std::size_t g = 0; g < count; ++g) {
    std::array<std::uint8_t, 8> rows{};
    for (std::size_t r = 0; r < 8; ++r) rows[r] = d[start + g * bytesPerGlyph + r];
    font.glyphs.push_back(rows);
  }
  if (!hasTable) {
    // Without a table the glyph number itself serves as the code point, so only characters
    // numbered below `count` can be found.
    for (std::size_t g = 0; g < count; ++g) font.byCodePoint.emplace(static_cast<std::uint32_t>(g), g);
    return font;
  }
  std::size_t at = start + count * bytesPerGlyph;
  std::size_t glyph = 0;
  bool inSequence = false;
  // The table has one list per glyph, in glyph order, and each terminator moves on to the next
  // glyph. If the data ends early, the remaining glyphs simply get no characters.
  while (glyph < count && at < d.size()) {
    if (psf2) {
      std::uint8_t b = d[at];
      // 0xFF and 0xFE never occur in UTF-8, so they can be tested before decoding: 0xFF ends the
      // glyph's list, 0xFE starts a sequence of combined characters.
      if (b == 0xFF) { ++glyph; ++at; inSequence = false; continue; }
      if (b == 0xFE) { ++at; inSequence = true; continue; }
      std::uint32_t cp = Utf8At(d, at);
      // Members of a sequence stand for a combination, not for single characters, so they are
      // decoded only to step over them until the next terminator.
      if (!inSequence && cp) font.byCodePoint.emplace(cp, glyph);
    } else {
      if (at + 2 > d.size()) break;
      // Version 1 stores 16-bit little-endian values, with 0xFFFF and 0xFFFE in the roles of 0xFF
      // and 0xFE above.
      std::uint32_t v = d[at] | (d[at + 1] << 8);
      at += 2;
      if (v == 0xFFFF) { ++glyph; inSequence = false; continue; }
      if (v == 0xFFFE) { inSequence = true; continue; }
      if (!inSequence) font.byCodePoint.emplace(v, glyph);
    }
  }
  return font;
}

}  // namespace

// Exits with 2 for wrong arguments and 1 for any failure while reading, converting or writing.
// Characters left blank are only reported, and the exit status is still 0.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qor5_fontgen FONT.psf.gz OUTPUT.cpp\n");
    return 2;
  }
  try {
    Font font = ParsePsf(ReadGzip(argv[1]));
    std::string out =
        "// Generated at build time from the console font " + std::string(argv[1]) +
        ".\n#include \"mapedit/platform/romfont.h\"\n\nnamespace qor5 {\n\n"
        "const std::array<std::array<std::uint8_t, 8>, 256> kRomFont = {{\n";
    int missing = 0;
    for (std::size_t code = 0; code < 256; ++code) {
      std::array<std::uint8_t, 8> rows{};
      // Candidates in order of preference: the exact character, then its look-alikes. For 0x25BA
      // that means 0x25BA, 0x25B6, 0x25B8, and the first one the font has is used.
      std::vector<std::uint16_t> wanted{kCp437[code]};
      if (auto it = kFallbacks.find(kCp437[code]); it != kFallbacks.end())
        wanted.insert(wanted.end(), it->second.begin(), it->second.end());
      // Code 0 counts as found from the start, so it stays blank without a search and isn't
      // reported as missing.
      bool found = code == 0;
      for (std::uint16_t cp : wanted) {
        if (found) break;
        if (auto it = font.byCodePoint.find(cp); it != font.byCodePoint.end()) {
          rows = font.glyphs[it->second];
          found = true;
        }
      }
      // A missing character keeps its zeroed rows, so the table still has 256 entries and can be
      // indexed by any byte. The ASCII check further down asks the font's own table, so a
      // look-alike would not satisfy it.
      if (!found) ++missing;
      out += "    {{";
      for (std::size_t r = 0; r < 8; ++r) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", rows[r]);
        out += hex;
        if (r < 7) out += ", ";
      }
      out += "}},\n";
    }
    out += "}};\n\n}  // namespace qor5\n";
    // Printable ASCII must be complete; a few pictographs may be blank.
    for (std::size_t code = 33; code < 127; ++code)
      if (!font.byCodePoint.count(kCp437[code]))
        throw std::runtime_error("the font lacks printable ASCII characters");
    // Opening truncates the file, so it waits until the font has passed every check; a rejected
    // font leaves an earlier output as it was.
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    if (!file) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    if (missing) std::fprintf(stderr, "qor5_fontgen: %d characters left blank\n", missing);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qor5_fontgen: %s\n", e.what());
    return 1;
  }
  return 0;
}

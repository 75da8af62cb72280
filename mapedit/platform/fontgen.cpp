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

namespace {

// The character of every code page 437 position, as Unicode.
constexpr std::array<std::uint16_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Look-alikes tried when a font lacks the exact character.
const std::map<std::uint16_t, std::vector<std::uint16_t>> kFallbacks = {
    {0x25BA, {0x25B6, 0x25B8}}, {0x25C4, {0x25C0, 0x25C2}}, {0x20A7, {0x0050}},
    {0x2310, {0x00AC}},         {0x221E, {0x006F}},         {0x2229, {0x006E}},
    {0x2261, {0x003D}},         {0x00A0, {0x0020}},
};

// Returns the whole decompressed file, gathered in chunks of up to 64 KB. The handle is a plain
// zlib one, so each way out after a successful open has to close it.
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
    // Zero means the end of the data; errors are negative and were dealt with above.
    if (n == 0) break;
    data.insert(data.end(), chunk.begin(), chunk.begin() + n);
  }
  gzclose(file);
  return data;
}

// The map leads from a Unicode code point to an index in the glyph list. Several code points may
// share one glyph, and because entries are added with emplace, the first glyph that claims a code
// point keeps it.
struct Font {
  std::vector<std::array<std::uint8_t, 8>> glyphs;
  std::map<std::uint32_t, std::size_t> byCodePoint;
};

// Reads a little-endian 32-bit value, throwing if fewer than four bytes remain.
std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  if (at + 4 > d.size()) throw std::runtime_error("font file too short");
  // The top byte is widened to unsigned first, since as an int a value of 0x80 or more would be
  // shifted into the sign bit.
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 sequence of a PSF2 table; returns 0 on a malformed one.
std::uint32_t Utf8At(const std::vector<std::uint8_t>& d, std::size_t& at) {
  // The caller must ensure that at least one byte is left. The position is advanced past whatever
  // is consumed.
  std::uint8_t lead = d[at++];
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  // The lead byte's length marker is masked off and each further byte adds six bits: E2 96 88
  // starts as 2, becomes 0x96 and ends as 0x2588.
  std::uint32_t cp = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
  for (int i = 0; i < extra; ++i) {
    // The data ends inside the sequence; the caller does not store a code point of 0.
    if (at >= d.size()) return 0;
    cp = (cp << 6) | (d[at++] & 0x3F);
  }
  return cp;
}

// Accepts both PSF versions by reducing their headers to the same few values, then copies the
// glyphs and reads the Unicode table that follows them. Throws when the format, the size or the
// length of the glyph data does not fit.
Font ParsePsf(const std::vector<std::uint8_t>& d) {
  Font font;
  std::size_t count = 0, height = 0, start = 0, bytesPerGlyph = 0;
  bool hasTable = false, psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    // In version 1, bit 0 of the mode byte selects 512 glyphs and bit 1 announces a Unicode table.
    count = (d[2] & 1) ? 512 : 256;
    hasTable = (d[2] & 2) != 0;
    height = d[3];
    // Version 1 glyphs are 8 pixels wide, so each row is one byte and the height is also the glyph
    // size.
    bytesPerGlyph = height;
    start = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    // Glyphs start where the header says it ends, which lets a header longer than 32 bytes be
    // skipped.
    start = Le32(d, 8);
    hasTable = (Le32(d, 12) & 1) != 0;
    count = Le32(d, 16);
    bytesPerGlyph = Le32(d, 20);
    height = Le32(d, 24);
    if (Le32(d, 28) != 8) throw std::runtime_error("the font is not 8 pixels wide");
  } else {
    throw std::runtime_error("not a PSF console font");
  }
  // The generated table has exactly 8 one-byte rows per glyph, so a taller font such as 8 x 16 is
  // refused rather than cut or scaled.
  if (height != 8 || bytesPerGlyph != 8) throw std::runtime_error("the font is not 8 pixels high");
  if (start + count * bytesPerGlyph > d.size()) throw std::runtime_error("font file too short");
  for (std::size_t g = 0; g < count; ++g) {
    std::array<std::uint8_t, 8> rows{};
    for (std::size_t r = 0; r < 8; ++r) rows[r] = d[start + g * bytesPerGlyph + r];
    font.glyphs.push_back(rows);
  }
  if (!hasTable) {
    // Without a table the glyph number stands in for the code point. In a font of 256 glyphs,
    // characters such as 0x2588 are then not found and end up blank.
    for (std::size_t g = 0; g < count; ++g) font.byCodePoint.emplace(static_cast<std::uint32_t>(g), g);
    return font;
  }
  std::size_t at = start + count * bytesPerGlyph;
  std::size_t glyph = 0;
  // Set once a glyph's entry moves on from single characters to combining sequences. Those are
  // read past but not stored, because their parts alone do not describe the glyph.
  bool inSequence = false;
  // The table holds one entry per glyph in glyph order, so each terminator moves on to the next
  // glyph. A table that stops early leaves the remaining glyphs without code points.
  while (glyph < count && at < d.size()) {
    if (psf2) {
      std::uint8_t b = d[at];
      // The bytes 0xFF and 0xFE never occur in UTF-8, so they can be tested before decoding.
      if (b == 0xFF) { ++glyph; ++at; inSequence = false; continue; }
      if (b == 0xFE) { ++at; inSequence = true; continue; }
      std::uint32_t cp = Utf8At(d, at);
      if (!inSequence && cp) font.byCodePoint.emplace(cp, glyph);
    } else {
      // A single leftover byte cannot form a 16-bit value and ends the table.
      if (at + 2 > d.size()) break;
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

// Builds the complete output text in memory before opening the output file. Exit status 2 means
// wrong arguments and 1 means a failure while reading, checking or writing.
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
      // The exact character comes first and its look-alikes follow in order of preference: 0x25BA
      // is tried first, then 0x25B6, then 0x25B8.
      std::vector<std::uint16_t> wanted{kCp437[code]};
      if (auto it = kFallbacks.find(kCp437[code]); it != kFallbacks.end())
        wanted.insert(wanted.end(), it->second.begin(), it->second.end());
      // Code 0 is blank by definition, so it skips the search and is not counted as missing.
      bool found = code == 0;
      for (std::uint16_t cp : wanted) {
        if (found) break;
        if (auto it = font.byCodePoint.find(cp); it != font.byCodePoint.end()) {
          rows = font.glyphs[it->second];
          found = true;
        }
      }
      // The rows are still all zero here, so the character is written as an empty cell and the
      // table keeps its 256 entries.
      if (!found) ++missing;
      // Two braces per glyph: one for the std::array and one for the plain array inside it.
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
    // Opened only after the font has passed every check, so a rejected font leaves an existing
    // output file as it was.
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    // This also catches a failed open, because writing to an unopened stream leaves it in a failed
    // state.
    if (!file) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    // Blank characters are only reported; the exit status stays 0.
    if (missing) std::fprintf(stderr, "qor5_fontgen: %d characters left blank\n", missing);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qor5_fontgen: %s\n", e.what());
    return 1;
  }
  return 0;
}

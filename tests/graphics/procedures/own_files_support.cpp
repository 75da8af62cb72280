/*
 * Runs the program on a fixture game through a captured console and works out separately which
 * pictures and which list text an export has to give. An expected picture is a function from a
 * pixel to its colour number, which ExpectBmp holds against the decoded file; MakeBmp turns such a
 * function into BMP bytes instead. ExpectExportedPictures gathers file names while it checks and
 * finally compares them with the graphics folder, so an export must have filled that folder first.
 * It returns the list text without comparing it, which is left to the caller.
 */
#include "tests/graphics/procedures/own_files_support.h"

#include "shared/console.h"

namespace vexilo::test {

namespace {

std::string Digit(int episode) { return std::to_string(episode).substr(0, 1); }
std::string Number4(std::size_t n) {
  // At most four digits are left, so the padding below cannot become negative: 7 gives "0007" and
  // 12345 gives "2345".
  std::string d = std::to_string(n % 10000);
  return std::string(4 - d.size(), '0') + d;
}
std::string Right4(std::size_t n) {
  std::string d = std::to_string(n);
  return std::string(d.size() < 4 ? 4 - d.size() : 0, ' ') + d;
}
// Divisor that turns a sprite's stored edges and origin into pixels: in episode 4 a left edge of
// 48 is pixel 3.
int Unit(int episode) {
  if (episode <= 3) return 256;
  if (episode == 10 || episode == 13) return 1;
  return 16;
}

// A sheet of tiles, `perRow` a row, tile t at row t / perRow; places after the last tile 0.
void ExpectSheet(const kit::Bytes& file, const std::string& what, const std::vector<Picture>& tiles, std::size_t size,
                 std::size_t perRow) {
  // Rounds up, so a last row that is only partly used still counts: 14 tiles at 13 a row need 2
  // rows.
  const std::size_t rows = (tiles.size() + perRow - 1) / perRow;
  ExpectBmp(file, what, 4, perRow * size, rows * size, [&](std::size_t x, std::size_t y) {
    const std::size_t t = (y / size) * perRow + x / size;
    return t < tiles.size() ? int(tiles[t].at(x % size, y % size)) : 0;
  });
}

// The font sheet: 24 x 24 cells framed in colour 3 on colour 11, each glyph at its cell's
// corner, colours from ink and mask, the pixel after an odd-width glyph colour 11.
int FontPixel(const MonoFont& font, std::size_t x, std::size_t y) {
  const std::size_t cx = x % 24, cy = y % 24;
  const int code = static_cast<int>((y / 24) * 16 + x / 24);
  for (const MonoGlyph& g : font.glyphs) {
    if (g.code != code || cy >= font.height) continue;
    if (cx < g.width) {
      const bool ink = g.ink[cy * g.width + cx], mask = g.mask[cy * g.width + cx];
      return ink ? (mask ? 0 : 7) : (mask ? 8 : 15);
    }
    // Without this the pixel would take the frame colour on the cell's top row; behind a glyph of
    // even width it does.
    if (cx == g.width && g.width % 2 == 1) return 11;
  }
  return cx == 0 || cy == 0 || cx == 23 || cy == 23 ? 3 : 11;
}

}  // namespace

Outcome RunOn(int episode, const std::string& extra, const std::vector<std::string>& input) {
  kit::CaptureConsole console;
  for (const auto& line : input) console.AddInputLine(line);
  const std::string ep = (episode < 10 ? "0" : "") + std::to_string(episode);
  std::vector<std::string> args = {"-EPISODE=" + ep, "-FILEPATH='GAME\\'", "-BMPATH='GFX'"};
  if (!extra.empty()) args.push_back(extra);
  Outcome o;
  o.status = RunVexilo(args, console, StandardProcedures());
  o.output = console.output();
  return o;
}

void ExpectBmp(const kit::Bytes& file, const std::string& what, int bits, std::size_t width, std::size_t height,
               const std::function<int(std::size_t, std::size_t)>& expected) {
  SCOPED_TRACE(what);
  DecodedBmp d = DecodeBmp(file);
  // A failed check here returns from this function alone: the pixel loop is not run on a picture
  // of the wrong size, while the caller carries on with its next file.
  ASSERT_EQ(d.error, "");
  ASSERT_EQ(d.bitsPerPixel, bits);
  ASSERT_EQ(d.width, width);
  ASSERT_EQ(d.height, height);
  int wrong = 0;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const int got = d.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      // The count goes up on each mismatch, but only the first five are spelled out. `expected` is
      // called again for the message, so it must give the same answer twice.
      if (got != expected(x, y) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << got << ", expected " << expected(x, y);
    }
  EXPECT_EQ(wrong, 0);
}

kit::Bytes MakeBmp(int colours, std::size_t width, std::size_t height, const std::function<int(std::size_t, std::size_t)>& pixel) {
  const std::size_t stride = colours == 16 ? width / 2 : width;
  // The headers take 54 bytes and the palette 4 per colour, so the pixels start at 118 or 1078.
  // The palette entries stay zero.
  const std::size_t offset = 54 + 4 * static_cast<std::size_t>(colours);
  kit::Bytes f(offset + stride * height, 0);
  auto put32 = [&](std::size_t at, std::size_t v) {
    for (int b = 0; b < 4; ++b) f[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, f.size());
  put32(10, offset);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  f[26] = 1;
  f[28] = colours == 16 ? 4 : 8;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t row = offset + (height - 1 - y) * stride;
      const int c = pixel(x, y);
      // At 16 colours the even pixel takes the high half of the byte. The OR relies on the buffer
      // starting as zeros and on colours from 0 to 15, or a pixel would spill into its neighbour.
      if (colours == 16)
        f[row + x / 2] |= static_cast<std::uint8_t>(x % 2 ? c : c << 4);
      else
        f[row + x] = static_cast<std::uint8_t>(c);
    }
  return f;
}

std::string ExpectExportedPictures(const OwnGame& g, const GameFolder& folder) {
  const std::string d = Digit(g.episode);
  std::set<std::string> expectedFiles;
  auto check = [&](const std::string& name, const std::function<void(const kit::Bytes&)>& test) {
    expectedFiles.insert(name);
    if (!std::filesystem::exists(folder.gfx() / name)) {
      ADD_FAILURE() << name << " was not written";
      return;
    }
    test(folder.Gfx(name));
  };
  std::string list;

  if (!g.font.empty())
    check(d + "FON0000.BMP", [&](const kit::Bytes& f) { ExpectSheet(f, "font", g.font, 8, g.fontPerRow); });
  if (!g.tiles.empty())
    check(d + g.tileSheetPrefix + "0000.BMP", [&](const kit::Bytes& f) { ExpectSheet(f, "tiles", g.tiles, 16, g.tilesPerRow); });
  if (!g.bigTiles.empty())
    check(d + "TIL0000.BMP", [&](const kit::Bytes& f) { ExpectSheet(f, "32x32 tiles", g.bigTiles, 32, g.bigTilesPerRow); });
  for (const ExtraTileSet& set : g.extraSets) {
    const std::string name = set.fileName.substr(0, set.fileName.find('.') + 1) + ".BMP";
    check(name, [&](const kit::Bytes& f) { ExpectSheet(f, name, set.tiles, 16, 13); });
  }

  if (g.episode != 11 && g.episode != 12) {
    list += "\r\n\r\n~UNMASKED IMAGES:\r\n\r\n";
    for (std::size_t i = 0; i < g.images.size(); ++i) {
      const std::string name = d + "BMP" + Number4(i) + ".BMP";
      const Picture& p = g.images[i].picture;
      check(name, [&](const kit::Bytes& f) { ExpectBmp(f, name, 4, p.width, p.height, [&](std::size_t x, std::size_t y) { return int(p.at(x, y)); }); });
      list += Right4(i) + ": " + name + " \"" + g.images[i].name + "\"\r\n";
    }
    list += "\r\n\r\n\r\n";
  }
  if (!g.tileheadLines.empty()) {
    list += "~EXTRA TILESETS\r\n\r\n";
    for (const auto& line : g.tileheadLines) list += line + "\r\n";
  }

  if (!g.sprites.empty()) {
    const int unit = Unit(g.episode);
    list += "\r\n\r\n~MASKED SPRITES:\r\n\r\n";
    for (std::size_t i = 0; i < g.sprites.size(); ++i) {
      const OwnSprite& s = g.sprites[i];
      // Compares with the sprite just before, so the sprites of one file must stand together to
      // share a heading.
      if (i == 0 || s.file != g.sprites[i - 1].file) list += "\r\n:" + g.spriteFiles[s.file] + "\r\n";
      const std::size_t w = s.picture.width, h = s.picture.height;
      const long l = s.left / unit, t = s.top / unit, r = s.right / unit, b = s.bottom / unit;
      // The box has to lie wholly inside the picture, edges included. An empty sprite fails this,
      // as its right or bottom edge would have to be below 0, so the list shows its box though no
      // picture is expected.
      const bool drawn = l >= 0 && l <= r && r < long(w) && t >= 0 && t <= b && b < long(h);
      const std::string name = d + "SPR" + Number4(i) + ".BMP";
      if (w * h > 0)
        check(name, [&](const kit::Bytes& f) {
          // The sprite is on the left and its box on the right. For a sprite 16 wide, x = 20 is
          // box column 4: colour 12 inside the box, 8 outside it, and 0 throughout if the box was
          // not drawn.
          ExpectBmp(f, name, 8, 2 * w, h, [&](std::size_t x, std::size_t y) {
            if (x < w) return int(s.picture.at(x, y));
            if (!drawn) return 0;
            const long bx = long(x - w), by = long(y);
            return bx >= l && bx <= r && by >= t && by <= b ? 12 : 8;
          });
        });
      std::string origin;
      if (s.originX / unit != 0 || s.originY / unit != 0)
        origin = "[" + std::to_string(s.originX / unit) + "," + std::to_string(s.originY / unit) + "]";
      std::string box;
      if (!drawn)
        box = "(" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b) + ")";
      // Both spaces stay when origin and box are empty, so such a line has two spaces before its
      // line break.
      list += Right4(i) + ": " + name + " \"" + s.name + "\" " + origin + " " + box + "\r\n";
    }
  }

  if (!g.screenFiles.empty()) {
    list += "\r\n~Screen graphics\r\n";
    for (std::size_t k = 0; k < g.screens.size(); ++k) {
      if (!g.screens[k]) continue;
      const Picture& p = *g.screens[k];
      const std::string name = d + "EXT" + Number4(k) + ".BMP";
      check(name, [&](const kit::Bytes& f) { ExpectBmp(f, name, 4, p.width, p.height, [&](std::size_t x, std::size_t y) { return int(p.at(x, y)); }); });
      const std::string& file = g.screenFiles[k];
      list += Right4(k) + ": " + name + " \"" + file.substr(0, file.size() - 4) + "\"\r\n";
    }
  }
  if (g.intro) {
    const Picture& p = *g.intro;
    check("9MSC0000.BMP", [&](const kit::Bytes& f) { ExpectBmp(f, "intro", 4, 256, 64, [&](std::size_t x, std::size_t y) { return int(p.at(x, y)); }); });
  }
  if (g.monoFont)
    check(d + "FONT0001.BMP", [&](const kit::Bytes& f) {
      ExpectBmp(f, "mono font", 4, 384, 384, [&](std::size_t x, std::size_t y) { return FontPixel(*g.monoFont, x, y); });
    });
  for (std::size_t i = 0; i < g.moxy.size(); ++i) {
    const Picture& p = g.moxy[i];
    const std::string name = d + "MOX" + Number4(i) + ".BMP";
    check(name, [&](const kit::Bytes& f) { ExpectBmp(f, name, 4, p.width, p.height, [&](std::size_t x, std::size_t y) { return int(p.at(x, y)); }); });
  }

  expectedFiles.insert("LIST.TXT");
  std::set<std::string> written;
  // DATA.BAK may be there or not without failing the test; LIST.TXT is only checked to exist.
  for (const auto& e : std::filesystem::directory_iterator(folder.gfx()))
    if (e.path().filename() != "DATA.BAK") written.insert(e.path().filename().string());
  EXPECT_EQ(written, expectedFiles);
  return list;
}

}  // namespace vexilo::test

/*
 * Draws a complete set of game pictures in memory, encodes them as the files of an export folder,
 * and writes them to disk. Small functions paint palette indices onto a Canvas; EncodeBmp packs a
 * canvas into 1, 4 or 8 bits per pixel, while fonts, texts and the map are built directly as
 * bytes. SampleGraphics gathers the results in chunk order and builds the matching LIST.TXT
 * alongside them, and WriteSampleGame puts them on disk. The 16x16 tile drawings are lists of
 * functions, so the same code fills both the sheets and the separate canvases handed to other
 * callers. The position in such a list is the tile's number, which makes the order of the entries
 * part of the data.
 */
#include "graphics/sample/sample_game.h"

#include <cmath>
#include <functional>

#include "graphics/base/palette.h"
#include "graphics/images/bmp.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/listfile.h"
#include "graphics/sample/canvas.h"
#include "shared/files.h"

namespace vexilo::sample {

namespace {

constexpr int kEpisode = 4;
constexpr const char* kExtension = "VN4";

// Where each class starts in the archive the sample becomes.
constexpr int kFonts = 3, kBitmaps = 5, kMasked = 8, kSprites = 10, kTiles8 = 14, kTiles16 = 16, kMasked16 = 52,
              kMisc = 88;
// Both 16x16 sheets come out two rows high at this width. That gives 36 cells each, which fits the
// chunk starts above: 16 + 36 = 52 and 52 + 36 = 88.
constexpr int kTilesPerRow = 18;

// ---- BMP files as the export writes them.

kit::Bytes EncodeBmp(int colours, const Canvas& c) {
  // Built on the first call and shared by every later one, since all the pictures use the same
  // palette.
  static const Palette palette = BuildPalette(std::nullopt, false);
  BmpImage bmp(colours, std::size_t(c.width()), std::size_t(c.height()), palette);
  for (int y = 0; y < c.height(); ++y) {
    auto row = bmp.Row(std::size_t(y));
    for (int x = 0; x < c.width(); ++x) {
      const std::uint8_t v = c.At(x, y);
      const auto i = std::size_t(x);
      // At 16 colours two pixels share a byte with the left one in the high half, so colours 1 and
      // 14 become 0x1E. At 2 colours the leftmost pixel is bit 7 and any non-zero value sets it.
      // Both cases OR into the row, so they count on its bytes being zero beforehand. Values are
      // cut to four bits at 16 colours, which is why pictures with kClear pixels are encoded at
      // 256.
      if (colours == 256) row[i] = v;
      else if (colours == 16) row[i / 2] |= static_cast<std::uint8_t>(x % 2 ? v & 15 : (v & 15) << 4);
      else if (v) row[i / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return bmp.Take();
}

// Copies the characters without a terminating zero, so the file is exactly as long as the string.
kit::Bytes Text(std::string_view s) { return kit::Bytes(s.begin(), s.end()); }

// ---- Fonts: a u16 height, 256 u16 glyph offsets, 256 u8 widths, then the glyphs, each its
// rows of (width + 7) / 8 bytes. Glyphs below 32 are empty.

kit::Bytes Font(int scale) {
  // A glyph cell is 8 rows high times the scale. Rows past kGlyphHeight stay blank and separate
  // the lines of text.
  const int height = 8 * scale;
  kit::ByteWriter head;
  kit::Bytes widths(256, 0), data;
  head.appendU16(static_cast<std::uint32_t>(height));
  // 770 bytes come before the glyphs: 2 for the height, 512 for the offsets and 256 for the
  // widths. The offsets count from the start of the file, so this has to follow any change to the
  // header.
  const std::size_t dataStart = 2 + 512 + 256;
  for (int g = 0; g < 256; ++g) {
    if (g < 32) {
      head.appendU16(0);
      continue;
    }
    // The offset is taken before the glyph's bytes are added, so it points at its first row. It is
    // stored in 16 bits, which limits the whole font to less than 64 KB.
    head.appendU16(static_cast<std::uint32_t>(dataStart + data.size()));
    // Codes from 127 up are not looked up. They keep width 0 and add no data, so their offset is
    // simply where the data ends at that point.
    const Glyph* glyph = g < 127 ? GlyphOf(static_cast<char>(g)) : nullptr;
    if (!glyph) continue;
    // A space is 4 units wide and has no pixels to protect. Other characters get one empty column
    // after the glyph so that neighbours don't touch.
    const int width = (g == ' ' ? 4 : kGlyphWidth + 1) * scale;
    widths[std::size_t(g)] = static_cast<std::uint8_t>(width);
    const int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
      std::uint32_t bits = 0;  // leftmost pixel in bit 15
      // Dividing by the scale repeats each glyph row: at scale 2, output rows 0 and 1 both read
      // glyph row 0. The inner loop over s does the same for columns, so glyph column 1 fills
      // output columns 2 and 3.
      const int r = y / scale;
      if (r < kGlyphHeight)
        for (int b = 0; b < kGlyphWidth; ++b)
          if (glyph->rows[r] & (0x10 >> b))
            for (int s = 0; s < scale; ++s) bits |= 0x8000u >> (b * scale + s);
      // Sends the high byte first, then the low one. The 16-bit row buffer holds at most two
      // bytes, so a glyph wider than 16 pixels would need a wider buffer and a different shift
      // here.
      for (int k = 0; k < rowBytes; ++k) data.push_back(static_cast<std::uint8_t>(bits >> (8 * (1 - k))));
    }
  }
  kit::Bytes out = head.take();
  out.insert(out.end(), widths.begin(), widths.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// ---- Bitmaps (16 colours).

void Sky(Canvas& c, int top, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < c.width(); ++x) {
      // Splits the height into three bands, numbered 0 to 2. For rows 0 to 55, rows 0-18 give 0,
      // rows 19-37 give 1 and rows 38-55 give 2. The division by zero for an empty range can't
      // happen, because the loop body isn't entered then.
      const int band = (y - top) * 3 / (bottom - top);  // dark blue, dithered, light blue
      c.Set(x, y, band == 0 ? kBlue : band == 1 ? ((x + y) % 2 ? kBlue : kLightBlue) : kLightBlue);
    }
}

// Paints from back to front, as later drawing covers earlier: sky, sun, far hills, near hills,
// lettering. Each line of text is drawn in black first, one pixel right and down, and then in its
// own colour on top as a drop shadow.
Canvas TitleCard() {
  Canvas c(160, 56, kBlue);
  Sky(c, 0, 56);
  // A setting sun behind the hills.
  c.Disc(141, 40, 9, kBrown);
  c.Disc(141, 40, 8, kYellow);
  for (int x = 0; x < c.width(); ++x) {
    // Both ridges are filled down to the bottom edge. Near the sun's centre at x = 141 the far
    // ridge starts at row 39, so the lower part of the disc, centred on row 40, disappears behind
    // it. The near ridge lies lower than the far one across the card, so a strip of the far hills
    // stays visible.
    const int far = 38 + static_cast<int>(5 * std::sin(x / 11.0));
    const int near = 46 + static_cast<int>(3 * std::sin(x / 6.0 + 1));
    for (int y = far; y < 56; ++y) c.Set(x, y, kGreen);
    for (int y = near; y < 56; ++y) c.Set(x, y, Speckle(x, y, 1, 7) == 0 ? kGreen : kLightGreen);
  }
  const int w = Canvas::TextWidth("SAMPLE QUEST", 2);
  c.Text((160 - w) / 2 + 1, 7, "SAMPLE QUEST", kBlack, 2);
  c.Text((160 - w) / 2, 6, "SAMPLE QUEST", kWhite, 2);
  const int s = Canvas::TextWidth("MADE WITH THE KIT");
  c.Text((160 - s) / 2 + 1, 25, "MADE WITH THE KIT", kBlack);
  c.Text((160 - s) / 2, 24, "MADE WITH THE KIT", kYellow);
  return c;
}

Canvas PressAKey() {
  Canvas c(96, 24, kBlack);
  c.Bevel(0, 0, 96, 24, kWhite, kBlue, kDarkGrey);
  c.Frame(2, 2, 92, 20, kLightBlue);
  const int w = Canvas::TextWidth("PRESS A KEY");
  // Centres the text from its measured width, so the wording can change without a new x position
  // as long as it fits inside the frame.
  c.Text((96 - w) / 2, 9, "PRESS A KEY", kYellow);
  return c;
}

Canvas StatusPanel() {
  Canvas c(96, 24, kLightGrey);
  c.Bevel(0, 0, 96, 24, kWhite, kLightGrey, kDarkGrey);
  c.Text(4, 4, "SCORE", kBlack);
  // The black fields have to be filled before the values are drawn on them. The score and the key
  // count are fixed parts of the picture.
  c.Fill(36, 3, 56, 9, kBlack);
  c.Text(38, 4, "001250", kLightRed);
  c.Text(4, 14, "KEYS", kBlack);
  c.Fill(36, 13, 24, 9, kBlack);
  c.Art(38, 14, {"_YY____", "Y__YYYY", "_YY__Y_"});
  c.Text(50, 14, "1", kWhite);
  c.Text(64, 14, "LIFE", kBlack);
  c.Disc(90, 17, 2, kLightRed);
  return c;
}

// ---- Masked bitmaps (256 colours, kClear transparent).

Canvas Cloud() {
  // The grey discs come first. The white ones are a pixel smaller in radius and sit one row
  // higher, so a grey rim is left showing as shade along the underside.
  Canvas c(32, 16, kClear);
  c.Disc(9, 10, 5, kLightGrey);
  c.Disc(22, 10, 5, kLightGrey);
  c.Disc(15, 7, 6, kLightGrey);
  c.Disc(9, 9, 4, kWhite);
  c.Disc(22, 9, 4, kWhite);
  c.Disc(15, 6, 5, kWhite);
  c.Fill(5, 13, 22, 2, kLightGrey);
  return c;
}

Canvas ExitSign() {
  Canvas c(24, 24, kClear);
  c.Fill(10, 12, 4, 12, kBrown);
  c.Fill(13, 12, 1, 12, kDarkGrey);
  // Drawn after the post, which starts at row 12, the last row of the board. The overlap leaves no
  // gap between the two.
  c.Bevel(0, 1, 24, 12, kYellow, kBrown, kDarkGrey);
  c.Text(2, 3, "EXIT", kWhite, 1, 5);
  return c;
}

// ---- Sprites: the picture and its hit box (in pixels).

struct SpriteArt {
  // The hit box edges are pixel positions within the picture, and right and bottom are included in
  // the box. The origin and shifts don't affect the picture; they go only into the sprite's line
  // in LIST.TXT.
  Canvas picture;
  int left, top, right, bottom;  // drawn in the right half
  int originX, originY;
  int shifts;
};

Canvas HeroStanding() {
  Canvas c(16, 24, kClear);
  c.Art(0, 0, {"______YYYY______", "_____YYYYYY_____", "____YYYYYYYY____", "___DDDDDDDDDD___",
               "____rrrrrrrr____", "____rKwrrKwr____", "____rrrrrrrr____", "____rrrRRrrr____",
               "_____rrrrrr_____", "______rrrr______", "____RRRRRRRR____", "___RRRRRRRRRR___",
               "__rRRRwwwwRRRr__", "__rRRRRRRRRRRr__", "__rRRRRRRRRRRr__", "__r_NNNNNNNN_r__",
               "____BBBBBBBB____", "____BBBBBBBB____", "____BBB__BBB____", "____BBB__BBB____",
               "____BBB__BBB____", "____BBB__BBB____", "___DDDD__DDDD___", "__DDDDD__DDDDD__"});
  return c;
}

Canvas HeroJumping() {
  Canvas c(16, 24, kClear);
  c.Art(0, 0, {"__r___YYYY___r__", "__r__YYYYYY__r__", "__r_YYYYYYYY_r__", "__rDDDDDDDDDDr__",
               "__R_rrrrrrrr_R__", "__R_rKwrrKwr_R__", "__R_rrrrrrrr_R__", "__R_rrrwwrrr_R__",
               "__RR_rrrrrr_RR__", "___RR_rrrr_RR___", "____RRRRRRRR____", "____RRRRRRRR____",
               "____RRwwwwRR____", "____RRRRRRRR____", "____RRRRRRRR____", "____NNNNNNNN____",
               "____BBBBBBBB____", "___BBBB__BBBB___", "__BBBB____BBBB__", "_BBBB______BBBB_",
               "_BBB________BBB_", "DDD__________DDD", "DDDD________DDDD", "________________"});
  return c;
}

Canvas Slime() {
  Canvas c(16, 16, kClear);
  c.Art(0, 0, {"________________", "________________", "________________", "______gggg______",
               "____gggggggg____", "___gggggggggg___", "__ggwwggggwwgg__", "__ggwKggggwKgg__",
               "_gggwKggggwKggg_", "_gggggggggggggg_", "_gggGggggggGggg_", "ggggggGGGGgggggg",
               "gggggggggggggggg", "GggggggggggggggG", "GGGGGGGGGGGGGGGG", "_GGG_GGGGGG_GGG_"});
  return c;
}

Canvas Key() {
  Canvas c(16, 16, kClear);
  c.Disc(4, 8, 4, kYellow);
  // Punches the hole in the key's ring by painting kClear over the yellow disc, so it must come
  // after that disc. The background shows through the hole wherever the key is drawn.
  c.Disc(4, 8, 1, kClear);
  c.Set(2, 6, kWhite);
  c.Fill(8, 7, 8, 3, kYellow);
  c.Fill(8, 9, 8, 1, kBrown);
  c.Fill(11, 10, 2, 2, kYellow);
  c.Fill(14, 10, 2, 3, kYellow);
  c.Fill(14, 12, 2, 1, kBrown);
  return c;
}

// The sprite BMP: the sprite on the left, on the right its hit box in colour 12 on colour 8,
// as the export draws it.
Canvas SpritePicture(const SpriteArt& s) {
  // The result is twice as wide as the sprite. The left half is copied pixel by pixel, including
  // kClear, and the hit box is moved right by the sprite's width.
  const int w = s.picture.width(), h = s.picture.height();
  Canvas c(2 * w, h, kDarkGrey);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.Set(x, y, s.picture.At(x, y));
  // The + 1 turns inclusive edges into sizes. The slime's box 1, 4, 14, 15 on a 16-pixel sprite
  // becomes a fill at x = 17, y = 4 that is 14 wide and 12 high.
  c.Fill(w + s.left, s.top, s.right - s.left + 1, s.bottom - s.top + 1, kLightRed);
  return c;
}

// ---- Tiles.

using TileDraw = std::function<void(Canvas&)>;

// Lays the tiles out left to right, then top to bottom. Cells left over in the last row keep the
// background colour, so the sheet is always a full rectangle of cells.
Canvas Sheet(const std::vector<TileDraw>& tiles, int size, int perRow, std::uint8_t background) {
  // Rounds up: 36 tiles at 18 per row give 2 rows, and 35 tiles give 2 as well, with one cell left
  // empty.
  const int rows = (static_cast<int>(tiles.size()) + perRow - 1) / perRow;
  Canvas sheet(size * perRow, size * rows, background);
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    // Each drawing gets a canvas of its own, so it can use coordinates from 0, 0 and can't paint
    // over a neighbouring tile. Tile 20 in a sheet of 18 per row is then copied to x = 32, y = 16.
    Canvas tile(size, size, background);
    tiles[t](tile);
    const int i = static_cast<int>(t);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) sheet.Set((i % perRow) * size + x, (i / perRow) * size + y, tile.At(x, y));
  }
  return sheet;
}

// Status-bar pieces, 8 x 8: the digits, then a few icons.
std::vector<TileDraw> Tiles8() {
  std::vector<TileDraw> t;
  // The digit is captured by value because d changes while the functions are only run later, in
  // Sheet. Digit n ends up as tile n. With the six icons the list makes 16 tiles, exactly one row
  // of the sheet.
  for (char d = '0'; d <= '9'; ++d) t.push_back([d](Canvas& c) { c.Text(1, 0, std::string(1, d), kWhite); });
  t.push_back([](Canvas& c) { c.Art(0, 1, {"_rr_rr__", "rrrrrrr_", "rrrrrrr_", "_rrrrr__", "__rrr___", "___r____"}); });
  t.push_back([](Canvas& c) { c.Art(0, 2, {"_YY_____", "Y__YYYYY", "_YY__Y_Y"}); });
  t.push_back([](Canvas& c) { c.Art(0, 1, {"__cccc__", "_cwcccc_", "cccccccc", "_CcccccC_", "__CccC__", "___CC___"}); });
  t.push_back([](Canvas& c) { c.Art(0, 0, {"__YYYY__", "_YYYYYY_", "YYKYYKYY", "YYYYYYYY", "YKYYYYKY", "YYKKKKYY", "_YYYYYY_", "__YYYY__"}); });
  t.push_back([](Canvas& c) { c.Text(1, 0, "X", kLightGrey); });
  t.push_back([](Canvas& c) { c.Frame(0, 0, 8, 8, kDarkGrey); });
  return t;
}

// Eight tiles, one row of their sheet. Whatever a drawing leaves untouched keeps the kClear
// background that Sheet gives it.
std::vector<TileDraw> MaskedTiles8() {
  std::vector<TileDraw> t;
  t.push_back([](Canvas& c) { c.Art(0, 0, {"___w____", "___w____", "_w_Y_w__", "wwYYYww_", "_w_Y_w__", "___w____", "___w____"}); });
  t.push_back([](Canvas& c) { c.Disc(3, 3, 2, kYellow); });
  t.push_back([](Canvas& c) { c.Art(0, 1, {"___w____", "___ww___", "wwwwww__", "wwwwwww_", "wwwwww__", "___ww___", "___w____"}); });
  t.push_back([](Canvas& c) { c.Art(0, 0, {"___w____", "__www___", "_wwwww__", "wwwwwww_", "__www___", "__www___", "__www___"}); });
  t.push_back([](Canvas& c) { c.Art(0, 1, {"__gg____", "__gg____", "gggggg__", "gggggg__", "__gg____", "__gg____"}); });
  t.push_back([](Canvas& c) { c.Art(0, 1, {"__cccc__", "_c____c_", "c______c", "c______c", "_c____c_", "__cccc__"}); });
  t.push_back([](Canvas& c) { c.Art(0, 0, {"___b____", "___b____", "__bbb___", "_bbbbb__", "_bbwbb__", "_bbbbb__", "__bbb___"}); });
  t.push_back([](Canvas& c) { c.Art(0, 1, {"_r_r____", "rrrrr___", "rrrrr___", "_rrr____", "__r_____"}); });
  return t;
}

// Four courses of three brick rows and one mortar row fill the 16 pixels, and the joints lie 8
// apart, so the wall continues from tile to tile. Even courses have joints at x = 0 and 8, odd
// ones at 4 and 12. The light line starts just right of each joint, on the top row of the brick.
void Bricks(Canvas& c, std::uint8_t brick, std::uint8_t light, std::uint8_t mortar) {
  c.Fill(0, 0, 16, 16, brick);
  for (int row = 0; row < 4; ++row) {
    const int y = row * 4;
    c.Fill(0, y + 3, 16, 1, mortar);
    const int offset = row % 2 ? 4 : 0;
    for (int x = offset; x < 16 + offset; x += 8) {
      c.Fill(x % 16, y, 1, 3, mortar);
      c.Fill((x + 1) % 16, y, 5, 1, light);
    }
  }
}

// Whether a pixel becomes a dot is worked out from its position, the seed and the rarity, with no
// random state kept here. Each caller passes its own seed so that the tiles don't share one
// pattern.
void Speckled(Canvas& c, std::uint8_t base, std::uint8_t dot, int seed, int rarity) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) c.Set(x, y, Speckle(x, y, seed, rarity) == 0 ? dot : base);
}

void SkyTile(Canvas& c) { c.Fill(0, 0, 16, 16, kLightBlue); }

// The list holds 36 tiles, two rows of the sheet. Inserting or moving an entry renumbers the ones
// after it, and LevelMap refers to tiles 0 to 3 by number. These tiles are encoded at 16 colours,
// so they have to cover the whole square without kClear.
std::vector<TileDraw> Tiles16() {
  std::vector<TileDraw> t;
  t.push_back(SkyTile);
  t.push_back([](Canvas& c) { Bricks(c, kRed, kLightRed, kLightGrey); });
  t.push_back([](Canvas& c) {
    Speckled(c, kBrown, kDarkGrey, 2, 9);
    // Grass hangs over the soil in columns of uneven length, at least three rows deep. Every third
    // column is the darker green.
    for (int x = 0; x < 16; ++x) c.Fill(x, 0, 1, 3 + Speckle(x, 0, 3, 3), x % 3 ? kLightGreen : kGreen);
  });
  t.push_back([](Canvas& c) { Speckled(c, kBrown, kDarkGrey, 4, 7); });
  t.push_back([](Canvas& c) {
    c.Bevel(0, 0, 16, 16, kWhite, kLightGrey, kDarkGrey);
    c.Frame(3, 3, 10, 10, kDarkGrey);
  });
  t.push_back([](Canvas& c) {
    c.Fill(0, 0, 16, 16, kBlue);
    for (int x = 0; x < 16; ++x) {
      // Steps down one row for every other pair of columns. The pattern repeats every 4 pixels, so
      // the wave runs on into the next tile.
      c.Set(x, 2 + (x / 2) % 2, kLightBlue);
      c.Set(x, 9 + ((x + 4) / 2) % 2, kLightBlue);
    }
  });
  t.push_back([](Canvas& c) {
    c.Fill(0, 0, 16, 16, kBrown);
    for (int y = 3; y < 16; y += 4) c.Fill(0, y, 16, 1, kDarkGrey);
    c.Set(2, 1, kDarkGrey);
    c.Set(12, 5, kDarkGrey);
    c.Set(6, 9, kDarkGrey);
    c.Set(13, 13, kDarkGrey);
  });
  t.push_back([](Canvas& c) {  // door, upper half
    SkyTile(c);
    c.Fill(2, 2, 12, 14, kBrown);
    c.Fill(4, 0, 8, 2, kBrown);
    c.Frame(2, 2, 12, 14, kDarkGrey);
    c.Fill(7, 2, 2, 14, kDarkGrey);
  });
  // Shares its edges at x = 2 and 13 and its centre bar at x = 7 and 8 with the upper half. Moving
  // any of them in one tile means moving them in the other.
  t.push_back([](Canvas& c) {  // door, lower half
    c.Fill(0, 0, 16, 16, kLightBlue);
    c.Fill(2, 0, 12, 16, kBrown);
    c.Fill(2, 0, 1, 16, kDarkGrey);
    c.Fill(13, 0, 1, 16, kDarkGrey);
    c.Fill(7, 0, 2, 16, kDarkGrey);
    c.Set(10, 6, kYellow);
    c.Set(5, 6, kYellow);
  });
  t.push_back([](Canvas& c) {  // window in a brick wall
    // Worked from the outside in: the wall, a black frame, the panes one pixel inside it, then the
    // crossbars over the panes.
    Bricks(c, kRed, kLightRed, kLightGrey);
    c.Fill(3, 3, 10, 10, kBlack);
    c.Fill(4, 4, 8, 8, kLightCyan);
    c.Fill(7, 4, 2, 8, kBrown);
    c.Fill(4, 7, 8, 2, kBrown);
  });
  t.push_back([](Canvas& c) {  // lava
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // Half of y is added to x, which makes slanted bands, and the speckle roughens their
        // edges. Values 0-2 are red, 3-4 light red and 5 yellow: x = 4, y = 2 with a speckle of 0
        // gives 5, a yellow pixel.
        const int v = (x + y / 2 + Speckle(x, y, 5, 3)) % 6;
        c.Set(x, y, v < 3 ? kRed : v < 5 ? kLightRed : kYellow);
      }
  });
  t.push_back([](Canvas& c) {  // ice
    c.Bevel(0, 0, 16, 16, kWhite, kLightCyan, kCyan);
    c.Line(3, 12, 12, 3, kWhite);
    c.Line(6, 13, 13, 6, kWhite);
  });
  t.push_back([](Canvas& c) { Speckled(c, kYellow, kBrown, 6, 6); });  // sand
  t.push_back([](Canvas& c) { Speckled(c, kBlack, kDarkGrey, 7, 5); });  // cave
  t.push_back([](Canvas& c) {  // metal plate
    c.Bevel(0, 0, 16, 16, kLightGrey, kDarkGrey, kBlack);
    for (int p : {3, 12}) {
      c.Set(p, 3, kWhite);
      c.Set(p, 12, kWhite);
    }
  });
  t.push_back([](Canvas& c) {  // bush
    SkyTile(c);
    c.Disc(5, 11, 5, kGreen);
    c.Disc(11, 10, 5, kGreen);
    c.Disc(8, 7, 4, kLightGreen);
    c.Fill(0, 14, 16, 2, kGreen);
  });
  t.push_back([](Canvas& c) {  // tree trunk
    SkyTile(c);
    c.Fill(5, 0, 6, 16, kBrown);
    c.Fill(6, 0, 1, 16, kDarkGrey);
    c.Fill(9, 3, 1, 5, kDarkGrey);
  });
  t.push_back([](Canvas& c) {  // leaves
    SkyTile(c);
    c.Disc(8, 8, 8, kGreen);
    // Only pixels that are already green are recoloured, so the sky around the crown keeps its
    // colour.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (c.At(x, y) == kGreen && Speckle(x, y, 8, 4) == 0) c.Set(x, y, kLightGreen);
  });
  // Second band.
  t.push_back([](Canvas& c) {  // sky with a cloud
    SkyTile(c);
    c.Disc(5, 9, 3, kWhite);
    c.Disc(10, 8, 4, kWhite);
    c.Fill(3, 11, 11, 2, kWhite);
  });
  t.push_back([](Canvas& c) { Bricks(c, kDarkGrey, kLightGrey, kBlack); });
  t.push_back([](Canvas& c) {  // grass with flowers
    Speckled(c, kBrown, kDarkGrey, 9, 9);
    c.Fill(0, 0, 16, 4, kLightGreen);
    c.Set(3, 1, kYellow);
    c.Set(11, 2, kLightMagenta);
  });
  t.push_back([](Canvas& c) {  // checker floor
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) c.Set(x, y, (x / 4 + y / 4) % 2 ? kWhite : kBlack);
  });
  t.push_back([](Canvas& c) {  // pipe, across
    SkyTile(c);
    c.Fill(0, 3, 16, 10, kGreen);
    c.Fill(0, 4, 16, 2, kLightGreen);
    c.Fill(0, 12, 16, 1, kBlack);
  });
  t.push_back([](Canvas& c) {  // pipe, down
    SkyTile(c);
    c.Fill(3, 0, 10, 16, kGreen);
    c.Fill(4, 0, 2, 16, kLightGreen);
    c.Fill(12, 0, 1, 16, kBlack);
  });
  t.push_back([](Canvas& c) {  // crate
    c.Bevel(0, 0, 16, 16, kYellow, kBrown, kDarkGrey);
    c.Line(2, 2, 13, 13, kDarkGrey);
    c.Line(13, 2, 2, 13, kDarkGrey);
  });
  t.push_back([](Canvas& c) {  // bonus block
    c.Bevel(0, 0, 16, 16, kWhite, kYellow, kBrown);
    c.Text(5, 4, "?", kBrown);
  });
  t.push_back([](Canvas& c) {  // stone wall
    Speckled(c, kLightGrey, kDarkGrey, 10, 5);
    c.Fill(0, 7, 16, 1, kDarkGrey);
    c.Fill(7, 0, 1, 7, kDarkGrey);
    c.Fill(3, 8, 1, 8, kDarkGrey);
  });
  t.push_back([](Canvas& c) {  // spikes on sky
    SkyTile(c);
    // Four spikes, 4 pixels apart, that widen downwards. For the first one, row 0 is 1 pixel at x
    // = 2, row 4 is 3 pixels from x = 1, and row 7 is 4 pixels from x = 1.
    for (int s = 0; s < 4; ++s)
      for (int y = 0; y < 8; ++y) c.Fill(s * 4 + 2 - y / 4, 8 + y, 1 + y / 2, 1, kLightGrey);
    c.Fill(0, 15, 16, 1, kDarkGrey);
  });
  t.push_back([](Canvas& c) {  // night sky with stars
    c.Fill(0, 0, 16, 16, kBlue);
    c.Set(3, 4, kWhite);
    c.Set(12, 2, kYellow);
    c.Set(9, 11, kWhite);
  });
  t.push_back([](Canvas& c) {  // dirt with a stone
    Speckled(c, kBrown, kDarkGrey, 11, 9);
    c.Disc(8, 9, 3, kLightGrey);
    c.Set(7, 8, kWhite);
  });
  t.push_back([](Canvas& c) {  // column
    c.Fill(0, 0, 16, 16, kLightBlue);
    c.Fill(3, 0, 10, 16, kLightGrey);
    c.Fill(4, 0, 1, 16, kWhite);
    c.Fill(11, 0, 2, 16, kDarkGrey);
  });
  t.push_back([](Canvas& c) {  // water surface
    SkyTile(c);
    c.Fill(0, 6, 16, 10, kBlue);
    // The crest alternates between rows 6 and 5 in pairs of columns, so it has to be drawn after
    // the body of water that starts at row 6.
    for (int x = 0; x < 16; ++x) c.Set(x, 6 - (x / 2) % 2, kLightBlue);
  });
  t.push_back([](Canvas& c) {  // castle battlement
    Bricks(c, kDarkGrey, kLightGrey, kBlack);
    // Cuts two notches by painting sky over the bricks, which leaves teeth at x = 4-7 and 12-15.
    c.Fill(0, 0, 4, 5, kLightBlue);
    c.Fill(8, 0, 4, 5, kLightBlue);
  });
  t.push_back([](Canvas& c) { Speckled(c, kGreen, kLightGreen, 12, 3); });  // hedge
  t.push_back([](Canvas& c) {  // sunset sky
    for (int y = 0; y < 16; ++y) c.Fill(0, y, 16, 1, y < 5 ? kBlue : y < 10 ? kMagenta : kLightRed);
  });
  t.push_back([](Canvas& c) {  // carpet
    c.Fill(0, 0, 16, 16, kRed);
    c.Frame(1, 1, 14, 14, kYellow);
    c.Fill(6, 6, 4, 4, kYellow);
  });
  return t;
}

// Holds 35 drawings, so the sheet's 36th cell stays kClear. The misc files start at chunk 88 on
// the basis of those 36 cells; a drawing beyond the 36th would add a third row to the sheet and
// reach past that number.
std::vector<TileDraw> MaskedTiles16() {
  std::vector<TileDraw> t;
  t.push_back([](Canvas&) {});  // tile 0: nothing, as the games keep it
  t.push_back([](Canvas& c) { c.Art(0, 8, {"___g______g_____", "__g_g__g_g_g__g_", "_g__g_g__g__gg__", "gG_GgGg_gGg_Gg_g", "GgGgGgGgGgGgGgGg", "gggggggggggggggg", "GGGGGGGGGGGGGGGG", "GGGGGGGGGGGGGGGG"}); });
  t.push_back([](Canvas& c) {  // red flower
    c.Fill(7, 8, 2, 8, kGreen);
    c.Art(9, 10, {"gg", "_g"});
    c.Disc(8, 5, 3, kLightRed);
    c.Disc(8, 5, 1, kYellow);
  });
  t.push_back([](Canvas& c) {  // yellow flower
    c.Fill(7, 8, 2, 8, kGreen);
    c.Art(5, 11, {"gg", "g_"});
    c.Disc(8, 5, 3, kYellow);
    c.Disc(8, 5, 1, kBrown);
  });
  // Uses the same picture as the key sprite, so a change to Key() alters both the sprite and this
  // tile.
  t.push_back([](Canvas& c) { c.Blit(Key(), 0, 0); });
  t.push_back([](Canvas& c) {  // blue gem
    c.Art(2, 3, {"___bbbbbb___", "__bbwbbbbbb_", "_bbbbbbbbbbB", "BBbbbbbbbbBB", "_BBbbbbbbBB_", "__BBbbbbBB__", "___BBbbBB___", "____BBBB____", "_____BB_____"});
  });
  t.push_back([](Canvas& c) {  // green gem
    c.Art(2, 3, {"___gggggg___", "__ggwggggggG", "_ggggggggggG", "GGggggggggGG", "_GGggggggGG_", "__GGggggGG__", "___GGggGG___", "____GGGG____", "_____GG_____"});
  });
  t.push_back([](Canvas& c) {  // coin
    c.Disc(8, 8, 5, kBrown);
    c.Disc(8, 8, 4, kYellow);
    c.Fill(8, 5, 1, 7, kBrown);
  });
  t.push_back([](Canvas& c) {  // ladder
    c.Fill(3, 0, 2, 16, kBrown);
    c.Fill(11, 0, 2, 16, kBrown);
    // Rungs at rows 2, 7 and 12, each two rows high, fill exactly the gap of x = 5 to 10 between
    // the rails.
    for (int y = 2; y < 16; y += 5) c.Fill(5, y, 6, 2, kYellow);
  });
  t.push_back([](Canvas& c) {  // fence
    for (int x : {1, 7, 13}) {
      c.Fill(x, 3, 2, 13, kWhite);
      c.Set(x, 2, kLightGrey);
    }
    // The rails are drawn over the posts and reach both edges of the tile, so fences placed side
    // by side join up.
    c.Fill(0, 6, 16, 2, kLightGrey);
    c.Fill(0, 12, 16, 2, kLightGrey);
  });
  t.push_back([](Canvas& c) {  // arrow sign
    c.Fill(7, 9, 2, 7, kBrown);
    c.Bevel(1, 2, 14, 7, kYellow, kBrown, kDarkGrey);
    c.Art(4, 3, {"___w___", "wwwww__", "wwwwww_", "wwwww__", "___w___"});
  });
  t.push_back([](Canvas& c) {  // torch
    c.Fill(7, 8, 2, 8, kBrown);
    c.Disc(8, 5, 3, kLightRed);
    c.Disc(8, 6, 1, kYellow);
    c.Set(8, 1, kYellow);
  });
  t.push_back([](Canvas& c) {  // vines
    for (int y = 0; y < 16; ++y) {
      c.Set(4 + (y / 3) % 2, y, kGreen);
      c.Set(11 - (y / 4) % 2, y, kGreen);
      if (y % 4 == 1) c.Set(6, y, kLightGreen);
      if (y % 5 == 2) c.Set(9, y, kLightGreen);
    }
  });
  t.push_back([](Canvas& c) {  // rock
    c.Disc(8, 11, 5, kDarkGrey);
    c.Disc(7, 10, 4, kLightGrey);
    c.Set(6, 8, kWhite);
    c.Fill(2, 15, 12, 1, kDarkGrey);
  });
  t.push_back([](Canvas& c) {  // mushroom
    c.Fill(6, 9, 4, 7, kWhite);
    c.Disc(8, 7, 6, kRed);
    c.Fill(2, 8, 13, 1, kClear);
    c.Fill(0, 8, 16, 1, kClear);
    c.Disc(5, 5, 1, kWhite);
    c.Disc(10, 4, 1, kWhite);
  });
  t.push_back([](Canvas& c) {  // heart
    c.Disc(5, 6, 3, kLightRed);
    c.Disc(10, 6, 3, kLightRed);
    // Each row starts one pixel further right and is two narrower: 12 pixels at x = 2 in the
    // first, 2 pixels at x = 7 in the last. The two discs above form the lobes.
    for (int y = 0; y < 6; ++y) c.Fill(2 + y, 8 + y, 12 - 2 * y, 1, kLightRed);
    c.Set(4, 5, kWhite);
  });
  t.push_back([](Canvas& c) {  // star
    c.Art(0, 1, {"_______Y________", "______YYY_______", "______YYY_______", "YYYYYYYYYYYYY___", "_YYYYYYYYYYY____", "__YYYYYYYYY_____", "___YYYYYYY______", "__YYYYYYYYY_____", "__YYYY_YYYY_____", "_YYY_____YYY____", "_Y_________Y____"});
  });
  t.push_back([](Canvas& c) {  // spikes
    for (int s = 0; s < 4; ++s)
      for (int y = 0; y < 8; ++y) c.Fill(s * 4 + 2 - y / 4, 8 + y, 1 + y / 2, 1, kLightGrey);
  });
  t.push_back([](Canvas& c) {  // rope
    for (int y = 0; y < 16; ++y) c.Fill(7, y, 2, 1, y % 3 == 0 ? kBrown : kYellow);
  });
  t.push_back([](Canvas& c) {  // bars
    for (int x = 1; x < 16; x += 5) c.Fill(x, 0, 2, 16, kDarkGrey);
    c.Fill(0, 7, 16, 2, kDarkGrey);
  });
  t.push_back([](Canvas& c) {  // chain
    for (int y = 0; y < 16; y += 4) c.Frame(6, y, 4, 4, kLightGrey);
  });
  t.push_back([](Canvas& c) {  // bubbles
    c.Disc(5, 11, 2, kLightCyan);
    c.Disc(10, 5, 3, kLightCyan);
    // Hollows the larger bubble by painting kClear back into its middle. The highlight is set
    // afterwards.
    c.Disc(10, 5, 1, kClear);
    c.Set(9, 3, kWhite);
  });
  t.push_back([](Canvas& c) {  // arrow right
    c.Art(1, 4, {"_______ww_____", "_______www____", "wwwwwwwwwww___", "wwwwwwwwwwww__", "wwwwwwwwwww___", "_______www____", "_______ww_____"});
  });
  t.push_back([](Canvas& c) {  // arrow up
    c.Art(4, 1, {"___ww___", "__wwww__", "_wwwwww_", "wwwwwwww", "__wwww__", "__wwww__", "__wwww__", "__wwww__", "__wwww__", "__wwww__", "__wwww__"});
  });
  t.push_back([](Canvas& c) {  // grass tuft, small
    c.Art(2, 11, {"_g__g___g___", "_gG_gG_gG__g", "GgGgGgGgGgGg", "gggggggggggg", "GGGGGGGGGGGG"});
  });
  t.push_back([](Canvas& c) {  // ladder top
    c.Fill(3, 6, 2, 10, kBrown);
    c.Fill(11, 6, 2, 10, kBrown);
    c.Fill(3, 5, 10, 1, kBrown);
    c.Fill(5, 10, 6, 2, kYellow);
  });
  t.push_back([](Canvas& c) {  // window glass
    // Only the frame and crossbars are painted. The panes stay kClear apart from one glint in each
    // upper pane, so the background shows through.
    c.Frame(1, 1, 14, 14, kBrown);
    c.Fill(7, 1, 2, 14, kBrown);
    c.Fill(1, 7, 14, 2, kBrown);
    c.Set(3, 3, kWhite);
    c.Set(10, 3, kWhite);
  });
  t.push_back([](Canvas& c) {  // banner
    c.Fill(1, 0, 14, 1, kDarkGrey);
    c.Fill(3, 1, 10, 11, kBlue);
    c.Art(3, 12, {"BBBB__BBBB", "BBB____BBB", "BB______BB"});
    c.Disc(8, 6, 2, kYellow);
  });
  t.push_back([](Canvas& c) {  // lamp
    c.Fill(7, 0, 2, 6, kDarkGrey);
    c.Fill(4, 6, 8, 2, kDarkGrey);
    c.Disc(8, 10, 3, kYellow);
    c.Set(8, 10, kWhite);
  });
  t.push_back([](Canvas& c) {  // snow cap
    c.Art(0, 0, {"wwwwwwwwwwwwwwww", "wwwwwwwwwwwwwwww", "wcwwwwcwwwwwcwww", "_w__w_c_ww__w_w_", "____w____w______"});
  });
  t.push_back([](Canvas& c) {  // web
    c.Line(0, 0, 15, 15, kLightGrey);
    c.Line(0, 15, 15, 0, kLightGrey);
    c.Frame(4, 4, 8, 8, kLightGrey);
  });
  t.push_back([](Canvas& c) {  // skull
    c.Disc(8, 7, 5, kWhite);
    c.Fill(5, 11, 7, 3, kWhite);
    c.Disc(6, 7, 1, kBlack);
    c.Disc(10, 7, 1, kBlack);
    c.Fill(6, 13, 1, 1, kBlack);
    c.Fill(8, 13, 1, 1, kBlack);
  });
  t.push_back([](Canvas& c) {  // exit arrow
    c.Art(2, 2, {"____YY______", "___YYYY_____", "__YYYYYY____", "_YYYYYYYY___", "___YYYY_____", "___YYYY_____", "___YYYY_____", "___YYYY_____"});
    c.Text(1, 9, "EXIT", kYellow, 1, 4);
  });
  t.push_back([](Canvas& c) {  // sparkle
    c.Art(4, 4, {"___w____", "___w____", "_w_Y_w__", "wwYYYww_", "_w_Y_w__", "___w____", "___w____"});
  });
  t.push_back([](Canvas& c) {  // hook
    c.Fill(7, 0, 2, 10, kLightGrey);
    c.Art(3, 10, {"_______WW", "W______WW", "WW____WW_", "_WWWWWW__"});
  });
  return t;
}

// ---- Misc files.

kit::Bytes StoryText() {
  // Lines end in CR LF, as DOS text files do, and the lines ^P and ^E enclose the page.
  return Text(
      "^P\r\n"
      "SAMPLE QUEST\r\n"
      "\r\n"
      "Our hero has lost the golden key.\r\n"
      "Find it beyond the brick walls,\r\n"
      "mind the slimes, and reach the exit!\r\n"
      "^E\r\n");
}

// 80 x 25 cells of character and attribute.
kit::Bytes LoadingScreen() {
  // 80 x 25 cells of 2 bytes each make 4000 bytes.
  kit::Bytes s(4000);
  auto put = [&](int x, int y, std::uint8_t ch, std::uint8_t attr) {
    // Cells run row by row with the character first, so the box corner at x = 20, y = 8 lies at
    // byte 1320. There is no range check; callers have to stay within 80 x 25.
    const auto at = std::size_t(2 * (y * 80 + x));
    s[at] = ch;
    s[at + 1] = attr;
  };
  auto text = [&](int y, std::string_view t, std::uint8_t attr) {
    // Centres by length: the 12 characters of the title start at column 34. A string longer than
    // 80 would give a negative column.
    const int x = (80 - static_cast<int>(t.size())) / 2;
    for (std::size_t i = 0; i < t.size(); ++i) put(x + static_cast<int>(i), y, static_cast<std::uint8_t>(t[i]), attr);
  };
  // Fills the whole screen with a shaded block first. The box and then the texts overwrite both
  // bytes of their cells, so this order matters.
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) put(x, y, 0xB0, 0x19);
  for (int y = 8; y <= 16; ++y)
    for (int x = 20; x <= 59; ++x) {
      // The characters are the double-line box pieces of the PC character set. The edge tests
      // leave out the corners, so each border cell matches just one case and the inside stays
      // blank. In the attribute the high half is the background: 0x1F is white on blue.
      const bool top = y == 8, bottom = y == 16, left = x == 20, right = x == 59;
      std::uint8_t ch = ' ';
      if ((top || bottom) && !left && !right) ch = 0xCD;
      if ((left || right) && !top && !bottom) ch = 0xBA;
      if (top && left) ch = 0xC9;
      if (top && right) ch = 0xBB;
      if (bottom && left) ch = 0xC8;
      if (bottom && right) ch = 0xBC;
      put(x, y, ch, 0x1F);
    }
  text(10, "SAMPLE QUEST", 0x1E);
  text(12, "A demo episode made with the modding kit", 0x17);
  text(14, "Loading...", 0x1A);
  return s;
}

// A recorded demo: pairs of input bits and the number of frames they are held.
kit::Bytes Demo() {
  kit::Bytes d;
  const std::uint8_t moves[] = {0x00, 0x08, 0x09, 0x08, 0x01, 0x00, 0x04, 0x08};
  // Writes 60 pairs, 120 bytes, going through the eight moves over and over. The hold time comes
  // from Speckle with a fixed seed, so no clock or random state enters the recording, and it must
  // fit in one byte.
  for (int i = 0; i < 60; ++i) {
    d.push_back(moves[i % 8]);
    d.push_back(static_cast<std::uint8_t>(5 + Speckle(i, 0, 13, 30)));
  }
  return d;
}

// "THE END" in large letters, white on black; the leftmost column stays black.
Canvas Terminator() {
  Canvas c(240, 200, 0);
  // Naming the pair type on the first element lets the second be written as a plain braced pair.
  // The colours here are just 0 and 1, as the picture is encoded with one bit per pixel.
  for (auto [word, y] : {std::pair<std::string_view, int>{"THE", 34}, {"END", 112}}) {
    const int w = Canvas::TextWidth(word, 6);
    c.Text((240 - w) / 2, y, word, 1, 6);
  }
  c.Fill(40, 188, 160, 2, 1);
  return c;
}

// A level map of the sample: a little header and rows of tile numbers.
kit::Bytes LevelMap() {
  // The header is four letters, a width byte and a height byte, so neither size can exceed 255.
  // With the 40 x 25 = 1000 tile bytes the file comes to 1006 bytes.
  kit::Bytes m = Text("MAP1");
  const int width = 40, height = 25;
  m.push_back(width);
  m.push_back(height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t tile = 0;
      // The numbers are positions in Tiles16: 0 sky, 1 bricks, 2 grass, 3 soil. Soil fills the
      // bottom row with grass above it. Brick blocks stand on the grass in rows 17 to 22 where x /
      // 6 leaves 1 when divided by 3, at x = 6-11 and 24-29.
      if (y == height - 1) tile = 3;
      else if (y == height - 2) tile = 2;
      else if (y > 16 && (x / 6) % 3 == 1) tile = 1;
      m.push_back(tile);
    }
  return m;
}

std::string Name(const char* prefix, int number, const char* extension) {
  return ChunkFileName(kEpisode, prefix, number, extension);
}

}  // namespace

// The sections must stay in ascending chunk order, and each section's pictures must fill the
// numbers up to the next start: three bitmaps from 5 reach the masked ones at 8, four sprites from
// 10 reach the tiles at 14. Adding a picture means shifting every later start constant.
std::vector<SampleFile> SampleGraphics() {
  std::vector<SampleFile> files;
  std::string list;
  auto section = [&](std::string_view header) { list += ListSectionHeader(header); };
  // Adds the list line and the file in one step, so neither can exist without the other and both
  // keep the same order.
  auto item = [&](int chunk, const std::string& name, kit::Bytes bytes) {
    list += ArchiveItemLine(chunk, name);
    files.push_back({name, std::move(bytes)});
  };

  section("~Fonts:");
  item(kFonts, Name("FONT", kFonts, "000"), Font(1));
  item(kFonts + 1, Name("FONT", kFonts + 1, "000"), Font(2));

  section("~Unmasked Bitmaps:");
  const Canvas bitmaps[] = {TitleCard(), PressAKey(), StatusPanel()};
  for (int i = 0; i < 3; ++i) item(kBitmaps + i, Name("BMP", kBitmaps + i, "BMP"), EncodeBmp(16, bitmaps[i]));

  section("~Masked Bitmaps:");
  const Canvas masked[] = {Cloud(), ExitSign()};
  for (int i = 0; i < 2; ++i) item(kMasked + i, Name("MBMP", kMasked + i, "BMP"), EncodeBmp(256, masked[i]));

  section("~Sprites:");
  // After the picture each row gives the hit box as left, top, right, bottom, then the origin as
  // x, y, then the shifts. The jumping hero's origin is 4 above zero.
  const SpriteArt sprites[] = {
      {HeroStanding(), 4, 0, 11, 23, 0, 0, 4},
      {HeroJumping(), 3, 0, 12, 22, 0, -4, 4},
      {Slime(), 1, 4, 14, 15, 0, 0, 2},
      {Key(), 0, 4, 15, 12, 0, 0, 1},
  };
  for (int i = 0; i < 4; ++i) {
    const SpriteArt& s = sprites[i];
    const std::string name = Name("SPR", kSprites + i, "BMP");
    // Sprites don't go through item because their list line carries the origin and shift fields
    // after the name. The line and the file still have to be added together here.
    list += ArchiveItemLine(kSprites + i, name) + SpriteItemFields("", OriginField(s.originX, s.originY), s.shifts);
    files.push_back({name, EncodeBmp(256, SpritePicture(s))});
  }

  section("~Unmasked 8x8 tiles:");
  // A sheet is listed as a single item under one chunk number, however many tiles it holds.
  item(kTiles8, "4TIL-8-UNMASKED.BMP", EncodeBmp(16, Sheet(Tiles8(), 8, 16, kBlack)));
  section("~Masked 8x8 tiles:");
  item(kTiles8 + 1, "4TIL-8-MASKED.BMP", EncodeBmp(256, Sheet(MaskedTiles8(), 8, 8, kClear)));
  section("~Unmasked 16x16 tiles:");
  // Listed under the number of its first tile. The 36 cells account for chunks 16 to 51, and the
  // masked sheet follows at 52.
  item(kTiles16, "4TIL-16-UNMASKED.BMP", EncodeBmp(16, Sheet(Tiles16(), 16, kTilesPerRow, kBlack)));
  section("~Masked 16x16 tiles:");
  item(kMasked16, "4TIL-16-MASKED.BMP", EncodeBmp(256, Sheet(MaskedTiles16(), 16, kTilesPerRow, kClear)));

  section("~Misc files:");
  item(kMisc, Name("TXT", kMisc, "TXT"), StoryText());
  item(kMisc + 1, "DOS-SCREEN0.BIN", LoadingScreen());
  item(kMisc + 2, std::string("DEMO0.") + kExtension, Demo());
  item(kMisc + 3, Name("TERM", 0, "BMP"), EncodeBmp(2, Terminator()));
  item(kMisc + 4, Name("MSC", kMisc + 4, kExtension), LevelMap());

  // Added last, because the list is complete only after every section has been written. The list
  // doesn't name itself.
  files.push_back({"LIST.TXT", Text(list)});
  return files;
}

namespace {

// Runs each drawing on a fresh 16 x 16 canvas in list order. Unlike Sheet it adds no filler, so
// the result has exactly one canvas per drawing.
std::vector<Canvas> Draw(const std::vector<TileDraw>& tiles, std::uint8_t background) {
  std::vector<Canvas> out;
  for (const TileDraw& draw : tiles) {
    out.emplace_back(16, 16, background);
    draw(out.back());
  }
  return out;
}

}  // namespace

// Uses the same background as the unmasked sheet, so each canvas matches its cell there pixel for
// pixel.
std::vector<Canvas> Tiles16x16() { return Draw(Tiles16(), kBlack); }
std::vector<Canvas> MaskedTiles16x16() { return Draw(MaskedTiles16(), kClear); }

kit::Bytes StandInExecutable() {
  return Text("MZ\r\nStand-in for the sample game's executable: Vexilo finds episode 4 by this file's name.\r\n");
}

void WriteSampleGame(const std::string& gameFolder, const std::string& graphicsFolder) {
  auto folder = [](std::string f) {
    // Adds a separator only where none is present, so that names can be appended directly. An
    // empty path stays empty and no folder is created for it; the files then go to the current
    // directory.
    if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
    if (!f.empty()) kit::CreateFolder(f);
    return f;
  };
  const std::string game = folder(gameFolder), gfx = folder(graphicsFolder);
  for (const SampleFile& f : SampleGraphics()) kit::WriteFile(gfx + f.name, f.bytes);
  kit::WriteFile(game + kStandInExecutable, StandInExecutable());
}

}  // namespace vexilo::sample

#pragma once
// A small raster of EGA colour numbers for drawing the sample game's pictures: rectangles,
// discs, lines, pixel art given as text, and text in a 5 x 7 pixel font of our own.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace vexilo::sample {

// The 16 EGA colours by name, and the transparent colour of masked pictures.
enum Colour : std::uint8_t {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
  kClear,  // 16: a masked-out pixel
};

// A glyph of the 5 x 7 font: row r is bits 4..0 of rows[r], bit 4 leftmost. Characters the
// font lacks (lower case is drawn as upper case) have no glyph.
struct Glyph {
  std::uint8_t rows[7];
};
const Glyph* GlyphOf(char c);
constexpr int kGlyphWidth = 5, kGlyphHeight = 7;

class Canvas {
 public:
  Canvas(int width, int height, std::uint8_t fill) : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height), fill) {}

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t At(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }
  // Drawing outside the canvas is cut off.
  void Set(int x, int y, std::uint8_t c);
  void Fill(int x, int y, int w, int h, std::uint8_t c);
  void Frame(int x, int y, int w, int h, std::uint8_t c);
  // A raised box: light top and left edges, dark bottom and right ones.
  void Bevel(int x, int y, int w, int h, std::uint8_t light, std::uint8_t face, std::uint8_t dark);
  void Disc(int cx, int cy, int r, std::uint8_t c);
  void Line(int x0, int y0, int x1, int y1, std::uint8_t c);
  // Pixel art: one string a row; '.' leaves a pixel as it is, the letters of kArtColours set it.
  void Art(int x, int y, std::initializer_list<std::string_view> rows);
  // Text in the 5 x 7 font, each pixel `scale` x `scale`, characters 6 x scale apart (or
  // `advance` pixels when given). Returns the width drawn.
  int Text(int x, int y, std::string_view text, std::uint8_t c, int scale = 1, int advance = 0);
  static int TextWidth(std::string_view text, int scale = 1, int advance = 0);
  // `other` drawn at (x, y), its kClear pixels left out.
  void Blit(const Canvas& other, int x, int y);

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

// The letters of Canvas::Art: K black, B blue, G green, C cyan, R red, M magenta, N brown,
// W light grey, D dark grey, b light blue, g light green, c light cyan, r light red,
// m light magenta, Y yellow, w white, _ transparent.
inline constexpr std::string_view kArtColours = "KBGCRMNWDbgcrmYw_";

// A repeatable pseudo-random value 0..n-1 for a pixel position, for textures.
int Speckle(int x, int y, int seed, int n);

}  // namespace vexilo::sample

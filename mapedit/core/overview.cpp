/*
 * Shrinks a tile map to a picture that fits the overview screen by keeping one pixel in every
 * `factor`, in both directions. OverviewFactor picks the reduction, OverviewGeometry derives the
 * picture's sizes from it, and SampleOverviewRow then produces the screen lines of one row of
 * cells at a time, fetching cell images through a callback. OverviewGoto goes the other way and
 * turns a picture pixel into a scroll position, using the same geometry.
 */
#include "mapedit/core/overview.h"

#include <algorithm>
#include <stdexcept>

namespace qor5 {

namespace {

// floor(a / b + 1/2) in integers: floor((2a + b) / 2b).
std::uint64_t RoundedQuotient(std::uint64_t a, std::uint64_t b) { return (2 * a + b) / (2 * b); }

// Equals the number of multiples of b below a, which is how many pixels survive the sampling: 10
// and 4 give 3 (pixels 0, 4 and 8). b must not be 0.
std::uint64_t CeilQuotient(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Scales a picture pixel back to a map cell and puts that cell mid-view. Pixel 100 at factor 4
// with 16-pixel tiles is cell 25; a view of 20 cells then starts at 15, or at 10 if the map has
// only 30 cells.
std::int64_t Centred(std::uint64_t pixel, std::uint32_t factor, std::uint32_t tilePixels, std::uint32_t mapCells,
                     std::uint32_t viewCells) {
  std::int64_t first = static_cast<std::int64_t>(pixel * factor / tilePixels) - viewCells / 2;
  if (first + viewCells > mapCells) first = std::int64_t{mapCells} - viewCells;
  // This comes after the far-edge limit because a map smaller than the view makes that limit
  // negative.
  return std::max<std::int64_t>(first, 0);
}

}  // namespace

// Tries to fit the width first and falls back to the height if the picture would be too tall. For
// 64 x 64 cells of 16 pixels the width gives 1024 / 320, rounded to 3 and raised to 4; 2 x 1024 is
// not below 399 x 4, so the height decides: 1024 / 200 rounds to 5 and is raised to 6.
std::uint32_t OverviewFactor(std::uint32_t cellsWide, std::uint32_t cellsHigh, std::uint32_t tilePixels) {
  const std::uint64_t width = std::uint64_t{tilePixels} * cellsWide;
  const std::uint64_t height = std::uint64_t{tilePixels} * cellsHigh;
  if (cellsWide >= cellsHigh) {
    // A factor that rounds to 0 (an area narrower than 160 pixels) would divide by zero.
    std::uint64_t f = std::max<std::uint64_t>(1, RoundedQuotient(width, kOverviewScreenWidth));
    // Rounding lowers the quotient by at most a half, so a single increment is enough.
    if (width / f > kOverviewScreenWidth) ++f;
    // height / f + 1/2 < 200, exactly: 2 height < 399 f.
    if (2 * height < (2 * kOverviewScreenHeight - 1) * f) return static_cast<std::uint32_t>(f);
  }
  std::uint64_t f = std::max<std::uint64_t>(1, RoundedQuotient(height, kOverviewScreenHeight));
  if (height / f > kOverviewScreenHeight) ++f;
  return static_cast<std::uint32_t>(f);
}

OverviewGeometry OverviewGeometry::For(std::uint32_t cellsWide, std::uint32_t cellsHigh, std::uint32_t tilePixels) {
  return WithFactor(cellsWide, cellsHigh, tilePixels, OverviewFactor(cellsWide, cellsHigh, tilePixels));
}

OverviewGeometry OverviewGeometry::WithFactor(std::uint32_t cellsWide, std::uint32_t cellsHigh,
                                              std::uint32_t tilePixels, std::uint32_t factor) {
  OverviewGeometry g;
  g.cellsWide = cellsWide;
  g.cellsHigh = cellsHigh;
  g.tilePixels = tilePixels;
  // SampleOverviewRow and OverviewGoto divide by the factor, so it must not be 0.
  g.factor = std::max<std::uint32_t>(1, factor);
  // The extra byte holds a partly filled last one: 64 cells of 16 pixels at factor 5 take 128 / 5
  // + 1 = 26 bytes for 205 pixels.
  g.lineBytes = static_cast<std::uint32_t>(std::uint64_t{tilePixels / 8} * cellsWide / g.factor + 1);
  g.pictureWidth = CeilQuotient(std::uint64_t{tilePixels} * cellsWide, g.factor);
  g.pictureHeight = CeilQuotient(std::uint64_t{tilePixels} * cellsHigh, g.factor);
  return g;
}

std::uint32_t OverviewGeometry::ScreenLines() const {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(pictureHeight, kOverviewScreenHeight));
}

// An empty vector means that no pixel line of this row is sampled, and `cell` is then not called;
// nullopt means that `cell` returned an empty image.
std::optional<std::vector<OverviewLine>> SampleOverviewRow(const OverviewGeometry& g, std::uint32_t row,
                                                           const CellImageSource& cell) {
  const std::uint32_t t = g.tilePixels;
  if (t != 8 && t != 16 && t != 32) throw std::invalid_argument("SampleOverviewRow: tiles are 8, 16 or 32 pixels");
  const std::uint32_t bt = t / 8;
  const std::uint32_t lineBytes = g.ScreenLineBytes();

  // The tile's pixel lines that land on the screen.
  std::vector<std::uint32_t> tileLines;
  std::vector<OverviewLine> lines;
  for (std::uint32_t y = 0; y < t; ++y) {
    const std::uint64_t pixelLine = std::uint64_t{row} * t + y;
    if (pixelLine % g.factor != 0 || pixelLine / g.factor >= kOverviewScreenHeight) continue;
    tileLines.push_back(y);
    OverviewLine line;
    line.line = static_cast<std::uint32_t>(pixelLine / g.factor);
    for (auto& plane : line.planes) plane.assign(lineBytes, 0);
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return lines;

  const std::uint64_t columns = std::min<std::uint64_t>(g.pictureWidth, std::uint64_t{lineBytes} * 8);
  std::span<const std::uint8_t> image;
  std::uint64_t imageColumn = ~std::uint64_t{0};
  for (std::uint64_t k = 0; k < columns; ++k) {
    const std::uint64_t x = k * g.factor;
    const std::uint64_t c = x / t;
    // Columns come in rising order, so each sampled cell is fetched once per row. The span is
    // reused until the column changes, so its bytes must stay valid that long.
    if (c != imageColumn) {
      image = cell(static_cast<std::uint32_t>(c), row);
      if (image.empty()) return std::nullopt;
      if (image.size() != EgaCellBytes(t)) throw std::invalid_argument("SampleOverviewRow: a cell image has the wrong size");
      imageColumn = c;
    }
    const std::uint32_t xInCell = static_cast<std::uint32_t>(x % t);
    // The leftmost pixel is the highest bit: xInCell 10 is bit 5 of the line's second byte.
    const int bit = 7 - static_cast<int>(xInCell % 8);
    const auto outBit = static_cast<std::uint8_t>(0x80 >> (k % 8));
    for (std::size_t i = 0; i < tileLines.size(); ++i)
      for (std::uint32_t p = 0; p < 4; ++p)
        if ((image[std::size_t{p} * t * bt + std::size_t{tileLines[i]} * bt + xInCell / 8] >> bit) & 1)
          lines[i].planes[p][k / 8] |= outBit;
  }
  return lines;
}

std::optional<OverviewScroll> OverviewGoto(std::uint32_t x, std::uint32_t y, const OverviewGeometry& g,
                                           std::uint32_t mapWidth, std::uint32_t mapHeight, std::uint32_t viewColumns,
                                           std::uint32_t viewRows) {
  const std::uint32_t t = g.tilePixels == 0 ? 1 : g.tilePixels;
  // The limit is the whole line in bytes, which may reach a little past the picture; Centred pulls
  // such an x back to the map's edge.
  if (std::uint64_t{x} >= std::uint64_t{g.lineBytes} * 8) return std::nullopt;
  if (y >= CeilQuotient(std::uint64_t{mapHeight} * t, g.factor)) return std::nullopt;
  return OverviewScroll{static_cast<std::uint32_t>(Centred(x, g.factor, t, mapWidth, viewColumns)),
                        static_cast<std::uint32_t>(Centred(y, g.factor, t, mapHeight, viewRows))};
}

}  // namespace qor5

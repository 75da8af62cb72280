#pragma once
// The arithmetic of the map overview: the reduction factor that fits a whole map (or the
// copied area) onto the 320 x 200 EGA screen, the size of the shrunk picture, the refusal
// of an area that already fits the view, the reduction of composed cells to screen lines,
// and the scroll position for a click on the picture. Every size is computed in 64-bit
// arithmetic, so a 32768 x 1 map of 32 x 32 tiles works like any other.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "mapedit/core/cellimage.h"
#include "shared/bytes.h"

namespace qor5 {

inline constexpr std::uint32_t kOverviewScreenWidth = 320;
inline constexpr std::uint32_t kOverviewScreenHeight = 200;
inline constexpr std::uint32_t kOverviewScreenLineBytes = kOverviewScreenWidth / 8;

inline constexpr char kOverviewEgaOnlyMessage[] = "This function is currently\nonly usable in EGA mode!";
inline constexpr char kOverviewFitsMessage[] = "The area fits within the\nscreen! Forget it!";
inline constexpr char kOverviewNotViewedMessage[] = "You haven't previously\nVIEWed a map!";
inline constexpr char kOverviewAreaQuestion[] = "\"Yes\" to display full map,\n\"No\" to display COPY buffer.";

// The reduction factor f for an area of `cellsWide` x `cellsHigh` cells of `tilePixels`
// pixels: fitted to the width first, to the height when the width's factor leaves the
// picture 200 lines high or more (halves round up). At least 1.
std::uint32_t OverviewFactor(std::uint32_t cellsWide, std::uint32_t cellsHigh, std::uint32_t tilePixels);

// The refusal test: the area is narrower and lower than the view, so there is nothing to
// shrink. An area exactly as wide (or as high) as the view is drawn.
constexpr bool AreaFitsScreen(std::uint32_t cellsWide, std::uint32_t cellsHigh, std::uint32_t viewColumns,
                              std::uint32_t viewRows) {
  return cellsHigh < viewRows && cellsWide < viewColumns;
}

// View asks which area to show when the copied rectangle is larger than the view.
constexpr bool CopyExceedsView(std::uint32_t copyWidth, std::uint32_t copyHeight, std::uint32_t viewColumns,
                               std::uint32_t viewRows) {
  return copyWidth > viewColumns || copyHeight > viewRows;
}

// Sizes of one overview.
struct OverviewGeometry {
  std::uint32_t cellsWide = 0, cellsHigh = 0, tilePixels = 0;
  std::uint32_t factor = 1;     // f: one picture pixel per f x f map pixels
  std::uint32_t lineBytes = 0;  // L = floor(T / 8 x W / f) + 1, the length of a line buffer
  // The sampled picture: ceil(T x W / f) x ceil(T x H / f) pixels, of which at most 320 x 200
  // reach the screen.
  std::uint64_t pictureWidth = 0, pictureHeight = 0;

  // A new overview (View): the factor worked out for the area.
  static OverviewGeometry For(std::uint32_t cellsWide, std::uint32_t cellsHigh, std::uint32_t tilePixels);
  // With a given factor (ReView of a stored overview); a factor of 0 counts as 1.
  static OverviewGeometry WithFactor(std::uint32_t cellsWide, std::uint32_t cellsHigh, std::uint32_t tilePixels,
                                     std::uint32_t factor);

  // Bytes of each plane that a screen line receives: L, but never more than the 40 bytes of
  // one screen line, so no line spills into the next.
  std::uint32_t ScreenLineBytes() const { return lineBytes < kOverviewScreenLineBytes ? lineBytes : kOverviewScreenLineBytes; }
  // Screen lines the picture covers (at most 200).
  std::uint32_t ScreenLines() const;
};

// One screen line of the overview: its number (0..199) and the bytes for planes 0..3,
// ScreenLineBytes() each, pixels beyond the picture 0.
struct OverviewLine {
  std::uint32_t line = 0;
  std::array<kit::Bytes, 4> planes;
};

// The screen lines that cell row `row` of the area contributes: every pixel line r x T + y
// that is a multiple of f becomes screen line (r x T + y) / f, taking every f-th pixel
// column. Only the cells holding a sampled pixel column are asked for, so a row of a very
// wide area costs one composition per picture column. Rows whose lines all fall below the
// screen give nothing and ask for no cell. Nothing when the source abandons the work.
std::optional<std::vector<OverviewLine>> SampleOverviewRow(const OverviewGeometry& geometry, std::uint32_t row,
                                                           const CellImageSource& cell);

// The map view's scroll position an overview click asks for, in cells.
struct OverviewScroll {
  std::uint32_t column = 0, row = 0;
};

// The map view's scroll position for a click at screen pixel (x, y) on an overview of the
// whole map drawn with `geometry`'s factor and line length: the clicked cell centred in the
// view, kept inside the map, never negative. Nothing when the click lies outside the
// picture: x >= 8 L, or y at or below the map's last drawn line (ceil(map height x T / f)
// lines, so the one line of a very flat map can be clicked). The map size is the current
// map's, which after a ReView may differ from the one drawn.
std::optional<OverviewScroll> OverviewGoto(std::uint32_t x, std::uint32_t y, const OverviewGeometry& geometry,
                                           std::uint32_t mapWidth, std::uint32_t mapHeight, std::uint32_t viewColumns,
                                           std::uint32_t viewRows);

}  // namespace qor5

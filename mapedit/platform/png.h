#pragma once
// PNG files through libpng: screenshots (a rendered frame to 8-bit RGB PNG bytes, and back)
// and pictures written row by row, in RGB or with a palette.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapedit/platform/display.h"

namespace qor5 {

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A PNG written one row at a time, from the top: libpng hands the file's bytes to `sink` as
// it makes them, so a picture of any height needs memory for one row. Rows are 8-bit RGB
// (3 bytes a pixel), or, with a palette (colours 0xRRGGBB, at most 256), 8-bit colour
// indices (a byte a pixel). An error of libpng is a PngError; an exception the sink throws
// comes out of WriteRow or Finish as it was thrown. After an error the writer takes no more.
class PngWriter {
 public:
  using Sink = std::function<void(std::span<const std::uint8_t>)>;
  PngWriter(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> palette, Sink sink);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // The next row: width bytes with a palette, else 3 x width.
  void WriteRow(std::span<const std::uint8_t> row);
  // Ends the file once every row is written.
  void Finish();

  // libpng's callbacks reach the writer's state.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

std::vector<std::uint8_t> EncodePng(const Frame& frame);

// How a PNG file is laid out, as libpng reads its header: the size, the bit depth, the colour
// type (PNG_COLOR_TYPE_*) and the palette's colours (0xRRGGBB; empty without one).
struct PngLayout {
  std::uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  std::vector<std::uint32_t> palette;
};
PngLayout ReadPngLayout(std::span<const std::uint8_t> bytes);

// A decoded picture: width * height pixels of 0xRRGGBB.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
RgbImage DecodePng(std::span<const std::uint8_t> bytes);

// Renders the machine's picture and writes it through the DOS-name file layer.
class Machine;
void WriteScreenshot(const Machine& machine, const std::string& fileName, bool withPointer = true);

}  // namespace qor5

#pragma once
// Screenshots as PNG files (libpng): a rendered frame to 8-bit RGB PNG bytes, and back.

#include <cstdint>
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

std::vector<std::uint8_t> EncodePng(const Frame& frame);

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

#pragma once
// The display adapter of the virtual PC: the display memory of the five screen modes the
// editor uses, their palettes, and the conversion of what is in memory to the picture a real
// adapter would show. Drawing code writes display memory directly, in each mode's own layout:
//
//   BIOS mode 04h  CGA 320 x 200, 4 colours: 2 bits per pixel, even pixel rows at
//                  (y / 2) * 80, odd rows 8192 bytes further (segment B800).
//   BIOS mode 0Dh  EGA 320 x 200, 16 colours: four bit planes of 64 KB, 40 bytes per row.
//   BIOS mode 12h  640 x 480, 16 colours: four bit planes of 64 KB, 80 bytes per row.
//   BIOS mode 13h  VGA 320 x 200, 256 colours: one byte per pixel (segment A000), with a
//                  256-entry palette of 6-bit red, green, blue values.
//   BIOS mode 03h  text 80 x 25: character and attribute byte pairs (segment B800).
//
// Memory beyond the visible page (the rest of each 64 KB plane) is kept, as programs use it
// for off-screen pictures and font copies.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qor5 {

namespace bios_mode {
constexpr std::uint8_t kText80 = 0x03;
constexpr std::uint8_t kCga320 = 0x04;
constexpr std::uint8_t kEga320 = 0x0D;
constexpr std::uint8_t kVga640 = 0x12;
constexpr std::uint8_t kVga256 = 0x13;
}  // namespace bios_mode

// A rendered picture: one colour index per pixel, and the RGB colour of every index.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> index;         // width * height, row-major
  std::array<std::uint32_t, 256> palette;  // 0xRRGGBB
  std::uint32_t Rgb(int x, int y) const { return palette[index[static_cast<std::size_t>(y) * width + x]]; }
};

// The frame as the window shows it: one 32-bit pixel 0xFFRRGGBB (ARGB8888, opaque) per pixel,
// row-major, in `pixels`, which is resized to width * height, the size of the window's texture.
void FrameToArgb(const Frame& frame, std::vector<std::uint32_t>& pixels);

// The 16 colours of the EGA and of the VGA's default palette, 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kEgaColours;
// The four colours BIOS mode 04h shows: black, bright cyan, bright magenta, white.
extern const std::array<std::uint32_t, 4> kCgaColours;

class Display {
 public:
  static constexpr std::size_t kPlaneSize = 65536;
  static constexpr std::size_t kB800Size = 32768;

  Display();

  // Switches to a BIOS mode (one of bios_mode); clears display memory like the BIOS does
  // and loads the mode's default palette. Other numbers are ignored and return false.
  bool SetMode(std::uint8_t biosMode);
  std::uint8_t mode() const { return mode_; }
  // The picture's size in pixels (text mode: 80 x 25 cells of 8 x 8 pixels).
  int width() const;
  int height() const;
  // Bytes per pixel row in the planar modes, per character row (160) in text mode.
  int bytesPerRow() const;

  std::span<std::uint8_t> b800() { return b800_; }
  std::span<const std::uint8_t> b800() const { return b800_; }
  std::span<std::uint8_t> plane(int p) { return planes_[static_cast<std::size_t>(p & 3)]; }
  std::span<const std::uint8_t> plane(int p) const { return planes_[static_cast<std::size_t>(p & 3)]; }
  std::span<std::uint8_t> linear() { return linear_; }
  std::span<const std::uint8_t> linear() const { return linear_; }

  // The 256-colour palette: 768 bytes of red, green, blue in 0..63.
  void SetDac(std::span<const std::uint8_t> rgb);
  std::span<const std::uint8_t> dac() const { return dac_; }

  // The visible picture as a real adapter of the mode would show it.
  void Render(Frame& frame) const;
  // Everything the picture depends on (the mode, the memory it shows, the 256-colour
  // palette in its mode) into `out`: while two of these are equal the picture is the same,
  // and finding that out costs a copy, not a rendering.
  void VisibleState(std::vector<std::uint8_t>& out) const;

 private:
  std::uint8_t mode_ = bios_mode::kText80;
  std::vector<std::uint8_t> b800_;
  std::array<std::vector<std::uint8_t>, 4> planes_;
  std::vector<std::uint8_t> linear_;
  std::vector<std::uint8_t> dac_;
};

}  // namespace qor5

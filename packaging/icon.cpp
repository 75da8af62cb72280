// kit_qor5_icon: draws QOR5's icon for the desktop's menu from the sample game's 16x16 tiles
// (a piece of map: a coin and a flower over grass-topped ground, the editor's cell frame
// around the coin) and writes it as PNG files of the sizes the desktop's icon theme holds.
//   kit_qor5_icon FOLDER    writes FOLDER/16x16/qor5.png, 32x32, 64x64, 128x128 and 256x256
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/sample/canvas.h"
#include "graphics/sample/sample_game.h"
#include "mapedit/platform/display.h"
#include "mapedit/platform/png.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace {

using vexilo::sample::Canvas;

// The sample's tiles the icon shows: sky, ground with grass on top; and the masked coin and
// red flower.
constexpr int kSky = 0, kGrassGround = 2;
constexpr int kFlower = 2, kCoin = 7;

// The piece of map, `tiles` cells square (1 or 2): one cell is the coin on the sky alone.
Canvas Scene(int tiles) {
  const std::vector<Canvas> plain = vexilo::sample::Tiles16x16();
  const std::vector<Canvas> masked = vexilo::sample::MaskedTiles16x16();
  Canvas scene(16 * tiles, 16 * tiles, vexilo::sample::kBlack);
  for (int y = 0; y < tiles; ++y)
    for (int x = 0; x < tiles; ++x) scene.Blit(plain[y + 1 < tiles ? kSky : kGrassGround], 16 * x, 16 * y);
  scene.Blit(masked[kCoin], 0, 0);
  if (tiles > 1) {
    scene.Blit(masked[kFlower], 16, 0);
    scene.Frame(0, 0, 16, 16, vexilo::sample::kWhite);
  }
  return scene;
}

// The scene drawn `scale` times its size, each pixel a square, in the EGA's colours.
qor5::Frame Scaled(const Canvas& scene, int scale) {
  qor5::Frame frame;
  frame.width = scene.width() * scale;
  frame.height = scene.height() * scale;
  frame.palette.fill(0);
  for (std::size_t i = 0; i < qor5::kEgaColours.size(); ++i) frame.palette[i] = qor5::kEgaColours[i];
  frame.index.resize(static_cast<std::size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      frame.index[static_cast<std::size_t>(y) * frame.width + x] = scene.At(x / scale, y / scale);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kit_qor5_icon FOLDER\n");
    return 2;
  }
  struct Size {
    int pixels, tiles, scale;
  };
  // The smallest size is one cell; the others are the two-by-two scene, each pixel scaled
  // whole, so that the pixel art stays sharp.
  const Size sizes[] = {{16, 1, 1}, {32, 2, 1}, {64, 2, 2}, {128, 2, 4}, {256, 2, 8}};
  try {
    for (const Size& size : sizes) {
      const std::string name = std::to_string(size.pixels) + "x" + std::to_string(size.pixels);
      const std::filesystem::path folder = std::filesystem::path(argv[1]) / name;
      std::filesystem::create_directories(folder);
      kit::WriteFile(kit::dos::ToName(folder / "qor5.png"), qor5::EncodePng(Scaled(Scene(size.tiles), size.scale)));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kit_qor5_icon: %s\n", e.what());
    return 1;
  }
  return 0;
}

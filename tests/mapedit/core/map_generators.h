#pragma once
// Generated planes for the map tests and benchmarks: tile maps shaped like a platform game's
// levels (walls, floors, platforms, scattered objects) and sequences chosen to stress the
// match search.

#include <cstdint>
#include <random>
#include <vector>

namespace qor5::test {

// A width x height background plane: a border, floor rows, platforms with gaps, ladders,
// repeated scenery and a sprinkle of single objects.
inline std::vector<std::uint16_t> MapLikePlane(int width, int height, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> cells(static_cast<std::size_t>(width) * height, 0x0010);
  auto at = [&](int x, int y) -> std::uint16_t& { return cells[static_cast<std::size_t>(y) * width + x]; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) at(x, y) = 0x0001;
      else if ((y / 4 + x / 16) % 7 == 0) at(x, y) = static_cast<std::uint16_t>(0x0020 + (x % 4));  // scenery
    }
  for (int y = 6; y < height - 1; y += 6) {
    int x = 1;
    while (x < width - 1) {
      int run = 4 + static_cast<int>(rng() % 20);
      int gap = 1 + static_cast<int>(rng() % 6);
      for (int k = 0; k < run && x < width - 1; ++k, ++x) at(x, y) = static_cast<std::uint16_t>(0x0002 + (k % 2));
      x += gap;
    }
  }
  for (int n = 0; n < width * height / 200; ++n) {
    int x = 1 + static_cast<int>(rng() % static_cast<unsigned>(width - 2));
    int y = 1 + static_cast<int>(rng() % static_cast<unsigned>(height - 2));
    for (int k = 0; k < 5 && y + k < height - 1; ++k) at(x, y + k) = 0x0030;  // ladder
  }
  for (int n = 0; n < width * height / 50; ++n) {
    int x = 1 + static_cast<int>(rng() % static_cast<unsigned>(width - 2));
    int y = 1 + static_cast<int>(rng() % static_cast<unsigned>(height - 2));
    at(x, y) = static_cast<std::uint16_t>(0x0040 + rng() % 64);
  }
  return cells;
}

// A width x height background plane of a level drawn with patterned tiles: zones of brick
// and rock textures (repeating every few columns and rows, so the word RLEW finds few runs),
// platforms, ladders and scattered objects.
inline std::vector<std::uint16_t> TexturedMapPlane(int width, int height, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> cells(static_cast<std::size_t>(width) * height);
  auto at = [&](int x, int y) -> std::uint16_t& { return cells[static_cast<std::size_t>(y) * width + x]; };
  std::vector<int> zoneTexture;
  for (int z = 0; z <= width / 32; ++z) zoneTexture.push_back(static_cast<int>(rng() % 6));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int t = zoneTexture[static_cast<std::size_t>(x / 32)];
      int period = 2 + t % 3;
      at(x, y) = static_cast<std::uint16_t>(0x100 + 16 * t + ((x + (y % 2) * (period / 2)) % period) + 4 * ((y / 2) % 2));
    }
  for (int y = 5; y < height; y += 5 + static_cast<int>(rng() % 4)) {
    int x = 0;
    while (x < width) {
      int run = 3 + static_cast<int>(rng() % 24);
      for (int k = 0; k < run && x < width; ++k, ++x) at(x, y) = static_cast<std::uint16_t>(0x0040 + (k == 0 ? 0 : k == run - 1 ? 2 : 1));
      x += 2 + static_cast<int>(rng() % 10);
    }
  }
  for (int n = 0; n < width * height / 300; ++n) {
    int x = static_cast<int>(rng() % static_cast<unsigned>(width));
    int y = static_cast<int>(rng() % static_cast<unsigned>(height));
    for (int k = 0; k < 6 && y + k < height; ++k) at(x, y + k) = 0x0050;  // ladder
  }
  for (int n = 0; n < width * height / 40; ++n) {
    int x = static_cast<int>(rng() % static_cast<unsigned>(width));
    int y = static_cast<int>(rng() % static_cast<unsigned>(height));
    at(x, y) = static_cast<std::uint16_t>(0x0200 + rng() % 200);
  }
  return cells;
}

// Words drawn from a small alphabet: many short repeats and long chains of equal pairs.
inline std::vector<std::uint16_t> SmallAlphabetPlane(std::size_t n, unsigned alphabet, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> w(n);
  for (auto& v : w) v = static_cast<std::uint16_t>(rng() % alphabet);
  return w;
}

// Words whose high byte is mostly 0xA7 or 0xA8, which the coding must escape as literals.
inline std::vector<std::uint16_t> EscapeHeavyPlane(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> w(n);
  for (auto& v : w) {
    unsigned r = rng() % 10;
    std::uint16_t low = static_cast<std::uint16_t>(rng() % 4);
    v = r < 4 ? static_cast<std::uint16_t>(0xA700 | low) : r < 8 ? static_cast<std::uint16_t>(0xA800 | low) : low;
  }
  return w;
}

// Runs of one word with occasional breaks, and repeats of a block at long distances.
inline std::vector<std::uint16_t> RepeatHeavyPlane(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> block(1 + rng() % 400);
  for (auto& v : block) v = static_cast<std::uint16_t>(rng() % 3 == 0 ? rng() % 8 : 0);
  std::vector<std::uint16_t> w;
  while (w.size() < n) {
    if (rng() % 3 == 0) w.insert(w.end(), block.begin(), block.end());
    else w.insert(w.end(), 1 + rng() % 600, static_cast<std::uint16_t>(rng() % 2));
    if (rng() % 2) w.push_back(static_cast<std::uint16_t>(rng()));
  }
  w.resize(n);
  return w;
}

// Runs of one word with random lengths from 1 to 300 (so some pass the 255-word copy limit),
// drawn from a tiny alphabet, so that runs of the same word and length recur, end-aligned
// with one another or not, and are followed by the same word or not.
inline std::vector<std::uint16_t> RunsPlane(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> w;
  while (w.size() < n) {
    unsigned r = rng() % 8;
    std::size_t len = r < 4 ? 1 + rng() % 4 : r < 7 ? 1 + rng() % 40 : 1 + rng() % 300;
    w.insert(w.end(), len, static_cast<std::uint16_t>(rng() % 3));
  }
  w.resize(n);
  return w;
}

// Stretches repeating a pattern of 1 to 5 words (like patterned tiles), each broken off
// after a random length, with now and then a single other word inside a stretch.
inline std::vector<std::uint16_t> PeriodicPlane(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> w;
  while (w.size() < n) {
    std::vector<std::uint16_t> pattern(1 + rng() % 5);
    for (auto& v : pattern) v = static_cast<std::uint16_t>(0x10 + rng() % 6);
    std::size_t len = 1 + rng() % 120;
    for (std::size_t k = 0; k < len; ++k)
      w.push_back(rng() % 60 == 0 ? static_cast<std::uint16_t>(0x80 + rng() % 4) : pattern[k % pattern.size()]);
  }
  w.resize(n);
  return w;
}

}  // namespace qor5::test

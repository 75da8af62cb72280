#pragma once
// Running exports and imports of the own-files episodes in a temporary game folder, and the
// pictures and LIST.TXT an export must write for a fixture game.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "graphics/frontend/vexilo.h"
#include "tests/graphics/archive/bmp_decoder.h"
#include "tests/graphics/procedures/own_files_fixture.h"
#include "tests/support/testsupport.h"

namespace vexilo::test {

// A game folder GAME\ and a graphics folder GFX\ in a temporary folder.
struct GameFolder {
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
  std::filesystem::path game() const { return dir / "GAME"; }
  std::filesystem::path gfx() const { return dir / "GFX"; }
  GameFolder() { std::filesystem::create_directory(game()); }

  void Put(const OwnGame& g) const {
    for (const auto& [name, bytes] : g.files) kit::test::WriteBytes(game() / name, bytes);
  }
  void Put(const std::string& name, const kit::Bytes& bytes) const { kit::test::WriteBytes(game() / name, bytes); }
  kit::Bytes Game(const std::string& name) const { return kit::test::ReadBytes(game() / name); }
  kit::Bytes Gfx(const std::string& name) const { return kit::test::ReadBytes(gfx() / name); }
  // Every file of a folder with its content.
  static std::map<std::string, kit::Bytes> Files(const std::filesystem::path& folder) {
    std::map<std::string, kit::Bytes> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.is_regular_file()) files[e.path().filename().string()] = kit::test::ReadBytes(e.path());
    return files;
  }
};

struct Outcome {
  int status = -1;
  std::string output;
};
// Runs Vexilo on the folder for `episode` with `extra` switches ("-IMPORT", "-WARNINGS").
Outcome RunOn(int episode, const std::string& extra = {}, const std::vector<std::string>& input = {});

// Checks a 16- or 256-colour BMP pixel by pixel.
void ExpectBmp(const kit::Bytes& file, const std::string& what, int bits, std::size_t width, std::size_t height,
               const std::function<int(std::size_t, std::size_t)>& expected);

// A BMP of the tests' own making: 16 or 256 colours, rows bottom first, no padding needed
// (widths a multiple of 8).
kit::Bytes MakeBmp(int colours, std::size_t width, std::size_t height, const std::function<int(std::size_t, std::size_t)>& pixel);

// Checks every picture file the export of `g` must write in `folder`, and that it wrote no
// other picture file; returns the LIST.TXT the export must write.
std::string ExpectExportedPictures(const OwnGame& g, const GameFolder& folder);

}  // namespace vexilo::test

/*
 * Tests what happens at the start of a run: the table of game profiles, finding the episode, the
 * set-up that depends on it, and the choice of palette. The detection cases build a temporary
 * folder and go through one helper, which turns a thrown VexiloError into a plain code so that
 * hits and failures compare alike. Set-up and palette are called directly on a Context whose
 * settings were filled in first, since the settings carry both input and result.
 */
#include <gtest/gtest.h>

#include "graphics/base/error.h"
#include "graphics/base/profiles.h"
#include "graphics/frontend/startup.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::TempDir;
using kit::test::WriteText;

TEST(Profiles, TableRowsAndTheirValues) {
  ASSERT_EQ(GameProfiles().size(), 23u);
  // The episode number is the row's index plus one, so index 22 holds episode 23, and 0 and 24 lie
  // just outside the table.
  for (std::size_t i = 0; i < GameProfiles().size(); ++i) EXPECT_EQ(GameProfiles()[i].episode, static_cast<int>(i + 1));
  const GameProfile* last = FindProfile(23);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->extension, "VR3");
  EXPECT_EQ(last->executable, "VIRULON3");
  EXPECT_EQ(FindProfile(0), nullptr);
  EXPECT_EQ(FindProfile(24), nullptr);
  struct Case {
    int episode, divisor;
  } divisors[] = {{1, 256}, {3, 256}, {4, 16}, {10, 1}, {13, 1}, {12, 16}, {22, 16}};
  for (const auto& c : divisors) EXPECT_EQ(FindProfile(c.episode)->spriteUnitDivisor, c.divisor) << c.episode;
  EXPECT_EQ(LocationValues(FindProfile(9)->location), (std::array<std::int64_t, 3>{52928, 26200, 3136}));
  EXPECT_EQ(LocationValues(FindProfile(12)->location), (std::array<std::int64_t, 3>{0, 0, 3136}));
  EXPECT_EQ(LocationValues(FindProfile(4)->location), (std::array<std::int64_t, 3>{0, 0, 0}));
  EXPECT_EQ(LocationValues("1234.5678.9012"), (std::array<std::int64_t, 3>{0, 0, 0}));
}

struct Detected {
  int episode = 0;
  std::string executable;
  int error = 0;
};

// Makes the folder current for the length of the call, because filesFolder is relative to it. The
// settings are also read after a throw, so a caller sees what a failed detection left in them.
// Episode 0 asks for a search.
Detected Detect(const fs::path& folder, const std::string& filesFolder, int episode = 0) {
  kit::test::ScopedChdir cd(folder);
  kit::CaptureConsole console;
  Context ctx(console);
  ctx.settings.filesFolder = filesFolder;
  ctx.settings.episode = episode;
  try {
    DetectEpisode(ctx);
  } catch (const VexiloError& e) {
    return {ctx.settings.episode, ctx.settings.executableName, e.code()};
  }
  return {ctx.settings.episode, ctx.settings.executableName, 0};
}

TEST(Detection, FirstRowWhoseExecutableExistsWins) {
  TempDir dir;
  fs::create_directory(dir / "games");
  WriteText(dir / "games" / "krypt.exe", "MZ");
  // The folder is given in capitals with a backslash while the disk has games/krypt.exe, so names
  // must match without regard to case or kind of separator.
  Detected d = Detect(dir.path(), "GAMES\\");
  EXPECT_EQ(d.episode, 17);
  EXPECT_EQ(d.executable, "KRYPT");

  WriteText(dir / "games" / "Moxy.EXE", "MZ");  // rows 8 and 15 share it: 8 comes first
  d = Detect(dir.path(), "GAMES\\");
  EXPECT_EQ(d.episode, 8);
  EXPECT_EQ(d.executable, "MOXY");

  WriteText(dir / "games" / "VORN2.EXE", "");  // zero length: missing, and left as it is
  d = Detect(dir.path(), "GAMES\\");
  EXPECT_EQ(d.episode, 8);
  EXPECT_TRUE(fs::exists(dir / "games" / "VORN2.EXE"));

  EXPECT_EQ(Detect(dir.path(), "").error, 26) << "nothing in the current folder";
}

TEST(Detection, AGivenEpisodeNeedsNoExecutable) {
  TempDir dir;
  // An executable of another name, so MOXY in the result can only come from the given number 15. A
  // search for MOXY would end at row 8.
  WriteText(dir / "VORN1.EXE", "MZ");
  Detected d = Detect(dir.path(), "", 15);
  EXPECT_EQ(d.episode, 15);
  EXPECT_EQ(d.executable, "MOXY");
  EXPECT_EQ(d.error, 0);
  for (int episode : {24, 99, -1}) {  // no row has it: an error, whatever executables there are
    d = Detect(dir.path(), "", episode);
    EXPECT_EQ(d.error, 37) << episode;
    EXPECT_EQ(d.executable, "") << episode;
  }
}

TEST(Detection, EpisodeSetUpGivesExtensionAndCreatesTheGraphicsFolder) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  kit::CaptureConsole console;
  Context ctx(console);
  ctx.settings.episode = 9;
  ctx.settings.graphicsFolder = "OUT\\GFX\\";
  SetUpEpisode(ctx);
  EXPECT_EQ(ctx.settings.extension, ".MX2");
  EXPECT_EQ(ctx.settings.locationValues[1], 26200);
  EXPECT_TRUE(fs::is_directory(dir / "OUT" / "GFX"));
  SetUpEpisode(ctx);  // an existing folder is fine
  // No profile has 40, yet the set-up does not throw as detection does for an unknown number: the
  // extension is left as a bare dot.
  ctx.settings.episode = 40;
  SetUpEpisode(ctx);
  EXPECT_EQ(ctx.settings.extension, ".");
}

TEST(Detection, PaletteComesFromPatchElseBitmapElseTheBuiltInColours) {
  kit::CaptureConsole console;
  Palette builtIn = BuildPalette(std::nullopt, true);
  // 54 bytes of BMP headers and 256 palette entries of 4 bytes make 1078. With every byte 0x21,
  // each colour component reads 0x21.
  kit::Bytes bmp(1078, 0x21);

  Context plain(console);
  plain.settings.transparency = true;
  SettlePalette(plain);
  ASSERT_TRUE(plain.settings.palette.has_value());
  EXPECT_EQ(plain.settings.palette->extension, builtIn.extension) << "transparency blend applied";

  Context fromBitmap(console);
  fromBitmap.settings.paletteBmp = bmp;
  SettlePalette(fromBitmap);
  EXPECT_EQ(fromBitmap.settings.palette->Colour(3).red, 0x21);
  EXPECT_EQ(fromBitmap.settings.palette->Colour(200).green, 0x21);

  Context patched(console);
  patched.settings.paletteBmp = bmp;
  PalettePatch patch{};
  patched.settings.palette = BuildPalette(patch, false);  // what a palette patch leaves behind
  SettlePalette(patched);
  EXPECT_EQ(patched.settings.palette->Colour(3).red, 0);
}

}  // namespace
}  // namespace vexilo

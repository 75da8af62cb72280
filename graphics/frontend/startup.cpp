/*
 * Fills the run's Settings before a driver starts. The order counts: DetectEpisode fixes the
 * episode number by which SetUpEpisode finds the profile row, and SettlePalette comes last, as it
 * only acts when no palette is set yet.
 */
#include "graphics/frontend/startup.h"

#include "graphics/base/fileops.h"
#include "graphics/base/profiles.h"
#include "shared/files.h"

namespace vexilo {

void DetectEpisode(Context& ctx) {
  Settings& s = ctx.settings;
  // An episode number no row has would export nothing and report success.
  if (s.episode != 0 && !FindProfile(s.episode))
    throw VexiloError::WithNumbers(MessageCode::EpisodeOutOfRange, "", {s.episode});
  for (const GameProfile& row : GameProfiles()) {
    // When this sets the episode, the test below matches the same row and ends the walk.
    if (s.episode == 0 && FileExists(s.filesFolder + std::string(row.executable) + ".EXE")) s.episode = row.episode;
    if (s.episode == row.episode) {
      s.executableName = row.executable;
      break;
    }
  }
  if (s.episode == 0) throw VexiloError(MessageCode::UnknownEpisode, "");
}

void SetUpEpisode(Context& ctx) {
  Settings& s = ctx.settings;
  const GameProfile* row = FindProfile(s.episode);
  s.extension = ExtensionOf(row ? row->extension : std::string_view());
  s.spriteUnitDivisor = row ? row->spriteUnitDivisor : 16;
  s.locationValues = LocationValues(row ? row->location : "");
  if (!s.graphicsFolder.empty()) kit::CreateFolder(s.graphicsFolder);
}

void SettlePalette(Context& ctx) {
  Settings& s = ctx.settings;
  if (s.palette) return;
  // Built in both cases, because PaletteFromBmp takes it as an argument too.
  Palette built = BuildPalette(std::nullopt, s.transparency, s.transparencyColour);
  s.palette = s.paletteBmp ? PaletteFromBmp(*s.paletteBmp, s.paletteBmpName, built) : built;
}

}  // namespace vexilo

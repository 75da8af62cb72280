#pragma once
// The kit's sample released episode: episode 5 of the sample game, as a game of the editor's
// family is released, for the course of work from a released game to the edited level played
// again (qor5 --import-game, the editor, its launch, qor5 --restore-game). Its folder holds
// three files:
//
// - VORN5E.EXE, the kit's released game (released_game.h), with the map header (the RLEW tag
//   and the 100 map offsets) in its image and the graphics archive's header and dictionary
//   after it, as a game's executable keeps them: nothing else tells where the maps are.
// - GAMEMAPS.VN5, the levels of the sample MOX game, compressed.
// - EGAGRAPH.VN5, the graphics archive, packed with a Huffman code fitted to it: two bitmaps
//   and a font drawn by the kit, the 8x8 tiles, and the Vexilo sample's 16x16 tiles with the
//   MOX game's icons on the first row of masked tiles and the masked pictures from the
//   second row on, where the maps' foreground uses them.

#include <string>

#include "mapedit/sample/released_game.h"

namespace qor5::sample {

inline constexpr char kSampleExt[] = "VN5";
inline constexpr char kSampleExecutable[] = "VORN5E.EXE";
// The masked tile the maps' foreground pictures start at: after one row of icons.
inline constexpr std::uint16_t kSampleFirstPicture = 18;

// The graphics archive, and the folder's layout with the levels.
ReleasedArchive SampleArchive();
ReleasedGameSpec SampleEpisodeSpec();

// Writes the episode into `folder` (created when missing; empty = the current folder).
ReleasedGame WriteSampleEpisode(const std::string& folder);

}  // namespace qor5::sample

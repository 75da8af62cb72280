#pragma once
// The kit's sample game: an original set of pictures for an archive episode (episode 4, files
// with the extension VN4), drawn by this code, with the LIST.TXT an export of such an episode
// would write. Importing them with Vexilo builds the episode's EGAGRAPH, EGAHEAD and EGADICT;
// exporting that episode again gives back these files byte for byte.

#include <string>
#include <vector>

#include "graphics/sample/canvas.h"
#include "shared/bytes.h"

namespace vexilo::sample {

struct SampleFile {
  std::string name;
  kit::Bytes bytes;
};

// Every file of the sample's graphics folder: two fonts, three bitmaps, two masked bitmaps,
// four sprites with hit boxes, the four tile sheets, five misc files, and LIST.TXT.
std::vector<SampleFile> SampleGraphics();

// The 16x16 tiles of the sample, one canvas each, in the order of their sheets: the unmasked
// ones, and the masked ones (kClear pixels transparent; the first one is blank, as the games
// keep it). The MOX sample game is drawn with them too.
std::vector<Canvas> Tiles16x16();
std::vector<Canvas> MaskedTiles16x16();

// The stand-in for the game's executable: Vexilo finds the episode by its name, VORN4E.EXE,
// and reads nothing else of it (header and dictionary are files of their own).
constexpr const char* kStandInExecutable = "VORN4E.EXE";
kit::Bytes StandInExecutable();

// Writes the pictures into `graphicsFolder` and the stand-in executable into `gameFolder`
// (DOS names; both folders are created when missing).
void WriteSampleGame(const std::string& gameFolder, const std::string& graphicsFolder);

}  // namespace vexilo::sample

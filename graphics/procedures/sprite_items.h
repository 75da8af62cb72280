#pragma once
// The sprites of the episodes without a graphics archive as files of the graphics folder and
// the "~MASKED SPRITES:" section of LIST.TXT, both ways. The table, the pictures and the
// packagings are images/sprite_files.h.

#include <map>
#include <string>

#include "graphics/base/context.h"
#include "graphics/base/fileops.h"
#include "graphics/images/sprite_files.h"
#include "graphics/procedures/latch_items.h"

namespace vexilo {

// The sprite files of an export.
struct SpriteFiles {
  std::string list;  // "?"-separated names, as LIST.TXT names them
  // Where a listed file is read from when that is another file (an unpacked copy of an LZW
  // file); names not in here are read as listed.
  std::map<std::string, std::string> readFrom;
};

// Every sprite to a 256-colour BMP (SpritePictureOf) and its line in the "~MASKED SPRITES:"
// section of LIST.TXT; a ":" line names the sprite file each time the locations start again.
void ExportSprites(Context& ctx, OutputFile& list, const GameData& header, const SpriteFiles& files,
                   const SpriteTableOffsets& offsets);

// The "~MASKED SPRITES:" section back into sprite files and the sprite table, which goes to
// the end of the header (its position at offsets.table, the count at offsets.count, each
// file's plane size at offsets.planeSize when that is positive). A ":" line switches to the
// sprite file it names; sprites before the first one go to `firstFile`. Each item line is
// read (ParseSpriteLine), its picture gives the hit box when it shows one (DrawnHitBox), and
// its table entry is encoded (SpriteTableEntryBytes). A
// missing BMP keeps the line's origin and hit box; a sprite picture wider than 56 pixels is
// warning SpriteTooWide, a BMP width not a multiple of 16 fatal WidthNotEightPixels. A header
// longer than the episode's limit is warning FileOverwritesGameData.
void ImportSprites(Context& ctx, OwnFilesImport& in, const SpriteTableOffsets& offsets, const std::string& firstFile);

}  // namespace vexilo

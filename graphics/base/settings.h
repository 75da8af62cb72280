#pragma once
// Vexilo's settings: start values, then the switches of the command text, then the patch
// file. One record per run, held by the Context.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "graphics/base/palette.h"
#include "shared/bytes.h"

namespace vexilo {

struct Settings {
  // Folders are empty (the current folder) or end in "\"; names inside them are DOS names.
  std::string filesFolder;     // game data files and executable
  std::string graphicsFolder;  // BMP files, LIST.TXT, DATA.BAK

  // The palette once it is settled; empty until then.
  std::optional<Palette> palette;
  // The palette BMP named with -BI, kept until the palette is settled.
  std::optional<kit::Bytes> paletteBmp;
  std::string paletteBmpName;
  std::optional<PalettePatch> palettePatch;

  std::string patchFileName;
  int episode = 0;  // 1..23; 0 = not known yet; any other value (from -EP) is refused by the detection
  bool import = false;
  bool warnings = false;
  bool backups = false;
  bool transparency = false;
  Rgb transparencyColour = kTransparencyColour;

  std::string extension;  // "." + the episode's three letters
  std::string headerName = "EGAHEAD";
  std::string latchName = "EGALATCH";
  std::string spriteName = "EGASPRIT";
  std::string firstPreviewName = "PREVIEW2.VN1";
  std::string secondPreviewName = "PREVIEW3.VN1";
  std::string endTextName;     // "FINALE" + extension, set at the hand-over
  std::string executableName;  // base name, without ".EXE"
  std::array<std::int64_t, 3> locationValues{};
  int spriteUnitDivisor = 16;

  // The extra quote character ExtractQuoted accepts: an apostrophe, a blank while the patch
  // file is read.
  char quoteCharacter = '\'';
};

}  // namespace vexilo

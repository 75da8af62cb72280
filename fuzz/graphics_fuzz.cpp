// Harnesses of Vexilo's parsers: the graphics archive with every chunk class converted as the
// export converts it, its header and dictionary found in an executable, LZW, both run-length
// codings of the picture files, BMP files as the import checks and unpacks them, LIST.TXT,
// DATA.BAK, the patch file, the other games' header, latch, tile, sprite and picture files,
// and the text screens.
#include <algorithm>
#include <stdexcept>

#include "fuzz/harness.h"
#include "graphics/archive/executable.h"
#include "graphics/archive/game_files.h"
#include "graphics/archive/graphics_archive.h"
#include "graphics/archive/lzw.h"
#include "graphics/base/context.h"
#include "graphics/base/palette.h"
#include "graphics/frontend/patchfile.h"
#include "graphics/images/archive_classes.h"
#include "graphics/images/bmp.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/fullscreen.h"
#include "graphics/images/latch_pictures.h"
#include "graphics/images/list_sections.h"
#include "graphics/images/listfile.h"
#include "graphics/images/planar.h"
#include "graphics/images/runlength.h"
#include "graphics/images/sprite_files.h"
#include "graphics/images/textscreen.h"
#include "shared/console.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace kit::fuzz {
namespace {

using namespace vexilo;

const Palette& ThePalette() {
  static const Palette palette = BuildPalette(std::nullopt, false);
  return palette;
}

const ProgressText kQuiet = [](std::string_view) {};

// At most this many pictures of one table are converted per input: enough to reach every
// branch, few enough to keep each run short.
constexpr std::size_t kPicturesPerInput = 64;

std::uint32_t U32(Input in, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t b = 0; b < 4 && at + b < in.size(); ++b) v |= std::uint32_t{in[at + b]} << (8 * b);
  return v;
}

// The header, the dictionary (empty: the identity) and the archive, decoded and every chunk
// converted by its class.
KIT_FUZZ_HARNESS(graphics_archive) {
  const auto parts = SplitInput(input, 3);
  GraphicsArchive archive;
  try {
    const auto entries = HeaderEntries(parts[0], "EGAHEAD");
    const auto dict = parts[1].empty() ? HuffmanDictionary::Identity() : HuffmanDictionary::Load(parts[1], "EGADICT");
    archive = DecodeArchive(parts[2], entries, dict, "EGAGRAPH", "EGAHEAD", kQuiet);
  } catch (const FormatError&) {
    return;
  }
  const ChunkClasses& c = archive.classes;
  const std::string file = archive.archiveFile;
  auto convert = [&](auto&& f) {
    try {
      f();
    } catch (const FormatError&) {
    }
  };
  for (int i = c.bitmapsStart; i < c.maskedStart && i - c.bitmapsStart < int(kPicturesPerInput); ++i)
    convert([&] {
      UnmaskedBitmapPicture(archive.Chunk(i), PictureTableEntry(archive.Chunk(0), std::size_t(i - c.bitmapsStart), file),
                            i, file, ThePalette());
    });
  for (int i = c.maskedStart; i < c.spritesStart && i - c.maskedStart < int(kPicturesPerInput); ++i)
    convert([&] {
      MaskedBitmapPicture(archive.Chunk(i), PictureTableEntry(archive.Chunk(1), std::size_t(i - c.maskedStart), file),
                          i, file, ThePalette());
    });
  const int spriteTable = c.fontsStart == 3 ? 2 : 1;
  for (int i = c.spritesStart; i < c.tile8Start && i - c.spritesStart < int(kPicturesPerInput); ++i)
    convert([&] {
      const SpriteEntry e = SpriteTableEntry(archive.Chunk(spriteTable), std::size_t(i - c.spritesStart), file);
      SpriteSheetPicture(archive.Chunk(i), e, 16, i, file, ThePalette());
    });
  convert([&] { Tiles8Picture(archive.Chunk(c.tile8Start), false, ThePalette()); });
  convert([&] { Tiles8Picture(archive.Chunk(c.tile8Start + 1), true, ThePalette()); });
  for (bool masked : {false, true}) {
    std::vector<std::span<const std::uint8_t>> tiles;
    const int from = masked ? c.masked16Start : c.tile8Start + 2, to = masked ? c.miscStart : c.masked16Start;
    for (int t = from; t < to; ++t) tiles.push_back(archive.Chunk(t));
    convert([&] { Tiles16Picture(tiles, masked, ThePalette()); });
  }
  for (int i = c.miscStart; i < c.last; ++i) {
    const auto data = archive.Chunk(i);
    switch (ClassifyMiscChunk(data)) {
      case MiscKind::Terminator:
        convert([&] { TerminatorPicture(data, i, file, ThePalette()); });
        break;
      case MiscKind::DosScreen:
        DosScreenFileOf(data);
        break;
      default:
        break;
    }
  }
  FindClassesOfStoredChunks(archive.chunks);
}

// An executable searched for the dictionary (tested on the sample) and the header.
KIT_FUZZ_HARNESS(archive_executable) {
  const auto parts = SplitInput(input, 2);
  const GameExecutable exe{"GAME.EXE", Bytes(parts[1].begin(), parts[1].end())};
  try {
    FindDictionaryInExecutable(exe, parts[0], kQuiet);
  } catch (const VexiloError&) {
  }
  try {
    HeaderFromExecutable(exe, U32(parts[0], 0));
  } catch (const VexiloError&) {
  }
}

KIT_FUZZ_HARNESS(lzw) {
  const LzwResult r = LzwDecode(input);
  if (r.output.size() > lzw::kLargestOutput) throw std::logic_error("LZW output past its limit");
}

// Both decoders on the input, and both codings of the input decoded again.
KIT_FUZZ_HARNESS(runlength) {
  try {
    RleFeDecode(input, "EGASPRIT");
  } catch (const FormatError&) {
  }
  try {
    RleVornDecode(input, "FINALE");
  } catch (const FormatError&) {
  }
  const Bytes data(input.begin(), input.end());
  if (RleFeDecode(RleFeEncode(data), "") != data) throw std::logic_error("0xFE coding round trip");
  if (RleVornDecode(RleVornEncode(data), "") != data) throw std::logic_error("VORN coding round trip");
}

// A BMP file as each class of the import expects it.
KIT_FUZZ_HARNESS(bmp) {
  const BmpExpectation expectations[] = {
      {.colours = 16},
      {.colours = 256, .rows = BmpRows::FullWidth},
      {.colours = 256, .rows = BmpRows::SplitHalves},
      {.height = kTerminatorHeight, .colours = 2},
  };
  for (const auto& expect : expectations) {
    try {
      BmpPicture pic = CheckBmp(Bytes(input.begin(), input.end()), "X.BMP", expect);
      if (pic.colours == 2) {
        TerminatorChunk(pic.file, pic.width, pic.path);
        continue;
      }
      UnpackBmpRows(pic, expect.rows, true);
      PixelsToPlanes(pic.colours == 256 ? 5 : 4, pic.pixels);
      if (expect.rows == BmpRows::SplitHalves && pic.colours == 256) {
        DrawnHitBox(pic);
        SpriteOfPicture(pic, ArchiveItem{}, 16);
      } else {
        CheckBitmapPicture(pic);
        const std::size_t tiles = SheetTileCount(pic, 16, 4096);
        if (tiles > 0) TileOrder(pic.pixels, pic.width, pic.height, 16, pic.colours == 256);
        LatchSheetTileCount(pic, 8);
      }
    } catch (const VexiloError&) {
    } catch (const FormatError&) {
    } catch (const FileError&) {
    }
  }
  try {
    PaletteFromBmp(input, "PALETTE.BMP", ThePalette());
  } catch (const VexiloError&) {
  } catch (const FormatError&) {
  }
}

// LIST.TXT read as both kinds of episode read it.
KIT_FUZZ_HARNESS(listfile) {
  const std::string text = RepairLineEnds(Text(input));
  for (std::string_view line : SplitListLines(text)) {
    FindArchiveSection(line);
    ParseArchiveItem(line);
  }
  for (const char* section : {"~UNMASKED IMAGES:", "~MASKED SPRITES:", "~EXTRA TILESETS"}) {
    for (const std::string& line : ListSectionLines(text, section)) {
      ListValue(line);
      if (auto item = ParseListPictureItem(line)) {
        ListField(item->fields, '[', ']', 2);
        ListField(item->fields, '(', ')', 4);
      }
      try {
        if (auto sprite = ParseSpriteLine(line, "LIST.TXT"))
          for (std::int64_t v : sprite->box) SpriteGameUnits(v, 16, "LIST.TXT", line);
      } catch (const VexiloError&) {
      } catch (const FileError&) {
      }
    }
  }
}

KIT_FUZZ_HARNESS(databak) {
  try {
    std::uint64_t total = 0;
    for (const RestoredFile& f : FilesOfBackup(input, "DATA.BAK")) total += f.data.size();
    if (total > input.size()) throw std::logic_error("a restore gives back more than the backup holds");
  } catch (const VexiloError&) {
  } catch (const FormatError&) {
  }
}

KIT_FUZZ_HARNESS(patchfile) {
  CaptureConsole console;
  Context ctx(console);
  const std::string text = dos::Upper(Text(input));
  try {
    ApplyPatchText(ctx, PatchTextInEffect(text));
  } catch (const VexiloError&) {
  } catch (const FileError&) {
  }
  ParsePatchValues(text, 48);
}

// A header and a plane file: the image table and its pictures, the tile sheets of every
// layout, the monochrome font and TILEHEAD.
KIT_FUZZ_HARNESS(latch_files) {
  const auto parts = SplitInput(input, 2);
  const GameData header{parts[0], "EGAHEAD"};
  const PlanarSource planes{{parts[1], "EGALATCH"}, U32(parts[0], 0)};
  auto convert = [](auto&& f) {
    try {
      f();
    } catch (const FormatError&) {
    }
  };
  for (int countOffset : {34, 40})
    for (bool lowered : {false, true})
      convert([&] {
        const LatchImageTable table = ReadLatchImageTable(header, countOffset, lowered);
        for (std::size_t i = 0; i < std::min(table.images.size(), kPicturesPerInput); ++i)
          convert([&] { LatchImagePicture(planes, table, i, ThePalette()); });
      });
  const TileSheetLayout layouts[] = {
      {16, 18, 8, 16}, {28, 30, 16, 13}, {28, tiles::kTileFile, 16, 13}, {28, tiles::kOwnHeader, 16, 13}, {28, 30, 32, 8}};
  for (const auto& layout : layouts) convert([&] { TileSheetPicture(header, planes, layout, "tiles", ThePalette()); });
  convert([&] { MonoFontSheet(parts[1], "EGAFONT0", ThePalette()); });
  FindMonoFont(parts[1]);
  for (const TileSetSlot& slot : ReadTileHead(parts[0])) TileSetBmpName(slot.fileName);
}

// A header and a sprite file, packed as each episode packs it.
KIT_FUZZ_HARNESS(sprite_files) {
  const auto parts = SplitInput(input, 2);
  const GameData header{parts[0], "EGAHEAD"};
  const Bytes file(parts[1].begin(), parts[1].end());
  const std::pair<int, SpriteTableOffsets> episodes[] = {
      {1, {4, 12, 40, 42}}, {9, {0, 12, 46, 48}}, {11, {0, 12, 40, 42}}, {13, {0, 12, 46, 48}}};
  for (const auto& [episode, offsets] : episodes) {
    try {
      const auto records = ReadSpriteTable(header, offsets);
      Bytes storage;
      const PlanarSource planes = UnpackSpriteFile(episode, header, offsets, file, "EGASPRIT", storage);
      for (std::size_t i = 0; i < std::min(records.size(), kPicturesPerInput); ++i) {
        try {
          SpritePictureOf(planes, records[i], SpriteUnit(16), i, ThePalette());
        } catch (const FormatError&) {
        }
      }
    } catch (const VexiloError&) {
    } catch (const FormatError&) {
    }
  }
}

// The fullscreen pictures of every episode, episode 12's picture file and episode 9's INTRO.
KIT_FUZZ_HARNESS(picture_files) {
  const Bytes file(input.begin(), input.end());
  for (int episode : {1, 9, 10, 11, 13}) {
    try {
      PlanarPictureImage(UnpackFullscreen(episode, file, "PICTURE"), ThePalette());
    } catch (const VexiloError&) {
    } catch (const FormatError&) {
    }
  }
  try {
    const std::size_t count = MoxyPictureCount(input, "EGAMOXY.MOX");
    for (std::size_t i = 0; i < std::min(count, kPicturesPerInput); ++i)
      PlanarPictureImage(MoxyPicture(input, "EGAMOXY.MOX", i), ThePalette());
  } catch (const FormatError&) {
  }
  try {
    PlanarPictureImage(IntroPicture(file, "INTRO.MX2"), ThePalette());
  } catch (const FormatError&) {
  }
}

// An executable searched for its screen, LUMBRIX's drawing code read back, a screen turned
// into drawing code and into an archive chunk.
KIT_FUZZ_HARNESS(textscreen) {
  if (auto start = FindScreenImage(input)) {
    IsFramedScreen(input, *start);
    IsWholeScreenImage(input, *start);
  }
  try {
    ReadLumbrixScreen(input, "LUMBRIX.EXE");
  } catch (const VexiloError&) {
  }
  const LumbrixScreenCode code = MakeLumbrixScreenCode(input);
  if (code.pool.empty() && code.code.empty()) throw std::logic_error("no drawing code");
  WholeScreen(input);
  DosScreenChunk(input);
}

}  // namespace
}  // namespace kit::fuzz

// Writes the fuzzers' seed corpora, made by the tests' own generators and the kit's writers:
// kit_fuzz_seeds FOLDER writes FOLDER/HARNESS/seed-N for every harness.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "graphics/archive/graphics_archive.h"
#include "graphics/base/palette.h"
#include "graphics/images/archive_classes.h"
#include "graphics/images/bmp.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/listfile.h"
#include "graphics/images/runlength.h"
#include "graphics/images/textscreen.h"
#include "levconv/convert.h"
#include "levconv/huffchunk.h"
#include "levconv/mapdirectory.h"
#include "mapedit/core/game_release.h"
#include "mapedit/core/gamemaps.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/project_info.h"
#include "patcher/dos/exe_loader.h"
#include "shared/console.h"
#include "shared/files.h"
#include "shared/huffman.h"
#include "shared/journal.h"
#include "shared/rlew.h"
#include "tests/graphics/archive/archive_fixture.h"
#include "tests/graphics/procedures/own_files_fixture.h"
#include "tests/levconv/moxfixture.h"
#include "tests/mapedit/core/game_fixture.h"
#include "tests/mapedit/core/map_generators.h"
#include "tests/patcher/exe_builder.h"

namespace {
namespace fs = std::filesystem;
using kit::Bytes;
using kit::fuzz::JoinParts;

// Collects sample inputs in memory, keyed by harness name, and writes them out at the end. Five
// functions, one per area of the kit, build files with the test generators or the kit's writers
// and hand the bytes to Seed, which appends them to g_seeds. Where a harness takes several files,
// JoinParts packs them in the order in which that harness splits them, so the two sides must
// change together. Generators that work on disk run inside an InWorkFolder, whose single folder is
// emptied for each new user. Only after all five have run does main go through the registered
// harnesses and save what was gathered under their names.
std::map<std::string, std::vector<Bytes>> g_seeds;

// The name has to be spelt as in KIT_FUZZ_HARNESS, since main looks seeds up by the registered
// name. The order of calls for one name gives the seeds their numbers, from 0.
void Seed(const std::string& harness, Bytes bytes) { g_seeds[harness].push_back(std::move(bytes)); }
void Seed(const std::string& harness, const std::string& text) { Seed(harness, kit::ToBytes(text)); }

// A missing file comes back as empty bytes, so it can still hold its place in JoinParts. Callers
// that want no seed for a missing file check for it first.
Bytes At(const std::map<std::string, Bytes>& files, const std::string& name) {
  auto it = files.find(name);
  return it == files.end() ? Bytes() : it->second;
}

void SharedSeeds() {
  const auto episode = vexilo::test::MakeSyntheticEpisode(true);
  const auto coded = vexilo::test::BuildArchive(episode.chunks, false);
  // Takes only the first 400 bytes of the coded graph, which must therefore be at least that long.
  Seed("huffman", JoinParts({coded.dictionary, Bytes(coded.graph.begin(), coded.graph.begin() + 400)}));
  Seed("huffman", JoinParts({kit::IdentityDictionaryBytes(), kit::ToBytes("identity data")}));
  Seed("huffman", kit::MakeHuffContainer(kit::ToBytes("a HUFF container")));
  Seed("chunk_header", coded.header);
  Seed("chunk_header", coded.header4);

  const auto plane = qor5::test::MapLikePlane(40, 20, 1);
  // The same plane is compressed once for each tag. Each seed holds the tag, the plane's element
  // count before compression (not its size in bytes) and then the compressed data.
  for (std::uint16_t tag : {0xABCD, 0x0010}) {
    kit::ByteWriter w;
    w.appendU16(tag);
    w.appendU16(static_cast<std::uint32_t>(plane.size()));
    w.appendBytes(kit::RLEWCompress(plane, tag));
    Seed("rlew", w.take());
  }
  Bytes tileInfo(300, 0);
  // Each stretch of 40 bytes is 30 zeros followed by 0 1 2 3 4 0 1 2 3 4, so the data opens with a
  // run of 31 zeros and has short changes between the long runs. No value exceeds 4, so the tag
  // 0xCD does not occur in the plain data.
  for (std::size_t i = 0; i < tileInfo.size(); ++i) tileInfo[i] = static_cast<std::uint8_t>(i % 40 < 30 ? 0 : i % 5);
  kit::ByteWriter b;
  b.appendU8(0xCD);
  b.appendU16(static_cast<std::uint32_t>(tileInfo.size()));
  b.appendBytes(kit::ByteRLECompress(tileInfo, 0xCD));
  Seed("byte_rle", b.take());

  // A journal as a commit writes it, caught while its files are put in place.
  kit::fuzz::InWorkFolder work;
  // The hook runs in the middle of Commit and keeps only steps whose text starts with "replace".
  // It searches the current folder, so the InWorkFolder above has to be alive. It captures nothing
  // and reaches the collection through the global Seed.
  kit::journal_steps::SetHook([](int, std::string_view what) {
    if (!what.starts_with("replace")) return;
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().filename().string().starts_with(".kit-journal-")) Seed("journal", kit::ReadFile(e.path().string()));
  });
  {
    kit::FileSet set;
    set.Add("GAME.DAT", std::string_view("new"));
    set.Add("GAME.BAK", std::string_view("old"));
    set.Commit();
  }
  // Clears the hook so that commits made later in the run add no journal seeds.
  kit::journal_steps::SetHook({});
}

// Covers archives, single pictures, lists, the packed formats, whole sets of game files and text
// screens. The two outer loops give four archives: with and without masked pictures, each with the
// identity dictionary and with its own.
void GraphicsSeeds() {
  using namespace vexilo;
  const Palette palette = BuildPalette(std::nullopt, false);
  for (bool masked : {true, false}) {
    const auto episode = test::MakeSyntheticEpisode(masked);
    for (bool identity : {true, false}) {
      const auto a = test::BuildArchive(episode.chunks, identity);
      // With the identity dictionary the middle part stays empty, but it still has to be there so
      // that the graph remains the third part.
      Seed("graphics_archive", JoinParts({a.header, identity ? Bytes() : a.dictionary, a.graph}));
      // The first part is the ten bytes of the graph at offsets 4 to 13; the second is an
      // executable that holds the header and two dictionaries, ZeroDictionary's listed ahead of
      // the archive's own.
      Seed("archive_executable", JoinParts({Bytes(a.graph.begin() + 4, a.graph.begin() + 14),
                                            test::BuildExecutable(a.header, {test::ZeroDictionary(), a.dictionary})}));
    }
    // The episode's pictures as its export draws them, and its LIST.TXT.
    std::vector<kit::Bytes> chunks;
    // Chunks keep their archive numbers here, so the start values of the episode index this vector
    // directly. Chunk 0 is the picture table.
    for (const auto& c : episode.chunks) chunks.push_back(c.data);
    std::string list = ListSectionHeader("~Fonts:") + ArchiveItemLine(episode.fontsStart, "4FONT0003.000");
    list += ListSectionHeader("~Unmasked Bitmaps:");
    for (int i = episode.bitmapsStart; i < episode.maskedStart; ++i) {
      // Table entries count from the first bitmap while chunks count from the start of the
      // archive: chunk bitmapsStart + 2 uses entry 2.
      const auto size = PictureTableEntry(chunks[0], std::size_t(i - episode.bitmapsStart), "A");
      Seed("bmp", UnmaskedBitmapPicture(chunks[std::size_t(i)], size, i, "A", palette).Take());
      list += ArchiveItemLine(i, "4BMP000" + std::to_string(i) + ".BMP");
    }
    // The sprite table is chunk 2 in an episode with masked pictures and chunk 1 in one without.
    const std::size_t spriteTable = masked ? 2 : 1;
    list += ListSectionHeader("~Sprites:");
    for (int i = episode.spritesStart; i < episode.tile8Start; ++i) {
      const auto entry = SpriteTableEntry(chunks[spriteTable], std::size_t(i - episode.spritesStart), "A");
      auto sprite = SpriteSheetPicture(chunks[std::size_t(i)], entry, 16, i, "A", palette);
      Seed("bmp", sprite.image.Take());
      list += ArchiveItemLine(i, "4SPR00" + std::to_string(i) + ".BMP") +
              SpriteItemFields(HitBoxField(-1, 0, 9, 5), OriginField(4, -2), entry.shifts);
    }
    Seed("bmp", Tiles8Picture(chunks[std::size_t(episode.tile8Start + 1)], true, palette).Take());
    list += ListSectionHeader("~Misc files:") + ArchiveItemLine(episode.miscStart, "4TXT0071.TXT");
    Seed("listfile", list);
    // DATA.BAK holding a few of the pictures and the list.
    ConversionCache cache;
    // The cache gets the finished list as its body, so this has to come after the last section was
    // added above.
    cache.StartBody(list);
    const BmpImage bmp = UnmaskedBitmapPicture(chunks[std::size_t(episode.bitmapsStart)],
                                               PictureTableEntry(chunks[0], 0, "A"), episode.bitmapsStart, "A", palette);
    BmpPicture pic = CheckBmp(bmp.bytes(), "B.BMP", {.colours = 16, .slot = ClassSlot(SlotClass::Bitmap, 0)});
    // The rows are unpacked before PlanesOfPicture is handed pic.pixels.
    UnpackBmpRows(pic, BmpRows::SplitHalves, true);
    PlanesOfPicture(cache, pic, pic.pixels);
    Seed("databak", cache.Serialize(4));
  }
  Seed("listfile", "~UNMASKED IMAGES:\r\n   0: 1BMP0000.BMP \"TITLE\"\r\n~MASKED SPRITES:\r\n:EGASPRIT.VN1\r\n"
                   "   0: 1SPR0000.BMP \"KEEN\" [4,-8] (1,2,15,23)\r\n~EXTRA TILESETS\r\nLEVEL01: \"TILES.VN1\"\r\n");

  std::string palettePatch = "%PATCH $13054   ";
  // Appends the numbers 0 to 47; the remainder by 64 changes nothing in this range.
  for (int i = 0; i < 48; ++i) palettePatch += " " + std::to_string(i % 64);
  Seed("patchfile", palettePatch + "\r\n%PATCH $14F15 \"VN7\"\r\n%PATCH $158C1 \"MYHEAD\"\r\n%EGAHEAD MYHEAD\r\n%END\r\n");

  // One picture's planes feed three encoders, so the lzw seed and both runlength seeds stand for
  // the same data.
  const Bytes planes = test::PicturePlanes(test::RandomPicture(64, 40, false, 3), false);
  Seed("lzw", test::LzwEncode(planes));
  Seed("runlength", RleFeEncode(planes));
  Seed("runlength", RleVornEncode(planes));

  const test::OwnGame games[] = {test::BuildLatchGame(1), test::BuildLatchGame(2, {.lzw = false, .tilehead = true}),
                                 test::BuildMx2Game(), test::BuildOmbGame(), test::BuildFndGame()};
  for (const auto& g : games) {
    const std::string ext = "." + g.extension;
    // A game without an EGAHEAD gives an empty first part here, and its other files are still
    // seeded.
    const Bytes header = At(g.files, "EGAHEAD" + ext);
    for (const char* planesFile : {"EGALATCH", "EGAPLANE", "EGATILES", "EGABTILE"})
      if (g.files.count(planesFile + ext)) Seed("latch_files", JoinParts({header, At(g.files, planesFile + ext)}));
    for (const auto& [name, bytes] : g.files) {
      if (name.starts_with("EGASPRIT") || name.starts_with("S_")) Seed("sprite_files", JoinParts({header, bytes}));
      // A TILEHEAD file takes the header's place, with an empty second part instead of plane data.
      if (name.starts_with("TILEHEAD")) Seed("latch_files", JoinParts({bytes, {}}));
    }
    for (const auto& screen : g.screenFiles)
      if (g.files.count(screen)) Seed("picture_files", At(g.files, screen));
    if (g.files.count("INTRO.MX2")) Seed("picture_files", At(g.files, "INTRO.MX2"));
  }
  Seed("picture_files", At(test::BuildMoxyGame().files, "EGAMOXY.MOX"));

  Bytes screen(kScreenBytes);
  // Even bytes are characters and odd bytes their attribute. A row is 160 bytes, 80 cells of two,
  // so row 0 is all A, row 1 all B, and byte 320 starts the row of Cs; after Z the letters begin
  // again.
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i % 2 ? 0x1F : 'A' + i / 160 % 26);
  Seed("textscreen", screen);
  // Puts the same screen inside a larger file: 2000 filler bytes and 7 more come first, so the
  // screen starts at offset 2007, and one byte follows it.
  Bytes exe(2000, 0x90);
  for (std::uint8_t b : {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}) exe.push_back(b);
  exe.insert(exe.end(), screen.begin(), screen.end());
  exe.push_back(0x1A);
  Seed("textscreen", exe);
  const LumbrixScreenCode code = MakeLumbrixScreenCode(screen);
  Seed("textscreen", code.code);
}

// Each block has its own scope because all InWorkFolder objects share one folder: the next one
// empties it, so a block must read its files back before it ends.
void MapSeeds() {
  {
    kit::fuzz::InWorkFolder work;
    qor5::MapProject p("FZ");
    p.CreateNew(qor5::kBackgroundPlane | qor5::kForegroundPlane | qor5::kInfoPlane, 2, 40, 12, 2, 1);
    // The slots leave gaps, so a reader also meets unused slots between used ones. The maps are
    // 16, 19 and 23 wide.
    for (int slot : {0, 3, 7}) {
      p.CreateMap(slot, "Map " + std::to_string(slot), static_cast<std::uint16_t>(16 + slot), 10);
      // The plane is made with the same width and height as the map just created, because it
      // replaces that map's plane outright.
      p.map.planes[0] = qor5::test::MapLikePlane(16 + slot, 10, static_cast<std::uint32_t>(slot));
      // The plane was assigned directly, so the project is told of the change by hand before
      // saving. Each map is saved before the next CreateMap, as p.map holds one map at a time.
      p.mapModified = true;
      p.SaveMap();
    }
    p.SaveGameHeader();
    // Read only after SaveGameHeader, so that MAPHEAD is there too; the order is that of the
    // mapfiles harness.
    Seed("mapfiles", JoinParts({kit::ReadFile("MAPTHEAD.FZ"), kit::ReadFile("MAPTEMP.FZ"), kit::ReadFile("MAPHEAD.FZ")}));
    // Works from the maps saved above and leaves the two files that the gamemaps seed reads next.
    qor5::TorvicizeProjectFiles(p, nullptr);
    Seed("gamemaps", JoinParts({kit::ReadFile("MTEMP.TMP"), kit::ReadFile("GAMEMAPS.FZ")}));
  }
  {
    // A released game's folder with every file of its own.
    kit::fuzz::InWorkFolder work;
    qor5::test::ReleasedGameSpec spec;
    spec.ext = "FZ";
    // Keeps both headers and the dictionary out of the executable, so that they exist as files for
    // the five parts below.
    spec.graphicsHeaderInExe = spec.dictionaryInExe = spec.mapHeaderInExe = false;
    spec.allMiscChunks = false;
    spec.maps = {{0, 8, 6}, {3, 12, 4}, {7, 5, 3}};
    qor5::test::MakeReleasedGame("./", spec);
    std::vector<Bytes> parts;
    // Same order as the names in the game_import harness. A file that does not exist becomes an
    // empty part, which the harness takes as no such file.
    for (const char* name : {"EGAGRAPH.FZ", "EGAHEAD.FZ", "EGADICT.FZ", "GAMEMAPS.FZ", "MAPHEAD.FZ"})
      parts.push_back(kit::ReadFileIfExists(name).value_or(Bytes()));
    Seed("game_import", JoinParts(parts));
  }
  {
    // A released game whose map header is in its executable, with the record and list of kept
    // files an import writes.
    kit::fuzz::InWorkFolder work;
    qor5::test::ReleasedGameSpec spec;
    spec.ext = "FZ";
    spec.allMiscChunks = false;
    spec.maps = {{0, 8, 6}, {3, 12, 4}};
    const qor5::test::ReleasedGame g = qor5::test::MakeReleasedGame("./", spec);
    qor5::GameRecord record;
    record.executable = "GAME.EXE";
    // Found by the same search as in the released_game harness, with 0 when nothing is found.
    record.headerAt = static_cast<std::uint32_t>(qor5::FindGameHeaderInExecutable(g.executable, g.gameMaps).value_or(0));
    qor5::KeptList kept;
    // Size and checksum are those of the executable that goes in as the third part. The harness
    // writes that part to RELEASE/GAME.EXE, so the list agrees with the file it is checked
    // against.
    kept.files.push_back({"GAME.EXE", g.executable.size(), kit::Fnv1a(g.executable)});
    const std::string recordText = record.Serialize(), keptText = kept.Serialize();
    Seed("released_game", JoinParts({Bytes(recordText.begin(), recordText.end()), Bytes(keptText.begin(), keptText.end()),
                                     g.executable, g.gameMaps}));
  }
  qor5::ProjectInfo info = qor5::ProjectInfo::New();
  info.mapSlot = 3;
  info.videoMode = 1;
  info.tileSize = 2;
  info.SetParms("-debug");
  info.SetLaunchName("GAME.EXE");
  info.SetImportFolder("ART\\");
  // The project_info harness gives its whole input to three parsers in turn, so it gets a seed in
  // each of their formats: this one, a hand-over and a GFXINFO.
  Seed("project_info", info.Serialize());
  Seed("project_info", qor5::HandOver{1, "VN4"}.Serialize());
  Bytes gfx;
  qor5::GfxInfo{{10, 648, 0}, {0, 864, 0}, {0, 436, 0}, {0, 1084, 0}}.WriteInto(gfx);
  Seed("project_info", gfx);
  Seed("event_script", "# a comment\nwait 500\nshot cga\npress SPACE\nwait 500\nclick 30 40\nmove 50 3\nmousedown\n"
                       "wait 300\ntext file\nmouseup right\ntype Hello, World!\npress ALT+X\ndown LSHIFT\nup LSHIFT\n"
                       "press #57\npress $39\nclock 12:30:05\nnomouse\n");
}

void LevelSeeds() {
  const auto game = zunder3::test::MakeMoxGame(zunder3::test::MakeLevels({0, 3, 7}));
  // Copies n bytes of the executable from offset at; the range must lie inside it.
  auto slice = [&](std::size_t at, std::size_t n) {
    return Bytes(game.executable.begin() + static_cast<std::ptrdiff_t>(at),
                 game.executable.begin() + static_cast<std::ptrdiff_t>(at + n));
  };
  // Only the two regions the harness uses are stored. It copies them back to the same offsets in a
  // zero-filled executable, taking at most 1020 bytes for the dictionary.
  Seed("zunder3_extract", JoinParts({slice(zunder3::kMapDirectoryAt, zunder3::MapDirectory::kSize),
                                     slice(zunder3::kMapDictAt, 1020), game.gameMaps}));
  kit::CaptureConsole console;
  // The extraction's results are the build's inputs, so this one game serves both directions.
  const auto editor = zunder3::ExtractLevels(game.executable, game.gameMaps, console);
  Seed("zunder3_build", JoinParts({editor.editorHeader, editor.mapTemp}));
  // The 11 is the length of the text "plain level".
  Seed("huff_chunk", zunder3::MakeHuffChunk(11, kit::ToBytes("plain level")));
}

void PatcherSeeds() {
  // The %patchfile line reads data.bin, for which the harness puts a 16-byte DATA.BIN beside the
  // script.
  Seed("splicer_script",
       "%ext MX3\n%version all\n%patch 0x10 1 2 -3 300W $1234RW 5L \"abc\\n\"\n%patchfile 0x20 data.bin 2 3\n"
       "%dump out.bin 0 16\n%level.dir levels\n%level.file 1 L1.MAP\n%egahead head.mx3\n%version 2.0\n%abort\n"
       "%version all\n%end\n");
  splicer::test::MzSpec spec;
  spec.module = splicer::test::MakeGameImage(0x2000, 7);
  spec.relocations = {{0x10, 0}, {0x30, 0x100}};
  Seed("mz_loader", splicer::test::BuildMz(spec));
  splicer::test::PackSpec pack;
  pack.image = splicer::test::MakeGameImage(0x3000, 9);
  // Ascending places inside the 0x3000-byte image. The first step, 0x10, fits in a byte; the next
  // two, 0x1F0 and 0x2DF0, do not.
  pack.relocations = {0x10, 0x200, 0x2FF0};
  const Bytes packed = splicer::test::PackLz91(pack);
  Seed("lz91", packed);
  // A packed program is still an MZ executable, so the plain loader gets it as well.
  Seed("mz_loader", packed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kit_fuzz_seeds FOLDER\n");
    return 2;
  }
  SharedSeeds();
  GraphicsSeeds();
  MapSeeds();
  LevelSeeds();
  PatcherSeeds();
  // Goes by the registered harnesses, not by the collected names, so seeds under a name that no
  // harness has are not written. The work folders are gone by now, so a relative FOLDER is taken
  // from where the program was started.
  for (const auto& h : kit::fuzz::Harnesses()) {
    const fs::path folder = fs::path(argv[1]) / h.name;
    fs::create_directories(folder);
    int n = 0;
    // Looking up a harness without seeds adds an empty list, so nothing is written and n stays 0
    // for the message below.
    for (const Bytes& seed : g_seeds[h.name]) {
      // Binary mode keeps line-end bytes as they are. A seed of the same number is overwritten,
      // but higher numbers left by an earlier run stay in the folder.
      std::ofstream out(folder / ("seed-" + std::to_string(n++)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    // Only a notice: the remaining harnesses are still written and the exit code stays 0.
    if (n == 0) std::fprintf(stderr, "kit_fuzz_seeds: no seeds for %s\n", h.name);
  }
  return 0;
}

/*
 * Makes a small playable set of game files from drawn tiles and levels written as text.
 * SampleGameFiles turns the drawings into EGA planes and the levels into RLEW planes, fits one
 * Huffman code to each of the two archives and packs them, noting offsets as it goes. Executable
 * then puts both offset tables and both dictionaries at their fixed places in the program.
 * WriteSampleGame writes the files once they have all been made. Mistakes in the sample's own data
 * are reported as std::logic_error.
 */
#include "levconv/sample/mox_game.h"

#include <map>
#include <stdexcept>

#include "graphics/sample/canvas.h"
#include "graphics/sample/sample_game.h"
#include "levconv/mapdirectory.h"
#include "levconv/sample/huffman_code.h"
#include "mapedit/core/records.h"
#include "shared/files.h"
#include "shared/rlew.h"

namespace zunder3::sample {

namespace {

using vexilo::sample::Canvas;
namespace colour = vexilo::sample;

// StoredPlane compresses with this tag and the directory announces it, so the two must stay the
// same for a reader to expand the planes.
constexpr std::uint16_t kRlewTag = 0xABCD;

// ---- The levels, drawn as text: a character a cell.

struct Cell {
  // The zero defaults let the legend name a background alone and leave the other two planes empty.
  std::uint16_t background = 0, foreground = 0, info = 0;
};

// The sample's tiles by the numbers of the Vexilo sample's sheets.
enum Tile : std::uint16_t {
  // DrawnTiles adds the tiles in the sheet's order, so a number here is also the tile's distance
  // from the first tile chunk: kWater, 5, ends up in chunk 436 + 5 = 441.
  kSky = 0, kBricks = 1, kGrass = 2, kDirt = 3, kBlock = 4, kWater = 5, kPlanks = 6, kDoorTop = 7, kDoorBottom = 8,
  kWindow = 9, kLava = 10, kIce = 11, kSand = 12, kCave = 13, kMetal = 14, kBush = 15, kTrunk = 16, kLeaves = 17,
  kCloud = 18, kDarkBricks = 19, kFlowers = 20, kChecker = 21, kPipeAcross = 22, kPipeDown = 23, kCrate = 24,
  kBonus = 25, kStoneWall = 26, kSpikes = 27, kNightSky = 28, kDirtStone = 29, kColumn = 30, kWaterTop = 31,
  kBattlement = 32, kHedge = 33, kSunset = 34, kCarpet = 35,
};
// Masked pictures of the Vexilo sample's sheet, by their place there.
enum Masked : std::uint16_t {
  kTuft = 1, kRedFlower = 2, kYellowFlower = 3, kKey = 4, kBlueGem = 5, kGreenGem = 6, kCoin = 7, kLadder = 8,
  kFence = 9, kSign = 10, kTorch = 11, kVines = 12, kRock = 13, kMushroom = 14, kHeart = 15, kStar = 16,
  kBanner = 27,
};
// The foreground plane's value for a masked picture: its masked tile number.
std::uint16_t Foreground(Masked m) { return static_cast<std::uint16_t>(kFirstForegroundTile + m - 1); }

// A character of a level's text: a background tile alone, or a foreground picture or an info
// icon over the level's air tile.
std::map<char, Cell> Legend(std::uint16_t air) {
  std::map<char, Cell> legend = {
      {'#', {kBricks}},     {'=', {kGrass}},      {'%', {kDirt}},        {'B', {kBlock}},     {'~', {kWater}},
      {'D', {kDoorTop}},    {'d', {kDoorBottom}}, {'W', {kWindow}},      {'L', {kLava}},      {'I', {kIce}},
      {'s', {kSand}},       {'M', {kMetal}},      {'h', {kBush}},        {'|', {kTrunk}},     {'@', {kLeaves}},
      {'o', {kCloud}},      {',', {kFlowers}},    {'X', {kCrate}},       {'?', {kBonus}},     {'S', {kStoneWall}},
      {'r', {kDirtStone}},  {'w', {kWaterTop}},   {'T', {kBattlement}},  {'R', {kCarpet}},
  };
  legend[' '] = {air};
  const std::pair<char, Masked> pictures[] = {
      {'t', kTuft}, {'f', kRedFlower}, {'y', kYellowFlower}, {'K', kKey},   {'b', kBlueGem},  {'g', kGreenGem},
      {'$', kCoin}, {'l', kLadder},    {'F', kFence},        {'>', kSign},  {'i', kTorch},    {'v', kVines},
      {'O', kRock}, {'m', kMushroom},  {'+', kHeart},        {'*', kStar},  {'n', kBanner},
  };
  for (auto [c, m] : pictures) legend[c] = {air, Foreground(m), 0};
  // Icon 1 gets the character '1' and so on. With more than nine icons the characters would run on
  // past the digits.
  for (std::uint16_t icon = 1; icon <= kIcons; ++icon) legend[static_cast<char>('0' + icon)] = {air, 0, icon};
  return legend;
}

// Cells are added row by row, so the cell at x, y has index y * width + x in each of the three
// planes. The first row sets the width, which means there must be at least one row.
SampleLevel DrawLevel(int slot, std::string name, std::uint16_t air, std::initializer_list<std::string_view> rows) {
  SampleLevel level;
  level.slot = slot;
  level.name = std::move(name);
  level.width = static_cast<std::uint16_t>(rows.begin()->size());
  level.height = static_cast<std::uint16_t>(rows.size());
  const std::map<char, Cell> legend = Legend(air);
  for (std::string_view row : rows) {
    // Rows of unequal width would shift the cells after them and leave planes that do not match
    // width times height.
    if (row.size() != level.width) throw std::logic_error("a row of level " + level.name + " has another width");
    for (char c : row) {
      // Looking the character up with find makes a typing mistake in a level an error instead of a
      // silent tile 0.
      auto cell = legend.find(c);
      if (cell == legend.end()) throw std::logic_error(std::string("no tile for '") + c + "' in level " + level.name);
      level.planes[0].push_back(cell->second.background);
      level.planes[1].push_back(cell->second.foreground);
      level.planes[2].push_back(cell->second.info);
    }
  }
  return level;
}

// ---- The tiles.

kit::Bytes EgaPlanes(const Canvas& c, bool masked) {
  constexpr std::size_t kPlane = 32;  // 16 rows of 2 bytes
  const std::size_t first = masked ? 1 : 0;
  kit::Bytes out((first + 4) * kPlane, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t v = c.At(x, y);
      // A row takes 2 bytes, with the leftmost pixel in the highest bit. The pixel at x = 10, y =
      // 3 is in byte 3 * 2 + 1 = 7, bit 0x80 >> 2 = 0x20.
      const std::size_t at = static_cast<std::size_t>(y * 2 + x / 8);
      const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      if (v == colour::kClear) {
        out[at] |= bit;  // the mask lets the background through; the colour planes stay 0
        continue;
      }
      // Each bit of the colour number goes to its own plane; colour 5, binary 0101, sets the pixel
      // in planes 0 and 2.
      for (std::size_t p = 0; p < 4; ++p)
        if ((v >> p) & 1) out[(first + p) * kPlane + at] |= bit;
    }
  return out;
}

// The icons of the info plane: a letter in a frame of its colour.
Canvas Icon(char letter, std::uint8_t frame) {
  Canvas c(16, 16, colour::kClear);
  c.Frame(0, 0, 16, 16, frame);
  c.Frame(1, 1, 14, 14, colour::kBlack);
  c.Fill(2, 2, 12, 12, frame);
  // The letter is drawn last so that the fill does not cover it.
  c.Text(5, 4, std::string(1, letter), colour::kWhite);
  return c;
}

// ---- MOXY.EXE.

// The file size the program's MZ header declares.
std::size_t DeclaredSize(std::span<const std::uint8_t> program) {
  kit::ByteReader in(program, "the MOXY.EXE program");
  if (in.u16At(0) != 0x5A4D) throw std::logic_error("the MOXY.EXE program has no MZ header");
  const std::size_t lastPage = in.u16At(2), pages = in.u16At(4);
  // The header counts pages of 512 bytes, the last one included, and gives the bytes used in that
  // last page, where 0 means a full one. With 3 pages and 100 bytes the size is 2 * 512 + 100 =
  // 1124; with 3 pages and 0 it is 1536.
  return (pages - 1) * 512 + (lastPage == 0 ? 512 : lastPage);
}

kit::Bytes Executable(const kit::Bytes& graphicsHeader, const kit::Bytes& mapDirectory, const kit::Bytes& graphicsDict,
                      const kit::Bytes& mapDict) {
  const auto program = MoxyProgram();
  const std::size_t size = DeclaredSize(program);
  // The program's own bytes must end before the first fixed place, or the tables would overwrite
  // them, and the declared size must take in the last one.
  if (program.size() > kGraphicsHeaderAt || size < kGameExecutableMinSize)
    throw std::logic_error("the MOXY.EXE program does not leave the game's fixed places free");
  kit::Bytes exe(program.begin(), program.end());
  // The space behind the program is filled with zeros up to the declared size, so the file's
  // length agrees with its header.
  exe.resize(size, 0);
  // Nothing is checked while copying, so each block must fit its gap. The graphics offsets end at
  // 141216 + 7796 = 149012, before the directory at 149024, and the graphics dictionary ends at
  // 181180 + 1024 = 182204, exactly where the map dictionary begins.
  auto place = [&exe](std::size_t at, const kit::Bytes& data) { std::copy(data.begin(), data.end(), exe.begin() + static_cast<std::ptrdiff_t>(at)); };
  place(kGraphicsHeaderAt, graphicsHeader);
  place(kMapDirectoryAt, mapDirectory);
  place(kGraphicsDictAt, graphicsDict);
  place(kMapDictAt, mapDict);
  return exe;
}

kit::Bytes Text(std::string_view s) { return kit::Bytes(s.begin(), s.end()); }

// RLEW form of a plane as the game stores it before packing: the expanded size, the words.
kit::Bytes StoredPlane(const std::vector<std::uint16_t>& words) {
  kit::ByteWriter w;
  // The size is in bytes before RLEW compression: a level of 40 by 12 cells gives 960. It has to
  // fit 16 bits, so a plane can have at most 32767 cells.
  w.appendU16(static_cast<std::uint32_t>(words.size() * 2));
  w.appendBytes(kit::RLEWCompress(words, kRlewTag));
  return w.take();
}

}  // namespace

// The tile given after the name is the level's air: it fills the blanks and lies behind pictures
// and icons. The digits 1 to 3 put icon numbers in the info plane.
std::vector<SampleLevel> SampleLevels() {
  return {
      DrawLevel(0, "Green Hills", kSky,
                {
                    "   oo                     oo            ",
                    "  oooo          oo       oooo       oo  ",
                    "               oooo                oooo ",
                    "          $ $ $       $ $ $    @@@      ",
                    "         ?BBBBB?     XXXXXXX  @@@@@     ",
                    "                              @@|@@     ",
                    "                                |  TTTTT",
                    "                                |  #W#W#",
                    "                                |  ##D##",
                    "h1 >tf FFFy 2  O  hm  t  2 f  y | 3##d##",
                    "=======,,======wwwwww====,,=============",
                    "%%%r%%%%%%%%%%%~~~~~~%%%%%%r%%%%%%%%%%%%",
                }),
      DrawLevel(1, "Brick Castle", kDarkBricks,
                {
                    "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT",
                    "S                              S",
                    "S  i     n     i     n     i   S",
                    "S  $ $ K                       S",
                    "SMMMMMMMMl     MMMMMMMMMl MMMMMM",
                    "S        l              l      S",
                    "S        l              l      S",
                    "S        l              l      S",
                    "SBBBBBBBBB  ?  ??  BBBBBBBBBBBBB",
                    "S                              S",
                    "S    2              2          S",
                    "S  i     b      i     g    i   S",
                    "S                              S",
                    "S 1                         3  S",
                    "SRRRRRRRRRLLLLLLRRRRRRRRRRRRRRRS",
                    "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS",
                }),
      DrawLevel(2, "Night Lake", kNightSky,
                {
                    "                              ",
                    "  *     *        *      *     ",
                    "                              ",
                    "        *           *         ",
                    "                              ",
                    "   b   g        +             ",
                    "  III   III     III           ",
                    "                              ",
                    " 1       2           2    3   ",
                    "sssss~~~~~~~~~~~~~~~~~~sssssss",
                    "sssss~~~~~~~~~~~~~~~~~~sssssss",
                    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
                }),
  };
}

SampleTiles DrawnTiles() {
  SampleTiles t;
  for (const Canvas& c : vexilo::sample::Tiles16x16()) t.tiles.push_back(EgaPlanes(c, false));
  // This leaves empty entries for the masked numbers below the first foreground tile. The icons
  // fill some of them, and SampleGameFiles skips those that stay empty.
  t.masked.resize(kFirstForegroundTile);
  const Canvas icons[kIcons] = {Icon('S', colour::kGreen), Icon('E', colour::kRed), Icon('X', colour::kBrown)};
  // Icon i + 1 goes to masked tile i + 1, the number Legend writes into the info plane for it.
  for (int i = 0; i < kIcons; ++i) t.masked[static_cast<std::size_t>(1 + i)] = EgaPlanes(icons[i], true);
  const std::vector<Canvas> pictures = vexilo::sample::MaskedTiles16x16();
  // Place 0 of the sheet is left out, so that picture 1 lands at kFirstForegroundTile, as
  // Foreground expects.
  for (std::size_t m = 1; m < pictures.size(); ++m) t.masked.push_back(EgaPlanes(pictures[m], true));
  return t;
}

std::vector<SampleFile> SampleGameFiles() {
  // The graphics archive: every tile chunk the game has, the drawn ones packed one after the
  // other, the others empty.
  const SampleTiles tiles = DrawnTiles();
  // The limits keep the groups apart and inside the table: tiles end before chunk 436 + 648 =
  // 1084, where the masked ones begin, and those end before 1084 + 864 = 1948, below the 1949
  // chunks.
  if (tiles.tiles.size() > kTiles16 || tiles.masked.size() > kMaskedTiles16)
    throw std::logic_error("the sample draws more tiles than the game has");
  // The entries point into tiles, which must therefore stay alive and unchanged until the chunks
  // are packed. A null entry is a chunk with no picture.
  std::vector<const kit::Bytes*> chunks(kGraphicsChunks, nullptr);
  for (std::size_t t = 0; t < tiles.tiles.size(); ++t) chunks[kFirstTile16 + t] = &tiles.tiles[t];
  for (std::size_t m = 0; m < tiles.masked.size(); ++m)
    if (!tiles.masked[m].empty()) chunks[kFirstMaskedTile16 + m] = &tiles.masked[m];
  kit::Bytes allTiles;
  for (const kit::Bytes* c : chunks)
    if (c) allTiles.insert(allTiles.end(), c->begin(), c->end());
  const HuffmanCode graphicsCode = HuffmanCode::FittedTo(allTiles);
  kit::ByteWriter graphics, graphicsHeader;
  for (const kit::Bytes* c : chunks) {
    if (!c) {
      // An empty chunk cannot be marked with 0, because that is the offset of the first drawn
      // tile.
      graphicsHeader.appendU32(0xFFFFFFFFu);
      continue;
    }
    graphicsHeader.appendU32(static_cast<std::uint32_t>(graphics.size()));
    // Each tile is packed by itself and so starts on a whole byte, which lets a byte offset reach
    // it without decoding the tiles before it.
    graphics.appendBytes(graphicsCode.Pack(*c));
  }
  kit::Bytes graphicsDict = graphicsCode.dictionary;
  // The dictionary has 1020 bytes, and four zeros fill up its place in the executable.
  graphicsDict.resize(kGraphicsDictSize, 0);

  // The maps: each level's three planes, then its map header, all packed with one code.
  const std::vector<SampleLevel> levels = SampleLevels();
  // The RLEW planes are kept because the code has to be fitted to all of them before the first can
  // be packed.
  std::vector<std::array<kit::Bytes, 3>> stored;
  kit::Bytes allMaps;
  for (const SampleLevel& l : levels) {
    stored.push_back({StoredPlane(l.planes[0]), StoredPlane(l.planes[1]), StoredPlane(l.planes[2])});
    for (const kit::Bytes& p : stored.back()) allMaps.insert(allMaps.end(), p.begin(), p.end());
  }
  // The map headers are not part of the sample, yet they can be packed with this code because
  // FittedTo gives a code to byte values it has not seen.
  const HuffmanCode mapCode = HuffmanCode::FittedTo(allMaps);
  kit::ByteWriter maps;
  // With the signature in front, no header can get the offset 0, which the directory uses for a
  // missing level.
  maps.appendString("MOXMAPS!");
  MapDirectory directory;
  directory.rlewTag = kRlewTag;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const SampleLevel& l = levels[i];
    qor5::MapHeaderRecord record;
    for (std::size_t j = 0; j < 3; ++j) {
      const kit::Bytes packed = mapCode.Pack(stored[i][j]);
      record.planeStart[j] = static_cast<std::int32_t>(maps.size());
      // The record's length covers the packed bytes and the word before them, while the word
      // itself holds the length before packing, which ExtractLevels passes on as the length to
      // expand to.
      record.planeLength[j] = static_cast<std::uint16_t>(packed.size() + 2);
      maps.appendU16(static_cast<std::uint32_t>(stored[i][j].size()));
      maps.appendBytes(packed);
    }
    record.width = l.width;
    record.height = l.height;
    record.SetName(l.name);
    // The header is packed after its planes, when their starts and lengths are known.
    kit::ByteWriter plain;
    record.AppendTo(plain);
    const kit::Bytes packed = mapCode.Pack(plain.bytes());
    const auto slot = static_cast<std::size_t>(l.slot);
    directory.offset[slot] = static_cast<std::int32_t>(maps.size());
    // The directory has one byte for this length, so a packed header must not exceed 255 bytes.
    directory.length[slot] = static_cast<std::uint8_t>(packed.size());
    maps.appendBytes(packed);
  }

  return {
      {kGameExecutable, Executable(graphicsHeader.bytes(), directory.Serialize(), graphicsDict, mapCode.dictionary)},
      {kGameMapsName, maps.take()},
      {"EGAGRAPH.MOX", graphics.take()},
      {"LEVEL01.MX3", Text("The game's own file for level 1.\r\n")},
      {"LEVEL02.MX3", Text("The game's own file for level 2.\r\n")},
  };
}

void WriteSampleGame(const std::string& folder) {
  std::string f = folder;
  // A folder "out" becomes "out/", so names can simply be appended. An empty folder stays empty
  // and means the current one; a slash added to it would point at the root.
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  if (!f.empty()) kit::CreateFolder(f);
  for (const SampleFile& file : SampleGameFiles()) kit::WriteFile(f + file.name, file.bytes);
}

}  // namespace zunder3::sample

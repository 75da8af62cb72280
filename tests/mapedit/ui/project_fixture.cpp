/*
 * Builds project folders with the kit's own archive and map classes, runs the qor5 program in them
 * and reads back what it left. A test usually calls WriteProject first, then Run, whose script
 * leaves texts and pictures in OUT for Screen, Rows and Shot to read. Dump starts the program
 * again and hands its output to ParseMapDump, so saved maps are checked through the program's own
 * reading of them. WrongCellPixels compares a screenshot with the archive that WriteProject
 * returned.
 */
#include "tests/mapedit/ui/project_fixture.h"

#include <cstdlib>
#include <sstream>

namespace qor5::test {

TileArchive WriteProject(const std::filesystem::path& dir, const ProjectSpec& spec) {
  TileArchive archive;
  for (std::size_t i = 0; i < spec.letters.size(); ++i) {
    const char letter = spec.letters[i];
    TileArchive a = MakeTileArchive(spec.tileSize, *LetterFamily(letter), static_cast<std::size_t>(spec.tiles),
                                    static_cast<std::size_t>(spec.masked), spec.emptyTiles);
    WriteTileArchive(a, FolderOf(dir), letter, spec.ext);
    // The move comes after the write because it empties `a`. With no letters, the returned archive
    // stays default-made.
    if (i == 0) archive = std::move(a);
  }

  MapProject::Options options;
  options.folder = FolderOf(dir);
  MapProject p(spec.ext, options);
  p.CreateNew(spec.planeFlags, static_cast<std::uint16_t>(spec.tileSize), static_cast<std::uint16_t>(spec.tiles),
              static_cast<std::uint16_t>(spec.masked), spec.tileInfoPlanes, spec.tileInfoMPlanes);
  // Each table has ten names, so a spec may ask for at most ten planes of either kind.
  static constexpr const char* kNames[] = {"SOLID", "SLOPE", "ANIM", "DEPTH", "WATER", "SOUND", "LIGHT", "WIND", "ICE", "FIRE"};
  static constexpr const char* kMaskedNames[] = {"MASK", "HURT", "JUMP", "GLOW", "SWIM", "LIFT", "STEP", "RING", "DOOR", "KEY"};
  for (int i = 0; i < spec.tileInfoPlanes; ++i) p.RenameTileInfoPlane(false, i, kNames[i]);
  for (int i = 0; i < spec.tileInfoMPlanes; ++i) p.RenameTileInfoPlane(true, i, kMaskedNames[i]);
  // No entry is 0, and the two periods tell the tables apart: entry 5 is 6 here but 1 in the
  // masked planes.
  for (auto& plane : p.tileInfo)
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i % 7 + 1);
  for (auto& plane : p.tileInfoM)
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i % 5 + 1);
  p.header.iconRows = static_cast<std::uint16_t>(spec.iconRows);
  // p.map holds one map at a time, so each is filled and saved before the next is created.
  for (const ExistingMap& m : spec.maps) {
    p.CreateMap(m.slot, m.name, m.width, m.height);
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      auto& cells = p.map.planes[static_cast<std::size_t>(plane)];
      // A plane without cells has nothing to index and is skipped.
      if (cells.empty()) continue;
      for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
          cells[static_cast<std::size_t>(y * m.width + x)] =
              spec.value ? spec.value(m.slot, plane, x, y) : MapValue(m.slot, plane, x, y, spec.tiles, spec.masked);
    }
    // The cells were changed directly in the planes, so the flag is set by hand before saving.
    p.mapModified = true;
    p.SaveMap();
  }
  p.SaveGameHeader();
  if (spec.info) {
    // An explicit info wins over currentSlot. Slot 0 is a real slot; only a negative one means
    // none.
    WriteProjectInfo(dir, *spec.info, spec.ext);
  } else if (spec.currentSlot >= 0) {
    ProjectInfo info;
    info.mapSlot = static_cast<std::uint16_t>(spec.currentSlot);
    info.videoMode = 1;
    info.tileSize = static_cast<std::uint16_t>(spec.tileSize);
    WriteProjectInfo(dir, info, spec.ext);
  }
  return archive;
}

DumpedMap ParseMapDump(const std::string& text) {
  DumpedMap m;
  std::istringstream in(text);
  std::string line;
  // Takes the next line, so the fields must be read in the dump's order. After a failure the empty
  // string becomes 0 in atoi.
  auto field = [&](const char* name) {
    std::string prefix = std::string(name) + ": ";
    if (!std::getline(in, line) || line.rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "the dump has no \"" << name << "\" line:\n" << text;
      return std::string();
    }
    return line.substr(prefix.size());
  };
  m.name = field("name");
  m.width = std::atoi(field("width").c_str());
  m.height = std::atoi(field("height").c_str());
  m.planeFlags = std::atoi(field("planes").c_str());
  static constexpr const char* kNames[] = {"background:", "foreground:", "info:"};
  while (std::getline(in, line)) {
    int plane = -1;
    for (int p = 0; p < 3; ++p)
      if (line == kNames[p]) plane = p;
    if (plane < 0) {
      ADD_FAILURE() << "unexpected line \"" << line << "\" in the dump";
      return {};
    }
    auto& cells = m.planes[static_cast<std::size_t>(plane)];
    // The height test comes first, so that getline doesn't swallow the next plane's heading.
    for (int y = 0; y < m.height && std::getline(in, line); ++y) {
      std::istringstream row(line);
      std::string word;
      while (row >> word) cells.push_back(static_cast<std::uint16_t>(std::stoul(word, nullptr, 16)));
    }
    // The total catches short, long and missing rows: a 20 x 12 map needs 240 cells.
    if (cells.size() != static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height)) {
      ADD_FAILURE() << "plane " << plane << " of the dump has " << cells.size() << " cells";
      return {};
    }
  }
  return m;
}

std::string UpToReadout(const std::string& row) {
  std::size_t at = row.find("X=");
  if (at == std::string::npos) at = row.find("Y=");
  // The count `at` starts from column 2 and so ends just past the two-character label: with "X="
  // at 10, columns 2 to 11 remain.
  return row.substr(2, at == std::string::npos ? std::string::npos : at);
}

int WrongCellPixels(const RgbImage& shot, const TileArchive& archive, int screenX, int screenY, int background,
                    int foreground, int info) {
  // Tile sizes 1, 2 and 3 give 8, 16 and 32 pixels.
  const int pixels = 4 << archive.tileSize;
  int wrong = 0;
  for (int y = 0; y < pixels; ++y)
    for (int x = 0; x < pixels; ++x) {
      // A background of -1 means colour 0 and -8 colour 7; -16 is the lowest the 16-colour table
      // allows.
      int colour = background >= 0 ? EgaTilePixel(*archive.tiles[static_cast<std::size_t>(background)], x, y, pixels)
                                   : -1 - background;
      // Each overlay works on the colour so far, so info lies over foreground.
      for (int overlay : {foreground, info})
        if (overlay >= 0) colour = EgaOverlayPixel(colour, *archive.masked[static_cast<std::size_t>(overlay)], x, y, pixels);
      wrong += shot.At(screenX + x, screenY + y) != kEgaRgb[colour];
    }
  return wrong;
}

void ProgramTest::SetUp() {
  setenv("QOR5_XMS", "private", 1);
  unsetenv("QOR5_XMS_KB");
  unsetenv("QOR5_BACKEND");
}

kit::test::RunResult ProgramTest::Run(const std::string& script, std::vector<std::string> args) {
  return RunIn(dir.path(), script, std::move(args));
}

// Screen and Shot look only under `dir`, so output of a run in another folder must be read
// directly.
kit::test::RunResult ProgramTest::RunIn(const std::filesystem::path& folder, const std::string& script,
                                        std::vector<std::string> args) {
  kit::test::WriteText(folder / "RUN.TXT", script);
  std::vector<std::string> all = {"--script", "RUN.TXT", "--shots", "OUT"};
  all.insert(all.end(), args.begin(), args.end());
  return kit::test::RunProgram("qor5", all, folder, "", 300);
}

std::vector<std::string> ProgramTest::Rows(const std::string& name) { return ScreenTextRows(Screen(name)); }

std::string ProgramTest::Screen(const std::string& name) {
  return kit::test::ReadText(dir / "OUT" / (name + ".txt"));
}

RgbImage ProgramTest::Shot(const std::string& name) {
  return DecodePng(kit::test::ReadBytes(dir / "OUT" / (name + ".png")));
}

DumpedMap ProgramTest::Dump(int slot, const std::string& ext) {
  auto r = kit::test::RunProgram("qor5", {"--dump-map", ext, std::to_string(slot)}, dir.path());
  // EXPECT doesn't stop the test, so a failed run's output is still parsed and may add a second
  // failure.
  EXPECT_EQ(r.status, 0) << r.output;
  return ParseMapDump(r.output);
}

void ProgramTest::ClearFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry.path());
}

}  // namespace qor5::test

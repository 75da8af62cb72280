// Harnesses of QOR5's parsers: the map files (MAPTHEAD, MAPTEMP, MAPHEAD) read as a project
// opens them and a map saved and read back, the compressed map file GAMEMAPS with its header
// and TorvicizePlane's coding, a released game's files as the game import reads them,
// QORINFO, QORINFO.TMP and GFXINFO, and the event scripts.
#include <stdexcept>

#include "fuzz/harness.h"
#include "mapedit/core/game_import.h"
#include "mapedit/core/game_release.h"
#include "mapedit/core/gamemaps.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/project_info.h"
#include "mapedit/core/records.h"
#include "mapedit/core/torvicize.h"
#include "mapedit/platform/script.h"
#include "shared/files.h"
#include "shared/rlew.h"

namespace kit::fuzz {
namespace {

using namespace qor5;

// MAPTHEAD, MAPTEMP and MAPHEAD of a project: opened, every map read, the first saved again
// and read back unchanged.
KIT_FUZZ_HARNESS(mapfiles) {
  const auto parts = SplitInput(input, 3);
  try {
    const EditorHeader h = EditorHeader::Parse(ByteReader(parts[0], "MAPTHEAD.FZ"));
    GameHeader::Parse(ByteReader(parts[2], "MAPHEAD.FZ"), h.tileInfo.planes, h.tileInfo.tiles, h.tileInfoM.planes,
                      h.tileInfoM.tiles);
  } catch (const FormatError&) {
  }
  InWorkFolder work;
  WriteFile("MAPTHEAD.FZ", parts[0]);
  WriteFile("MAPTEMP.FZ", parts[1]);
  MapProject project("FZ");
  try {
    project.Open(false);
  } catch (const FormatError&) {
    return;
  }
  int first = -1;
  for (int s = 0; s < kMapSlots; ++s) {
    if (!project.header.SlotUsed(s)) continue;
    try {
      project.ReadMap(s);
      if (first < 0) first = s;
    } catch (const FormatError&) {
    }
  }
  if (first < 0) return;
  try {
    project.LoadMap(first);
    const MapData before = project.map;
    project.mapModified = true;
    project.SaveMap();
    MapProject again("FZ");
    again.Open(false);
    if (again.ReadMap(first).planes != before.planes) throw std::logic_error("a saved map reads back otherwise");
  } catch (const FormatError&) {
  }
}

// MTEMP.TMP and GAMEMAPS: every map decoded. TorvicizePlane's tokens decode to its words.
KIT_FUZZ_HARNESS(gamemaps) {
  const auto parts = SplitInput(input, 2);
  try {
    const GameHeader header = GameHeader::Parse(ByteReader(parts[0], "MTEMP.TMP"), 0, 0, 0, 0);
    const GameMapsReader reader(Bytes(parts[1].begin(), parts[1].end()), "GAMEMAPS.FZ", header);
    for (int s = 0; s < kMapSlots; ++s) {
      if (!reader.SlotUsed(s)) continue;
      try {
        reader.ReadMap(s);
      } catch (const FormatError&) {
      }
    }
  } catch (const FormatError&) {
  }
  try {
    if (!parts[0].empty()) TorvicizeExpand(parts[1], parts[0][0] * 64u, "GAMEMAPS.FZ");
  } catch (const FormatError&) {
  }
  const auto words = WordsFromBytes(parts[1]);
  if (auto tokens = TorvicizePlane(words))
    if (TorvicizeExpand(*tokens, words.size()) != words) throw std::logic_error("TorvicizePlane round trip");
}

// A released game's EGAGRAPH, EGAHEAD, EGADICT, GAMEMAPS and MAPHEAD (an empty part: no such
// file) as --import-game reads and converts them.
KIT_FUZZ_HARNESS(game_import) {
  const auto parts = SplitInput(input, 5);
  InWorkFolder work;
  const char* names[] = {"EGAGRAPH.FZ", "EGAHEAD.FZ", "EGADICT.FZ", "GAMEMAPS.FZ", "MAPHEAD.FZ"};
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!parts[i].empty()) WriteFile(names[i], parts[i]);
  try {
    PrepareGameImport(GameImportOptions{"", "FZ", true});
  } catch (const FormatError&) {
  } catch (const FileError&) {
  } catch (const ImportRefused&) {
  }
}

// A released game's record QORGAME and list of kept files, read back as written; its
// executable and GAMEMAPS, the executable checked for a new map header at the place a search
// finds (or its start); the list's files restored from RELEASE\.
KIT_FUZZ_HARNESS(released_game) {
  const auto parts = SplitInput(input, 4);
  try {
    const GameRecord record = GameRecord::Parse(parts[0], "QORGAME.FZ");
    const std::string text = record.Serialize();
    const GameRecord again = GameRecord::Parse(Bytes(text.begin(), text.end()), "QORGAME.FZ");
    if (again.executable != record.executable || again.headerAt != record.headerAt)
      throw std::logic_error("QORGAME reads back otherwise");
  } catch (const FormatError&) {
  }
  try {
    const KeptList list = KeptList::Parse(parts[1], "KEPT.FZ");
    const std::string text = list.Serialize();
    if (KeptList::Parse(Bytes(text.begin(), text.end()), "KEPT.FZ").Serialize() != text)
      throw std::logic_error("KEPT reads back otherwise");
  } catch (const FormatError&) {
  }
  ExecutablePacker(parts[2]);
  InWorkFolder work;
  WriteFile("GAME.EXE", parts[2]);
  WriteFile("GAMEMAPS.FZ", parts[3]);
  GameRecord record;
  record.executable = "GAME.EXE";
  record.headerAt = static_cast<std::uint32_t>(FindGameHeaderInExecutable(parts[2], parts[3]).value_or(0));
  try {
    const ExecutableHeader exe = CheckExecutableHeader(record, "", "FZ", kDefaultRlewTag);
    if (exe.With(Bytes(GameHeader::kOffsetsSize, 0)).size() != parts[2].size())
      throw std::logic_error("the new map header changes the executable's size");
  } catch (const FormatError&) {
  } catch (const FileError&) {
  }
  CreateFolder("RELEASE");
  WriteFile("RELEASE/KEPT.FZ", parts[1]);
  WriteFile("RELEASE/GAME.EXE", parts[2]);
  try {
    RestoreGame("", "FZ");
  } catch (const FormatError&) {
  } catch (const FileError&) {
  }
}

// QORINFO, read, written and read again to the same settings; QORINFO.TMP; GFXINFO.
KIT_FUZZ_HARNESS(project_info) {
  try {
    const ProjectInfo info = ProjectInfo::Parse(ByteReader(input, "QORINFO.FZ"));
    const Bytes again = info.Serialize();
    if (!(ProjectInfo::Parse(ByteReader(again, "QORINFO.FZ")) == info))
      throw std::logic_error("QORINFO reads back otherwise");
  } catch (const FormatError&) {
  }
  const HandOverRead handOver = ParseHandOver(input, "QORINFO.TMP");
  if (handOver.handOver) handOver.handOver->Serialize();
  try {
    GfxInfo::Parse(ByteReader(input, "GFXINFOE.FZ"));
  } catch (const FormatError&) {
  }
}

KIT_FUZZ_HARNESS(event_script) {
  try {
    ParseScript(Text(input), "SCRIPT.TXT");
  } catch (const ScriptError&) {
  }
}

}  // namespace
}  // namespace kit::fuzz

#include "mapedit/core/batch.h"

#include <cctype>
#include <cstdio>
#include <exception>

#include "mapedit/core/game_import.h"
#include "mapedit/core/game_release.h"
#include "mapedit/core/gamemaps.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/maprender.h"
#include "mapedit/core/project_open.h"
#include "shared/dosname.h"
#include "shared/folder_lock.h"
#include "shared/shown_name.h"

namespace qor5 {

namespace {

// A project extension names files in the current folder: one to three letters or digits,
// so that it can never reach another folder.
std::optional<std::string> ProjectExtension(const std::string& text) {
  // The empty text has to be refused here, because the loop below would let it through.
  if (text.empty() || text.size() > 3) return std::nullopt;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  return kit::dos::Upper(text);
}

// Two digits at most, all checked, so std::stoi can neither throw nor overflow: "7" and "07" both
// give 7, while "100", "-1" and "" give nothing.
std::optional<int> SlotNumber(const std::string& text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return std::stoi(text);
}

// The mask keeps the result at exactly four digits, which fits the buffer with its ending zero:
// 0x12 gives "0012".
std::string Hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

int Usage(kit::Console& console) {
  console.WriteLine("usage: qor5 --torvicize EXT");
  console.WriteLine("       qor5 --dump-map EXT SLOT");
  console.WriteLine("       qor5 --import-game EXT [--force]");
  console.WriteLine("       qor5 --restore-game EXT");
  console.WriteLine("       qor5 --render-map EXT SLOT FILE.png [--planes B|BF|BFI]");
  console.WriteLine("       qor5 --render-map EXT all FOLDER [--planes B|BF|BFI]");
  return 2;
}

// qor5 --render-map EXT SLOT|all FILE|FOLDER [--planes B|BF|BFI]. It reads the project without
// its folder's lock: the render changes nothing there, and waits for no editor; a save that
// happens meanwhile makes it draw again from the files as saved.
int RenderMapCommand(const std::vector<std::string>& args, kit::Console& console) {
  if (args.size() != 4 && !(args.size() == 6 && args[4] == "--planes")) return Usage(console);
  std::uint8_t planes = kBackgroundPlane | kForegroundPlane;
  if (args.size() == 6) {
    const auto chosen = ParseRenderPlanes(args[5]);
    if (!chosen) {
      console.WriteLine("qor5: '" + kit::ShownName(args[5]) + "' is not a choice of planes (B, BF or BFI)");
      return 1;
    }
    planes = *chosen;
  }
  auto ext = ProjectExtension(args[1]);
  if (!ext) {
    console.WriteLine("qor5: '" + kit::ShownName(args[1]) + "' is not a project extension (one to three letters or digits)");
    return 1;
  }
  const bool all = kit::dos::Upper(args[2]) == "ALL";
  const auto slot = SlotNumber(args[2]);
  if (!all && !slot) {
    console.WriteLine("qor5: '" + kit::ShownName(args[2]) + "' is not a map slot (0 to 99, or all)");
    return 1;
  }
  try {
    const auto waiting = [&](const std::string& text) { console.Notice(text); };
    std::string report;
    ReadProjectWithoutLock("", *ext, waiting, [&] {
      report = all ? RenderAllMaps(*ext, args[3], planes, waiting) : RenderMapToFile(*ext, *slot, args[3], planes);
    });
    console.Write(report);
    console.Flush();
    return 0;
  } catch (const std::exception& e) {
    console.Flush();
    console.WriteLine(std::string("qor5: ") + e.what());
    console.WriteLine("qor5: nothing was written");
    return 1;
  }
}

}  // namespace

std::string DumpMapText(const std::string& ext, int slot) {
  MapProject project(ext);
  project.Open(false);
  if (slot < 0 || slot >= kMapSlots || !project.header.SlotUsed(slot))
    throw kit::FormatError(project.names().mapthead, "map slot " + std::to_string(slot) + " is empty");
  project.LoadMap(slot);
  const auto& rec = project.map.record;
  std::string t;
  // The name comes from the game's files: its control characters are escaped, not sent to a terminal.
  t += "name: " + kit::ShownName(rec.Name()) + "\n";
  t += "width: " + std::to_string(rec.width) + "\n";
  t += "height: " + std::to_string(rec.height) + "\n";
  t += "planes: " + std::to_string(project.header.planeFlags) + "\n";
  static constexpr const char* kPlaneNames[] = {"background", "foreground", "info"};
  for (std::size_t i = 0; i < kPlaneCount; ++i) {
    const auto& plane = project.map.planes[i];
    if (!project.header.HasPlane(static_cast<int>(i))) continue;
    t += std::string(kPlaneNames[i]) + ":\n";
    for (std::size_t y = 0; y < rec.height; ++y) {
      for (std::size_t x = 0; x < rec.width; ++x) {
        if (x) t += ' ';
        t += Hex4(plane[y * rec.width + x]);
      }
      t += "\n";
    }
  }
  return t;
}

std::optional<int> RunBatchCommand(const std::vector<std::string>& args, kit::Console& console) {
  if (!args.empty() && args[0] == "--render-map") return RenderMapCommand(args, console);
  if (args.empty() || (args[0] != "--torvicize" && args[0] != "--dump-map" && args[0] != "--import-game" &&
                        args[0] != "--restore-game"))
    return std::nullopt;
  const std::string& command = args[0];
  const bool force = command == "--import-game" && args.size() == 3 && args[2] == "--force";
  const std::size_t expected = command == "--dump-map" ? 3u : 2u;
  if (args.size() != expected && !force) return Usage(console);
  auto ext = ProjectExtension(args[1]);
  if (!ext) {
    console.WriteLine("qor5: '" + kit::ShownName(args[1]) + "' is not a project extension (one to three letters or digits)");
    return 1;
  }
  const auto waiting = [&](const std::string& text) { console.Notice(text); };
  try {
    if (command == "--dump-map") {
      // Only reads: no lock, so an editor that has the project open keeps nobody waiting.
      auto slot = SlotNumber(args[2]);
      if (!slot) {
        console.WriteLine("qor5: '" + kit::ShownName(args[2]) + "' is not a map slot (0 to 99)");
        return 1;
      }
      std::string text;
      ReadProjectWithoutLock("", *ext, waiting, [&] { text = DumpMapText(*ext, *slot); });
      console.Write(text);
      console.Flush();
      return 0;
    }
    // The project's folder (with the kept files of a released game, which an import writes in
    // the same commit) is this run's alone, and whole again after a killed run, before anything
    // in it is read.
    kit::FolderClaim claim(ProjectFolders(), "QOR5", waiting);
    if (command == "--torvicize") {
      MapProject project(*ext);
      project.Open(false);
      TorvicizeResult result = TorvicizeProjectFiles(project, nullptr);
      console.Write(LengthReport(*ext, result));
      if (!result.executable.empty())
        console.WriteLine("Wrote the map header into " + kit::ShownName(result.executable) + " at byte " +
                          std::to_string(result.headerAt) + ".");
    } else if (command == "--import-game") {
      console.Write(ImportGame(GameImportOptions{{}, *ext, force}));
    } else {
      console.Write(RestoreGame({}, *ext));
    }
    console.Flush();
    return 0;
  } catch (const ImportWriteFailed& e) {
    console.Flush();
    console.WriteLine(std::string("qor5: ") + e.what());
    std::string written;
    for (const std::string& name : e.written()) written += " " + name;
    console.WriteLine(e.written().empty() ? "qor5: nothing was written" : "qor5: written before the failure:" + written);
    return 1;
  } catch (const std::exception& e) {
    console.Flush();
    console.WriteLine(std::string("qor5: ") + e.what());
    // The import and the restore write their files only once everything is read and
    // converted, in one commit.
    if (command == "--import-game" || command == "--restore-game") console.WriteLine("qor5: nothing was written");
    return 1;
  }
}

}  // namespace qor5

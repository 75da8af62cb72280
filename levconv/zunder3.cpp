/*
 * Carries one run from the command line to the exit status. Extract and Build read their inputs
 * and return finished outputs in memory, and RunZunder3 alone puts them on disk, so a failed
 * conversion has written nothing. The folder is claimed before the direction is chosen and stays
 * claimed through the commit. Extraction itself writes MAPTHEAD.MOX, so the next run in the same
 * folder builds, until that file is removed or emptied.
 */
#include "levconv/zunder3.h"

#include <exception>
#include <string_view>
#include <vector>

#include "levconv/convert.h"
#include "levconv/mapdirectory.h"
#include "shared/files.h"
#include "shared/folder_lock.h"
#include "shared/journal.h"
#include "shared/version.h"

namespace zunder3 {

namespace {

// Joins by plain concatenation: a folder "games" without its separator would give "gamesMOXY.EXE".
std::string In(const Zunder3Context& ctx, std::string_view name) { return ctx.folder + std::string(name); }

std::vector<kit::OutputFile> Extract(const Zunder3Context& ctx) {
  kit::Bytes executable = kit::ReadFile(In(ctx, kGameExecutable));
  kit::Bytes gameMaps = kit::ReadFile(In(ctx, kGameMapsName));
  EditorFiles editor = ExtractLevels(executable, gameMaps, ctx.console);
  GraphicsFiles graphics = ExtractGraphics(executable);
  // This input is optional, and is read so that its other fields carry over into the new file.
  kit::Bytes gfxInfo = UpdateGfxInfo(kit::ReadFileIfExists(In(ctx, kGfxInfoName)));
  std::vector<kit::OutputFile> out;
  out.emplace_back(In(ctx, kGraphicsDictName), std::move(graphics.dictionary));
  out.emplace_back(In(ctx, kGraphicsHeadName), std::move(graphics.header));
  out.emplace_back(In(ctx, kGfxInfoName), std::move(gfxInfo));
  out.emplace_back(In(ctx, kMapTempName), std::move(editor.mapTemp));
  out.emplace_back(In(ctx, kEditorHeaderName), std::move(editor.editorHeader));
  return out;
}

// Needs only the editor's two files. MOXY.EXE is neither read nor written; the directory and the
// dictionary become files of their own.
std::vector<kit::OutputFile> Build(const Zunder3Context& ctx) {
  kit::Bytes editorHeader = kit::ReadFile(In(ctx, kEditorHeaderName));
  kit::Bytes mapTemp = kit::ReadFile(In(ctx, kMapTempName));
  GameFiles game = BuildGameFiles(editorHeader, mapTemp, ctx.console);
  std::vector<kit::OutputFile> out;
  out.emplace_back(In(ctx, kGameMapsName), std::move(game.gameMaps));
  out.emplace_back(In(ctx, kMapDictName), std::move(game.dictionary));
  out.emplace_back(In(ctx, kMapHeadName), std::move(game.mapHead));
  return out;
}

constexpr std::string_view kUsage =
    "ZUNDER3: moves the MOX game's levels between MOXY.EXE and GAMEMAPS.MOX and the map\n"
    "editor's working files.\n"
    "\n"
    "Usage: zunder3\n"
    "\n"
    "Run it in the game's folder; it takes no arguments and asks nothing.\n"
    "Without MAPTHEAD.MOX (or with an empty one) it extracts the levels into MAPTHEAD.MOX and\n"
    "MAPTEMP.MOX and writes EGAHEAD.MOX, EGADICT.MOX and GFXINFOE.MOX.\n"
    "With MAPTHEAD.MOX it builds GAMEMAPS.MOX, MAPHEAD.MOX and MAPDICT.MOX from them.\n"
    "\n"
    "  --help, -h   this text\n"
    "  --version    the kit's version";

}  // namespace

Direction ChooseDirection(const Zunder3Context& ctx) {
  auto size = kit::FileSize(In(ctx, kEditorHeaderName));
  return size && *size > 0 ? Direction::Build : Direction::Extract;
}

int RunZunder3(const Zunder3Context& ctx) {
  // Kept outside the try block because the file set no longer exists when the outer handler picks
  // its message.
  bool committed = false;
  try {
    // The folder is this run's alone, and whole again after a killed run, before anything
    // in it is read.
    kit::FolderClaim claim({ctx.folder}, "ZUNDER3", [&](const std::string& text) { ctx.console.Notice(text); });
    // The direction must be chosen after the claim, since recovering a killed run can change
    // whether MAPTHEAD.MOX is there.
    std::vector<kit::OutputFile> outputs = ChooseDirection(ctx) == Direction::Build ? Build(ctx) : Extract(ctx);
    // Every output is written first, then all are put in place in one commit.
    kit::FileSet files(ctx.folder);
    for (auto& file : outputs) files.Add(file.name(), file.bytes());
    try {
      files.Commit();
    } catch (...) {
      // Copies the state out before unwinding destroys the file set, then passes the same
      // exception on.
      committed = files.committed();
      throw;
    }
    return 0;
  } catch (const std::exception& e) {
    ctx.console.WriteLine(std::string("ZUNDER3 ERROR: ") + e.what());
    // After the commit the new files are the ones that count: what could not be put in place
    // yet, the next run of any of the kit's programs in this folder puts there.
    ctx.console.WriteLine(committed ? "The new files are written; the next run finishes putting them in place."
                                    : "No files were changed.");
    return 1;
  }
}

// Help is tested before version, so it wins when both are given. Both return before the folder is
// claimed.
int RunZunder3Command(const std::vector<std::string>& args, const Zunder3Context& ctx) {
  if (kit::AsksForHelp(args)) {
    ctx.console.WriteLine(kUsage);
    return 0;
  }
  if (kit::AsksForVersion(args)) {
    ctx.console.WriteLine(kit::VersionLine("zunder3"));
    return 0;
  }
  return RunZunder3(ctx);
}

}  // namespace zunder3

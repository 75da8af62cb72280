#include "levconv/zunder3.h"

#include <exception>
#include <string_view>
#include <vector>

#include "levconv/convert.h"
#include "levconv/mapdirectory.h"
#include "shared/files.h"

namespace zunder3 {

namespace {

std::string In(const Zunder3Context& ctx, std::string_view name) { return ctx.folder + std::string(name); }

std::vector<kit::OutputFile> Extract(const Zunder3Context& ctx) {
  kit::Bytes executable = kit::ReadFile(In(ctx, kGameExecutable));
  kit::Bytes gameMaps = kit::ReadFile(In(ctx, kGameMapsName));
  EditorFiles editor = ExtractLevels(executable, gameMaps, ctx.console);
  GraphicsFiles graphics = ExtractGraphics(executable);
  kit::Bytes gfxInfo = UpdateGfxInfo(kit::ReadFileIfExists(In(ctx, kGfxInfoName)));
  // MAPTHEAD.MOX goes last: it switches the next run to building, which needs MAPTEMP.MOX.
  std::vector<kit::OutputFile> out;
  out.emplace_back(In(ctx, kGraphicsDictName), std::move(graphics.dictionary));
  out.emplace_back(In(ctx, kGraphicsHeadName), std::move(graphics.header));
  out.emplace_back(In(ctx, kGfxInfoName), std::move(gfxInfo));
  out.emplace_back(In(ctx, kMapTempName), std::move(editor.mapTemp));
  out.emplace_back(In(ctx, kEditorHeaderName), std::move(editor.editorHeader));
  return out;
}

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
    "Usage: zunder3      in the game's folder; it takes no arguments and asks nothing\n"
    "\n"
    "  Without MAPTHEAD.MOX (or with an empty one) it extracts the levels into MAPTHEAD.MOX and\n"
    "  MAPTEMP.MOX and writes EGAHEAD.MOX, EGADICT.MOX and GFXINFOE.MOX.\n"
    "  With MAPTHEAD.MOX it builds GAMEMAPS.MOX, MAPHEAD.MOX and MAPDICT.MOX from them.";

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

}  // namespace

Direction ChooseDirection(const Zunder3Context& ctx) {
  auto size = kit::FileSize(In(ctx, kEditorHeaderName));
  return size && *size > 0 ? Direction::Build : Direction::Extract;
}

int RunZunder3(const Zunder3Context& ctx) {
  std::vector<std::string> written;
  try {
    std::vector<kit::OutputFile> outputs = ChooseDirection(ctx) == Direction::Build ? Build(ctx) : Extract(ctx);
    for (auto& file : outputs) {
      file.Close();
      // The report names the files as the game's folder holds them.
      written.push_back(file.name().substr(ctx.folder.size()));
    }
    return 0;
  } catch (const std::exception& e) {
    ctx.console.WriteLine(std::string("ZUNDER3 ERROR: ") + e.what());
    if (written.empty())
      ctx.console.WriteLine("No files were changed.");
    else
      ctx.console.WriteLine("Files already written: " + JoinNames(written) + ".");
    return 1;
  }
}

int RunZunder3Command(const std::vector<std::string>& args, const Zunder3Context& ctx) {
  if (kit::AsksForHelp(args)) {
    ctx.console.WriteLine(kUsage);
    return 0;
  }
  return RunZunder3(ctx);
}

}  // namespace zunder3

#include "levconv/zunder3.h"

#include <exception>
#include <string_view>
#include <vector>

#include "levconv/convert.h"
#include "levconv/mapdirectory.h"
#include "shared/files.h"

namespace zunder3 {

namespace {

struct OutputFile {
  std::string name;
  kit::Bytes data;
};

std::string In(const Zunder3Context& ctx, std::string_view name) { return ctx.folder + std::string(name); }

std::vector<OutputFile> Extract(const Zunder3Context& ctx) {
  kit::Bytes executable = kit::ReadFile(In(ctx, kGameExecutable));
  kit::Bytes gameMaps = kit::ReadFile(In(ctx, kGameMapsName));
  EditorFiles editor = ExtractLevels(executable, gameMaps, ctx.console);
  GraphicsFiles graphics = ExtractGraphics(executable);
  kit::Bytes gfxInfo = UpdateGfxInfo(kit::ReadFileIfExists(In(ctx, kGfxInfoName)));
  // MAPTHEAD.MOX goes last: it switches the next run to building, which needs MAPTEMP.MOX.
  std::vector<OutputFile> out;
  out.push_back({kGraphicsDictName, std::move(graphics.dictionary)});
  out.push_back({kGraphicsHeadName, std::move(graphics.header)});
  out.push_back({kGfxInfoName, std::move(gfxInfo)});
  out.push_back({kMapTempName, std::move(editor.mapTemp)});
  out.push_back({kEditorHeaderName, std::move(editor.editorHeader)});
  return out;
}

std::vector<OutputFile> Build(const Zunder3Context& ctx) {
  kit::Bytes editorHeader = kit::ReadFile(In(ctx, kEditorHeaderName));
  kit::Bytes mapTemp = kit::ReadFile(In(ctx, kMapTempName));
  GameFiles game = BuildGameFiles(editorHeader, mapTemp, ctx.console);
  std::vector<OutputFile> out;
  out.push_back({kGameMapsName, std::move(game.gameMaps)});
  out.push_back({kMapDictName, std::move(game.dictionary)});
  out.push_back({kMapHeadName, std::move(game.mapHead)});
  return out;
}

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
    std::vector<OutputFile> outputs = ChooseDirection(ctx) == Direction::Build ? Build(ctx) : Extract(ctx);
    for (const auto& file : outputs) {
      kit::WriteFile(In(ctx, file.name), file.data);
      written.push_back(file.name);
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

}  // namespace zunder3

/*
 * Cuts a text-mode screen out of an executable, or turns a screen file into the form a game reads.
 * Both jobs ask their question through AskForEnter and write into the files folder. The extraction
 * settles the episode first, because one episode has its own way of reading the screen, and it
 * checks the found image before it asks or writes anything.
 */
#include "graphics/procedures/textscreen_jobs.h"

#include <optional>
#include <string_view>

#include "graphics/base/fileops.h"
#include "graphics/images/textscreen.h"

namespace vexilo {

namespace {

constexpr std::string_view kDosScreenName = "DOS-SCREEN.BIN";
constexpr std::string_view kPanelixName = "PANELIX.BIN";
constexpr std::string_view kPoolName = "LUMBRIX.TXT";
constexpr std::string_view kCodeName = "LUMBRIX.DAT";

// Shows the two prompt lines and reads one key: true for Enter. End of input is another key.
bool AskForEnter(Context& ctx, std::string_view first, std::string_view second) {
  ctx.EndLine();
  ctx.PrintLine(first);
  ctx.Print(second);
  // The second prompt line has no line end, so it is flushed to be visible before ReadKey waits.
  ctx.console().Flush();
  std::optional<char> key = ctx.console().ReadKey();
  ctx.EndLine();
  // Enter can arrive as either character, depending on the console.
  return key && (*key == '\n' || *key == '\r');
}

void WriteScreenFile(Context& ctx, std::string_view name, std::span<const std::uint8_t> bytes) {
  OutputFile file = OpenForWrite(ctx, ctx.settings.filesFolder + std::string(name));
  file.bytes().assign(bytes.begin(), bytes.end());
  file.Close();
}

}  // namespace

void ExtractTextScreen(Context& ctx, std::span<const std::uint8_t> executable, const std::string& executableName) {
  // Not a const reference: an episode found here is stored in the context and holds for the rest
  // of the run.
  Settings& s = ctx.settings;
  if (s.episode == 0) s.episode = TextScreenEpisode(s.filesFolder, executableName);
  if (s.episode == 0) throw VexiloError(MessageCode::UnknownEpisode, executableName);

  // This episode's screen comes from its own reader, so neither the image search nor the question
  // applies.
  if (s.episode == kLumbrixTextEpisode) {
    ctx.Print("Extracting B800 text...");
    kit::Bytes screen = ReadLumbrixScreen(executable, executableName);
    WriteScreenFile(ctx, kDosScreenName, screen);
    ctx.PrintLine("done.");
    return;
  }

  const std::optional<std::size_t> start = FindScreenImage(executable);
  // The screen must be whole and closed by its end byte.
  auto checkLocation = [&] {
    if (!start || !IsWholeScreenImage(executable, *start))
      throw VexiloError(MessageCode::ScreenNotInExecutable, executableName);
  };
  bool shortForm = false;
  if (start && IsFramedScreen(executable, *start)) {
    // Checked before the question, so nobody is asked about a screen that cannot be extracted. The
    // call further down serves screens without a frame.
    checkLocation();
    shortForm = AskForEnter(ctx, "Press enter to extract panelix compatible header or any other key",
                            "to extract entire (TheDraw editable) loading screen.");
  }
  checkLocation();
  ctx.Print("Extracting B800 text...");
  // A view into the executable, not a copy. first() on a span does not test the length itself, so
  // the check has to come before it.
  auto data = executable.subspan(*start);
  if (shortForm)
    WriteScreenFile(ctx, kPanelixName, data.first(kPanelixBytes));
  else
    WriteScreenFile(ctx, kDosScreenName, data.first(kScreenBytes));
  ctx.PrintLine("done.");
}

void ConvertTextScreen(Context& ctx, std::span<const std::uint8_t> screen) {
  const bool dosScreen = AskForEnter(ctx, "Press enter to create Vorn 1-6 type DOS screen or any other key",
                                     "to create Lumbrix type screen files");
  ctx.Print("Reading B800 text...");
  if (dosScreen) {
    WriteScreenFile(ctx, kDosScreenName, WholeScreen(screen));
    ctx.PrintLine("done.");
    return;
  }
  const LumbrixScreenCode made = MakeLumbrixScreenCode(screen);
  // Both files are written, together, before either limit is reported, so they always belong
  // together.
  kit::FileSet files(ctx.settings.filesFolder);
  AddOutput(ctx, files, ctx.settings.filesFolder + std::string(kPoolName), made.pool);
  AddOutput(ctx, files, ctx.settings.filesFolder + std::string(kCodeName), made.code);
  files.Commit();
  // Exceeding a limit throws after the commit, so both new files remain in the folder. A pool
  // exactly at the limit passes.
  if (made.pool.size() > kLumbrixPoolLimit)
    throw VexiloError(MessageCode::ScreenTextTooLong, ctx.settings.filesFolder + std::string(kPoolName));
  // `remaining` is the room left over: 0 is an exact fit, and below 0 the code is too large.
  if (made.remaining < 0)
    throw VexiloError(MessageCode::ScreenCodeTooLarge, ctx.settings.filesFolder + std::string(kCodeName));
  ctx.PrintLine("done.");
}

}  // namespace vexilo

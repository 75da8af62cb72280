/*
 * Takes one command from its text to an exit status. RunVexilo owns the Context and turns what
 * RunJob throws into a message and a status. RunJob follows one of four paths: help or version, a
 * single .EXE or .BIN file, a backup to restore, or a full import or export. The last one's steps
 * build on each other through ctx.settings: switches give the folders, the episode gives the
 * extension, and the driver runs last. Claims on folders last until RunJob ends, whether it
 * returns or throws.
 */
#include "graphics/frontend/vexilo.h"

#include <memory>

#include "graphics/base/fileops.h"
#include "graphics/base/messages.h"
#include "graphics/frontend/command.h"
#include "graphics/frontend/patchfile.h"
#include "graphics/frontend/restore.h"
#include "graphics/frontend/startup.h"
#include "shared/files.h"
#include "shared/folder_lock.h"
#include "shared/version.h"

namespace vexilo {

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  // The size test comes first because the subtraction would wrap for a text shorter than the
  // ending. The comparison is case-sensitive: "A.EXE" matches ".EXE", "a.exe" does not.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void RunSingleFileJob(Context& ctx, const SingleFileJob& job, std::string_view what, const std::string& path,
                      const kit::Bytes& content) {
  // An empty entry has to be caught before the call; the exception carries the message to
  // RunVexilo, which returns kExitNotAvailable.
  if (!job) throw NotAvailable(std::string(what) + " is not available in this version of Vexilo.");
  job(ctx, path, content);
}

// The answer to --help or -h, asked before the command text is read: Vexilo's own switches
// start with one dash and are read by their first letters, so these never reach that reading.
// Each form of the command stands alone on its usage line, as manual pages are made from them.
constexpr std::string_view kUsage =
    "Vexilo: exports an episode's graphics to BMP files and LIST.TXT, and imports them back.\n"
    "\n"
    "Usage: vexilo [switches]\n"
    "  or:  vexilo FOLDER/DATA.BAK\n"
    "  or:  vexilo FOLDER/GAME.EXE\n"
    "  or:  vexilo FOLDER/DOS-SCREEN.BIN\n"
    "\n"
    "  vexilo [switches]              export (or import) an episode; without arguments the\n"
    "                                 commands are read from VEXILO.TXT\n"
    "  vexilo FOLDER/DATA.BAK         restore the pictures a backup holds into BACKUP/\n"
    "  vexilo FOLDER/GAME.EXE         extract the game's text-mode loading screen\n"
    "  vexilo FOLDER/DOS-SCREEN.BIN   turn an edited screen back into game files\n"
    "  vexilo --help | -h             this text\n"
    "  vexilo --version               the kit's version\n"
    "\n"
    "Switches:\n"
    "  -EPISODE=nn         the episode, 01 to 23 (else found by the game's executable)\n"
    "  -IMPORT             import the edited pictures instead of exporting\n"
    "  -BMPATH='FOLDER'    folder of the BMP files, LIST.TXT and DATA.BAK\n"
    "  -FILEPATH='FOLDER'  folder of the game's files\n"
    "  -PATCH='FILE'       palette and file names from a patch file\n"
    "  -BITMAP='FILE.BMP'  the palette of a BMP file\n"
    "  -BACKUP             keep a file about to be rewritten as NAME.BAK\n"
    "  -TRANSPARENT        show masked-out pixels blended with the transparency colour\n"
    "  -WARNINGS           show warnings\n"
    "A switch is known by its dash and the two letters after it (-IM, -EP, ...); values stand\n"
    "in apostrophes or double quotes.";

// The kit-level error text without the file name it starts with.
std::string DetailOf(const kit::FileError& e) {
  if (e.kind() == kit::FileError::Kind::NotFound) return MessageLines(MessageCode::FileNotFound).front();
  std::string_view what = e.what();
  const std::string prefix = e.fileName() + ": ";
  // The prefix is removed only when it is really there: for the file A.BMP, "A.BMP: read failed"
  // becomes "read failed". The frame's head gets the file name separately.
  if (what.substr(0, prefix.size()) == prefix) what.remove_prefix(prefix.size());
  return std::string(what);
}

}  // namespace

void ShowFatalFrame(Context& ctx, const std::string& fileName, const std::vector<std::string>& lines) {
  ctx.Clear();
  ctx.Print(FatalFrameHead(fileName));
  for (const auto& line : lines) ctx.PrintLine(line);
  ctx.WaitForEnter();
}

void RunJob(Context& ctx, const std::vector<std::string>& args, const Procedures& procedures) {
  Settings& s = ctx.settings;
  if (kit::AsksForHelp(args)) return ctx.PrintLine(kUsage);
  if (kit::AsksForVersion(args)) return ctx.PrintLine(kit::VersionLine("vexilo"));
  std::optional<std::string> commandText = ReadCommandText(ctx, args);
  // No text means there is nothing left to do: the plain return ends in kExitSuccess.
  if (!commandText) return;
  const std::string& text = *commandText;
  // The folders of the job are this run's alone, and whole again after a killed run, before
  // anything in them is read.
  auto waiting = [&ctx](const std::string& line) {
    ctx.EndLine();
    ctx.console().Notice(line);
  };
  // Destroyed as RunJob unwinds, so after an error the claims are gone before a handler in
  // RunVexilo shows its frame and waits for Enter. unique_ptr keeps each claim at one address
  // while the vector grows.
  std::vector<std::unique_ptr<kit::FolderClaim>> claims;
  auto claim = [&](const std::vector<std::string>& folders) {
    claims.push_back(std::make_unique<kit::FolderClaim>(folders, "VEXILO", waiting));
  };

  if (IsSingleFilePath(text)) {
    claim({FolderOfPath(text)});
    FileExists(text, /*optional=*/false);
    const kit::Bytes content = kit::ReadFile(text);
    std::string folder = FolderOfPath(text);
    if (!folder.empty()) s.filesFolder = folder;
    if (EndsWith(text, ".EXE"))
      return RunSingleFileJob(ctx, procedures.extractTextScreen, "Extracting a text screen from an .EXE file", text,
                              content);
    if (EndsWith(text, ".BIN"))
      return RunSingleFileJob(ctx, procedures.importTextScreen, "Importing a text screen from a .BIN file", text,
                              content);
  }
  if (EndsWith(text, "DATA.BAK")) {
    // The pictures go into BACKUP\ of the current folder.
    claim({"", "BACKUP"});
    return RestoreFromBackup(ctx, text);
  }

  ApplySwitches(ctx, text);
  claim({s.filesFolder, s.graphicsFolder});
  // Asked before SetUpEpisode, which creates the folder; afterwards the answer would no longer
  // tell a new folder from an old one. An empty name means the current folder and counts as
  // existing.
  const bool graphicsFolderExisted = s.graphicsFolder.empty() || kit::FolderExists(s.graphicsFolder);
  DetectEpisode(ctx);
  SetUpEpisode(ctx);
  // A graphics folder made just now has nothing to recover; it is locked from here on.
  if (!graphicsFolderExisted) claim({s.graphicsFolder});
  // Runs before SettlePalette so that a palette from the patch is already set when that step looks
  // for one.
  ApplyPatchFile(ctx);

  SettlePalette(ctx);
  ctx.PrintLine(s.import ? "Importing:" : "Exporting:");
  // Needs the extension SetUpEpisode stored, so it cannot move above that call.
  s.endTextName = "FINALE" + s.extension;
  if (s.import)
    RunImport(ctx, procedures);
  else
    RunExport(ctx, procedures);
}

int RunVexilo(const std::vector<std::string>& args, kit::Console& console, const Procedures& procedures) {
  // Declared outside the try block so that the handlers can still print through it.
  Context ctx(console);
  try {
    RunJob(ctx, args, procedures);
    ctx.EndLine();
    return kExitSuccess;
  } catch (const VexiloError& e) {
    ShowFatalFrame(ctx, e.fileName(), MessageLines(e.message(), e.values()));
  } catch (const RunStopped&) {
    // Nothing more is shown for a stopped run, but it leaves through the last return with
    // kExitFatal.
    ctx.EndLine();
  } catch (const NotAvailable& e) {
    ctx.EndLine();
    ctx.PrintLine(e.what());
    return kExitNotAvailable;
  } catch (const kit::FileError& e) {
    ShowFatalFrame(ctx, e.fileName(), {DetailOf(e)});
  } catch (const kit::FormatError& e) {
    ShowFatalFrame(ctx, e.fileName(), {"File is damaged: " + e.detail()});
  } catch (const std::exception& e) {
    ctx.EndLine();
    ctx.PrintLine(std::string("Vexilo stopped on an internal error: ") + e.what());
  }
  return kExitFatal;
}

}  // namespace vexilo

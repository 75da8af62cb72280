/*
 * Maps an episode number to a procedure, finds that procedure's slot in the table and runs it
 * between the shared steps of an export or import. A slot that is empty ends the run before any
 * output is started, while an episode without a slot still goes through the shared steps. An
 * export closes LIST.TXT after its procedure; an import reads that list first, lets the procedure
 * fill a job, then commits the job's files and DATA.BAK together.
 */
#include "graphics/frontend/drivers.h"

#include "graphics/base/error.h"
#include "graphics/frontend/startup.h"
#include "graphics/images/listfile.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace vexilo {

namespace {

constexpr int kLumbrixEpisode = 7;

// Returns the address of the slot, not its content, so callers can tell two cases apart: nullptr
// means the episode has nothing to run, a pointer to an empty function means the job has no code.
const ExportProcedure* ExportEntry(const Procedures& p, EpisodeProcedure procedure) {
  switch (procedure) {
    case EpisodeProcedure::LatchFiles: return &p.exportLatchFiles;
    case EpisodeProcedure::GraphicsArchive: return &p.exportGraphicsArchive;
    case EpisodeProcedure::Mx2Files: return &p.exportMx2Files;
    case EpisodeProcedure::OmbFiles: return &p.exportOmbFiles;
    case EpisodeProcedure::SinglePictureFile: return &p.exportSinglePictureFile;
    case EpisodeProcedure::FndFiles: return &p.exportFndFiles;
    case EpisodeProcedure::None: break;
  }
  return nullptr;
}

const ImportProcedure* ImportEntry(const Procedures& p, EpisodeProcedure procedure) {
  switch (procedure) {
    case EpisodeProcedure::LatchFiles: return &p.importLatchFiles;
    case EpisodeProcedure::GraphicsArchive: return &p.importGraphicsArchive;
    case EpisodeProcedure::Mx2Files: return &p.importMx2Files;
    case EpisodeProcedure::OmbFiles: return &p.importOmbFiles;
    case EpisodeProcedure::FndFiles: return &p.importFndFiles;
    // Has no import slot; ImportProcedureOf already turns it into None, so both cases end in
    // nullptr.
    case EpisodeProcedure::SinglePictureFile:
    case EpisodeProcedure::None: break;
  }
  return nullptr;
}

[[noreturn]] void Unavailable(std::string_view direction, int episode, EpisodeProcedure procedure) {
  throw NotAvailable(std::string(direction) + " episode " + std::to_string(episode) + " (" +
                     std::string(ProcedureName(procedure)) + ") is not available in this version of Vexilo.");
}

// The archive name of an archive episode.
std::string ArchiveName(const Context& ctx, EpisodeProcedure procedure) {
  if (procedure != EpisodeProcedure::GraphicsArchive) return {};
  // FileExists is called with its optional default, so a missing or zero-length LUMBRIX.EGA
  // doesn't throw but falls back to EGAGRAPH.
  if (ctx.settings.episode == kLumbrixEpisode && FileExists(ctx.settings.filesFolder + "LUMBRIX.EGA"))
    return "LUMBRIX.EGA";
  return "EGAGRAPH";
}

}  // namespace

EpisodeProcedure ExportProcedureOf(int episode) {
  switch (episode) {
    case 1: case 2: case 3: case 10:
      return EpisodeProcedure::LatchFiles;
    case 4: case 5: case 6: case 7: case 14: case 15: case 16: case 17: case 21: case 22: case 23:
      return EpisodeProcedure::GraphicsArchive;
    case 9:
      return EpisodeProcedure::Mx2Files;
    case 11:
      return EpisodeProcedure::OmbFiles;
    case 12:
      return EpisodeProcedure::SinglePictureFile;
    case 13:
      return EpisodeProcedure::FndFiles;
    default:  // 8, 18-20, and numbers no row has
      return EpisodeProcedure::None;
  }
}

EpisodeProcedure ImportProcedureOf(int episode) {
  EpisodeProcedure procedure = ExportProcedureOf(episode);
  // Episode 12 therefore imports like an episode with nothing to convert: no procedure runs, but
  // DATA.BAK is still rewritten.
  return procedure == EpisodeProcedure::SinglePictureFile ? EpisodeProcedure::None : procedure;
}

std::string_view ProcedureName(EpisodeProcedure procedure) {
  switch (procedure) {
    case EpisodeProcedure::None: return "nothing";
    case EpisodeProcedure::LatchFiles: return "latch files";
    case EpisodeProcedure::GraphicsArchive: return "graphics archive";
    case EpisodeProcedure::Mx2Files: return "MX2 files";
    case EpisodeProcedure::OmbFiles: return "OMB files";
    case EpisodeProcedure::SinglePictureFile: return "single picture file";
    case EpisodeProcedure::FndFiles: return "FND files";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "unknown";
}

void RunExport(Context& ctx, const Procedures& procedures) {
  const int episode = ctx.settings.episode;
  const EpisodeProcedure procedure = ExportProcedureOf(episode);
  const ExportProcedure* entry = ExportEntry(procedures, procedure);
  // Tested before the palette is settled and LIST.TXT is opened, so an unavailable job leaves both
  // alone.
  if (entry && !*entry) Unavailable("Exporting", episode, procedure);
  SettlePalette(ctx);

  // The pictures and LIST.TXT go into one folder of thousands of files: its listing is read
  // once, not for every name.
  kit::dos::ListingCacheScope listings;
  ExportJob job{ArchiveName(ctx, procedure), OutputFile(ctx.settings.graphicsFolder + "LIST.TXT")};
  if (entry) (*entry)(ctx, job);
  // The list gathered by the procedure is written here. Without a procedure it is empty, the
  // 0-byte LIST.TXT that RunImport accepts for such an episode.
  job.listFile.Close();
}

void RunImport(Context& ctx, const Procedures& procedures) {
  const int episode = ctx.settings.episode;
  const EpisodeProcedure procedure = ImportProcedureOf(episode);
  const ImportProcedure* entry = ImportEntry(procedures, procedure);
  if (entry && !*entry) Unavailable("Importing", episode, procedure);

  // Thousands of pictures in one folder: its listing is read once, not for every name.
  kit::dos::ListingCacheScope listings;
  // Every picture is converted; the old DATA.BAK is replaced, never read.
  const std::string dataBak = ctx.settings.graphicsFolder + "DATA.BAK";
  // The export of an episode with nothing to convert writes an empty list, which is all its
  // import needs; elsewhere an empty list counts as missing.
  const auto listSize = kit::FileSize(ctx.settings.graphicsFolder + "LIST.TXT");
  // For episode 8, which has no entry, a LIST.TXT of 0 bytes gives true and PrepareListFile is
  // skipped. A missing list gives false even there, because listSize then holds no value, and goes
  // to PrepareListFile.
  const bool nothingListed = !entry && listSize && *listSize == 0;
  std::string listText = nothingListed ? std::string() : PrepareListFile(ctx.settings.graphicsFolder);
  ImportJob job{ArchiveName(ctx, procedure), std::move(listText), ConversionCache(),
                kit::FileSet(ctx.settings.filesFolder)};
  // Takes the text from the job, as the local listText has been moved from. It must come before
  // the procedure runs, so that the cache body is started when pictures are converted.
  job.cache.StartBody(job.listText);
  if (entry) (*entry)(ctx, job);
  // Added after the procedure, when the cache holds this run's conversions. The callback refers to
  // job, which stays alive past Commit.
  job.files.AddFrom(dataBak, [&job, episode](const kit::ByteSink& sink) {
    job.cache.SerializeTo(static_cast<std::uint32_t>(episode), sink);
  });
  // An exception from the procedure skips this call, so the files gathered until then are not
  // committed.
  job.files.Commit();
}

}  // namespace vexilo

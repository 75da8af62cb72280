/*
 * Unpacks a backup by reading it whole, turning it into an in-memory list of names and contents,
 * then writing that list out.
 */
#include "graphics/frontend/restore.h"

#include "graphics/images/conversion_cache.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace vexilo {

void RestoreFromBackup(Context& ctx, std::string_view dataBakName) {
  const std::string fileName(dataBakName);
  const kit::Bytes file = kit::ReadFile(fileName);
  const std::vector<RestoredFile> files = FilesOfBackup(file, fileName);

  const std::string folder = "BACKUP\\";
  // Created only once the list exists, after every parsing error.
  kit::CreateFolder(folder);
  ctx.Print("Restoring graphics from backup...");
  kit::dos::ListingCacheScope listings;
  for (const RestoredFile& f : files) kit::WriteFile(folder + f.name, f.data);
  ctx.PrintLine("done.");
}

}  // namespace vexilo

#include "graphics/images/listfile.h"

#include "graphics/frontend/error.h"
#include "graphics/frontend/fileops.h"
#include "shared/files.h"

namespace vexilo {

std::string RepairLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string PrepareListFile(const std::string& graphicsFolder) {
  const std::string name = graphicsFolder + "LIST.TXT";
  FileExists(name, /*optional=*/false);
  std::string text = kit::ToString(kit::ReadFile(name));
  if (text.find('~') == std::string::npos) throw VexiloError(17, name);
  std::string repaired = RepairLineEnds(text);
  if (repaired != text) kit::WriteFile(name, repaired);
  return repaired;
}

}  // namespace vexilo

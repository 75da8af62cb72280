#include "mapedit/ui/editor_main.h"

#include <cstdio>

namespace qor5 {

int RunEditor(const std::vector<std::string>&) {
  std::fprintf(stderr, "QOR5 ERROR: the editor is not built yet\n");
  return 1;
}

}  // namespace qor5

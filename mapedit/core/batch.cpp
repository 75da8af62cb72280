#include "mapedit/core/batch.h"

namespace qor5 {

std::optional<int> RunBatchCommand(const std::vector<std::string>&, kit::Console&) { return std::nullopt; }

}  // namespace qor5

#pragma once
// The single-file jobs of text-mode screens: taking the screen out of a game's executable, and
// turning an edited screen file back into what the games read.

#include <span>
#include <string>

#include "graphics/base/context.h"

namespace vexilo {

// ExtractTextScreen writes PANELIX.BIN or DOS-SCREEN.BIN into the files folder;
// ConvertTextScreen writes DOS-SCREEN.BIN, or LUMBRIX.TXT and LUMBRIX.DAT. Both ask their
// question as a single key: Enter, or any other key (end of input counts as another key, so
// scripts can answer).
void ExtractTextScreen(Context& ctx, std::span<const std::uint8_t> executable, const std::string& executableName);
void ConvertTextScreen(Context& ctx, std::span<const std::uint8_t> screen);

}  // namespace vexilo

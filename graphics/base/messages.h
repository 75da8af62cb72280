#pragma once
// Vexilo's message table and the frames around its messages. Codes below 100 are fatal, codes
// from 101 up are warnings.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/base/error.h"
#include "shared/console.h"

namespace vexilo {

constexpr int kFirstWarningCode = 100;
inline bool IsWarning(MessageCode code) { return NumberOf(code) >= kFirstWarningCode; }

// Numbers in messages: a blank (or a minus sign) before them and a blank after them.
using kit::FormatNumber;

// The lines of message `code`, with its values filled in. A number missing from the table has
// no lines.
std::vector<std::string> MessageLines(MessageCode code, const MessageValues& values = {});

// The frame head: 40 stars, the title and the file name, 40 stars, an empty line; each line
// ended by "\n".
std::string FatalFrameHead(std::string_view fileName);
std::string WarningFrameHead(std::string_view fileName);

}  // namespace vexilo

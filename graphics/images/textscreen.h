#pragma once
// Text-mode loading screens: 80 x 25 cells of character and attribute (4000 bytes, the layout
// of colour text memory). Most games keep the screen as a memory image inside the executable;
// LUMBRIX draws it with a run of string-printing calls, which Vexilo reads back into a screen
// and generates anew from an edited one. The jobs that read and write the screen files are
// textscreen_jobs.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/bytes.h"

namespace vexilo {

constexpr std::size_t kScreenColumns = 80;
constexpr std::size_t kScreenRows = 25;
constexpr std::size_t kScreenBytes = kScreenColumns * kScreenRows * 2;  // 4000
constexpr std::size_t kPanelixBytes = 960;        // the short form of a header-framed screen
constexpr std::size_t kLumbrixPoolLimit = 4000;   // room for the text pool in the game
constexpr std::size_t kLumbrixCodeArea = 4723;    // room for the drawing code in the game
constexpr std::size_t kDrawingCodeScanLimit = 18000;
constexpr std::size_t kDrawingCodeGapLimit = 22;  // bytes between two strings of the code
constexpr std::size_t kDrawingStringLimit = 400;
constexpr int kLumbrixTextEpisode = 7;

// The episode (1..22) whose executable, in `filesFolder`, is `executableName`; 0 for none.
int TextScreenEpisode(std::string_view filesFolder, std::string_view executableName);

// The start of the screen data after the first memory-image header (0xFD, segment 0xB800,
// offset 0, length 4000), or nullopt when the executable holds none.
std::optional<std::size_t> FindScreenImage(std::span<const std::uint8_t> executable);
// A screen at `start` that is framed by a header of its own (its data begin with the 16-bit
// values 0x0120, 0x01B0), which a short form of 960 bytes can replace.
bool IsFramedScreen(std::span<const std::uint8_t> executable, std::size_t start);
// The 4000 bytes at `start` lie inside the executable and are closed by the end byte 0x1A.
bool IsWholeScreenImage(std::span<const std::uint8_t> executable, std::size_t start);

// The first 4000 bytes of a screen file, padded with zero cells when it is shorter.
kit::Bytes WholeScreen(std::span<const std::uint8_t> screen);

// The screen LUMBRIX's drawing code prints, read from its executable: 4000 bytes, cells the
// code never writes left zero. No "Borland" text (the data segment) or no start of the code:
// fatal ExecutableDataMissing naming `fileName`.
kit::Bytes ReadLumbrixScreen(std::span<const std::uint8_t> executable, const std::string& fileName);

// The text pool and drawing code that print `screen` (its first 4000 bytes; a shorter screen
// counts as padded with zero cells).
struct LumbrixScreenCode {
  kit::Bytes pool;          // NUL-terminated strings, each stored once
  kit::Bytes code;          // the runs' instructions, then the jump over the unused rest
  std::ptrdiff_t remaining;  // code area left before the jump; below 0 the code does not fit
};
LumbrixScreenCode MakeLumbrixScreenCode(std::span<const std::uint8_t> screen);

}  // namespace vexilo

#include "graphics/images/textscreen.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "graphics/base/error.h"
#include "graphics/base/profiles.h"
#include "shared/dosname.h"

namespace vexilo {

namespace {

constexpr std::array<std::uint8_t, 7> kMemoryImageHeader = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
constexpr std::uint8_t kEndOfImage = 0x1A;
// Data of a header-framed screen begin with the 16-bit values 0x0120, 0x01B0.
constexpr std::array<std::uint8_t, 4> kFramedScreenStart = {0x20, 0x01, 0xB0, 0x01};
// The drawing code follows a byte 0xFF of the game's code and starts by clearing SI and DI.
constexpr std::array<std::uint8_t, 4> kDrawingCodeStart = {0xFF, 0x33, 0xF6, 0x33};
constexpr std::string_view kDataSegmentMark = "Borland";
constexpr std::size_t kDataSegmentMarkOffset = 4;
constexpr int kTextScreenEpisodes = 22;

// The drawing code's instructions.
constexpr std::uint8_t kMovAl = 0xB0, kMovAx = 0xB8, kMovSi = 0xBE, kMovDi = 0xBF;
constexpr std::uint8_t kPushAx = 0x50, kPushDi = 0x57, kPushSi = 0x56, kPushCs = 0x0E;
constexpr std::uint8_t kCallNear = 0xE8, kJumpNear = 0xE9, kXor = 0x33, kAdd = 0x83;
constexpr std::uint8_t kSiSi = 0xF6, kDiDi = 0xFF, kSp = 0xC4;
// The call goes to the game's string printer, 103 bytes before the code. Its displacement
// counts from the end of the call: -105 minus the code's length up to and with the opcode.
constexpr std::int64_t kPrinterDisplacement = -105;

template <std::size_t N>
std::optional<std::size_t> Find(std::span<const std::uint8_t> data, const std::array<std::uint8_t, N>& what) {
  auto it = std::search(data.begin(), data.end(), what.begin(), what.end());
  if (it == data.end()) return std::nullopt;
  return static_cast<std::size_t>(it - data.begin());
}

std::optional<std::size_t> Find(std::span<const std::uint8_t> data, std::string_view what) {
  auto it = std::search(data.begin(), data.end(), what.begin(), what.end(),
                        [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  if (it == data.end()) return std::nullopt;
  return static_cast<std::size_t>(it - data.begin());
}

// Draws the NUL-terminated text at `address` of the data segment into the screen, starting at
// the cell of `row` and `column`. Text outside the file or the screen is left out.
void DrawString(kit::Bytes& screen, std::span<const std::uint8_t> executable, std::int64_t dataSegment,
                std::uint32_t address, std::uint32_t row, std::uint32_t column, std::uint8_t attribute) {
  std::size_t cell = 160 * std::size_t{row} + 2 * std::size_t{column};
  for (std::size_t k = 0; k < kDrawingStringLimit; ++k, cell += 2) {
    std::int64_t from = dataSegment + address + static_cast<std::int64_t>(k);
    if (from < 0 || from >= static_cast<std::int64_t>(executable.size())) return;
    std::uint8_t character = executable[static_cast<std::size_t>(from)];
    if (character == 0 || cell + 1 >= kScreenBytes) return;
    screen[cell] = character;
    screen[cell + 1] = attribute;
  }
}

}  // namespace

kit::Bytes WholeScreen(std::span<const std::uint8_t> screen) {
  kit::Bytes cells(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(std::min(screen.size(), kScreenBytes)));
  cells.resize(kScreenBytes, 0);
  return cells;
}

int TextScreenEpisode(std::string_view filesFolder, std::string_view executableName) {
  const std::string name = kit::dos::Upper(executableName);
  for (const GameProfile& row : GameProfiles()) {
    if (row.episode > kTextScreenEpisodes) break;
    if (kit::dos::Upper(std::string(filesFolder) + std::string(row.executable) + ".EXE") == name) return row.episode;
  }
  return 0;
}

std::optional<std::size_t> FindScreenImage(std::span<const std::uint8_t> executable) {
  auto header = Find(executable, kMemoryImageHeader);
  if (!header) return std::nullopt;
  return *header + kMemoryImageHeader.size();
}

bool IsFramedScreen(std::span<const std::uint8_t> executable, std::size_t start) {
  return start <= executable.size() && executable.size() - start >= kFramedScreenStart.size() &&
         std::equal(kFramedScreenStart.begin(), kFramedScreenStart.end(),
                    executable.begin() + static_cast<std::ptrdiff_t>(start));
}

bool IsWholeScreenImage(std::span<const std::uint8_t> executable, std::size_t start) {
  return start + kScreenBytes < executable.size() && executable[start + kScreenBytes] == kEndOfImage;
}

kit::Bytes ReadLumbrixScreen(std::span<const std::uint8_t> executable, const std::string& fileName) {
  auto mark = Find(executable, kDataSegmentMark);
  auto start = Find(executable, kDrawingCodeStart);
  if (!mark || !start) throw VexiloError(MessageCode::ExecutableDataMissing, fileName);
  const std::int64_t dataSegment = static_cast<std::int64_t>(*mark) - static_cast<std::int64_t>(kDataSegmentMarkOffset);

  // The scan steps over each instruction of the drawing code whole, so that an operand (an
  // attribute 0xBF, a call displacement ending in 0xBE) is never taken for an instruction;
  // any other byte is passed one at a time. The final jump ends the code: what lies behind
  // it is never run.
  const std::size_t size = executable.size();
  auto byteAt = [&](std::size_t i) { return i < size ? int{executable[i]} : -1; };
  auto wordAt = [&](std::size_t i) { return static_cast<std::uint32_t>(byteAt(i) | (byteAt(i + 1) << 8)); };
  const std::size_t end = std::min(size, *start + kDrawingCodeScanLimit);
  kit::Bytes screen(kScreenBytes, 0);
  std::uint8_t attribute = 0;
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::size_t lastString = *start;
  for (std::size_t at = *start; at < end && at - lastString <= kDrawingCodeGapLimit;) {
    const std::uint8_t op = executable[at];
    const bool hasWord = at + 2 < size;
    if (op == kMovAl && byteAt(at + 2) == kPushAx) {
      attribute = executable[at + 1];
      at += 3;
    } else if (op == kMovSi && hasWord) {
      column = wordAt(at + 1);
      at += 3;
    } else if (op == kMovDi && hasWord) {
      row = wordAt(at + 1);
      at += 3;
    } else if (op == kMovAx && byteAt(at + 3) == kPushAx && byteAt(at + 4) == kPushDi) {
      DrawString(screen, executable, dataSegment, wordAt(at + 1), row, column, attribute);
      attribute = 0;
      row = 0;
      column = 0;
      lastString = at;
      at += 5;
    } else if (op == kJumpNear) {
      break;
    } else if (op == kCallNear && hasWord) {
      at += 3;
    } else if (op == kAdd && byteAt(at + 1) == kSp) {
      at += 3;
    } else if (op == kXor && (byteAt(at + 1) == kSiSi || byteAt(at + 1) == kDiDi)) {
      at += 2;
    } else {
      at += 1;
    }
  }
  return screen;
}

LumbrixScreenCode MakeLumbrixScreenCode(std::span<const std::uint8_t> screen) {
  const kit::Bytes cells = WholeScreen(screen);
  auto attributeOf = [&](std::size_t cell) { return cells[2 * cell + 1]; };
  std::string pool;
  kit::ByteWriter code;
  auto emit = [&](std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) code.appendU8(b);
  };
  std::size_t runStart = 0;
  for (std::size_t cell = 0; cell < kScreenColumns * kScreenRows; ++cell) {
    // A run ends at the end of its row (so at the last cell) and before a change of attribute.
    bool rowEnd = cell % kScreenColumns == kScreenColumns - 1;
    if (!rowEnd && attributeOf(cell) == attributeOf(cell + 1)) continue;

    std::string text;
    for (std::size_t c = runStart; c <= cell; ++c) text += static_cast<char>(cells[2 * c]);
    text += '\0';
    // A string already in the pool, whole or as the tail of a longer one, is used from there.
    std::size_t where = pool.find(text);
    if (where == std::string::npos) {
      where = pool.size();
      pool += text;
    }

    const std::size_t position = 2 * runStart;
    const std::uint32_t column = static_cast<std::uint32_t>((position % 160) / 2);
    const std::uint32_t row = static_cast<std::uint32_t>(position / 160);
    if (runStart == 0) {
      emit({kXor, kSiSi, kXor, kDiDi});
    } else {
      emit({kAdd, kSp, 0x08});
      if (column == 0) {
        emit({kXor, kSiSi});
      } else {
        emit({kMovSi});
        code.appendU16(column);
      }
      emit({kMovDi});
      code.appendU16(row);
    }
    emit({kMovAl, attributeOf(runStart), kPushAx, kMovAx});
    // The pool is addressed 4000 bytes below its start in the data segment.
    code.appendU16(static_cast<std::uint32_t>((static_cast<std::int64_t>(where) - 4000) & 0xFFFF));
    emit({kPushAx, kPushDi, kPushSi, kPushCs, kCallNear});
    code.appendU16(static_cast<std::uint32_t>((kPrinterDisplacement - static_cast<std::int64_t>(code.size())) & 0xFFFF));
    runStart = cell + 1;
  }

  LumbrixScreenCode result{kit::ToBytes(pool), {}, 0};
  result.remaining = static_cast<std::ptrdiff_t>(kLumbrixCodeArea) - static_cast<std::ptrdiff_t>(code.size());
  if (result.remaining > 0) {
    emit({kJumpNear});
    code.appendU16(static_cast<std::uint32_t>(result.remaining));
  }
  result.code = code.take();
  return result;
}

}  // namespace vexilo

#pragma once
// The back-reference coding of the compressed map file GAMEMAPS: each plane's RLEW form is
// coded as literal words, near copies (0xA7nn + a byte distance) and far copies (0xA8nn + a
// word position). TorvicizePlane always takes the longest earlier match, the nearest among
// equal lengths, exactly as a search of every earlier position would.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "shared/bytes.h"

namespace qor5 {

// Progress of a long coding run: the progress character alternates between '+' and '-'
// (its code XOR 6) after every tenth token, and the escape key is polled at the same time.
class TorvicizeProgress {
 public:
  virtual ~TorvicizeProgress() = default;
  virtual void ShowProgress(char c) = 0;
  // True when the escape key is down; the implementation waits for its release.
  virtual bool EscapePressed() = 0;

  // Flips the character ('-' at first, so '+' is shown first) and shows it.
  void Toggle() { ShowProgress(current_ = static_cast<char>(current_ ^ 6)); }
  char current() const { return current_; }

 private:
  char current_ = '-';
};

// The token bytes for `words`, or nothing when escape was pressed. Positions are 16-bit, as
// in a far copy, so a plane has at most 65535 words; more are a std::invalid_argument.
std::optional<kit::Bytes> TorvicizePlane(std::span<const std::uint16_t> words, TorvicizeProgress* progress = nullptr);

// Decodes tokens into exactly `wordCount` words. A stream that ends early, a copy that
// reaches before the start or past the output's size, is a FormatError naming `fileName`.
std::vector<std::uint16_t> TorvicizeExpand(std::span<const std::uint8_t> tokens, std::size_t wordCount,
                                           std::string_view fileName = {});

}  // namespace qor5

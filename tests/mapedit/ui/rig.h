#pragma once
// A headless machine with private extended memory and the editor's primitives on it, plus
// helpers that read the screen back through a PNG screenshot.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/core/font.h"
#include "mapedit/platform/headless.h"
#include "mapedit/platform/png.h"
#include "mapedit/platform/screen_text.h"
#include "mapedit/platform/xms_driver.h"
#include "mapedit/ui/ui.h"

namespace qor5::test {

// The colours real adapters show, written out independently of the code under test.
constexpr std::uint32_t kEgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr std::uint32_t kCgaRgb[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

// The editor's 256-colour palette by its rules: colours 0-15 are the EGA colours, colour
// 16c + k (c = 1..15, k = 0..15) is EGA colour c at (16 - k) / 16 of its brightness, colour
// 255 is white. The adapter's DAC holds 6-bit levels (EGA's 0x55, 0xAA, 0xFF are 21, 42, 63),
// scaled here with the fraction dropped, and shows a level v as the 8-bit (v << 2) | (v >> 4).
constexpr std::uint32_t VgaRgb(int index) {
  index &= 255;
  if (index == 255) return 0xFFFFFF;
  const std::uint32_t base = kEgaRgb[index < 16 ? index : index / 16];
  const std::uint32_t level = index < 16 ? 16 : 16 - static_cast<std::uint32_t>(index % 16);
  std::uint32_t rgb = 0;
  for (int shift : {16, 8, 0}) {
    const std::uint32_t dac = ((base >> shift) & 0xFF) * 63 / 255 * level / 16;
    rgb |= ((dac << 2) | (dac >> 4)) << shift;
  }
  return rgb;
}
// Worked by hand: colour 20 is blue (42) at 12/16, level 31; colour 200 is light red (63, 21,
// 21) at 8/16, levels 31, 10, 10; colour 240 is white at 16/16.
static_assert(VgaRgb(20) == 0x00007D && VgaRgb(200) == 0x7D2828 && VgaRgb(240) == 0xFFFFFF && VgaRgb(7) == 0xAAAAAA);

// The RGB colour a pixel of colour `index` shows in the editor's video mode.
inline std::uint32_t ColourOf(int mode, int index) {
  if (mode == video_mode::kCga) return kCgaRgb[index & 3];
  if (mode == video_mode::kVga) return VgaRgb(index);
  return kEgaRgb[index & 15];
}

// The headless backend with probes: actions that run once, from inside the program's own
// polls, when the virtual clock has passed their time. A test can look at the screen while
// the program waits in a dialog.
class ProbedBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void At(std::uint64_t milliseconds, std::function<void()> probe) {
    probes_.emplace(milliseconds * 1000, std::move(probe));
  }
  void Poll(Machine& machine, std::uint64_t waitingFor) override {
    // A wait (a retrace, an idle pass) ends at the next probe at the latest, as it would at a
    // script event.
    if (waitingFor != 0 && !probes_.empty()) waitingFor = std::min(waitingFor, probes_.begin()->first);
    HeadlessBackend::Poll(machine, waitingFor);
    while (!probes_.empty() && probes_.begin()->first <= Now()) {
      auto probe = std::move(probes_.begin()->second);
      probes_.erase(probes_.begin());
      probe();
    }
  }

 private:
  std::multimap<std::uint64_t, std::function<void()>> probes_;
};

struct Rig {
  // Extended memory is private to the test unless `memory` is given (a shared one, say).
  explicit Rig(std::string_view script = {}, MemoryLayout layout = {}, std::unique_ptr<MappedXmsDriver> memory = {})
      : backend(ParseScript(script, "RIG")),
        driver(memory ? std::move(memory) : MappedXmsDriver::CreatePrivate({4096, 64})),
        machine(backend, backend.script().mouse),
        ui((machine.SetXms(driver.get()), machine), layout) {
    backend.SetIdleLimit(600000000);
  }

  // The screen as a screenshot shows it (pointer left out).
  RgbImage Shot() const {
    Frame f;
    machine.Render(f, false);
    return DecodePng(EncodePng(f));
  }

  // The characters in a row of cells, read back by matching every cell against the font
  // (paper white, ink black; '?' for a cell that is no glyph; inverse cells match too).
  std::string TextAt(int col, int row, int count) const {
    RgbImage img = Shot();
    std::string out;
    for (int c = col; c < col + count; ++c) {
      char found = '?';
      // Printable characters first, so a blank cell reads as a space.
      for (int n = 0; n < 128 && found == '?'; ++n) {
        int code = (n + 32) % 128;
        for (bool inverse : {false, true}) {
          bool match = true;
          for (int y = 0; y < 8 && match; ++y)
            for (int x = 0; x < 8 && match; ++x) {
              bool paper = (ProgramFont()[static_cast<std::size_t>(code)][static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
              if (inverse) paper = !paper;
              match = img.At(c * 8 + x, row * 8 + y) == (paper ? 0xFFFFFFu : 0u);
            }
          if (match) {
            found = static_cast<char>(code);
            break;
          }
        }
      }
      out += found;
    }
    return out;
  }

  // Whether a cell shows exactly the glyph `code`, drawn normally.
  bool CellShows(int col, int row, std::uint8_t code) const {
    RgbImage img = Shot();
    const Glyph& g = ProgramFont()[code & 0x7F];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        bool paper = (g[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
        if (img.At(col * 8 + x, row * 8 + y) != (paper ? 0xFFFFFFu : 0u)) return false;
      }
    return true;
  }

  // A text row as the script's text command reads it (drawing glyphs as '?'), trailing
  // blanks dropped; and which of its cells are inverse ('#') or not ('.').
  std::string Row(int row) const {
    std::string out;
    auto cells = ReadTextCells(machine.display(), ProgramFont());
    for (const TextCell& c : cells[static_cast<std::size_t>(row)]) out += c.ch;
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }
  std::string InverseRow(int row) const {
    std::string out;
    auto cells = ReadTextCells(machine.display(), ProgramFont());
    for (const TextCell& c : cells[static_cast<std::size_t>(row)]) out += c.inverse ? '#' : '.';
    return out;
  }

  // Polls the machine until the virtual clock reaches `microseconds`.
  void RunTo(std::uint64_t microseconds) {
    while (backend.Now() < microseconds) machine.Poll();
  }

  ProbedBackend backend;
  std::unique_ptr<MappedXmsDriver> driver;
  Machine machine;
  Ui ui;
};

// A rig on the EGA screen the editor's menus and dialogs use (40 x 25 cells, centre cell
// 19, 11), with the keyboard handler installed and the mouse initialised.
struct EgaRig : Rig {
  explicit EgaRig(std::string_view script = {}) : Rig(script) {
    ui.keyboard.InstallKeyboardHandler();
    ui.screen.SetVideoMode(video_mode::kEga);
    ui.mouse.MouseInit(video_mode::kEga);
  }
};

// "X Y" of the pixel in the middle of a character cell, for a script's move command.
inline std::string CellCentre(int col, int row) {
  return std::to_string(col * 8 + 4) + " " + std::to_string(row * 8 + 4);
}

// The rows of a screen text file a script's text command wrote, trailing blanks dropped.
inline std::vector<std::string> ScreenTextRows(const std::string& text) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string row = text.substr(at, end - at);
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    at = end + 1;
  }
  return rows;
}

// Runs `action` and returns the message of the Quit it ends with ("" when it returns).
template <typename F>
std::string QuitMessageOf(F&& action) {
  try {
    action();
  } catch (const QuitRequest& q) {
    return q.fatal() ? q.message() : std::string("<normal end>");
  }
  return "";
}

}  // namespace qor5::test

/*
 * Holds the display memory of the emulated adapter and turns it into pictures. SetMode picks the
 * layout and resets every buffer and the palette, drawing code then writes straight into the
 * buffers, and Render reads them back by the current mode into colour indexes plus a palette,
 * which FrameToArgb merges into window pixels. VisibleState copies just the bytes Render would
 * read, so a caller can tell cheaply whether a new rendering is needed. A change to what Render
 * reads in some mode therefore needs the same change in VisibleState.
 */
#include "mapedit/platform/display.h"

#include <algorithm>

#include "mapedit/platform/romfont.h"

namespace qor5 {

const std::array<std::uint32_t, 16> kEgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

const std::array<std::uint32_t, 4> kCgaColours = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

namespace {

// Takes the 8-bit channel at `shift` and drops its two low bits, giving the 0..63 range of the
// DAC: 0xAA becomes 42.
std::uint8_t SixBits(std::uint32_t rgb, int shift) { return static_cast<std::uint8_t>(((rgb >> shift) & 0xFF) >> 2); }

// 6-bit DAC value to the 8-bit value the screen shows.
std::uint32_t Widen(std::uint8_t v) {
  v &= 63;
  // Repeating the top two bits at the bottom makes 63 widen to 255 rather than 252, and undoes
  // SixBits for the EGA colours: 42 gives 168 | 2 = 0xAA.
  return static_cast<std::uint32_t>((v << 2) | (v >> 4));
}

// Spreads the 8 bits of a byte into the low bits of 8 bytes, leftmost pixel first.
struct BitSpread {
  // Entry 0xA0 is 0x10001: pixels 0 and 2 are set, in bytes 0 and 2 counted from the low end. Each
  // entry uses bit 0 of its bytes only, which leaves room to shift and OR four planes together.
  std::array<std::uint64_t, 256> table{};
  BitSpread() {
    for (int b = 0; b < 256; ++b) {
      std::uint64_t v = 0;
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) v |= std::uint64_t{1} << (8 * i);
      table[static_cast<std::size_t>(b)] = v;
    }
  }
};
const BitSpread kSpread;

}  // namespace

Display::Display()
    : b800_(kB800Size, 0), linear_(kPlaneSize, 0), dac_(768, 0) {
  for (auto& p : planes_) p.assign(kPlaneSize, 0);
  // SetMode fills the buffers without resizing them, so they must have their full size before this
  // call.
  SetMode(bios_mode::kText80);
}

bool Display::SetMode(std::uint8_t biosMode) {
  switch (biosMode) {
    case bios_mode::kText80:
    case bios_mode::kCga320:
    case bios_mode::kEga320:
    case bios_mode::kVga640:
    case bios_mode::kVga256:
      break;
    default:
      // An unknown number leaves before anything is touched: the old mode, memory and palette
      // stay.
      return false;
  }
  mode_ = biosMode;
  std::fill(b800_.begin(), b800_.end(), 0);
  for (auto& p : planes_) std::fill(p.begin(), p.end(), 0);
  std::fill(linear_.begin(), linear_.end(), 0);
  // Zeroed cells would have attribute 0, black on black; blanks with attribute 7 let characters
  // written later without an attribute show in light grey.
  if (mode_ == bios_mode::kText80) {
    for (std::size_t i = 0; i < 80 * 25; ++i) {
      b800_[2 * i] = ' ';
      b800_[2 * i + 1] = 0x07;
    }
  }
  // The default 256-colour palette: the 16 EGA colours, a grey ramp, then colour ramps.
  for (std::size_t i = 0; i < 256; ++i) {
    std::uint8_t r, g, b;
    if (i < 16) {
      r = SixBits(kEgaColours[i], 16);
      g = SixBits(kEgaColours[i], 8);
      b = SixBits(kEgaColours[i], 0);
    } else if (i < 32) {
      r = g = b = static_cast<std::uint8_t>((i - 16) * 63 / 15);
    } else {
      // The 224 entries from 32 on are eight ramps of 28 steps, one for each bright colour 8..15,
      // with the level falling from 63 to 9. Entry 61 is step 1 of the second ramp: base 0x5555FF
      // at level 61 gives 20, 20, 61.
      std::uint32_t base = kEgaColours[8 + (i - 32) / 28 % 8];
      std::uint32_t level = 63 - (i - 32) % 28 * 2;
      r = static_cast<std::uint8_t>(SixBits(base, 16) * level / 63);
      g = static_cast<std::uint8_t>(SixBits(base, 8) * level / 63);
      b = static_cast<std::uint8_t>(SixBits(base, 0) * level / 63);
    }
    dac_[3 * i] = r;
    dac_[3 * i + 1] = g;
    dac_[3 * i + 2] = b;
  }
  return true;
}

int Display::width() const {
  switch (mode_) {
    case bios_mode::kVga640:
    case bios_mode::kText80:
      return 640;
    default:
      return 320;
  }
}

int Display::height() const {
  switch (mode_) {
    case bios_mode::kVga640:
      return 480;
    default:
      return 200;
  }
}

int Display::bytesPerRow() const {
  switch (mode_) {
    case bios_mode::kCga320:
      return 80;
    case bios_mode::kEga320:
      return 40;
    case bios_mode::kVga640:
      return 80;
    case bios_mode::kVga256:
      return 320;
    default:
      return 160;
  }
}

void Display::SetDac(std::span<const std::uint8_t> rgb) {
  // A shorter span changes only the leading entries and a longer one is cut off at 768 bytes.
  std::size_t n = std::min(rgb.size(), dac_.size());
  for (std::size_t i = 0; i < n; ++i) dac_[i] = rgb[i] & 63;
}

void Display::Render(Frame& frame) const {
  frame.width = width();
  frame.height = height();
  frame.index.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  frame.palette.fill(0);
  std::uint8_t* out = frame.index.data();
  switch (mode_) {
    case bios_mode::kCga320: {
      for (int i = 0; i < 4; ++i) frame.palette[static_cast<std::size_t>(i)] = kCgaColours[static_cast<std::size_t>(i)];
      for (int y = 0; y < 200; ++y) {
        // Row 5 is odd, so it starts at 8192 + 2 * 80 = 8352. Within a byte the leftmost pixel is
        // in the top two bits: 0x1B shows colours 0, 1, 2, 3.
        const std::uint8_t* row = &b800_[static_cast<std::size_t>((y & 1) * 8192 + (y / 2) * 80)];
        for (int x = 0; x < 320; ++x) *out++ = static_cast<std::uint8_t>((row[x / 4] >> (6 - 2 * (x % 4))) & 3);
      }
      break;
    }
    case bios_mode::kEga320:
    case bios_mode::kVga640: {
      for (int i = 0; i < 16; ++i) frame.palette[static_cast<std::size_t>(i)] = kEgaColours[static_cast<std::size_t>(i)];
      std::size_t bytes = static_cast<std::size_t>(frame.width / 8) * frame.height;
      for (std::size_t i = 0; i < bytes; ++i) {
        // Plane p supplies bit p of the colour index, so a pixel set in planes 0 and 2 gets colour
        // 5. One step handles eight pixels at once, and the shifts below take them out low byte
        // first, whatever the byte order of the host.
        std::uint64_t v = kSpread.table[planes_[0][i]] | (kSpread.table[planes_[1][i]] << 1) |
                          (kSpread.table[planes_[2][i]] << 2) | (kSpread.table[planes_[3][i]] << 3);
        for (int k = 0; k < 8; ++k) *out++ = static_cast<std::uint8_t>(v >> (8 * k));
      }
      break;
    }
    case bios_mode::kVga256: {
      for (std::size_t i = 0; i < 256; ++i)
        frame.palette[i] = (Widen(dac_[3 * i]) << 16) | (Widen(dac_[3 * i + 1]) << 8) | Widen(dac_[3 * i + 2]);
      std::copy(linear_.begin(), linear_.begin() + 64000, out);
      break;
    }
    default: {  // text
      for (int i = 0; i < 16; ++i) frame.palette[static_cast<std::size_t>(i)] = kEgaColours[static_cast<std::size_t>(i)];
      for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
          std::size_t at = static_cast<std::size_t>(row * 160 + col * 2);
          const auto& glyph = kRomFont[b800_[at]];
          std::uint8_t attr = b800_[at + 1];
          // The background has three bits, so bit 7 of the attribute has no effect here: 0x1F and
          // 0x9F both show colour 15 on colour 1.
          std::uint8_t fg = attr & 15, bg = (attr >> 4) & 7;
          for (int y = 0; y < 8; ++y) {
            std::uint8_t* line = out + static_cast<std::size_t>((row * 8 + y) * 640 + col * 8);
            for (int x = 0; x < 8; ++x) line[x] = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? fg : bg;
          }
        }
      }
      break;
    }
  }
}

void Display::VisibleState(std::vector<std::uint8_t>& out) const {
  // The mode goes first, so that equal memory in two different modes never compares equal.
  // `assign` also drops what the caller's vector held before.
  out.assign(1, mode_);
  auto append = [&](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  switch (mode_) {
    case bios_mode::kCga320:
      // The last odd row ends at 8192 + 100 * 80 = 16192. The 192 bytes between the banks are
      // included although they aren't shown, so a write there makes the states differ while the
      // picture stays the same.
      append(std::span<const std::uint8_t>(b800_).first(16192));  // both banks of 100 rows
      break;
    case bios_mode::kEga320:
    case bios_mode::kVga640: {
      const std::size_t bytes = static_cast<std::size_t>(width() / 8) * static_cast<std::size_t>(height());
      for (const auto& p : planes_) append(std::span<const std::uint8_t>(p).first(bytes));
      break;
    }
    case bios_mode::kVga256:
      append(std::span<const std::uint8_t>(linear_).first(64000));
      // The other modes use constant palettes, so only this one needs its palette compared.
      append(dac_);
      break;
    default:
      append(std::span<const std::uint8_t>(b800_).first(80 * 25 * 2));
      break;
  }
}

void FrameToArgb(const Frame& frame, std::vector<std::uint32_t>& pixels) {
  pixels.resize(frame.index.size());
  for (std::size_t i = 0; i < frame.index.size(); ++i) pixels[i] = 0xFF000000u | frame.palette[frame.index[i]];
}

}  // namespace qor5

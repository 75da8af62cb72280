#include "graphics/images/bmp.h"

#include <algorithm>
#include <stdexcept>

#include "graphics/frontend/messages.h"

namespace vexilo {

namespace {
constexpr std::size_t kHeaderBytes = 54;
constexpr std::uint32_t kInfoHeaderBytes = 40;
}  // namespace

BmpLayout LayoutOfBmp(int colours, std::size_t width, std::size_t height) {
  BmpLayout l;
  l.colours = colours;
  l.width = width;
  l.height = height;
  std::size_t alignPixels = 0, pixelsPerByte = 0;
  switch (colours) {
    case 2: l.bitsPerPixel = 1, alignPixels = 32, pixelsPerByte = 8; break;
    case 16: l.bitsPerPixel = 4, alignPixels = 8, pixelsPerByte = 2; break;
    case 256: l.bitsPerPixel = 8, alignPixels = 4, pixelsPerByte = 1; break;
    default:
      throw std::invalid_argument("Bitmap error! Invalid bitmap type:" + FormatNumber(colours));
  }
  l.stride = (width + alignPixels - 1) / alignPixels * alignPixels / pixelsPerByte;
  l.pixelOffset = kHeaderBytes + 4 * static_cast<std::size_t>(colours);
  l.fileSize = l.pixelOffset + height * l.stride;
  return l;
}

BmpFile::BmpFile(OutputFile output, const BmpLayout& layout, const Palette& palette)
    : output_(std::move(output)), layout_(layout) {
  kit::ByteWriter w;
  w.appendString("BM");
  w.appendU32(static_cast<std::uint32_t>(layout.fileSize));
  w.appendU32(0);
  w.appendU32(static_cast<std::uint32_t>(layout.pixelOffset));
  w.appendU32(kInfoHeaderBytes);
  w.appendU32(static_cast<std::uint32_t>(layout.width));
  w.appendU32(static_cast<std::uint32_t>(layout.height));
  w.appendU16(1);
  w.appendU32(static_cast<std::uint32_t>(layout.bitsPerPixel));
  w.appendZeros(kHeaderBytes - w.size());
  if (layout.colours == 2) {
    w.appendBytes(std::span<const std::uint8_t>(palette.base).subspan(0, 4));
    w.appendBytes(std::span<const std::uint8_t>(palette.base).subspan(15 * 4, 4));
  } else {
    w.appendBytes(palette.base);
    if (layout.colours == 256) w.appendBytes(palette.extension);
  }
  kit::Bytes file = w.take();
  file.resize(layout.fileSize, 0);
  output_.bytes() = std::move(file);
}

std::span<std::uint8_t> BmpFile::Row(std::size_t y) {
  return std::span<std::uint8_t>(output_.bytes()).subspan(layout_.fileSize - (y + 1) * layout_.stride, layout_.stride);
}

std::span<std::uint8_t> BmpFile::PixelBlock() {
  return std::span<std::uint8_t>(output_.bytes()).subspan(layout_.pixelOffset);
}

BmpFile CreateBmp(Context& ctx, int colours, std::size_t width, std::size_t height, const std::string& name) {
  const std::string path = ctx.settings.graphicsFolder + name;
  BmpLayout layout;
  try {
    layout = LayoutOfBmp(colours, width, height);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(std::string(e.what()) + " in " + path);
  }
  // The palette is settled before any export starts; the built-in one serves callers that
  // run without a settled palette.
  const Palette palette = ctx.settings.palette ? *ctx.settings.palette : BuildPalette(std::nullopt, ctx.settings.transparency, ctx.settings.transparencyColour);
  return BmpFile(OpenForWrite(ctx, path), layout, palette);
}

}  // namespace vexilo

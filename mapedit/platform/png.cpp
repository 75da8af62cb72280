/*
 * Converts rendered frames to PNG bytes in memory and PNG bytes back to pixels through libpng.
 * EncodePng and DecodePng own the buffers and the libpng structs, while WriteRgb, ReadHeader and
 * ReadRows make the calls that may fail. A libpng error stores its text in the caller's ErrorText
 * and jumps back into the running helper, which returns false. The caller then frees the structs
 * and throws PngError with that text.
 */
#include "mapedit/platform/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "mapedit/platform/machine.h"
#include "shared/files.h"

namespace qor5 {
namespace {

// libpng reports errors by a long jump; the functions that call it hold no C++ objects with
// destructors, and the error text is kept here.
struct ErrorText {
  // The default text is what the caller throws when a step fails without an error callback, as
  // when the encoder's info struct cannot be created.
  char text[128] = "PNG error";
};

// libpng requires that this never returns. The message is copied, cut to 127 characters, before
// the jump because the caller reads it only after cleaning up.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}
// Without a callback of its own libpng would print warnings to the error stream.
void OnWarning(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

// Cursor over the input bytes; `at` never passes `size`, so the subtraction in Read cannot wrap.
struct Reader {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t at;
};

void Read(png_structp png, png_bytep data, png_size_t length) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below runs only when enough bytes are left.
  if (length > r->size - r->at) png_error(png, "PNG data ends early");
  std::memcpy(data, r->bytes + r->at, length);
  r->at += length;
}

bool WriteRgb(png_structp png, png_infop info, png_bytep* rows, int width, int height) {
  // A jump target is valid only while the function that set it is running, so each helper sets its
  // own.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, png_size_t* rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // The four conversions turn palette, grey, 16-bit and transparent pictures into plain 8-bit RGB,
  // so the decoder has one layout to unpack.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  // Must come after the conversions and before the queries: it makes the row size describe the
  // converted rows, not those in the file.
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  *rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Separate from ReadHeader because the rows can be allocated only once the size is known.
bool ReadRows(png_structp png, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Frame& frame) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width) * frame.height * 3);
  std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    // Rows lie end to end without padding: in a 320-pixel frame they start 960 bytes apart.
    rows[static_cast<std::size_t>(y)] = &rgb[static_cast<std::size_t>(y) * frame.width * 3];
    for (int x = 0; x < frame.width; ++x) {
      std::uint32_t c = frame.Rgb(x, y);
      png_bytep p = rows[static_cast<std::size_t>(y)] + x * 3;
      p[0] = static_cast<png_byte>(c >> 16);
      p[1] = static_cast<png_byte>(c >> 8);
      p[2] = static_cast<png_byte>(c);
    }
  }
  std::vector<std::uint8_t> out;
  ErrorText error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  if (!png) throw PngError("cannot start the PNG encoder");
  png_infop info = png_create_info_struct(png);
  bool ok = info != nullptr;
  if (ok) {
    png_set_write_fn(png, &out, Append, FlushNothing);
    ok = WriteRgb(png, info, rows.data(), frame.width, frame.height);
  }
  // Runs on success and failure alike, before the throw, so the structs are freed either way.
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) throw PngError(error.text);
  return out;
}

RgbImage DecodePng(std::span<const std::uint8_t> bytes) {
  // The length test comes first so that the signature check does not read past a short input.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) throw PngError("not a PNG file");
  ErrorText error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  if (!png) throw PngError("cannot start the PNG decoder");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw PngError("cannot start the PNG decoder");
  }
  // Starts at 0, signature included, because libpng reads those 8 bytes again itself.
  Reader reader{bytes.data(), bytes.size(), 0};
  png_set_read_fn(png, &reader, Read);
  png_uint_32 width = 0, height = 0;
  png_size_t rowBytes = 0;
  bool ok = ReadHeader(png, info, &width, &height, &rowBytes);
  // Checked before anything is allocated: 16384 x 16384 pixels already need 805306368 bytes. The
  // row size test guarantees three bytes for each pixel in the unpacking loop.
  if (ok && (width == 0 || height == 0 || width > 16384 || height > 16384 || rowBytes < width * 3)) {
    std::snprintf(error.text, sizeof error.text, "PNG picture of an unexpected size or layout");
    ok = false;
  }
  std::vector<std::uint8_t> data;
  std::vector<png_bytep> rows;
  if (ok) {
    data.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = &data[y * rowBytes];
    ok = ReadRows(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) throw PngError(error.text);
  RgbImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (png_uint_32 y = 0; y < height; ++y)
    for (png_uint_32 x = 0; x < width; ++x) {
      // The bytes 0x12, 0x34, 0x56 become 0x123456.
      const std::uint8_t* p = &data[y * rowBytes + x * 3];
      image.pixels[y * width + x] =
          (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    }
  return image;
}

void WriteScreenshot(const Machine& machine, const std::string& fileName, bool withPointer) {
  Frame frame;
  machine.Render(frame, withPointer);
  // Encoding finishes before WriteFile is called, so a PngError leaves the file untouched.
  kit::WriteFile(fileName, EncodePng(frame));
}

}  // namespace qor5

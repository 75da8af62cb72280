/*
 * Encodes and decodes PNG data through libpng and turns libpng's long-jump errors into PngError
 * exceptions. The libpng calls that write or read picture data sit in small helpers that set their
 * own jump point and return false on an error, and the caller throws once libpng's frames are
 * gone. In writing, a row goes from WriteRow through libpng to Append and on to the sink; in
 * reading, Read copies from bytes held in memory. A writer must be given exactly as many rows as
 * its height, then Finish, since its destructor only frees memory and does not end the file.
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
  char text[128] = "PNG error";
};

// libpng requires that an error handler does not return, hence the jump, which lands in the helper
// that set png_jmpbuf last. The message is copied first, cut to 127 characters, so that the caller
// can throw it later.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}
// Replaces libpng's default handler, which would print to stderr; decoding or encoding goes on
// after a warning.
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

struct PngWriter::State {
  ErrorText error;
  Sink sink;
  // What the sink threw: it cannot travel through libpng, which is left by its long jump.
  std::exception_ptr sinkFailure;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::uint32_t height = 0, rows = 0;
  std::size_t rowBytes = 0;
  bool failed = false;

  // Also when the writer's constructor fails half-way.
  ~State() {
    // The info pointer may still be null, when creating it was what failed.
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }

  // Call this only after a helper has returned false, when no libpng frame is left on the stack
  // for the exception to cross. The sink's own exception goes first, because the error text then
  // holds only Append's general message.
  [[noreturn]] void Fail() {
    failed = true;
    if (sinkFailure) std::rethrow_exception(sinkFailure);
    throw PngError(error.text);
  }
};

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWriter::State*>(png_get_io_ptr(png));
  // The flag lets the catch block end before png_error jumps; a jump out of the handler would skip
  // the release of the caught exception.
  bool failed = false;
  try {
    state->sink(std::span<const std::uint8_t>(data, length));
  } catch (...) {
    state->sinkFailure = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "the PNG data could not be written");
}
// A null flush callback would make libpng use its default one, which takes the io pointer for a
// FILE*.
void FlushNothing(png_structp) {}

struct Reader {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t at;
};

void Read(png_structp png, png_bytep data, png_size_t length) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // Since `at` does not pass `size`, the subtraction cannot wrap, whereas at + length could
  // overflow.
  if (length > r->size - r->at) png_error(png, "PNG data ends early");
  std::memcpy(data, r->bytes + r->at, length);
  r->at += length;
}

// A libpng reader over the bytes of a PNG file, its structures freed with it.
struct ReadSession {
  // libpng is given the addresses of `error` and `reader`, so a session must stay where it was
  // built. The picture bytes are not copied and have to outlive it.
  ErrorText error;
  Reader reader;
  png_structp png = nullptr;
  png_infop info = nullptr;

  explicit ReadSession(std::span<const std::uint8_t> bytes) : reader{bytes.data(), bytes.size(), 0} {
    // This check consumes nothing: reader.at stays 0, and libpng reads the same eight bytes again
    // as the start of the file.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) throw PngError("not a PNG file");
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (!png) throw PngError("cannot start the PNG decoder");
    info = png_create_info_struct(png);
    if (!info) {
      // A constructor that throws does not run its own destructor, so the read structure is freed
      // by hand.
      png_destroy_read_struct(&png, nullptr, nullptr);
      throw PngError("cannot start the PNG decoder");
    }
    png_set_read_fn(png, &reader, Read);
  }
  ~ReadSession() { png_destroy_read_struct(&png, &info, nullptr); }
  ReadSession(const ReadSession&) = delete;
  ReadSession& operator=(const ReadSession&) = delete;
};

// The header (with the palette, when there is one) and the compression settings.
bool StartFile(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint32_t> palette) {
  // Each helper needs its own setjmp, because a jump into a function that has already returned is
  // undefined.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, palette.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) {
    png_color colours[PNG_MAX_PALETTE_LENGTH];
    // The constructor has limited the palette to 256 entries, so it fits the array. 0x123456
    // becomes red 0x12, green 0x34, blue 0x56.
    for (std::size_t i = 0; i < palette.size(); ++i)
      colours[i] = png_color{static_cast<png_byte>(palette[i] >> 16), static_cast<png_byte>(palette[i] >> 8),
                             static_cast<png_byte>(palette[i])};
    png_set_PLTE(png, info, colours, static_cast<int>(palette.size()));
  }
  png_set_compression_level(png, 6);
  // Larger pieces of compressed data: fewer, larger writes to the sink.
  png_set_compression_buffer_size(png, 65536);
  // This already sends bytes to the sink, so a sink can be called, and can throw, while the writer
  // is being constructed.
  png_write_info(png, info);
  return true;
}

bool WriteOneRow(png_structp png, const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool EndFile(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

// Asks libpng to turn whatever the file holds into 8-bit RGB: palettes and low-depth greys are
// expanded, 16-bit samples cut to 8, alpha dropped and grey spread over three channels. The
// requests must come after png_read_info and before png_read_update_info, which recomputes the row
// size from them.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, png_size_t* rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  *rowBytes = png_get_rowbytes(png, info);
  return true;
}

// No conversions are requested here, so the depth and colour type are those stored in the file.
bool ReadLayout(png_structp png, png_infop info, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->bitDepth = png_get_bit_depth(png, info);
  layout->colourType = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) & PNG_INFO_PLTE)
    for (int i = 0; i < count; ++i)
      layout->palette.push_back(std::uint32_t{colours[i].red} << 16 | std::uint32_t{colours[i].green} << 8 |
                                colours[i].blue);
  return true;
}

bool ReadRows(png_structp png, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

}  // namespace

PngWriter::PngWriter(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> palette, Sink sink)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (width == 0 || height == 0) throw PngError("a PNG picture needs at least one pixel");
  if (palette.size() > PNG_MAX_PALETTE_LENGTH) throw PngError("a PNG palette has at most 256 colours");
  s.sink = std::move(sink);
  s.height = height;
  // A 320-pixel row takes 960 bytes in RGB and 320 with a palette.
  s.rowBytes = std::size_t{width} * (palette.empty() ? 3 : 1);
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.error, OnError, OnWarning);
  if (!s.png) throw PngError("cannot start the PNG encoder");
  s.info = png_create_info_struct(s.png);
  if (!s.info) throw PngError("cannot start the PNG encoder");
  // Must come before StartFile, which writes the header through Append. The state is on the heap,
  // so the address given to libpng stays valid.
  png_set_write_fn(s.png, &s, Append, FlushNothing);
  if (!StartFile(s.png, s.info, width, height, palette)) s.Fail();
}

PngWriter::~PngWriter() = default;

void PngWriter::WriteRow(std::span<const std::uint8_t> row) {
  State& s = *state_;
  // These three checks do not set `failed`: after a row of the wrong length, a correct one can
  // still be written.
  if (s.failed) throw PngError("the PNG writer has failed before");
  if (s.rows == s.height) throw PngError("more rows than the PNG picture has");
  if (row.size() != s.rowBytes) throw PngError("a PNG row of the wrong length");
  if (!WriteOneRow(s.png, row.data())) s.Fail();
  ++s.rows;
}

void PngWriter::Finish() {
  State& s = *state_;
  if (s.failed) throw PngError("the PNG writer has failed before");
  if (s.rows != s.height) throw PngError("the PNG picture has rows missing");
  if (!EndFile(s.png, s.info)) s.Fail();
}

std::vector<std::uint8_t> EncodePng(const Frame& frame) {
  std::vector<std::uint8_t> out;
  // The sink refers to `out`, which is declared first and so outlives the writer. A frame without
  // pixels is refused by the constructor.
  PngWriter writer(static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height), {},
                   [&out](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
  std::vector<std::uint8_t> row(static_cast<std::size_t>(frame.width) * 3);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::uint32_t c = frame.Rgb(x, y);
      row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(c >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(c);
    }
    writer.WriteRow(row);
  }
  writer.Finish();
  return out;
}

RgbImage DecodePng(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> data;
  png_uint_32 width = 0, height = 0;
  png_size_t rowBytes = 0;
  {
    ReadSession s(bytes);
    bool ok = ReadHeader(s.png, s.info, &width, &height, &rowBytes);
    // The size comes from the file, so it is limited before memory is taken: at most 16384 x 16384
    // x 3 bytes, about 805 million. The limit also keeps y * width below within 32 bits, and the
    // row check ensures three bytes for each pixel.
    if (ok && (width == 0 || height == 0 || width > 16384 || height > 16384 || rowBytes < width * 3)) {
      // Reuses libpng's text buffer, so that one throw serves both kinds of failure.
      std::snprintf(s.error.text, sizeof s.error.text, "PNG picture of an unexpected size or layout");
      ok = false;
    }
    if (ok) {
      data.resize(rowBytes * height);
      std::vector<png_bytep> rows(height);
      // The row pointers lead into `data`, which must not be resized until ReadRows is done.
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = &data[y * rowBytes];
      ok = ReadRows(s.png, rows.data());
    }
    if (!ok) throw PngError(s.error.text);
  }
  RgbImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (png_uint_32 y = 0; y < height; ++y)
    for (png_uint_32 x = 0; x < width; ++x) {
      const std::uint8_t* p = &data[y * rowBytes + x * 3];
      image.pixels[y * width + x] =
          (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    }
  return image;
}

// Reads only up to the start of the image data, so damage in the pixels goes unnoticed, and
// DecodePng's size limit does not apply.
PngLayout ReadPngLayout(std::span<const std::uint8_t> bytes) {
  ReadSession s(bytes);
  PngLayout layout;
  if (!ReadLayout(s.png, s.info, &layout)) throw PngError(s.error.text);
  return layout;
}

void WriteScreenshot(const Machine& machine, const std::string& fileName, bool withPointer) {
  Frame frame;
  machine.Render(frame, withPointer);
  // The picture is encoded completely before WriteFile is called, so an encoding error leaves the
  // file untouched.
  kit::WriteFile(fileName, EncodePng(frame));
}

}  // namespace qor5

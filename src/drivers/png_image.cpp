/*
 * Decodes PNG bytes to 8-bit RGBA and encodes RGBA pixels as an RGB PNG, both through libpng. In
 * each direction the outer function owns a state struct and the clean-up, and an inner function
 * does the libpng work behind setjmp. A libpng error reaches the handler, which stores the message
 * in the struct and jumps back into the inner function, which returns false. Success and failure
 * then leave through the same release code.
 */
#include "drivers/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "services/file_system.h"

namespace Vesk {

namespace {

// Everything the libpng calls touch lives here, in the caller's frame: the
// functions that call setjmp hold no object with a destructor, so a libpng
// error that jumps back skips nothing but plain data.
struct DecodeState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  t_PngReadBuffer input;
  uint32_t maxSide = 0;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  // Set after setjmp, but they live in the caller's frame, so the jump doesn't make their values
  // indeterminate and decodePngRgba can free them.
  uint8_t* pixels = nullptr;
  png_bytep* rows = nullptr;
  char message[160] = {};
};

void recordError(png_structp png, png_const_charp message) {
  auto* state = static_cast<DecodeState*>(png_get_error_ptr(png));
  // Copied, because libpng may build the text in a buffer that is gone after the jump; longer
  // texts are cut to 159 characters.
  std::snprintf(state->message, sizeof state->message, "%s", message != nullptr ? message : "libpng error");
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

bool decodeRows(DecodeState& s) {
  // Returns 0 when first called; an error in a libpng call below comes back here with 1.
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_read_fn(s.png, &s.input, DriverFileSystem::pngReadCallback);
  // An image wider or taller than maxSide fails in png_read_info, before pixel memory is reserved.
  png_set_user_limits(s.png, s.maxSide, s.maxSide);
  png_read_info(s.png, s.info);

  int bitDepth = 0;
  int colourType = 0;
  int interlace = 0;
  png_get_IHDR(s.png, s.info, &s.width, &s.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
  if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
  if (bitDepth == 16) png_set_strip_16(s.png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
  // Opaque alpha is added only where neither an alpha channel nor tRNS supplies one: 1-bit grey
  // becomes 8-bit grey, then RGB, then RGBA with alpha 255.
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(s.png, s.info, PNG_INFO_tRNS))
    png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(s.png);
  // Makes the info describe the converted rows; the size checks below would otherwise see the
  // file's own format.
  png_read_update_info(s.png, s.info);

  const std::size_t rowBytes = png_get_rowbytes(s.png, s.info);
  if (png_get_bit_depth(s.png, s.info) != 8 || png_get_channels(s.png, s.info) != 4 ||
      rowBytes != static_cast<std::size_t>(s.width) * 4u) {
    png_error(s.png, "image does not convert to 8-bit RGBA");
  }
  s.pixels = static_cast<uint8_t*>(std::malloc(rowBytes * s.height));
  s.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * s.height));
  if (s.pixels == nullptr || s.rows == nullptr) png_error(s.png, "out of memory");
  for (png_uint_32 row = 0; row < s.height; ++row) s.rows[row] = s.pixels + row * rowBytes;
  png_read_image(s.png, s.rows);
  // Reads to the end of the file's chunks, so an error after the last row still fails the decode.
  png_read_end(s.png, nullptr);
  return true;
}

struct EncodeState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const uint8_t* rgba = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<uint8_t>* file = nullptr;
  png_bytep* rows = nullptr;
  char message[160] = {};
};

// No exception may cross libpng's C frames: a failed growth becomes a libpng
// error once the catch block is left.
void appendBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* file = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    file->insert(file->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

void recordEncodeError(png_structp png, png_const_charp message) {
  auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message != nullptr ? message : "libpng error");
  png_longjmp(png, 1);
}

bool encodeRows(EncodeState& s) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_write_fn(s.png, s.file, appendBytes, flushNothing);
  png_set_IHDR(s.png, s.info, s.width, s.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
  png_set_filler(s.png, 0, PNG_FILLER_AFTER);  // the rows carry a fourth byte that the file does not
  // libpng takes non-const rows but copies each one before it drops the filler byte, so the
  // caller's pixels stay unchanged.
  for (png_uint_32 row = 0; row < s.height; ++row)
    s.rows[row] = const_cast<png_bytep>(s.rgba + static_cast<std::size_t>(row) * s.width * 4u);
  png_write_image(s.png, s.rows);
  png_write_end(s.png, nullptr);
  return true;
}

}  // namespace

bool decodePngRgba(const uint8_t* bytes, std::size_t length, uint32_t maxSide, t_RgbaImage& image,
                   std::string& error) {
  image = t_RgbaImage{};
  // The length test comes first because png_sig_cmp reads 8 bytes.
  if (bytes == nullptr || length < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
    error = "not a PNG file";
    return false;
  }
  // The reader's length field is an int32_t, whose largest value this is.
  if (length > 0x7FFFFFFFu) {
    error = "file too large";
    return false;
  }
  DecodeState s;
  s.input.data = bytes;
  s.input.length = static_cast<int32_t>(length);
  s.maxSide = maxSide;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, recordError, ignoreWarning);
  if (s.png != nullptr) s.info = png_create_info_struct(s.png);
  const bool created = s.info != nullptr;
  const bool decoded = created && decodeRows(s);
  png_destroy_read_struct(s.png != nullptr ? &s.png : nullptr, s.info != nullptr ? &s.info : nullptr, nullptr);
  if (decoded) {
    image.width = s.width;
    image.height = s.height;
    image.pixels.assign(s.pixels, s.pixels + static_cast<std::size_t>(s.width) * s.height * 4u);
  } else {
    error = created ? s.message : "cannot create the PNG reader";
  }
  std::free(s.pixels);
  std::free(s.rows);
  return decoded;
}

bool encodePngRgb(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& file) {
  file.clear();
  if (rgba == nullptr || width == 0 || height == 0) return false;
  EncodeState s;
  s.rgba = rgba;
  s.width = width;
  s.height = height;
  s.file = &file;
  // Allocated before the libpng structs, so a failure here has nothing to release.
  s.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (s.rows == nullptr) return false;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, recordEncodeError, ignoreWarning);
  if (s.png != nullptr) s.info = png_create_info_struct(s.png);
  const bool encoded = s.info != nullptr && encodeRows(s);
  png_destroy_write_struct(s.png != nullptr ? &s.png : nullptr, s.info != nullptr ? &s.info : nullptr);
  std::free(s.rows);
  // Bytes written before an error are dropped, so the caller gets a whole file or an empty one.
  if (!encoded) file.clear();
  return encoded;
}

}  // namespace Vesk

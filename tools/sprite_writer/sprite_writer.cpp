/*
 * Turns a text description into a binary sprite file and a PNG sheet. parseSpriteDescription cuts
 * the text into lines and tokens, and parseLine fills a SpriteSheetDescription through a
 * LineReader, which carries the position in the line and the first error. The two encoders read
 * that description independently and return their bytes as strings, an empty one from
 * encodeSheetPng meaning failure. writeSprite joins them, writing the sprite file first and then
 * the sheet unless told not to.
 */
#include "sprite_writer.h"

#include <png.h>

#include <algorithm>
#include <charconv>
#include <csetjmp>
#include <fstream>
#include <sstream>

namespace Vesk::Tools {

namespace {

// The tokens of one line, comment removed.
std::vector<std::string> tokensOf(std::string_view line) {
  // The cut falls at the first '#' even inside a word, so "walk#2" leaves the token "walk".
  const std::size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  std::istringstream in{std::string(line)};
  std::vector<std::string> tokens;
  // Extraction splits on whitespace, which includes '\r', so text with CRLF line ends gives the
  // same tokens.
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

// Reads tokens one at a time, remembering the first failure.
class LineReader {
 public:
  LineReader(const std::vector<std::string>& lineTokens, int lineNumber) : tokens(lineTokens), line(lineNumber) {}

  bool atEnd() const { return next >= tokens.size(); }
  // Needs a token to be left: the index is not checked here, so callers test atEnd first.
  const std::string& peek() const { return tokens[next]; }
  void skip() { ++next; }

  // Consumes its token even when it refuses it, but sets out only after the range check. The cast
  // keeps the value as long as low and high both fit Int.
  template <typename Int>
  bool number(Int& out, long long low, long long high, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    const std::string& token = tokens[next++];
    long long value = 0;
    const auto [end, result] = std::from_chars(token.data(), token.data() + token.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be compared too:
    // "12px" parses as 12 but stops before the 'p' and is refused.
    if (result != std::errc() || end != token.data() + token.size()) {
      return fail(std::string(what) + " \"" + token + "\" is not a whole number");
    }
    if (value < low || value > high) {
      return fail(std::string(what) + " " + token + " is outside " + std::to_string(low) + " to " +
                  std::to_string(high));
    }
    out = static_cast<Int>(value);
    return true;
  }

  bool colour(Rgba& out, const char* what) {
    for (uint8_t& channel : out) {
      if (!number(channel, 0, 255, what)) return false;
    }
    return true;
  }

  // Returns false in every case, so a caller can report and give up in one statement; a later
  // message does not replace the first.
  bool fail(const std::string& message) {
    if (error.empty()) error = "line " + std::to_string(line) + ": " + message;
    return false;
  }

  const std::string& getError() const { return error; }

 private:
  // Held by reference, so the token vector must outlive the reader.
  const std::vector<std::string>& tokens;
  std::size_t next = 1;  // after the statement's keyword
  int line;
  std::string error;
};

constexpr long long kIntLow = -2147483648LL;
constexpr long long kIntHigh = 2147483647LL;

bool parseFrame(LineReader& in, SpriteFrameDescription& frame) {
  if (!in.number(frame.durationMs, kIntLow, kIntHigh, "frame duration")) return false;
  while (!in.atEnd()) {
    // Settings may come in any order, and a repeated one overwrites the earlier values. The
    // keyword is taken off first so that number and colour start at its first value.
    const std::string keyword = in.peek();
    in.skip();
    bool ok = false;
    if (keyword == "offset") {
      ok = in.number(frame.offsetX, kIntLow, kIntHigh, "offset x") &&
           in.number(frame.offsetY, kIntLow, kIntHigh, "offset y");
    } else if (keyword == "rect") {
      ok = in.number(frame.x, kIntLow, kIntHigh, "rect x") && in.number(frame.y, kIntLow, kIntHigh, "rect y") &&
           in.number(frame.width, kIntLow, kIntHigh, "rect width") &&
           in.number(frame.height, kIntLow, kIntHigh, "rect height");
    } else if (keyword == "fill") {
      ok = in.colour(frame.fill, "fill channel");
      frame.filled = ok;
    } else {
      return in.fail("unknown frame setting \"" + keyword + "\" (offset, rect or fill)");
    }
    if (!ok) return false;
  }
  return true;
}

bool parseLine(LineReader& in, const std::string& keyword, SpriteSheetDescription& out) {
  if (keyword == "sheet") {
    return in.number(out.width, 1, kMaxSheetSide, "sheet width") &&
           in.number(out.height, 1, kMaxSheetSide, "sheet height");
  }
  if (keyword == "background") return in.colour(out.background, "background channel");
  if (keyword == "animation") {
    if (in.atEnd()) return in.fail("an animation needs a name");
    SpriteAnimationDescription animation;
    animation.name = in.peek();
    in.skip();
    // The size counts bytes. 31 leaves room for a zero byte in the 32-byte field, so the cut in
    // encodeSpriteFile does not shorten a parsed name.
    if (animation.name.size() > kMaxNameLength) {
      return in.fail("animation name \"" + animation.name + "\" is longer than 31 characters");
    }
    if (!in.atEnd()) {
      if (in.peek() != "density") return in.fail("expected \"density\" after the animation name");
      in.skip();
      if (!in.number(animation.density, 0, 255, "density")) return false;
    }
    out.animations.push_back(std::move(animation));
    return true;
  }
  if (keyword == "frame") {
    if (out.animations.empty()) return in.fail("a frame before any animation");
    // Built aside and appended only when the whole line has parsed, so a bad line adds no
    // half-read frame.
    SpriteFrameDescription frame;
    if (!parseFrame(in, frame)) return false;
    out.animations.back().frames.push_back(frame);
    return true;
  }
  if (keyword == "paint") {
    if (in.atEnd()) return in.fail("a paint needs a shape (box or disc)");
    SheetPaint paint;
    const std::string shape = in.peek();
    in.skip();
    if (shape == "box") {
      if (!in.number(paint.x, kIntLow, kIntHigh, "box x") || !in.number(paint.y, kIntLow, kIntHigh, "box y") ||
          !in.number(paint.width, 0, kMaxSheetSide, "box width") ||
          !in.number(paint.height, 0, kMaxSheetSide, "box height")) {
        return false;
      }
    } else if (shape == "disc") {
      paint.disc = true;
      if (!in.number(paint.x, kIntLow, kIntHigh, "disc x") || !in.number(paint.y, kIntLow, kIntHigh, "disc y") ||
          !in.number(paint.width, 0, kMaxSheetSide, "disc radius")) {
        return false;
      }
    } else {
      return in.fail("unknown shape \"" + shape + "\" (box or disc)");
    }
    if (!in.colour(paint.colour, "paint channel")) return false;
    out.paints.push_back(paint);
    return true;
  }
  return in.fail("unknown statement \"" + keyword + "\" (sheet, background, animation, frame or paint)");
}

// Catches surplus values after a complete statement: "sheet 128 64 5" satisfies parseLine but
// fails here on "5".
bool noMoreTokens(LineReader& in) {
  if (in.atEnd()) return true;
  return in.fail("unexpected \"" + in.peek() + "\"");
}

// Shifting, rather than copying memory, fixes the low byte first on any host: 258 becomes 2, 1, 0,
// 0.
void putU32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

// The conversion to unsigned works modulo 2^32 and so keeps the two's complement bits: -2 is
// stored as FE FF FF FF.
void putS32(std::string& out, int32_t value) { putU32(out, static_cast<uint32_t>(value)); }

void appendBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// Holds nothing with a destructor, so a libpng error may jump out of it.
bool writePng(png_structp png, png_infop info, uint32_t width, uint32_t height, png_bytep* rows, std::string* out) {
  // libpng reports an error by jumping back here, where setjmp then returns nonzero. It must
  // therefore run before the calls below; freeing png and info is left to the caller on both
  // paths.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, appendBytes, noFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // After a failed open the stream is already in a failed state and this write does nothing, so
  // the one test below covers that case too.
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file) return true;
  error = "cannot write " + path;
  return false;
}

}  // namespace

bool parseSpriteDescription(std::string_view text, SpriteSheetDescription& out, std::string& error) {
  out = SpriteSheetDescription{};
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // On a last line without a newline, end is npos and substr takes all that remains. A final
    // newline leaves the text empty, so it adds no extra line.
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    const std::vector<std::string> tokens = tokensOf(line);
    if (tokens.empty()) continue;
    LineReader in(tokens, lineNumber);
    // When a line fails, out still holds what the earlier lines set.
    if (!parseLine(in, tokens[0], out) || !noMoreTokens(in)) {
      error = in.getError();
      return false;
    }
  }
  return true;
}

std::string encodeSpriteFile(const SpriteSheetDescription& sprite) {
  // The header takes 14 bytes, each animation 37 and each frame 28, so one animation with two
  // frames gives 14 + 37 + 56 = 107 bytes.
  std::string out("VSPRT", 6);  // five letters and a zero byte
  putU32(out, 1);
  putU32(out, static_cast<uint32_t>(sprite.animations.size()));
  for (const SpriteAnimationDescription& animation : sprite.animations) {
    std::string name = animation.name.substr(0, kMaxNameLength);
    name.resize(32, '\0');
    out += name;
    putU32(out, static_cast<uint32_t>(animation.frames.size()));
    out.push_back(static_cast<char>(animation.density));
    for (const SpriteFrameDescription& frame : animation.frames) {
      for (int32_t value : {frame.durationMs, frame.offsetX, frame.offsetY, frame.x, frame.y, frame.width,
                            frame.height}) {
        putS32(out, value);
      }
    }
  }
  return out;
}

std::string encodeSheetPng(const SpriteSheetDescription& sprite) {
  // Descriptions built without the parser may hold any size; clamping keeps the buffer between one
  // pixel and 8192 x 8192 x 4 bytes.
  const uint32_t width = std::clamp<uint32_t>(sprite.width, 1, kMaxSheetSide);
  const uint32_t height = std::clamp<uint32_t>(sprite.height, 1, kMaxSheetSide);
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) std::copy(sprite.background.begin(), sprite.background.end(), &pixels[i]);
  // Paints the pixels of the box (x, y, w, h) clipped to the sheet that the
  // test keeps.
  auto paintBox = [&](int64_t x0, int64_t y0, int64_t w, int64_t h, const Rgba& colour, auto&& keeps) {
    // The edges are 64-bit because x0 + w can exceed 32 bits. A box at x -4 with width 10 covers
    // columns 0 to 5; one wholly outside, or with a negative size, gives empty loops. Pixels are
    // replaced, alpha included, not blended.
    const int64_t left = std::max<int64_t>(x0, 0);
    const int64_t top = std::max<int64_t>(y0, 0);
    const int64_t right = std::min<int64_t>(x0 + w, width);
    const int64_t bottom = std::min<int64_t>(y0 + h, height);
    for (int64_t y = top; y < bottom; ++y) {
      for (int64_t x = left; x < right; ++x) {
        if (keeps(x, y)) std::copy(colour.begin(), colour.end(), &pixels[(static_cast<std::size_t>(y) * width + x) * 4]);
      }
    }
  };
  auto everyPixel = [](int64_t, int64_t) { return true; };
  for (const SpriteAnimationDescription& animation : sprite.animations) {
    for (const SpriteFrameDescription& frame : animation.frames) {
      if (frame.filled) paintBox(frame.x, frame.y, frame.width, frame.height, frame.fill, everyPixel);
    }
  }
  for (const SheetPaint& paint : sprite.paints) {
    if (!paint.disc) {
      paintBox(paint.x, paint.y, paint.width, paint.height, paint.colour, everyPixel);
      continue;
    }
    // Pixels whose centres lie within the radius.
    const int64_t r = paint.width;
    auto inside = [&](int64_t x, int64_t y) {
      // Doubling the distances keeps the half-pixel centres in whole numbers, hence 4 * r * r.
      // With radius 2 about (16, 16), pixel (14, 14) gives 9 + 9 = 18, above 16, and stays out;
      // (14, 15) gives 9 + 1 = 10 and is painted.
      const int64_t dx = 2 * (x - paint.x) + 1;
      const int64_t dy = 2 * (y - paint.y) + 1;
      return dx * dx + dy * dy <= 4 * r * r;
    };
    paintBox(int64_t{paint.x} - r, int64_t{paint.y} - r, 2 * r, 2 * r, paint.colour, inside);
  }
  std::vector<png_bytep> rows(height);
  // The rows point into pixels, which must stay unresized until the PNG is written.
  for (uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * width * 4;

  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  // The info check comes first so that writePng never gets a null one; png is destroyed below
  // whether writing worked or not.
  const bool written = info != nullptr && writePng(png, info, width, height, rows.data(), &out);
  png_destroy_write_struct(&png, &info);
  return written ? out : std::string();
}

bool writeSprite(const SpriteSheetDescription& sprite, const std::string& basePath, bool withoutSheet,
                 std::string& error) {
  // The sprite file goes out before the sheet is encoded, so it stays on disk if the sheet then
  // fails.
  if (!writeFile(basePath + ".sdat", encodeSpriteFile(sprite), error)) return false;
  if (withoutSheet) return true;
  const std::string sheet = encodeSheetPng(sprite);
  if (sheet.empty()) {
    error = "cannot encode the sheet of " + basePath;
    return false;
  }
  return writeFile(basePath + ".png", sheet, error);
}

}  // namespace Vesk::Tools

// The font cache: each bitmap font is loaded once, by its exact name (letter
// case matters), in the resolution that suits the screen, handed to the 2-D
// drawing driver (which precomputes its glyph quads) and kept until the
// process ends. It draws and measures strings of 32-bit code points. Fonts
// live under "fonts/": "<name><suffix>.fnt" with its page "<name><suffix>_0.png",
// the suffix "_4x" when the driver's scale factor is above 2.5, "_2x" when it
// is above 1, else none; there is no fallback to a smaller suffix. Main thread
// only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "components/bitmap_font.h"
#include "core/colour.h"
#include "core/singleton.h"
#include "core/vector3.h"

// The 2-D drawing driver's scale factor (device pixels per logical point); 1
// without a driver.
float screenScaleFactor();
// "_4x", "_2x" or "" for the scale factor.
const char* fontSuffix(float scaleFactor);
// What text scales are multiplied by where fonts load in a larger size: 0.25
// with "_4x" fonts, 0.5 with "_2x" fonts, else 1.
float fontSizeFactor(float scaleFactor);

class FontManager : public Vesk::Singleton<FontManager> {
 public:
  // Makes the manager (replacing an earlier one) with no fonts, logs
  // "FontManager::initialise() OK!" and returns 0.
  static int32_t initialise();

  // The cached font, else the font loaded now: its description read (one
  // that cannot be read gives a font without glyphs, logged), its page loaded
  // and the font registered with the 2-D drawing driver (without a driver the
  // font has no page and no slot). Never null; owned by the manager and valid
  // as long as it.
  BitmapFont* getFont(const std::string& name);

  // Sets the driver up with the font's page, the colour and nearest
  // filtering, then queues the text for the current pass (the driver copies
  // it). Scale: x and y used; rotation in degrees about the pivot.
  void drawText(const std::string& font, const std::wstring& text, const Vesk::Vector3& position,
                const Vesk::Vector3& scale, const Vesk::Colour& colour, const Vesk::Vector3& pivot, float rotation);
  // Draws at once, each byte one code point taken as a signed byte (bytes
  // 0x80 to 0xFF draw nothing and do not move the pen); no UTF-8 decoding.
  void drawText(const std::string& font, const std::string& text, const Vesk::Vector3& position,
                const Vesk::Vector3& scale, const Vesk::Colour& colour, const Vesk::Vector3& pivot, float rotation);
  // (width, line height, 0) in pixels of the font, scale not applied: the
  // width sums xadvance - xoffset of the glyph of each character's low 16
  // bits.
  Vesk::Vector3 measureText(const std::string& font, const std::wstring& text);

  std::size_t getFontCount() const { return fonts.size(); }

 private:
  friend class Vesk::Singleton<FontManager>;
  FontManager() = default;

  std::map<std::string, std::unique_ptr<BitmapFont>, std::less<>> fonts;
};

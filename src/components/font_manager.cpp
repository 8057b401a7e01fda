/*
 * Caches bitmap fonts and draws or measures text with them. The free functions turn the driver's
 * scale factor into a file suffix and a matching size factor, and getFont applies the suffix when
 * it first loads a name. Both drawText overloads fetch the font, set the driver up with its page
 * and then hand the text over. The byte-string overload also serves the spline map, through the
 * callback that initialise installs.
 */
#include "components/font_manager.h"

#include "core/log.h"
#include "drivers/graphics2d_driver.h"
#include "world/spline_map.h"

namespace {

// fontSuffix and fontSizeFactor must share these limits, or text would be scaled for a font size
// that was not loaded. Both comparisons are strict: a factor of exactly 2.5 selects "_2x", exactly
// 1 selects no suffix.
constexpr float kLargeFontsAbove = 2.5f;
constexpr float kDoubleFontsAbove = 1.0f;

// The spline map's node ids, drawn while a font manager exists.
void writeText(const std::string& font, const std::string& text, const Vesk::Vector3& position,
               const Vesk::Vector3& scale, const Vesk::Colour& colour) {
  // Looked up on each call, so the callback may stay installed while no manager exists.
  if (FontManager* fonts = FontManager::getSingleton()) {
    fonts->drawText(font, text, position, scale, colour, Vesk::Vector3(), 0.0f);
  }
}

}  // namespace

float screenScaleFactor() {
  const Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  return drawing != nullptr ? drawing->getScaleFactor() : 1.0f;
}

const char* fontSuffix(float scaleFactor) {
  if (scaleFactor > kLargeFontsAbove) return "_4x";
  if (scaleFactor > kDoubleFontsAbove) return "_2x";
  return "";
}

float fontSizeFactor(float scaleFactor) {
  if (scaleFactor > kLargeFontsAbove) return 0.25f;
  if (scaleFactor > kDoubleFontsAbove) return 0.5f;
  return 1.0f;
}

int32_t FontManager::initialise() {
  create();
  Vesk::SplineMap::setTextWriter(writeText);
  Vesk::log(Vesk::LOG_DEBUG, "FontManager::initialise() OK!\n");
  return 0;
}

BitmapFont* FontManager::getFont(const std::string& name) {
  // The key is the plain name without the suffix, so a cached font keeps the resolution it was
  // loaded in even if the scale factor changes later.
  if (const auto cached = fonts.find(name); cached != fonts.end()) return cached->second.get();

  // With the name "menu" and a factor of 2, the stem is "fonts/menu_2x", giving
  // "fonts/menu_2x.fnt" and "fonts/menu_2x_0.png".
  const std::string stem = "fonts/" + name + fontSuffix(screenScaleFactor());
  auto font = std::make_unique<BitmapFont>(stem + ".fnt");
  if (Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton()) {
    font->texture = drawing->loadTexture(stem + "_0.png");
    drawing->registerFont(*font);
  }
  // Taken before the move, which leaves the local pointer null. The font itself stays put on the
  // heap as the map grows.
  BitmapFont* loaded = font.get();
  fonts.emplace(name, std::move(font));
  return loaded;
}

void FontManager::drawText(const std::string& font, const std::wstring& text, const Vesk::Vector3& position,
                           const Vesk::Vector3& scale, const Vesk::Colour& colour, const Vesk::Vector3& pivot,
                           float rotation) {
  Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  // Leaving before getFont keeps this call from caching a font that has no page.
  if (drawing == nullptr) return;
  const BitmapFont* loaded = getFont(font);
  drawing->setupTexturedQuadGX(loaded->texture, colour, Vesk::DriverGraphics2d::kFilterNearest);
  drawing->queueText(*loaded, text.c_str(), position, scale, colour, pivot, rotation);
}

void FontManager::drawText(const std::string& font, const std::string& text, const Vesk::Vector3& position,
                           const Vesk::Vector3& scale, const Vesk::Colour& colour, const Vesk::Vector3& pivot,
                           float rotation) {
  Vesk::DriverGraphics2d* drawing = Vesk::DriverGraphics2d::getSingleton();
  if (drawing == nullptr) return;
  std::wstring characters;
  characters.reserve(text.size());
  // The cast gives the same result whether plain char is signed or not: "A" stays 65, while byte
  // 0xE9 becomes -23 rather than 233.
  for (const char byte : text) characters.push_back(static_cast<wchar_t>(static_cast<signed char>(byte)));
  const BitmapFont* loaded = getFont(font);
  drawing->setupTexturedQuadGX(loaded->texture, colour, Vesk::DriverGraphics2d::kFilterNearest);
  drawing->drawText(*loaded, characters.c_str(), position, scale, colour, pivot, rotation);
}

Vesk::Vector3 FontManager::measureText(const std::string& font, const std::wstring& text) {
  const BitmapFont* loaded = getFont(font);
  float width = 0.0f;
  // Characters are summed in one run with no line breaking, so the height is one line even for
  // empty text, whose width is 0.
  for (const wchar_t character : text) width += loaded->advanceOf(character);
  return {width, loaded->lineHeight, 0.0f};
}

// What the text, text-box and text-field components need of the engine,
// which is not theirs: its language, world camera rotation and keyboard flag.
// The engine fills it in when it starts (and empties it when it stops); until
// then the unset members give: not Japanese, a camera rotation of 0, and no
// engine for the text field (which then leaves the keyboard flag and the
// status bar alone). World positions reach the screen through the entity
// (Entity::getScreenPosition); fonts and localised texts come from the
// published LocaleStrings table. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace Vesk {

struct TextServices {
  std::function<bool()> isJapanese;
  // Degrees; the engine's world camera rotation.
  std::function<float()> activeCameraRotation;
  // The engine's keyboard flag; both set means the engine exists.
  std::function<bool()> isKeyboardPortrait;
  std::function<void(bool)> setKeyboardPortrait;
};

// The installed services; borrowed, valid until the next setTextServices.
const TextServices& textServices();
void setTextServices(TextServices services);

// The services with their defaults applied.
bool isJapaneseText();
float activeCameraRotation();
bool hasKeyboardServices();

// The font to use for a named one (the locale's font for Japanese text); the
// font itself without a LocaleStrings table.
std::string localeFont(const std::string& font);
// The key's text in the selected language; without a LocaleStrings table,
// the key's "<<< Missing: KEY >>>" text.
std::string localeString(const std::string& key);

}  // namespace Vesk

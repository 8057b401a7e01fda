// What the text, text-box and text-field components need of parts that are
// not theirs: the engine's language, camera rotation and keyboard flag, and
// the localised string table. The engine fills it in when it starts (and
// empties it when it stops); until then the unset members give: not Japanese,
// a camera rotation of 0, fonts as named, every localised key missing (its
// "<<< Missing: KEY >>>" text), and no engine for the text field (which then
// leaves the keyboard flag and the status bar alone). World positions reach
// the screen through the entity (Entity::getScreenPosition). Main thread only.
#pragma once

#include <functional>
#include <string>

namespace Vesk {

struct TextServices {
  std::function<bool()> isJapanese;
  // Degrees; the engine's world camera rotation.
  std::function<float()> activeCameraRotation;
  // The font to use for a named one (the locale's font for Japanese text).
  std::function<std::string(const std::string&)> localeFont;
  // The text of a key in the selected language.
  std::function<std::string(const std::string&)> localeString;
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
std::string localeFont(const std::string& font);
std::string localeString(const std::string& key);
bool hasKeyboardServices();

}  // namespace Vesk

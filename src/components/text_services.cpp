/*
 * Keeps one process-wide TextServices record, replaced whole by setTextServices, and answers from
 * it, testing each function before the call so that an unset one gives its default. Fonts and
 * localised texts bypass the record and look up the LocaleStrings singleton at each call.
 */
#include "components/text_services.h"

#include <utility>

#include "services/locale_strings.h"

namespace Vesk {

namespace {

TextServices& installed() {
  // Built at the first call, so it is ready even for a caller running during static
  // initialisation.
  static TextServices services;
  return services;
}

}  // namespace

const TextServices& textServices() { return installed(); }

void setTextServices(TextServices services) { installed() = std::move(services); }

bool isJapaneseText() { return installed().isJapanese && installed().isJapanese(); }

float activeCameraRotation() {
  return installed().activeCameraRotation ? installed().activeCameraRotation() : 0.0f;
}

bool hasKeyboardServices() { return installed().isKeyboardPortrait && installed().setKeyboardPortrait; }

std::string localeFont(const std::string& font) {
  const LocaleStrings* strings = LocaleStrings::getSingleton();
  return strings != nullptr ? strings->getLocaleFont(font) : font;
}

std::string localeString(const std::string& key) {
  LocaleStrings* strings = LocaleStrings::getSingleton();
  return strings != nullptr ? strings->getString(key) : "<<< Missing: " + key + " >>>";
}

}  // namespace Vesk

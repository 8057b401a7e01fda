#include "components/text_services.h"

#include <utility>

namespace Vesk {

namespace {

TextServices& installed() {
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

std::string localeFont(const std::string& font) {
  return installed().localeFont ? installed().localeFont(font) : font;
}

std::string localeString(const std::string& key) {
  return installed().localeString ? installed().localeString(key) : "<<< Missing: " + key + " >>>";
}

bool hasKeyboardServices() {
  return installed().isKeyboardPortrait && installed().setKeyboardPortrait;
}

}  // namespace Vesk

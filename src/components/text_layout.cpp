#include "components/text_layout.h"

#include <algorithm>

#include "components/font_manager.h"
#include "engine/numeric.h"

namespace Vesk {

namespace {

std::vector<std::wstring> splitAt(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::wstring::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::wstring without(std::wstring text, wchar_t character) {
  text.erase(std::remove(text.begin(), text.end(), character), text.end());
  return text;
}

}  // namespace

Vector3 snapToPoints(Vector3 position) {
  if (screenScaleFactor() == 1.0f) position.floor();
  return position;
}

uint8_t alphaByte(float alpha) { return truncateClamped<uint8_t>(alpha * 255.0f); }

Colour withRenderAlpha(Colour colour, float renderAlpha) {
  if (renderAlpha != 0.0f && renderAlpha != 1.0f) colour.a = truncateClamped<uint8_t>(renderAlpha * colour.a);
  return colour;
}

std::vector<std::wstring> breakAtSpaces(const std::wstring& text, float width, const LineWidth& lineWidth) {
  if (lineWidth(text) <= width) return {text};
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  std::wstring rest = text;
  while (width < lineWidth(rest)) {
    std::wstring line = rest;
    for (std::size_t space = line.rfind(L' '); lineWidth(line) > width && space != std::wstring::npos;
         space = line.rfind(L' ')) {
      line.resize(space);
    }
    const bool usedUp = line.size() == rest.size();
    lines.push_back(std::move(line));
    if (usedUp) return lines;
    start += lines.back().size() + 1;
    rest = text.substr(start);
  }
  lines.push_back(std::move(rest));
  return lines;
}

std::vector<std::wstring> splitJapaneseLines(const std::wstring& text, bool anchoredLeft) {
  if (!anchoredLeft) return splitAt(without(text, L'~'), L';');
  if (text.find(L'~') != std::wstring::npos) return splitAt(without(text, L';'), L'~');
  return splitAt(text, L';');
}

}  // namespace Vesk

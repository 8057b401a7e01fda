#include "components/text_layout.h"

#include <algorithm>

#include "components/font_manager.h"
#include "core/numeric.h"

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

std::vector<std::wstring> breakAtSpaces(const std::wstring& text, float width, float scale,
                                        const GlyphAdvance& advance) {
  const std::size_t end = text.size();
  const auto wider = [&](float sum) { return sum * scale > width; };
  // From this index on no advance is negative or NaN, so (with a scale that is
  // not negative) a start of the rest that is too wide only gets wider when
  // it grows: the scan of a line can stop there.
  std::size_t growingFrom = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (!(advance(text[i]) >= 0.0f)) growingFrom = i + 1;
  }
  if (!(scale >= 0.0f)) growingFrom = end + 1;

  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (;;) {
    // The cuts of the rest are its spaces and its end: the line ends at the
    // last cut that fits, else at the first cut.
    std::size_t lastFitting = std::wstring::npos;
    std::size_t first = std::wstring::npos;
    float sum = 0.0f;
    for (std::size_t i = start;; ++i) {
      if (i == end || text[i] == L' ') {
        if (first == std::wstring::npos) first = i;
        if (!wider(sum)) lastFitting = i;
      }
      if (i == end) break;
      if (i >= growingFrom && wider(sum)) {
        if (first == std::wstring::npos) first = std::min(text.find(L' ', i), end);
        break;
      }
      sum += advance(text[i]);
    }
    const std::size_t cut = lastFitting != std::wstring::npos ? lastFitting : first;
    lines.push_back(text.substr(start, cut - start));
    if (cut == end) return lines;
    start = cut + 1;
  }
}

std::vector<std::wstring> splitJapaneseLines(const std::wstring& text, bool anchoredLeft) {
  if (!anchoredLeft) return splitAt(without(text, L'~'), L';');
  if (text.find(L'~') != std::wstring::npos) return splitAt(without(text, L';'), L'~');
  return splitAt(text, L';');
}

}  // namespace Vesk

// Layout rules shared by the text and text-box components: the snap of text
// positions to whole points on screens of scale factor 1, and the breaking of
// a text box's text into lines, at spaces by width or, for Japanese text, at
// the separators ";" and "~".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/vector3.h"

namespace Vesk {

// Floors each component when the screen's scale factor is exactly 1.
Vector3 snapToPoints(Vector3 position);

// A zero divisor counts as 1, so a scale, font scale or zoom of 0 never
// divides by zero.
inline float divisorOrOne(float divisor) { return divisor != 0.0f ? divisor : 1.0f; }

// A float from 0 to 1 as an alpha byte (x 255, truncated; out of range
// clamps, NaN gives 0).
uint8_t alphaByte(float alpha);
// The colour to draw with: a render alpha other than 0 and 1 scales the alpha
// byte (truncated, clamped).
Colour withRenderAlpha(Colour colour, float renderAlpha);

// How far one character moves a measured line, scale not applied.
using GlyphAdvance = std::function<float(wchar_t)>;

// Breaks at spaces, a line's width being the sum of its characters' advances
// (in order) times scale: a text that fits stays one line; otherwise each line
// is the longest start of the rest that fits (cut at its last space, the space
// dropped), and a word wider than the box stands alone on its line,
// overflowing. Leading and doubled spaces are kept where they fall, so a cut
// there gives an empty line. The work is linear in the text unless the font
// has negative advances or the scale is negative.
std::vector<std::wstring> breakAtSpaces(const std::wstring& text, float width, float scale,
                                        const GlyphAdvance& advance);

// Japanese lines. With a centred anchor every "~" is dropped and the lines
// are the pieces between ";"; otherwise a text holding "~" drops every ";"
// and splits at "~", and one without splits at ";". Empty pieces are kept.
std::vector<std::wstring> splitJapaneseLines(const std::wstring& text, bool anchoredLeft);

}  // namespace Vesk

/*
 * Tests, moves and resizes a rectangle held as two corners. The contains methods accept y growing
 * either way, while isValid and the resizing methods take the top as the larger y. The contains
 * form with outcodes also serves intersectsSegment, which compares the codes of the two ends.
 */
#include "core/rect.h"

#include <algorithm>

#include "core/maths.h"

namespace Vesk {

namespace {

bool hasCode(const Rect::Outcodes& codes, int code) { return codes[0] == code || codes[1] == code; }

// A uniform draw between the smaller and the larger of two values.
float drawBetween(float a, float b) { return randFloat(std::min(a, b), std::max(a, b)); }

}  // namespace

bool Rect::contains(const Vector3& point) const {
  const float top = topLeft.y;
  const float bottom = bottomRight.y;
  const bool insideX = topLeft.x <= point.x && point.x <= bottomRight.x;
  const bool insideY = top > bottom ? (bottom <= point.y && point.y <= top)
                                    : (top <= point.y && point.y <= bottom);
  return insideX && insideY;
}

bool Rect::contains(const Vector3& point, Outcodes& codes) const {
  codes = {kInside, kInside};
  int found = 0;
  const auto add = [&](Outcode code) {
    // Corners swapped in x can put a point both left and right, and above or below as well. The
    // third code is dropped, but still counted.
    if (found < static_cast<int>(codes.size())) codes[found] = code;
    ++found;
  };
  if (point.x < topLeft.x) add(kLeft);
  if (point.x > bottomRight.x) add(kRight);
  // Above means beyond the topLeft edge, whichever way y grows.
  if (topLeft.y > bottomRight.y) {
    if (point.y > topLeft.y) add(kAbove);
    if (point.y < bottomRight.y) add(kBelow);
  } else {
    if (point.y < topLeft.y) add(kAbove);
    if (point.y > bottomRight.y) add(kBelow);
  }
  return found == 0;
}

bool Rect::intersectsSegment(const Vector3& a, const Vector3& b) const {
  Outcodes codesA{};
  Outcodes codesB{};
  const bool insideA = contains(a, codesA);
  const bool insideB = contains(b, codesB);
  // With just one end inside, the segment must cross the border. Two ends inside carry no opposite
  // codes, so such a segment ends as false.
  if (insideA != insideB) return true;
  const bool acrossX = (hasCode(codesA, kLeft) && hasCode(codesB, kRight)) ||
                       (hasCode(codesA, kRight) && hasCode(codesB, kLeft));
  const bool acrossY = (hasCode(codesA, kAbove) && hasCode(codesB, kBelow)) ||
                       (hasCode(codesA, kBelow) && hasCode(codesB, kAbove));
  if (acrossX && !hasCode(codesA, kAbove) && !hasCode(codesB, kBelow)) return true;
  return acrossY && !hasCode(codesA, kLeft) && !hasCode(codesB, kRight);
}

// Both comparisons are strict, so a rectangle without width or height is not valid, nor is one
// with a NaN in x or y.
bool Rect::isValid() const { return topLeft.x < bottomRight.x && topLeft.y > bottomRight.y; }

void Rect::move(const Vector3& v) {
  topLeft.x += v.x;
  topLeft.y += v.y;
  bottomRight.x += v.x;
  bottomRight.y += v.y;
}

void Rect::setPosition(const Vector3& p) {
  // Taken before topLeft changes, or the size would be lost.
  const Vector3 offset = bottomRight - topLeft;
  topLeft = p;
  bottomRight = p + offset;
}

// w and h are the total growth, half on each side, so the centre stays: 0..10 extended by 4
// becomes -2..12.
void Rect::extend(float w, float h) {
  topLeft.x -= w / 2.0f;
  bottomRight.x += w / 2.0f;
  topLeft.y += h / 2.0f;
  bottomRight.y -= h / 2.0f;
}

// After growing by the size of other, testing the centre of other with contains answers whether
// the two original rectangles touch or overlap.
void Rect::extend(const Rect& other) {
  extend(other.bottomRight.x - other.topLeft.x, other.topLeft.y - other.bottomRight.y);
}

// Retracting by more than the rectangle's own size swaps its edges: 0..4 less a width of 6 becomes
// 3..1, which isValid rejects.
void Rect::retract(const Rect& other) {
  const float w = other.bottomRight.x - other.topLeft.x;
  const float h = other.topLeft.y - other.bottomRight.y;
  topLeft.x += w / 2.0f;
  bottomRight.x -= w / 2.0f;
  topLeft.y -= h / 2.0f;
  bottomRight.y += h / 2.0f;
}

void Rect::scale(float sx, float sy) {
  // Size and centre are read before any corner is written, since both depend on the old corners.
  // 0..10 scaled by 0.5 has centre 5 and becomes 2.5..7.5; a negative factor swaps the edges.
  const float w = bottomRight.x - topLeft.x;
  const float h = topLeft.y - bottomRight.y;
  const float cx = topLeft.x + w / 2.0f;
  const float cy = topLeft.y - h / 2.0f;
  topLeft.x = cx - w * sx / 2.0f;
  bottomRight.x = cx + w * sx / 2.0f;
  topLeft.y = cy + h * sy / 2.0f;
  bottomRight.y = cy - h * sy / 2.0f;
  // Flattens the rectangle to the depth of topLeft.
  bottomRight.z = topLeft.z;
}

Vector3 Rect::getCentre() const {
  const float left = topLeft.x;
  const float top = topLeft.y;
  return {left + (bottomRight.x - left) / 2.0f, top - (top - bottomRight.y) / 2.0f, topLeft.z};
}

// Takes three draws from the shared rand() sequence, in the order x, y, z, even when the corners
// share a z. Each pair is sorted first, so corners in either order work.
Vector3 Rect::getRandomPointInside() const {
  Vector3 point;
  point.x = drawBetween(topLeft.x, bottomRight.x);
  point.y = drawBetween(topLeft.y, bottomRight.y);
  point.z = drawBetween(topLeft.z, bottomRight.z);
  return point;
}

}  // namespace Vesk

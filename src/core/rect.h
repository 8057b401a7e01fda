// An axis-aligned box of two corners, topLeft then bottomRight. World y grows
// upward, so a valid box has left (topLeft.x) < right (bottomRight.x) and
// top (topLeft.y) > bottom (bottomRight.y). The z values are carried along.
#pragma once

#include <array>

#include "core/vector3.h"

namespace Vesk {

struct Rect {
  // Side codes of a point outside the box, in the order they are found.
  enum Outcode : int { kInside = 0, kLeft = 1, kAbove = 2, kRight = 3, kBelow = 4 };
  using Outcodes = std::array<int, 2>;

  Vector3 topLeft;
  Vector3 bottomRight;

  constexpr Rect() = default;
  constexpr Rect(const Vector3& topLeftCorner, const Vector3& bottomRightCorner)
      : topLeft(topLeftCorner), bottomRight(bottomRightCorner) {}
  constexpr Rect(float x1, float y1, float z1, float x2, float y2, float z2)
      : topLeft(x1, y1, z1), bottomRight(x2, y2, z2) {}

  // Inside when left <= x <= right and y lies between top and bottom,
  // inclusive, whichever of the two is larger; z is ignored.
  bool contains(const Vector3& point) const;
  // The same test, writing the side codes found: kLeft or kRight, then kAbove
  // or kBelow (measured against the box's own top and bottom, whichever way
  // up it is). Both codes start at kInside. A box whose left exceeds its right
  // can give a point three codes; only the first two are kept. True when no
  // code was found.
  bool contains(const Vector3& point, Outcodes& codes) const;

  // Decided on the side codes of the two end points alone: true when exactly
  // one end is inside, or when the ends lie on opposite sides in x (a not
  // above, b not below) or in y (a not left, b not right). Both ends inside,
  // or both on one side, give false.
  bool intersectsSegment(const Vector3& a, const Vector3& b) const;

  bool isValid() const;

  // Adds v.x and v.y to both corners; z unchanged.
  void move(const Vector3& v);
  // Moves the box so that topLeft becomes p (z included), keeping the offset
  // of bottomRight.
  void setPosition(const Vector3& p);
  // Grows by w/2 to the left and right and by h/2 up and down.
  void extend(float w, float h);
  // extend by the other box's width and height.
  void extend(const Rect& other);
  // The inverse of extend(other).
  void retract(const Rect& other);
  // Scales width and height about the centre; both z become topLeft.z.
  void scale(float sx, float sy);

  // (left + w/2, top - h/2, topLeft.z).
  Vector3 getCentre() const;
  // Three rand() draws, for x, y and z in that order, each between the two
  // corners' values of its axis.
  Vector3 getRandomPointInside() const;

  // All six coordinates equal.
  bool operator==(const Rect& other) const = default;
};

}  // namespace Vesk

// The engine's 3-D vector of 32-bit floats: positions, scales, velocities and
// zooms. World y grows upward; angles are in degrees. Operations marked "in
// place" change the vector and return it. Scripts observe the results, so each
// formula keeps its exact order of float operations.
#pragma once

#include <cmath>

namespace Vesk {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr explicit Vector3(float all) : x(all), y(all), z(all) {}
  constexpr Vector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

  // Becomes (cos a, sin a, 0).
  void fromDegrees(float degrees);

  float dot(const Vector3& v) const;
  Vector3 cross(const Vector3& v) const;
  // The z of the 3-D cross product: x * v.y - y * v.x.
  float cross2D(const Vector3& v) const;

  // In place, component-wise.
  Vector3& add(const Vector3& v);
  Vector3& subtract(const Vector3& v);
  Vector3& negate();
  Vector3& scale(float s);
  Vector3& scale(float sx, float sy, float sz);
  Vector3& scale(const Vector3& factors);

  // In place. roll turns about the z axis. pitch and yaw are not rotations:
  // they add the angle's direction (in the y-z or x-z plane) to the unit
  // vector and restore the length. rotate is roll, then pitch, then yaw.
  Vector3& roll(float degrees);
  Vector3& pitch(float degrees);
  Vector3& yaw(float degrees);
  Vector3& rotate(float rollDegrees, float pitchDegrees, float yawDegrees);

  // In place; a zero vector gives NaN components (no zero test).
  Vector3& normalize();
  float magnitude() const;
  float squaredMagnitude() const { return x * x + y * y + z * z; }
  // In place: normalises, then multiplies by length unless it is exactly 1.
  Vector3& setMagnitude(float length);

  // The component named 'x', 'y' or 'z'; any other letter reads 0 and sets
  // nothing.
  float getAxis(char axis) const;
  void setAxis(char axis, float value);

  // In place: each component floored.
  Vector3& floor();
  // In place: each component moves down to the grid of 1/n steps above its
  // floor (found by repeated float subtraction, so the grid carries that
  // rounding). n = 0 or negative floors; a grid finer than the float can show
  // leaves the component as it is.
  Vector3& snap(int n);
  // Heading in [0, 360]: (atan2(x, y) + pi) in degrees, so (0, 1) is 180,
  // (1, 0) is 270, (-1, 0) is 90 and (0, -1) is 360.
  float degrees() const;

  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  // Float comparison of each component (NaN never equals).
  bool operator==(const Vector3& v) const = default;

  // Inline: path searches and per-frame components call these in their loops.
  float getDistanceBetween(const Vector3& v) const { return std::sqrt(getSquaredDistanceBetween(v)); }
  float getSquaredDistanceBetween(const Vector3& v) const { return (*this - v).squaredMagnitude(); }
};

inline constexpr Vector3 kZeroVector{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 kUnitScale{1.0f, 1.0f, 1.0f};

}  // namespace Vesk

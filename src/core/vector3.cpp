#include "core/vector3.h"

#include <cmath>

#include "core/maths.h"

namespace Vesk {

void Vector3::fromDegrees(float degrees) {
  const float a = degrees * kDegreesToRadians;
  x = std::cos(a);
  y = std::sin(a);
  z = 0.0f;
}

float Vector3::dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }

Vector3 Vector3::cross(const Vector3& v) const {
  return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}

float Vector3::cross2D(const Vector3& v) const { return x * v.y - y * v.x; }

Vector3& Vector3::add(const Vector3& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

Vector3& Vector3::subtract(const Vector3& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

Vector3& Vector3::negate() {
  x = -x;
  y = -y;
  z = -z;
  return *this;
}

Vector3& Vector3::scale(float s) { return scale(s, s, s); }

Vector3& Vector3::scale(float sx, float sy, float sz) {
  x *= sx;
  y *= sy;
  z *= sz;
  return *this;
}

Vector3& Vector3::scale(const Vector3& factors) { return scale(factors.x, factors.y, factors.z); }

Vector3& Vector3::roll(float degrees) {
  const float a = degrees * kDegreesToRadians;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const float oldX = x;
  x = c * oldX - s * y;
  y = s * oldX + c * y;
  return *this;
}

Vector3& Vector3::pitch(float degrees) {
  const float a = degrees * kDegreesToRadians;
  const float length = magnitude();
  x = x / length;
  y = y / length + std::cos(a);
  z = z / length + std::sin(a);
  if (length != 1.0f) setMagnitude(length);
  return *this;
}

Vector3& Vector3::yaw(float degrees) {
  const float a = degrees * kDegreesToRadians;
  const float length = magnitude();
  x = x / length + std::cos(a);
  y = y / length;
  z = z / length + std::sin(a);
  if (length != 1.0f) setMagnitude(length);
  return *this;
}

Vector3& Vector3::rotate(float rollDegrees, float pitchDegrees, float yawDegrees) {
  roll(rollDegrees);
  pitch(pitchDegrees);
  return yaw(yawDegrees);
}

Vector3& Vector3::normalize() {
  const float length = magnitude();
  x /= length;
  y /= length;
  z /= length;
  return *this;
}

float Vector3::magnitude() const { return std::sqrt(squaredMagnitude()); }

Vector3& Vector3::setMagnitude(float length) {
  normalize();
  if (length != 1.0f) scale(length);
  return *this;
}

float Vector3::getAxis(char axis) const {
  switch (axis) {
    case 'x': return x;
    case 'y': return y;
    case 'z': return z;
    default: return 0.0f;
  }
}

void Vector3::setAxis(char axis, float value) {
  switch (axis) {
    case 'x': x = value; break;
    case 'y': y = value; break;
    case 'z': z = value; break;
    default: break;
  }
}

Vector3& Vector3::floor() {
  x = std::floor(x);
  y = std::floor(y);
  z = std::floor(z);
  return *this;
}

namespace {

// floor(value) + f, where f steps down from 1 by `step` while it exceeds the
// fraction. Each step moves f by at least two thirds of `step` unless the step
// is below half a unit of f, which can only happen at f = 1: then the grid is
// finer than the float and the value stays. So the loop ends for every input.
float snapComponent(float value, float step) {
  const float whole = std::floor(value);
  const float fraction = value - whole;  // NaN for infinities: no step
  float f = 1.0f;
  while (f > fraction) {
    const float next = f - step;
    if (next == f) return value;
    f = next;
  }
  return whole + f;
}

}  // namespace

Vector3& Vector3::snap(int n) {
  if (n <= 0) return floor();
  const float step = 1.0f / static_cast<float>(n);
  x = snapComponent(x, step);
  y = snapComponent(y, step);
  z = snapComponent(z, step);
  return *this;
}

float Vector3::degrees() const { return (std::atan2(x, y) + kPi) * kRadiansToDegrees; }

}  // namespace Vesk

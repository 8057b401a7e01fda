/*
 * Blends numbers, vectors and colours, with the curve chosen by function or by name. Each scalar
 * curve turns t into a factor and hands it to ease, which does the blend; vectors apply the linear
 * curve per component, and colours convert each blended channel back to a byte.
 */
#include "core/interpolation.h"

#include <cmath>

#include "core/maths.h"
#include "core/numeric.h"

namespace Vesk {

namespace {

// pi / 32, the phase that the "cos" curve starts from.
constexpr float kCosPhase = 0.09817477f;

float ease(float from, float to, float k) { return std::fma(to - from, k, from); }

// Results outside a byte wrap: 100 to 250 at t = 1.5 is 325, stored as 69.
uint8_t blendChannel(uint8_t from, uint8_t to, float t) {
  return toByteWrapped(ease(static_cast<float>(from), static_cast<float>(to), t));
}

}  // namespace

float interpolate(const float& from, const float& to, float t) { return ease(from, to, t); }

float SinInterpolate(const float& from, const float& to, float t) {
  return ease(from, to, std::sin(t * kPi * 0.5f));
}

float HalfSinInterpolate(const float& from, const float& to, float t) {
  return ease(from, to, std::sin((t + t) * 0.5f * kPi * 0.5f));
}

// The phase also carries the end past the target: from 0 to 100 the curve runs from about 0.48 to
// about 109.8.
float CosInterpolate(const float& from, const float& to, float t) {
  return ease(from, to, 1.0f - std::cos(t * kPi * 0.5f + kCosPhase));
}

// At t = 0 the logarithm is minus infinity, so the result is infinite, or NaN when from equals to.
float LogInterpolate(const float& from, const float& to, float t) {
  return ease(from, to, std::log10(t * 10.0f));
}

Vector3 interpolate(const Vector3& from, const Vector3& to, float t) {
  return {interpolate(from.x, to.x, t), interpolate(from.y, to.y, t), interpolate(from.z, to.z, t)};
}

Colour interpolate(const Colour& from, const Colour& to, float t) {
  return {blendChannel(from.r, to.r, t), blendChannel(from.g, to.g, t),
          blendChannel(from.b, to.b, t), blendChannel(from.a, to.a, t)};
}

InterpolationFunction findInterpolation(std::string_view name) {
  for (const NamedInterpolation& curve : kInterpolationNames) {
    if (curve.name == name) return curve.function;
  }
  return nullptr;
}

}  // namespace Vesk

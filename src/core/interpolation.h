// Easing curves and linear blends. A curve returns from + (to - from) * k(t),
// evaluated as one fused multiply-add; t runs from 0 to 1 and is not clamped.
// Scene and cutscene files name the curves "linear", "sin", "halfsin", "cos"
// and "log".
#pragma once

#include <array>
#include <string_view>

#include "core/colour.h"
#include "core/vector3.h"

namespace Vesk {

using InterpolationFunction = float (*)(const float& from, const float& to, float t);

// "linear": k(t) = t.
float interpolate(const float& from, const float& to, float t);
// "sin": k(t) = sin(t pi / 2).
float SinInterpolate(const float& from, const float& to, float t);
// "halfsin": k(t) = sin((t + t) / 2 * pi / 2), the same curve as "sin".
float HalfSinInterpolate(const float& from, const float& to, float t);
// "cos": k(t) = 1 - cos(t pi / 2 + pi / 32); it does not start at 0.
float CosInterpolate(const float& from, const float& to, float t);
// "log": k(t) = log10(10 t): 0 at t = 0.1, 1 at t = 1, unbounded below 0.1.
float LogInterpolate(const float& from, const float& to, float t);

// Each component through the linear curve.
Vector3 interpolate(const Vector3& from, const Vector3& to, float t);
// Each channel from + (to - from) t truncated toward zero, keeping its low 8
// bits (meant for t in [0, 1]).
Colour interpolate(const Colour& from, const Colour& to, float t);

struct NamedInterpolation {
  std::string_view name;
  InterpolationFunction function;
};

inline constexpr std::array<NamedInterpolation, 5> kInterpolationNames{{
    {"linear", interpolate},
    {"sin", SinInterpolate},
    {"halfsin", HalfSinInterpolate},
    {"cos", CosInterpolate},
    {"log", LogInterpolate},
}};

// The curve of that exact name (letter case counts); null for any other.
InterpolationFunction findInterpolation(std::string_view name);

}  // namespace Vesk

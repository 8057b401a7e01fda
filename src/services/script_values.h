// How numbers and texts cross between Lua and the engine. Lua's numbers are
// doubles in this build, but scripts keep 32-bit semantics at the border:
// every number read from a script becomes a float first (integer targets then
// truncate toward zero through the checked helpers, byte targets keep their
// low 8 bits), every number pushed is rounded through a float, and a number
// read as text is written with "%.14g" from that float. Used by the binding
// prelude and the Lua manager; inside Lua, arithmetic stays double.
#pragma once

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "core/numeric.h"

namespace Vesk::ScriptApi {

static_assert(std::numeric_limits<float>::is_iec559, "the float border assumes IEEE floats");

// The float nearest to a Lua number; beyond the float range gives infinity.
inline float narrowToFloat(lua_Number value) {
  if (std::fabs(value) > static_cast<lua_Number>(std::numeric_limits<float>::max())) {
    return std::signbit(value) ? -std::numeric_limits<float>::infinity()
                               : std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

inline void pushNumber(lua_State* state, lua_Number value) {
  lua_pushnumber(state, narrowToFloat(value));
}

// A number read from a script, already narrowed to a float. Converting it to an
// integer type truncates toward zero and clamps (NaN gives 0); to an 8-bit type
// keeps the low 8 bits of the truncated 32-bit integer (256 gives 0, -1 gives
// 255).
class ScriptNumber {
 public:
  explicit ScriptNumber(lua_Number number) : value(narrowToFloat(number)) {}

  template <typename T>
  explicit operator T() const {
    if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      return value != 0.0f;
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
      return static_cast<T>(toByteWrapped(value));
    } else {
      static_assert(std::is_integral_v<T>, "a script number converts to numbers only");
      return truncateClamped<T>(value);
    }
  }

 private:
  float value;
};

inline ScriptNumber toNumber(lua_State* state, int index, lua_Number fallback) {
  return ScriptNumber(lua_gettop(state) < std::abs(index) ? fallback : lua_tonumber(state, index));
}

// The text of the value at index: a string as it is, a number written from its
// float with "%.14g" (the number is replaced by that text on the stack, as
// lua_tostring does); null for every other value. Valid while the value stays
// on the stack.
inline const char* toText(lua_State* state, int index) {
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(state) + index + 1;
  if (lua_type(state, index) == LUA_TNUMBER) {
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", static_cast<double>(narrowToFloat(lua_tonumber(state, index))));
    lua_pushstring(state, text);
    lua_replace(state, index);
  }
  return lua_tostring(state, index);
}

}  // namespace Vesk::ScriptApi

// The helpers that the engine's own Lua texts call (an entity's delete
// script, a component's notice), as the game's scripts provide them, for the
// benchmarks that run without the demo's scripts.
#pragma once

namespace VeskBench {

inline constexpr const char* kScriptHelpers =
    "function safeCall(f, ...) if f ~= nil then return f(...) end end\n"
    "tolua.rawget = function(object, key) local peer = object and tolua.getpeer(object) "
    "return peer and rawget(peer, key) end\n";

}  // namespace VeskBench

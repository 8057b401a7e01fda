#include "bindings/engine_wrappers.h"

namespace {

// Pushes the text that the getter reads from the engine; a missing engine
// raises the property's own "invalid 'self'" text, as the generated getters do.
int pushEngineText(lua_State* state, const char* selfError, const std::string& (Vesk::Engine::*getter)() const) {
  const auto* engine = static_cast<const Vesk::Engine*>(tolua_tousertype(state, 1, nullptr));
  if (engine == nullptr) tolua_error(state, selfError, nullptr);
  const std::string& text = (engine->*getter)();
  lua_pushlstring(state, text.data(), text.size());
  return 1;
}

}  // namespace

int tolua_get_Vesk__Engine_sceneName(lua_State* state) {
  return pushEngineText(state, "invalid 'self' in accessing variable 'sceneName'", &Vesk::Engine::getSceneName);
}

int tolua_get_Vesk__Engine_lastSceneName(lua_State* state) {
  return pushEngineText(state, "invalid 'self' in accessing variable 'lastSceneName'",
                        &Vesk::Engine::getLastSceneName);
}

#include "bindings/engine_wrappers.h"

#include "services/script_objects.h"

int tolua_get_Vesk__Engine_moonSynced(lua_State* state) {
  const auto* engine = static_cast<const Vesk::Engine*>(
      Vesk::ScriptApi::checkedSelf(state, "const Vesk::Engine", "invalid 'self' in accessing variable 'moonSynced'"));
  lua_pushboolean(state, engine->isMoonSynced() ? 1 : 0);
  return 1;
}

namespace Vesk::ScriptApi {

// The engine is never a const object; only the script check treats it as one.
std::string getLanguage(const Engine* self) { return const_cast<Engine*>(self)->getLanguage(); }

}  // namespace Vesk::ScriptApi

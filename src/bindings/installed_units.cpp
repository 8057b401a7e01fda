// Installs the script API units that owners below this library register by
// name (the Lua manager, the managers, drivers and world, the engine, the
// cutscene manager) into the Lua manager's table when the program starts.
// The library's CMake keeps this file in every program that links it.
#include "bindings/bindings.h"
#include "bindings/library_guards.h"
#include "bindings/persistent_data_proxy.h"
#include "services/lua_manager.h"

namespace {

// The Lua manager's own unit, the first of every state: its classes, then
// tolua's library (which that registration opened) made safe.
int registerLuaManagerUnit(lua_State* state) {
  registerLuaManagerBindings(state);
  Vesk::ScriptApi::guardLibrary(state);
  return 1;
}

bool installUnits() {
  static constexpr struct {
    const char* name;
    Vesk::LuaManager::UnitRegistration registerFunction;
  } kUnits[] = {
      {"lua_manager", registerLuaManagerUnit},
      {"event_manager", registerEventManagerBindings},
      {"time_manager", registerTimeManagerBindings},
      {"driver_input", registerDriverInputBindings},
      {"driver_audio", registerDriverAudioBindings},
      {"driver_graphics2d", registerDriverGraphics2dBindings},
      {"character_dialog", registerCharacterDialogBindings},
      {"locale_strings", registerLocaleStringsBindings},
      {"position_manager", registerPositionManagerBindings},
      {"entity", registerEntityBindings},
      {"event_listener_manager", registerEventListenerManagerBindings},
      {"particle", registerParticleBindings},
      {"persistent_data", registerPersistentDataBindings},
      {"persistent_data_proxy", Vesk::ScriptApi::runPersistentDataProxy},
      {"engine", registerEngineUnits},
      {"cutscene", registerCutsceneBindings},
      {"cutscene_thread", registerCutsceneThreadBindings},
      {"action_instance", registerActionInstanceBindings},
      {"cutscene_action", registerCutsceneActionBindings},
      {"cutscene_alpha", registerCutsceneAlphaBindings},
      {"cutscene_animation", registerCutsceneAnimationBindings},
      {"cutscene_element", registerCutsceneElementBindings},
      {"element_instance", registerElementInstanceBindings},
      {"cutscene_movement", registerCutsceneMovementBindings},
      {"cutscene_movement_spline", registerCutsceneMovementSplineBindings},
      {"cutscene_rotate", registerCutsceneRotateBindings},
      {"cutscene_scale", registerCutsceneScaleBindings},
      {"cutscene_sound", registerCutsceneSoundBindings},
      {"cutscene_colour", registerCutsceneColourBindings},
      {"cutscene_text", registerCutsceneTextBindings},
  };
  for (const auto& unit : kUnits) Vesk::LuaManager::installUnit(unit.name, unit.registerFunction);
  return true;
}

}  // namespace

// The symbol the library's link option names, so the linker takes this file
// from the archive although no code refers to it.
extern "C" {
extern const bool vesk_installed_units;
const bool vesk_installed_units = installUnits();
}

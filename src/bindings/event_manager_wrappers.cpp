/*
 * Converts between script numbers and the 64-bit words of event records, and shields the event
 * manager from nil names, texts and records before forwarding to it.
 */
#include "bindings/event_manager_wrappers.h"

#include <bit>
#include <string_view>

#include "core/numeric.h"
#include "services/script_objects.h"
#include "services/script_values.h"

// The word is unsigned here, so one stored from -1 reads back as about 1.8e19.
void tolua_pusheventword(lua_State* state, EventWord word) { lua_pushnumber(state, static_cast<float>(word)); }

int tolua_iseventword(lua_State* state, int index, int fallback, tolua_Error* error) {
  return tolua_isnumber(state, index, fallback, error);
}

EventWord tolua_toeventword(lua_State* state, int index, lua_Number fallback) {
  // Rounding to float comes before the integer conversion, so 16777217 is stored as 16777216.
  const float value = static_cast<float>(Vesk::ScriptApi::toNumber(state, index, fallback));
  return static_cast<EventWord>(static_cast<int64_t>(Vesk::toInt32Wrapped(value)));
}

int tolua_get_Vesk__Event_PARAM_GIVEN(lua_State* state) {
  tolua_pusheventword(state, Vesk::PARAM_GIVEN);
  return 1;
}

namespace Vesk::ScriptApi {

bool releaseForCollector(lua_State* state, const Event* record) {
  if (record != nullptr && record->firing != 0) {
    lua_pushlstring(state, record->name.data(), record->name.size());
    luaL_error(state, "Vesk.Event: the record of \"%s\" is being fired and cannot be deleted",
               lua_tostring(state, -1));
  }
  // The cast selects the overload for plain pointers; without it this function would call itself
  // forever.
  return releaseForCollector(state, static_cast<const void*>(record));
}

int32_t pack_float(float value) { return std::bit_cast<int32_t>(value); }

// The pattern arrives as a float: 1065353216 gives 1.0, but one needing more than 24 significant
// bits is already rounded.
float unpack_float(float pattern) { return std::bit_cast<float>(toInt32Wrapped(pattern)); }

void emitGlobalEvent(EventManager* self, const char* name, Event* event) {
  if (name == nullptr) return;
  // Lives on this stack frame, so the record is gone once the call returns.
  Event zeroed;
  self->emitGlobalEvent(std::string_view(name), event != nullptr ? event : &zeroed);
}

void emitGlobalEvent(EventManager* self, const char* name, const char* text) {
  if (name == nullptr) return;
  self->emitGlobalEvent(std::string_view(name), std::string_view(text != nullptr ? text : ""));
}

Signal* findComponentSignal(EventManager* self, Entity* entity, const char* name) {
  if (name == nullptr) return nullptr;
  return self->findComponentSignal(entity, std::string_view(name));
}

}  // namespace Vesk::ScriptApi

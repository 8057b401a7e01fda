// Hand-written parts of the events unit (event_manager.pkg): the event-word
// conversions, the float bit-pattern helpers, the getter of PARAM_GIVEN (an
// engine constant, not a member of Vesk::Event) and the emit and lookup
// wrappers that turn a nil text into an empty one, and the record's
// deletion. Included only by the generated unit.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <cstdint>

#include "engine/event.h"
#include "engine/event_manager.h"

namespace Vesk {
class Entity;
}

// A word of Vesk::Event as scripts see it: read as the nearest float, written
// as the number truncated to a 32-bit integer with wrap-around (NaN gives 0)
// and sign-extended, so -1 stores 0xffffffffffffffff.
using EventWord = uint64_t;
void tolua_pusheventword(lua_State* state, EventWord word);
int tolua_iseventword(lua_State* state, int index, int fallback, tolua_Error* error);
EventWord tolua_toeventword(lua_State* state, int index, lua_Number fallback);

// Vesk.Event.PARAM_GIVEN, replacing the generated getter.
#define TOLUA_DISABLE_tolua_get_Vesk__Event_PARAM_GIVEN
int tolua_get_Vesk__Event_PARAM_GIVEN(lua_State* state);

// The unit's one deletion is the collector of Vesk.Event, which a script can
// also call itself (the class's ".collector", the metatable's "__gc").
#undef Mtolua_delete
#define Mtolua_delete(record) ::Vesk::ScriptApi::releaseRecord(tolua_S, record)

namespace Vesk::ScriptApi {

// Frees a script's record and detaches its userdata, so neither the collector
// nor a later call touches it again. A record that is being fired is refused
// with a Lua error (the emitter still reads it); the collector frees it after
// the fire.
void releaseRecord(lua_State* state, Event* record);

// The 32 bits of the float read as a signed integer.
int32_t pack_float(float value);
// The number truncated to a 32-bit integer (wrapping), its bits read as a float.
float unpack_float(float pattern);

// A nil name fires nothing; a nil record is sent as a zeroed one.
void emitGlobalEvent(EventManager* self, const char* name, Event* event);
// A nil text is sent as the empty text.
void emitGlobalEvent(EventManager* self, const char* name, const char* text);
// Borrowed from the event manager; null for a nil name.
Signal* findComponentSignal(EventManager* self, Entity* entity, const char* name);

}  // namespace Vesk::ScriptApi

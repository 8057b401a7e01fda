// Hand-written parts of the events unit (event_manager.pkg): the event-word
// conversions, the float bit-pattern helpers, the getter of PARAM_GIVEN (an
// engine constant, not a member of Vesk::Event) and the emit and lookup
// wrappers that turn a nil text into an empty one, and the record's
// collector. Included only by the generated unit.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <cstdint>

#include "core/event.h"
#include "services/event_manager.h"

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

namespace Vesk::ScriptApi {

// The collector's first step for a record (see script_objects.h): a record
// that is being fired is refused with a Lua error, since the emitter still
// reads it; a script can call the collector itself (".collector", "__gc").
bool releaseForCollector(lua_State* state, const Event* record);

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

// The life of script objects beside tolua's own bookkeeping: detaching the
// userdata of an object that is gone (its pointer becomes null, so a later
// call raises "invalid 'self' ..."), the mark of objects a script made with a
// constructor (the only ones tolua.takeownership hands to the collector), and
// views into an object's storage, which keep it alive and die with it. The
// functions that say "no allocation" never raise; every other may raise a Lua
// error (memory), so the engine calls them inside a protected call. Wrappers
// use the two tests below for class arguments.
#pragma once

#include <lua.hpp>

struct tolua_Error;

namespace Vesk::ScriptApi {

// Whether the value at index is nil or a tolua object whose engine object is
// gone (tolua's own nil test, which the generated units use through the
// prelude, sees only nil).
int isNilOrDetached(lua_State* state, int index, tolua_Error* error);

// A class argument taken by reference or by value that is nil or detached
// (present, but no object): raises message, a "#ferror" text, naming the
// argument and type. An absent argument is left to its default.
void refuseNullObject(lua_State* state, int index, const char* type, const char* message);

// The object of a member's wrapper: argument 1, which must be an object of
// type (or of a type derived from it; a "const " type accepts plain objects
// too) that is still attached. Tests the type before reading the object, so
// nothing else is ever taken for one. Otherwise raises text, the member's
// "invalid 'self' in function 'name'" or "invalid 'self' in accessing
// variable 'name'": as it stands for nil, a detached object, a table or no
// value (a property read on the class table), followed by the type expected
// and the one given for any other value. The only self check of every wrapper, generated
// (generator.lua) or hand-written; call it before anything with a destructor
// exists.
void* checkedSelf(lua_State* state, const char* type, const char* text);

// Nulls every userdata of the object in the state (and the views of it) and
// forgets that Lua owns it. No allocation, so it works while the heap is at
// its budget: it looks the object up in every userdata box (noted by
// registerClass) with light userdata keys, and uses only a few slots of the
// stack of the given thread of the state, which newDetachThread makes with
// room to spare.
void detachObject(lua_State* state, const void* object);
// A thread of the state for detachObject, anchored in the registry: owned by
// the state, valid while it lives. May raise (memory).
lua_State* newDetachThread(lua_State* state);
// That thread (borrowed, as above) of the state of which state is any thread,
// or state itself when it has none. Uses two free slots of the stack; no
// allocation.
lua_State* detachThreadOf(lua_State* state);

// tolua_cclass, then notes the userdata boxes it may have made or shared for
// the class (and tolua's table of what Lua owns) where detachObject finds
// them. The prelude routes the generated units' class registrations here
// (only those make boxes).
void registerClass(lua_State* state, const char* luaName, const char* name, const char* base,
                   lua_CFunction collector);

// The first step of every generated collector (generator.lua), for the
// object of the userdata at index 1: true when Lua owns it, which detaches
// the userdata, so the collector frees the object once. False for anything
// else, so a collector that a script calls itself (through ".collector" or
// "__gc") on an engine object, or again on a freed one, does nothing.
bool releaseForCollector(lua_State* state, const void* object);

// Marks the object userdata at the top of the stack as made by a script.
void markMadeByScript(lua_State* state);

// Makes the userdata at the top of the stack a view of the object userdata
// at index 1 (a field or a reference into that object's storage): the view
// keeps the object alive while it lives, and is detached with the object, so
// a read after the object is destroyed raises instead of reading freed
// memory. The generated getters of class-typed fields and the methods that
// return a reference call it; so does every hand-written wrapper that hands
// out such a view.
void registerView(lua_State* state);

// The script type name of the tolua object at index (a full userdata holding
// a pointer, with a registered class's metatable); null for anything else.
// The registry keeps the name. No allocation.
const char* objectTypeName(lua_State* state, int index);
// Whether markMadeByScript marked the userdata at index.
bool isMadeByScript(lua_State* state, int index);

// The check before a generated collector reads its argument (generator.lua),
// since scripts can call a collector themselves: raises unless argument 1 is
// an object of that type or of a type derived from it.
void checkCollected(lua_State* state, const char* type);
// Detaches the userdata at index if it still holds object, which a collector
// freed. No allocation.
void detachCollected(lua_State* state, int index, const void* object);

}  // namespace Vesk::ScriptApi

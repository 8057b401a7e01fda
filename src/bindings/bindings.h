// The script API units. Each registers its classes into a Lua state (the
// module "Vesk" and its class tables) and returns 1; running one again in the
// same state redoes the same registrations and changes nothing. The library
// installs them into the Lua manager's table by name (installed_units.cpp);
// owners register theirs by that name on every new state: the Lua manager its
// own before "onLuaLoaded", the others from their "onLuaLoaded" handlers, in
// the order the owners were created. This header needs no Lua headers.
#pragma once

struct lua_State;

int registerLuaManagerBindings(lua_State* state);
int registerEventManagerBindings(lua_State* state);
int registerTimeManagerBindings(lua_State* state);
int registerDriverInputBindings(lua_State* state);
int registerMathBindings(lua_State* state);
int registerEventInstanceBindings(lua_State* state);
int registerDriverAudioBindings(lua_State* state);
int registerDriverGraphics2dBindings(lua_State* state);
int registerSplineMapBindings(lua_State* state);
int registerConfigFileBindings(lua_State* state);
int registerCharacterDialogBindings(lua_State* state);
int registerLocaleStringsBindings(lua_State* state);
int registerPositionManagerBindings(lua_State* state);
int registerEntityBindings(lua_State* state);
int registerEventListenerManagerBindings(lua_State* state);
int registerParticleBindings(lua_State* state);
int registerPersistentDataBindings(lua_State* state);
int registerEngineBindings(lua_State* state);

// The cutscene units, registered by the cutscene manager's constructor in
// this order.
int registerCutsceneBindings(lua_State* state);
int registerCutsceneThreadBindings(lua_State* state);
int registerActionInstanceBindings(lua_State* state);
int registerCutsceneActionBindings(lua_State* state);
int registerCutsceneAlphaBindings(lua_State* state);
int registerCutsceneAnimationBindings(lua_State* state);
int registerCutsceneElementBindings(lua_State* state);
int registerElementInstanceBindings(lua_State* state);
int registerCutsceneMovementBindings(lua_State* state);
int registerCutsceneMovementSplineBindings(lua_State* state);
int registerCutsceneRotateBindings(lua_State* state);
int registerCutsceneScaleBindings(lua_State* state);
int registerCutsceneSoundBindings(lua_State* state);
int registerCutsceneColourBindings(lua_State* state);
int registerCutsceneTextBindings(lua_State* state);

// The units that the engine's "onLuaLoaded" handler registers, in its order:
// engine, maths, event instance, spline map, configuration file (those that
// exist so far). The engine registers it as one unit; so do tests that stand
// in for it.
int registerEngineUnits(lua_State* state);

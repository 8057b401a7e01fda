// When the units are registered: the Lua manager's own first, then one per
// "onLuaLoaded" listener in the order the owners were created; and running
// every unit again in the same state changes nothing.
#include <string>

#include "bindings/bindings.h"
#include "core/connection.h"
#include "core/event.h"
#include "drivers/platform_driver.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "services/time_manager.h"
#include "cutscene/script_fixture.h"

namespace {

using Vesk::EventManager;
using Vesk::LuaManager;

// An "onLuaLoaded" listener that records which units the state holds when it
// is called.
struct Recorder {
  void onLuaLoaded(void* /*data*/) {
    seen = evalSnippet(LuaManager::getSingleton()->getState(),
                       "Vesk.LuaManager ~= nil, Vesk.Event ~= nil, Vesk.EventManager ~= nil, Vesk.TimeManager ~= nil");
  }
  void listen() { connection.connect(EventManager::getSingleton()->getSignal("onLuaLoaded"), this, &Recorder::onLuaLoaded); }
  std::string seen;
  Vesk::TConnection<Recorder> connection;
};

TEST(Registration, FollowsTheOwnersCreationOrder) {
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed(host);
  Vesk::DriverPlatform::initialise();
  Vesk::EventManager::initialise();
  Recorder afterEvents;
  afterEvents.listen();
  Vesk::TimeManager::initialise();
  Recorder afterTime;
  afterTime.listen();
  ASSERT_EQ(LuaManager::initialise(), 0);

  EXPECT_EQ(afterEvents.seen, "true, true, true, false");
  EXPECT_EQ(afterTime.seen, "true, true, true, true");
  afterEvents.seen.clear();
  LuaManager::getSingleton()->resetState();  // every new state again
  EXPECT_EQ(afterEvents.seen, "true, true, true, false");

  afterEvents.connection.disconnect();
  afterTime.connection.disconnect();
  LuaManager::shutdown();
  Vesk::TimeManager::shutdown();
  EventManager::shutdown();
  Vesk::DriverPlatform::shutdown();
}

// A description of the module "Vesk" and the global table: every key with the
// type of its value, for each class table also its getters, setters and
// metatable.
constexpr const char* kSnapshot = R"(
function snapshot()
  local function keys(t)
    local list = {}
    for k, v in pairs(t) do list[#list + 1] = tostring(k) .. ':' .. type(v) end
    table.sort(list)
    return table.concat(list, ' ')
  end
  local lines = { 'globals ' .. keys(_G) }
  local names = {}
  for name in pairs(Vesk) do names[#names + 1] = name end
  table.sort(names)
  for _, name in ipairs(names) do
    local class = Vesk[name]
    if type(class) ~= 'table' then
      lines[#lines + 1] = name .. ' ' .. type(class)
    else
      lines[#lines + 1] = name .. ' ' .. keys(class)
      for _, part in ipairs({ '.get', '.set' }) do
        if rawget(class, part) then lines[#lines + 1] = '  ' .. part .. ' ' .. keys(rawget(class, part)) end
      end
      lines[#lines + 1] = '  metatable ' .. keys(getmetatable(class))
    end
  end
  return table.concat(lines, '\n')
end
)";

class RegisterTwice : public EngineScriptTest {};

// Owners register their units by name from the table the binding library
// fills: a name in it registers that unit, one nobody installed is logged and
// changes nothing.
TEST_F(RegisterTwice, UnitsAreFoundByTheirInstalledNames) {
  ASSERT_EQ(run(kSnapshot), "");
  const std::string before = eval("snapshot()");
  ASSERT_EQ(run("Vesk.TimeManager = nil"), "");
  LuaManager* lua = LuaManager::getSingleton();

  testing::internal::CaptureStdout();
  lua->registerUnit("time_manager");
  lua->registerUnit("no_such_unit");
  const std::string logged = testing::internal::GetCapturedStdout();

  EXPECT_EQ(logged, "Error: LuaManager: no script API unit \"no_such_unit\" is installed\n");
  EXPECT_EQ(eval("snapshot()"), before);
}

TEST_F(RegisterTwice, LeavesTheApiUnchanged) {
  ASSERT_EQ(run(kSnapshot), "");
  ASSERT_EQ(run("e = Vesk.Event() e.data1 = 3"), "");
  const std::string before = eval("snapshot()");
  EXPECT_NE(before.find("Event "), std::string::npos) << before;

  registerLuaManagerBindings(state());
  registerEventManagerBindings(state());
  registerTimeManagerBindings(state());
  registerEngineUnits(state());

  EXPECT_EQ(eval("snapshot()"), before);
  EXPECT_EQ(eval("e.data1, tolua.type(e), Vesk.Event:pack_float(1)"), "3, Vesk::Event, 1065353216");
  EXPECT_EQ(eval("Vesk.TimeManager:getSingleton() == Vesk.TimeManager:getSingleton()"), "true");
}

TEST_F(RegisterTwice, AnErrorInARegistrationIsReportedAndTheScriptGoesOn) {
  // A finaliser that raises runs at the first collection after its object is
  // dropped. The collector is stopped until the object is dropped and then
  // restarted with no headroom: the next allocation that checks for a
  // collection is then one of the registrations that a script's own
  // "onLuaLoaded" sets off (the emit is looked up beforehand, and its call
  // allocates nothing before it emits).
  ASSERT_EQ(run("events, record, survived = Vesk.EventManager:getSingleton(), Vesk.Event(), false\n"
                "doomed = newproxy(true)\n"
                "getmetatable(doomed).__gc = function() error('finaliser raised') end\n"
                "emit = events.emitGlobalEvent\n"
                "collectgarbage('setpause', 100) collectgarbage('collect') collectgarbage('stop')"),
            "");
  testing::internal::CaptureStdout();
  const std::string error =
      run("doomed = nil collectgarbage('restart') emit(events, 'onLuaLoaded', record) survived = true");
  const std::string logged = testing::internal::GetCapturedStdout();
  EXPECT_EQ(error, "");
  EXPECT_EQ(eval("survived"), "true");
  EXPECT_NE(logged.find("Error: LuaManager: registering the script API unit \""), std::string::npos) << logged;
  EXPECT_NE(logged.find("\" failed: snippet:3: finaliser raised"), std::string::npos) << logged;
  // The units are all there, and the signal fires again as before.
  EXPECT_EQ(eval("Vesk.Event ~= nil, Vesk.TimeManager ~= nil, Vesk.Vector3 ~= nil"), "true, true, true");
  ASSERT_EQ(run("collectgarbage('setpause', 120) events:emitGlobalEvent('onLuaLoaded', record)"), "");
  EXPECT_EQ(eval("tolua.type(record)"), "Vesk::Event");
}

}  // namespace

namespace {

class Detach : public EngineScriptTest {};

TEST_F(Detach, DestroyedObjectsRaiseInvalidSelf) {
  ASSERT_EQ(run("t = Vesk.TimeManager:getSingleton() e = Vesk.Event()"), "");
  Vesk::TimeManager::shutdown();
  EXPECT_EQ(eval("t:getTimeScale()"), "error: invalid 'self' in function 'getTimeScale'");
  EXPECT_EQ(eval("Vesk.TimeManager:getSingleton()"), "nil");

  // An object the script owned, destroyed by the engine: the collector leaves
  // it alone afterwards.
  lua_getglobal(state(), "e");
  auto* event = *static_cast<Vesk::Event**>(lua_touserdata(state(), -1));
  lua_pop(state(), 1);
  LuaManager::getSingleton()->detachObject(event);
  delete event;
  EXPECT_EQ(eval("e.data1"), "error: invalid 'self' in accessing variable 'data1'");
  EXPECT_EQ(run("e = nil collectgarbage()"), "");
}

}  // namespace

namespace {

// Every script API unit, the engine's and the cutscene manager's.
int (*const kEveryUnit[])(lua_State*) = {
    registerLuaManagerBindings,        registerEventManagerBindings,        registerTimeManagerBindings,
    registerDriverInputBindings,       registerMathBindings,                registerEventInstanceBindings,
    registerDriverAudioBindings,       registerDriverGraphics2dBindings,    registerSplineMapBindings,
    registerConfigFileBindings,        registerCharacterDialogBindings,     registerLocaleStringsBindings,
    registerPositionManagerBindings,   registerEntityBindings,              registerEventListenerManagerBindings,
    registerParticleBindings,          registerPersistentDataBindings,      registerEngineBindings,
    registerCutsceneBindings,          registerCutsceneThreadBindings,      registerActionInstanceBindings,
    registerCutsceneActionBindings,    registerCutsceneAlphaBindings,       registerCutsceneAnimationBindings,
    registerCutsceneElementBindings,   registerElementInstanceBindings,     registerCutsceneMovementBindings,
    registerCutsceneMovementSplineBindings, registerCutsceneRotateBindings, registerCutsceneScaleBindings,
    registerCutsceneSoundBindings,     registerCutsceneColourBindings,      registerCutsceneTextBindings,
};

class DetachEverywhere : public EngineScriptTest {};

// Detaching looks only in the boxes that class registrations noted: an object
// pushed as any class of any unit is reached, the units registered after an
// earlier detach too.
TEST_F(DetachEverywhere, ReachesTheBoxOfEveryRegisteredClass) {
  lua_State* state = this->state();
  static int earlier = 0;
  LuaManager::getSingleton()->detachObject(&earlier);  // finds the engine units' boxes
  for (int (*unit)(lua_State*) : kEveryUnit) unit(state);
  // A userdata of one stand-in object in the box of every class metatable,
  // each also kept in a table (the boxes hold their values weakly).
  static int object = 0;
  lua_newtable(state);
  const int held = lua_gettop(state);
  int count = 0;
  lua_pushnil(state);
  while (lua_next(state, LUA_REGISTRYINDEX) != 0) {
    if (lua_istable(state, -1)) {
      lua_pushliteral(state, "tolua_ubox");
      lua_rawget(state, -2);
      bool fresh = false;  // a box that classes share gets one
      if (lua_istable(state, -1)) {
        lua_pushlightuserdata(state, &object);
        lua_rawget(state, -2);
        fresh = lua_isnil(state, -1);
        lua_pop(state, 1);
      }
      if (fresh) {
        lua_pushlightuserdata(state, &object);
        *static_cast<void**>(lua_newuserdata(state, sizeof(void*))) = &object;
        lua_pushvalue(state, -1);
        lua_rawseti(state, held, ++count);
        lua_rawset(state, -3);
      }
      lua_pop(state, 1);
    }
    lua_pop(state, 1);
  }
  ASSERT_GT(count, 20) << "the units register their classes";

  LuaManager::getSingleton()->detachObject(&object);
  int attached = 0;
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(state, held, i);
    if (*static_cast<void**>(lua_touserdata(state, -1)) != nullptr) ++attached;
    lua_pop(state, 1);
  }
  lua_settop(state, held - 1);
  EXPECT_EQ(attached, 0) << "of " << count << " boxes";
}

}  // namespace

namespace {

// Calls every property accessor of every class that the units register (found
// from the global table down, modules included) with an object of another
// class and with a number, each under pcall. Returns the number of classes,
// the accessors called, the calls that did not raise "invalid 'self' in
// accessing variable '<name>'", and the getters that answer with no object at
// all (static variables), which are not called so.
constexpr const char* kAccessorCheck = R"(
function checkAccessors()
  local registry = debug.getregistry()
  local vector, colour = Vesk.Vector3(1, 2, 3), Vesk.Colour(1, 2, 3, 4)
  local seen, classes, called, wrong, static = {}, 0, {}, {}, {}
  local function checkClass(name, class)
    classes = classes + 1
    for _, part in ipairs({ '.get', '.set' }) do
      for member, accessor in pairs(rawget(class, part) or {}) do
        local accessorName = name .. part .. '.' .. member
        if part == '.get' and pcall(accessor) then
          static[#static + 1] = accessorName
        else
          called[#called + 1] = accessorName
          local other = name == 'Vesk::Vector3' and colour or vector
          for _, self in ipairs({ other, 5 }) do
            local ok, message = pcall(accessor, self, 0)
            local expected = "invalid 'self' in accessing variable '" .. member .. "'"
            if ok or string.sub(tostring(message), 1, #expected) ~= expected then
              wrong[#wrong + 1] = accessorName .. '(' .. tolua.type(self) .. '): ' .. tostring(message)
            end
          end
        end
      end
    end
  end
  local function visit(t)
    seen[t] = true
    for _, value in pairs(t) do
      if type(value) == 'table' and not seen[value] then
        if type(registry[value]) == 'string' then
          seen[value] = true
          checkClass(registry[value], value)
        else
          visit(value)
        end
      end
    end
  end
  visit(_G)
  for _, list in ipairs({ called, wrong, static }) do table.sort(list) end
  return classes, ' ' .. table.concat(called, ' ') .. ' ', table.concat(wrong, '\n'), table.concat(static, ' ')
end
)";

class AccessorSelf : public EngineScriptTest {};

// A property accessor reads or writes its object as its own class: one of
// another class (or anything else) must be refused before it is touched.
TEST_F(AccessorSelf, EveryAccessorRefusesAnObjectOfAnotherClassAndANumber) {
  for (int (*unit)(lua_State*) : kEveryUnit) unit(state());
  ASSERT_EQ(run(kAccessorCheck), "");
  ASSERT_EQ(run("classes, called, wrong, static = checkAccessors()"), "");
  EXPECT_GE(std::stoi(eval("classes")), 33) << "each unit publishes a class";
  const std::string called = eval("called");
  // Generated accessors of plain and class-typed fields, and hand-written ones.
  for (const char* accessor : {"Vesk::Particle.get.bAlive", "Vesk::Particle.set.vAccelerationSize",
                               "Vesk::Vector3.set.x", "Vesk::Engine.get.sceneName", "Vesk::Entity.set.x",
                               "Vesk::Particle.get.pSprite", "Vesk::DriverInput.get.tapCount",
                               "Vesk::CutsceneSound.set.soundName", "DialogEntry.get.text"}) {
    EXPECT_NE(called.find(std::string(" ") + accessor + " "), std::string::npos) << accessor << " in" << called;
  }
  EXPECT_EQ(eval("wrong"), "");
  EXPECT_EQ(eval("static"), "Vesk::Event.get.PARAM_GIVEN");
}

// The error names the type the accessor takes and the value it was given; a
// property read through its object is unchanged, a const one included.
TEST_F(AccessorSelf, NamesBothTypesAndLeavesReadsThroughTheObjectAlone) {
  ASSERT_EQ(run("v = Vesk.Vector3(1, 2, 3) c = Vesk.Colour(9, 8, 7, 6) r = Vesk.Rect(1, 2, 3, 4, 5, 6)"), "");
  EXPECT_EQ(eval("pcall(Vesk.Vector3['.set'].x, c, 0)"),
            "false, invalid 'self' in accessing variable 'x' (const Vesk::Vector3 expected, got Vesk::Colour)");
  EXPECT_EQ(eval("pcall(Vesk.Colour['.get'].r, 5)"),
            "false, invalid 'self' in accessing variable 'r' (const Vesk::Colour expected, got number)");
  EXPECT_EQ(eval("c.r, v.y, tolua.type(r:getTopLeft()), r:getTopLeft().x"), "9, 2, const Vesk::Vector3, 1");
  ASSERT_EQ(run("v.z = 5 r:getTopLeft().y = 7"), "");
  EXPECT_EQ(eval("v.z, r:getTop()"), "5, 7");
}

}  // namespace

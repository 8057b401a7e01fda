// Vesk.Entity as scripts see it: the scene table with its event peers, the 21
// emit shapes, the position views and entities destroyed under a script.
#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "components/sprite_component.h"
#include "components/text_component.h"
#include "core/colour.h"
#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/rect.h"
#include "core/vector3.h"
#include "entity_script_fixture.h"

namespace {

using Vesk::Entity;
using Vesk::Event;

// Records the events of a few signals of its entity, each word decoded by the
// kind the test expects: '0' raw number, 'f' float, 'b' flag, 'e' entity
// name, 's' text (which it then changes by appending "!"), 'v' vector, 'c'
// colour, 'r' rectangle ("null" for a null entity, vector or colour).
struct Recorder : Vesk::Component {
  explicit Recorder(std::vector<std::string> signalNames) : names(std::move(signalNames)) {}
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    for (std::size_t i = 0; i < names.size(); ++i) {
      connections[i].connect(getEntitySignal(names[i]), this, &Recorder::handle);
    }
  }
  void handle(void* data) {
    auto* event = static_cast<Event*>(data);
    std::ostringstream text;
    for (const Event::Word word : {Event::DATA1, Event::DATA2, Event::DATA3}) {
      if (word != Event::DATA1) text << ' ';
      const char kind = static_cast<std::size_t>(word) < kinds.size() ? kinds[word] : '0';
      if (kind == 'f') {
        text << Vesk::wordToFloat(event->at(word));
      } else if (kind == 'e') {
        const Entity* other = event->pointer<const Entity>(word);
        text << (other != nullptr ? other->getName() : "null");
      } else if (kind == 's') {
        auto* value = event->pointer<std::string>(word);
        text << *value;
        *value += "!";
      } else if (kind == 'v') {
        const auto* v = event->pointer<const Vesk::Vector3>(word);
        if (v == nullptr) {
          text << "null";
        } else {
          text << '(' << v->x << ',' << v->y << ',' << v->z << ')';
        }
      } else if (kind == 'c') {
        const auto* c = event->pointer<const Vesk::Colour>(word);
        if (c == nullptr) {
          text << "null";
        } else {
          text << '(' << int{c->r} << ',' << int{c->g} << ',' << int{c->b} << ',' << int{c->a} << ')';
        }
      } else if (kind == 'r') {
        const auto* r = event->pointer<const Vesk::Rect>(word);
        text << '(' << r->topLeft.x << ',' << r->topLeft.y << ")-(" << r->bottomRight.x << ',' << r->bottomRight.y << ')';
      } else {
        text << event->at(word);
      }
    }
    if (event->numRecipients != 0) text << " +" << event->numRecipients;
    seen.push_back(text.str());
    if (answer == 1) event->answer(Vesk::floatToWord(2.5f));
    if (answer == 2) event->data1 = Vesk::floatToWord(2.5f);
  }

  std::vector<std::string> names;
  std::array<Vesk::TConnection<Recorder>, 4> connections;
  std::string kinds;
  std::vector<std::string> seen;
  int answer = 0;  // 1: answers 2.5 with PARAM_GIVEN; 2: writes 2.5 without it
};

class EntityScripts : public EntityScriptTest {
 protected:
  EntityScripts() {
    loadText(R"(<Entity name="door"><Position><Vector x="1" y="2" z="3"/></Position></Entity>
                <Entity name="gate"/>
                <Entity name="big door"/>
                <Entity/>)");
    door = entities->findEntity("door");
    auto component = std::make_unique<Recorder>(std::vector<std::string>{"onTest", "onSetAnimation", "onOpen", "onPositionChanged"});
    recorder = component.get();
    door->addComponent(std::move(component));
  }

  // One emit call on the door: the shape the arguments should select, the
  // recorder's decoding of the words, the words it should see and the results.
  struct EmitCase {
    int shape;
    const char* arguments;
    const char* kinds;
    const char* words;
    const char* results;
  };
  void expectShapes(std::span<const EmitCase> cases) {
    for (const EmitCase& c : cases) {
      recorder->seen.clear();
      recorder->kinds = c.kinds;
      EXPECT_EQ(eval(std::string("scene.door:emit(") + c.arguments + ")"), c.results) << c.arguments;
      ASSERT_EQ(recorder->seen.size(), 1u) << c.arguments;
      EXPECT_EQ(recorder->seen[0], c.words) << "shape " << c.shape << ": " << c.arguments;
    }
  }

  Entity* door = nullptr;
  Recorder* recorder = nullptr;
};

TEST_F(EntityScripts, NamedEntitiesAreFieldsOfTheSceneTable) {
  EXPECT_EQ(eval("tolua.type(scene.door), scene.door:getName(), scene.door:getEntityName(), scene.door.name"),
            "Vesk::Entity, door, door, door");
  EXPECT_EQ(eval("scene.door.x, scene.door.y, scene.door.z"), "1, 2, 3");
  EXPECT_EQ(eval("scene.door == scene.door, scene.door ~= scene.gate"), "true, true");
  EXPECT_EQ(eval("scene['big door']:getName()"), "big door");
  EXPECT_EQ(eval("scene.NoName"), "nil");  // the unnamed one has no script object
  EXPECT_EQ(eval("scene.door:isAlive(), scene.door:isHudElement()"), "true, false");
  EXPECT_EQ(run("scene.door:setAlive(false)"), "");
  EXPECT_FALSE(door->isAlive());
  EXPECT_EQ(run("scene.door:setAlive()"), "");
  EXPECT_TRUE(door->isAlive());
  EXPECT_EQ(eval("scene.door:hasSignal('onOpen')"), "true, onOpen");
  EXPECT_EQ(eval("scene.door:hasSignal('onShut')"), "false, onShut");
  EXPECT_EQ(run("scene.door.name = 'other'"), "");  // lands in the peer table
  EXPECT_EQ(door->getName(), "door");
  EXPECT_EQ(eval("scene.door:getDistanceBetween(scene.gate)"), "3.7416574954987");
}

TEST_F(EntityScripts, UnknownKeysBecomeEntityEvents) {
  recorder->kinds = "ff0";
  EXPECT_EQ(eval("scene.door:open(1, 2)"), "0");
  EXPECT_EQ(eval("scene.door:open()"), "0");
  recorder->answer = 1;
  EXPECT_EQ(eval("scene.door:open(4)"), "2.5");
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"1 2 0", "0 0 0", "4 0 0"}));
  EXPECT_EQ(run("scene.gate:open(1)"), "");  // the gate has no such signal
  EXPECT_EQ(run("scene['big door']:open(1)"), "");

  // Fields that scripts store live in the peer and hide nothing of the class.
  EXPECT_EQ(run("scene.door.count = 3 function scene.door.greet() return 'hi' end"), "");
  EXPECT_EQ(eval("scene.door.count, scene.door.greet(), type(scene.door.getName), type(scene.door.emit)"),
            "3, hi, function, function");
  EXPECT_EQ(eval("type(scene.door.somethingElse)"), "function");
}

TEST_F(EntityScripts, EachEmitShapeFillsItsWords) {
  ASSERT_EQ(run("u = Vesk.Vector3(1, 2, 3) w = Vesk.Vector3(4, 5, 6) c = Vesk.Colour(1, 2, 3, 4)"
                " r = Vesk.Rect(0, 10, 0, 20, 5, 0)"),
            "");
  const EmitCase cases[] = {
      {1, "'onTest', scene.gate", "e00", "gate 0 0", "0"},
      {2, "'onTest', 'hi'", "s00", "hi 0 0", "hi!"},
      {2, "'onSetAnimation', 'walk'", "0s0", "0 walk 0", "walk!"},
      {3, "'onTest', 'a', 'b'", "ss0", "a b 0", "a!, b!"},
      {4, "'onTest', 's', 1, 2", "sff", "s 1 2", "s!"},
      {5, "'onTest', 's', 1.5", "sf0", "s 1.5 0", "s!"},
      {6, "'onTest', 's', u", "sv0", "s (1,2,3) 0", "s!"},
      {7, "'onTest', 's', u, w", "svv", "s (1,2,3) (4,5,6)", "s!"},
      {8, "'onTest', c, true", "c00", "(1,2,3,4) 1 0", ""},
      {9, "'onTest', c", "c00", "(1,2,3,4) 0 0", ""},
      {10, "'onTest', r", "r00", "(0,10)-(20,5) 0 0", ""},
      {11, "'onTest', u", "v00", "(1,2,3) 0 0", "0"},
      {11, "'onTest', u, 4", "v00", "(1,2,3) 0 0", "4"},
      {12, "'onTest', u, w", "vv0", "(1,2,3) (4,5,6) 0", ""},
      {13, "'onTest', scene.gate, 2", "ef0", "gate 2 0", "0"},  // an entity and a number: not shape 1
      {13, "'onTest', scene.gate, 2, 6", "ef0", "gate 2 0", "6"},
      {14, "'onTest', scene.gate, u, w", "evv", "gate (1,2,3) (4,5,6)", ""},
      {15, "'onTest'", "000", "0 0 0", "0"},
      {16, "'onTest', 1.5", "f00", "1.5 0 0", "0"},
      {17, "'onTest', 1.5, -2", "ff0", "1.5 -2 0", "0"},
      {18, "'onTest', 1, 2, 3", "fff", "1 2 3", "0"},
      {18, "'onTest', 1, 2, 3, 9", "fff", "1 2 3", "9"},
      {19, "'onTest', 1.5, true", "f00", "1.5 1 0", "0"},
      {20, "'onTest', true", "000", "1 0 0", "0"},
      {21, "'onTest', nil", "000", "0 0 0", ""},
  };
  expectShapes(cases);
  EXPECT_EQ(eval("scene.door:emit('onTest', {})"),
            "error: error in function 'emit'.\n     argument #3 is 'table'; 'Vesk::Entity' expected.\n");
  EXPECT_EQ(eval("Vesk.Entity.emit(nil, 'onTest', 1)"), "error: invalid 'self' in function 'emit'");
}

// nil passes every object check, so it takes the first shape, from shape 21
// back, whose checks all pass; its object word is then 0.
TEST_F(EntityScripts, NilArgumentsTakeTheShapesWhoseChecksTheyPass) {
  ASSERT_EQ(run("u = Vesk.Vector3(1, 2, 3) w = Vesk.Vector3(4, 5, 6)"), "");
  const EmitCase cases[] = {
      {21, "'onTest', nil", "c00", "null 0 0", ""},
      {20, "'onTest', nil, 2", "000", "0 0 0", "2"},
      {14, "'onTest', nil, u, w", "evv", "null (1,2,3) (4,5,6)", ""},
      {12, "'onTest', nil, nil", "vv0", "null null 0", ""},
      {8, "'onTest', nil, true", "c00", "null 1 0", ""},
      {7, "'onTest', 's', nil, nil", "svv", "s null null", "s!"},
      {6, "'onTest', 's', nil", "sv0", "s null 0", "s!"},
      {6, "'onTest', 's', u", "sv0", "s (1,2,3) 0", "s!"},
  };
  expectShapes(cases);
  // No shape takes an entity and a nil answer: shape 1 reports its own check.
  recorder->seen.clear();
  EXPECT_EQ(eval("scene.door:emit('onTest', scene.gate, nil)"),
            "error: error in function 'emit'.\n     argument #4 is 'nil'; 'number' expected.\n");
  EXPECT_TRUE(recorder->seen.empty());
}

// The numbers travel as numbers: a handler that reads an address from the
// word warns, naming the event, and does nothing.
TEST_F(EntityScripts, NumbersWhereAnEventExpectsAnAddressAreWarnedAndIgnored) {
  auto text = std::make_unique<Vesk::ComponentText>();
  const Vesk::ComponentText* textComponent = text.get();
  entities->findEntity("gate")->addComponent(std::move(text));
  auto sprite = std::make_unique<Vesk::ComponentSprite>();
  const Vesk::ComponentSprite* spriteComponent = sprite.get();
  door->addComponent(std::move(sprite));
  const Vesk::Vector3 textScale = textComponent->getScale();
  const Vesk::Vector3 spriteScale = spriteComponent->getScale();

  struct Case {
    const char* code;
    const char* warning;
  };
  const Case cases[] = {
      {"scene.gate:emit('onSetText', 12345)", "onSetText"},
      {"scene.gate:emit('onGetScale', 1, 2)", "onGetScale"},
      {"scene.door:emit('onSetScale', 2)", "onSetScale"},
      {"scene.door:emit('onGetScale', 1, 2)", "onGetScale"},
  };
  for (const Case& c : cases) {
    std::string result;
    const std::string log = printed([&] { result = run(c.code); });
    EXPECT_EQ(result, "") << c.code;
    EXPECT_EQ(log, std::string("Warning: event \"") + c.warning +
                       "\": data1 does not hold an address of the kind its handler reads; ignored\n")
        << c.code;
  }
  EXPECT_EQ(textComponent->getText(), L"");
  EXPECT_EQ(textComponent->getScale(), textScale);
  EXPECT_EQ(spriteComponent->getScale(), spriteScale);
}

TEST_F(EntityScripts, AnswersNeedTheMarker) {
  recorder->kinds = "f00";
  recorder->answer = 1;
  EXPECT_EQ(eval("scene.door:emit('onTest', 1), scene.door:emit('onTest', 1, true, 3)"), "2.5, 2.5");
  recorder->answer = 2;
  EXPECT_EQ(eval("scene.door:emit('onTest', 1), scene.door:emit('onTest', 1, 2, 3, 9)"), "0, 9");
}

TEST_F(EntityScripts, PositionIsALiveViewAndGetPositionACopy) {
  EXPECT_EQ(run("local p = scene.door:getPosition() p.x = 50"), "");
  EXPECT_EQ(door->getPosition(), Vesk::Vector3(1, 2, 3));
  EXPECT_EQ(run("local p = scene.door.position p.x = 50"), "");
  EXPECT_EQ(door->getPosition(), Vesk::Vector3(50, 2, 3));
  EXPECT_TRUE(recorder->seen.empty());  // writing the view sends no notice
  EXPECT_EQ(eval("scene.door:getPosX(), scene.door:getPosY(), scene.door:getPosZ()"), "50, 2, 3");

  EXPECT_EQ(run("scene.door.x = 7"), "");
  EXPECT_EQ(run("scene.door:setX(8, false) scene.door:setY(9)"), "");
  EXPECT_EQ(run("scene.door.position = Vesk.Vector3(1, 1, 1)"), "");
  EXPECT_EQ(run("scene.door:setPosition(Vesk.Vector3(2, 2, 2), false) scene.door:setPosition(3, 4, 5)"), "");
  EXPECT_EQ(door->getPosition(), Vesk::Vector3(3, 4, 5));
  EXPECT_EQ(recorder->seen.size(), 4u);  // x =, setY, position =, setPosition(x, y, z)

  EXPECT_EQ(eval("(function() scene.door.x = 'left' end)()"),
            "error: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n");
  EXPECT_EQ(eval("(function() scene.door.position = nil end)()"),
            "error: invalid type in variable assignment.\n     value is 'nil'; 'value' expected.\n");
  EXPECT_EQ(door->getPosition(), Vesk::Vector3(3, 4, 5));
  EXPECT_EQ(eval("Vesk.Entity.x"), "error: invalid 'self' in accessing variable 'x'");

  // A named point shared by two entities, seen through either.
  loadText(R"(<Entity name="a"><Position><VectorRef name="Spot"/></Position></Entity>
              <Entity name="b"><Position><VectorRef name="Spot"/></Position></Entity>)");
  EXPECT_EQ(run("scene.a.position.y = 12"), "");
  EXPECT_EQ(eval("scene.b.y"), "12");
}

TEST_F(EntityScripts, QuestionsAnsweredByNobodyGiveDefaults) {
  EXPECT_EQ(eval("'[' .. scene.gate:getAnimationName() .. scene.gate:getAnimationType() .. scene.gate:getText() .. ']'"),
            "[]");
  EXPECT_EQ(eval("scene.gate:getColour().a, scene.gate:getScale().x, scene.gate:getVelocity().y"), "255, 0, 0");
  EXPECT_EQ(eval("scene.gate:getCornerNoteOffset().z, scene.gate:isPositionIcon(), scene.gate:getSprite()"),
            "0, false, nil");
  EXPECT_EQ(eval("tolua.type(scene.gate:getWorldPosition()), scene.gate:getScreenPosition().x"), "Vesk::Vector3, 0");
}

TEST_F(EntityScripts, GetSpriteHandsOnTheSpriteOfTheSpriteComponent) {
  auto component = std::make_unique<Vesk::ComponentSprite>();
  const Vesk::Sprite* sprite = &component->getSprite();
  entities->findEntity("gate")->addComponent(std::move(component));
  EXPECT_EQ(eval("tolua.type(scene.gate:getSprite())"), "Vesk::Sprite");
  EXPECT_EQ(run("held = scene.gate:getSprite()"), "");
  EXPECT_EQ(eval("held == scene.gate:getSprite()"), "true");
  EXPECT_EQ(entities->findEntity("gate")->getSprite(), sprite);
}

TEST_F(EntityScripts, DestroyedEntitiesLeaveDetachedObjects) {
  EXPECT_EQ(run("kept = scene.gate function scene.gate.onDelete() deleted = scene.gate:getName() end"), "");
  EXPECT_EQ(run("scene.gate:deleteThis()"), "");
  EXPECT_EQ(eval("deleted, scene.gate"), "gate, nil");  // onDelete ran while the entity still worked
  EXPECT_EQ(eval("kept:getName()"), "error: invalid 'self' in function 'getName'");
  EXPECT_EQ(eval("kept.x"), "error: invalid 'self' in accessing variable 'x'");
  EXPECT_EQ(eval("kept:emit('onTest')"), "error: invalid 'self' in function 'emit'");
  EXPECT_EQ(entities->findEntity("gate"), nullptr);

  EXPECT_EQ(run("scene.door:delete()"), "");  // through the entity manager too
  EXPECT_EQ(entities->findEntity("door"), nullptr);
  EXPECT_EQ(eval("scene.door"), "nil");
}

TEST_F(EntityScripts, PositionViewsOfADestroyedEntityAreDetached) {
  ASSERT_EQ(run("gateAt = scene.gate.position doorAt = scene.door.position"), "");
  entities->destroyEntity(entities->findEntity("gate"));
  struct Case {
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {"gateAt.x", "error: invalid 'self' in accessing variable 'x'"},
      {"gateAt:getY()", "error: invalid 'self' in function 'getY'"},
      {"(function() scene.door.position = gateAt end)()", "error: invalid type in variable assignment."},
      {"doorAt == scene.door.position, tolua.type(doorAt)", "true, Vesk::Vector3"},  // the other entity's stays
  };
  for (const Case& c : cases) {
    const std::string result = eval(c.code);
    EXPECT_EQ(result.substr(0, result.find('\n')), c.expected) << c.code;
  }
}

// Detaching needs no allocation: an entity destroyed while the heap is past
// its budget (every allocation fails) still leaves detached objects, itself
// and its position view, never a pointer to the freed entity.
TEST_F(EntityScripts, EntitiesDestroyedWithTheHeapAtItsBudgetAreDetached) {
  ASSERT_EQ(run("kept, keptAt, hog = scene.gate, scene.gate.position, {}\n"
                "for i = 1, 320 do hog[i] = string.rep('x', 65536) .. i end"),
            "");
  Vesk::LuaManager* lua = Vesk::LuaManager::getSingleton();
  lua->setMemoryBudget(Vesk::LuaManager::kSmallestMemoryBudget);  // below the 20 MB the heap holds
  printed([&] { entities->destroyEntity(entities->findEntity("gate")); });
  lua->setMemoryBudget(Vesk::LuaManager::kDefaultMemoryBudget);
  ASSERT_EQ(run("hog = nil collectgarbage('collect')"), "");
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"kept:getName()", "error: invalid 'self' in function 'getName'"},
      {"keptAt.x", "error: invalid 'self' in accessing variable 'x'"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
}

TEST_F(EntityScripts, ALuaOwnedEntityIsNotFreedByTheCollector) {
  EXPECT_EQ(run("local e = scene.gate tolua.takeownership(e) scene.gate = nil e = nil collectgarbage('collect')"), "");
  Entity* gate = entities->findEntity("gate");
  ASSERT_NE(gate, nullptr);  // the manager still owns it
  EXPECT_EQ(gate->getName(), "gate");
  entities->destroyEntity(gate);
}

// Unnamed entities run their removal texts under the name "NoName": quietly
// when no named entity made the table "scene", and reaching a script's own
// scene.NoName when there is one.
TEST_F(EntityScripts, UnnamedEntitiesAreRemovedWithOrWithoutTheSceneTable) {
  entities->clear();
  Vesk::LuaManager::getSingleton()->resetState();
  ASSERT_EQ(run("function safeCall(f) if f then f() end end tolua.rawget = function(o, k) return o and o[k] end"), "");
  loadText(R"(<Entity/><Entity/>)");
  ASSERT_EQ(eval("scene"), "nil");
  EXPECT_EQ(printed([&] { entities->clear(); }), "");

  loadText(R"(<Entity/>)");
  ASSERT_EQ(run("scene = {NoName = {onDelete = function() removed = (removed or 0) + 1 end}}"), "");
  EXPECT_EQ(printed([&] { entities->clear(); }), "");
  EXPECT_EQ(eval("removed, scene.NoName"), "1, nil");
}

TEST_F(EntityScripts, OnDeleteMayDestroyOthersAndItself) {
  loadText(R"(<Entity name="a"/><Entity name="b"/><Entity name="c"/>)");
  const std::string setup = run(R"(
    order = {}
    function scene.a.onDelete() order[#order + 1] = 'a' scene.c:deleteThis() scene.a:deleteThis() end
    function scene.c.onDelete() order[#order + 1] = 'c' end
    function scene.b.onDelete() order[#order + 1] = 'b' end)");
  ASSERT_EQ(setup, "");
  const std::string log = printed([&] { entities->destroyEntity(entities->findEntity("a")); });
  EXPECT_EQ(log, "Error: EntityManager::destroyEntity couldn't find the Entity to destory!\n");  // a, from itself
  EXPECT_EQ(eval("table.concat(order, ' '), scene.a, scene.c"), "a c, nil, nil");
  EXPECT_NE(entities->findEntity("b"), nullptr);

  printed([&] { entities->clear(); });
  EXPECT_EQ(eval("table.concat(order, ' ')"), "a c b");
  EXPECT_EQ(entities->getEntityCount(), 0u);
}

// "spawn(name)" loads an entity of that name, as a script that makes entities
// would; past a few thousand calls it stops making them, so a clear that
// never ends shows as a failure rather than a hang.
int spawnCalls = 0;
int spawnEntity(lua_State* lua) {
  const std::string element = std::string("<Entity name=\"") + luaL_checkstring(lua, 1) + "\"/>";
  if (++spawnCalls > 5000) return 0;
  TiXmlDocument document;
  document.Parse(element.c_str());
  Vesk::EntityManager::getSingleton()->loadEntities(document, "spawn.xml");
  return 0;
}

TEST_F(EntityScripts, AClearEndsWhenOnDeleteScriptsKeepMakingEntities) {
  struct Case {
    const char* script;
    int spawns;  // how many entities the scripts made before the clear ended
  };
  // Each round of the clear runs the scripts of what the round before made.
  constexpr int kRounds = Vesk::EntityManager::kClearRoundsWithScripts;
  const Case cases[] = {
      // One replacement, which makes none: it goes in the same clear.
      {"scene.gate.onDelete = chain{'spark'}", 1},
      // Every replacement makes the next (the removal of scene.<name> after
      // "onDelete" ends a chain of one name, so the names take turns).
      {"scene.gate.onDelete = chain{'ash', 'gate'}", kRounds},
      {"scene.gate.onDelete = chain{'NoName', 'ash'}", kRounds},
      // Ever new names, after and before the ones taken so far.
      {"scene.gate.onDelete = chain{'gate1', 'gate2', 'gate3', 'gate4', 'gate5', 'gate6', 'gate7', 'gate8'}", kRounds},
      {"scene.gate.onDelete = chain{'c', 'b', 'a', 'NoName', 'aa', 'NoName', 'a0', 'NoName'}", kRounds},
  };
  lua_register(state(), "spawn", spawnEntity);
  // The "onDelete" that spawns the next name and gives it the same "onDelete".
  ASSERT_EQ(run(R"(
    function chain(names)
      local i = 0
      local function again()
        i = i + 1
        local name = names[(i - 1) % #names + 1]
        spawn(name)
        if #names > 1 then scene[name].onDelete = again end
      end
      return again
    end)"), "");
  entities->clear();
  for (const Case& c : cases) {
    loadText(R"(<Entity name="gate"/><Entity name="door"/>)");
    ASSERT_EQ(run(c.script), "") << c.script;
    spawnCalls = 0;
    const std::string log = printed([&] { entities->clear(); });
    EXPECT_EQ(entities->getEntityCount(), 0u) << c.script;
    EXPECT_EQ(spawnCalls, c.spawns) << c.script;
    EXPECT_EQ(log.find("without their \"onDelete\"") != std::string::npos, c.spawns > 1) << c.script << log;
    // What the last round destroyed without scripts is detached where scripts still hold it.
    EXPECT_EQ(eval("(function() for name, held in pairs(scene) do "
                   "if pcall(function() return held:getName() end) then return name end end return 'none' end)()"),
              "none")
        << c.script;
    if (c.spawns <= 1) {
      EXPECT_EQ(eval("next(scene)"), "nil") << c.script;
    }
  }
}

TEST_F(EntityScripts, AFailingOnDeleteStillRemovesTheTableEntry) {
  ASSERT_EQ(run("function scene.gate.onDelete() error('boom') end"), "");
  const std::string log = printed([&] { entities->destroyEntity(entities->findEntity("gate")); });
  EXPECT_NE(log.find("boom"), std::string::npos);
  EXPECT_EQ(eval("scene.gate"), "nil");
}

// What a Notifier saw; outlives it.
struct Sightings {
  int deleted = 0;
  int deletedDuringHandler = -1;
  std::string nameAfterNotice;
};

// On "onPoke" tells the scripts, whose "notifyEntity" destroys the entity;
// then goes on using itself and its entity.
struct Notifier : Vesk::Component {
  explicit Notifier(Sightings& seen) : sightings(seen) {}
  ~Notifier() override { ++sightings.deleted; }
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    poke.connect(getEntitySignal("onPoke"), this, &Notifier::onPoke);
  }
  void onPoke(void*) {
    notifyEntity("onPoked");
    sightings.deletedDuringHandler = sightings.deleted;
    sightings.nameAfterNotice = getEntityName();
    getEntity()->emit("onPoke");  // unlinked: reaches nobody
  }
  Sightings& sightings;
  Vesk::TConnection<Notifier> poke;
};

TEST_F(EntityScripts, AScriptDeletingTheEntityInsideItsOwnHandler) {
  Sightings seen;
  door->addComponent(std::make_unique<Notifier>(seen));
  ASSERT_EQ(run("function notifyEntity(name, event) if event == 'onPoked' then scene[name]:deleteThis() end end"), "");
  EXPECT_EQ(run("scene.door:emit('onPoke')"), "");
  EXPECT_EQ(seen.deletedDuringHandler, 0);  // kept while the handler ran
  EXPECT_EQ(seen.nameAfterNotice, "door");
  EXPECT_EQ(seen.deleted, 1);  // freed when the script's emit returned
  EXPECT_EQ(entities->findEntity("door"), nullptr);
  EXPECT_EQ(eval("scene.door"), "nil");
}

}  // namespace

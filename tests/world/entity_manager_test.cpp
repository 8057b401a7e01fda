/*
 * Checks how the entity manager turns XML into entities, keeps them by name, destroys them and
 * writes the editable ones back out. Two stub components stand under "Sprite" and "Editable" in
 * the component factory, so an element in a test's XML becomes a stub whose fields show what
 * reached it. Most tests pass text through loadText and then look the results up with findEntity
 * or getEntities. Saving goes the other way: "onIsEditable" is asked of the entities, and the
 * components of those that say yes write their own elements. The stubs must be registered before
 * the first load, and the managers are new for each test.
 */
#include "world/entity_manager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "drivers/audio_driver.h"
#include "platform/audiokit/studio/call_recording.h"
#include "world/component_factory.h"
#include "entity_fixture.h"
#include "world/xml_values.h"

namespace {

using Vesk::Entity;
using Vesk::Event;
using Vesk::Vector3;

// Reads "file" in load and notes whether it had an owner then; writes itself
// back in save.
struct SpriteStub : Vesk::Component {
  // Runs with no owner yet, so nothing here may use the entity or its signals; connecting waits
  // for setEntity.
  void load(const TiXmlElement& element) override {
    ownerAtLoad = getEntity() != nullptr;
    Vesk::readAttribute(&element, "file", file);
  }
  // InsertEndChild stores a clone, so the local element may go out of scope afterwards.
  void save(TiXmlElement& parent) const override {
    TiXmlElement element("Sprite");
    element.SetAttribute("file", file);
    parent.InsertEndChild(element);
  }
  // The base call comes first because getEntitySignal needs the owner that it sets.
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    animation.connect(getEntitySignal("onSetAnimation"), this, &SpriteStub::onSetAnimation);
  }
  // A word that holds no text leaves the field as it was. An "onSetAnimation" with one text fills
  // only DATA2, so the animation changes and the sheet stays. The texts are copied because the
  // words only hold the addresses of the emitter's strings.
  void onSetAnimation(void* data) {
    const auto* event = static_cast<Event*>(data);
    if (const auto* sheet = event->pointer<const std::string>(Vesk::Event::DATA1)) sheetName = *sheet;
    if (const auto* name = event->pointer<const std::string>(Vesk::Event::DATA2)) animationName = *name;
  }
  std::string file;
  std::string sheetName;
  std::string animationName;
  // Starts true so that a false value proves load ran and saw no owner; starting at false would
  // prove nothing.
  bool ownerAtLoad = true;
  Vesk::TConnection<SpriteStub> animation;
};

// Answers "onIsEditable" as its "answer" attribute says: "1", "0" or "unmarked"
// (1 without PARAM_GIVEN).
struct EditableStub : Vesk::Component {
  // Without the attribute the answer keeps its default "1", which is why a bare Editable element
  // is later saved with answer="1".
  void load(const TiXmlElement& element) override { Vesk::readAttribute(&element, "answer", answer); }
  void save(TiXmlElement& parent) const override {
    TiXmlElement element("Editable");
    element.SetAttribute("answer", answer);
    parent.InsertEndChild(element);
  }
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    editable.connect(getEntitySignal("onIsEditable"), this, &EditableStub::onIsEditable);
  }
  void onIsEditable(void* data) {
    auto* event = static_cast<Event*>(data);
    // Writes the word directly instead of through answer(), so an asker that checks the marker
    // must take it as no answer. The entity "careless" stays out of the editor file for this
    // reason.
    if (answer == "unmarked") {
      event->data1 = 1;
    } else {
      // A marked 0 is a real answer of no, unlike the unmarked 1 above. Any other text than "1" or
      // "unmarked" also gives 0.
      event->answer(answer == "1" ? 1 : 0);
    }
  }
  std::string answer = "1";
  Vesk::TConnection<EditableStub> editable;
};

class EntityFiles : public entity_test::EntityWorld {
 protected:
  // The base SetUp makes the manager that owns the factory, so it has to run first. The names are
  // matched against element names with case, so "sprite" does not find "Sprite".
  void SetUp() override {
    EntityWorld::SetUp();
    Vesk::registerType<SpriteStub>(entities->getComponentFactory(), "Sprite");
    Vesk::registerType<EditableStub>(entities->getComponentFactory(), "Editable");
  }

  // Returns what the last element made, which is null when that element made nothing, even if
  // earlier ones succeeded. A parse error is recorded but does not stop the load. "test.xml" is
  // only the name that warnings quote.
  Entity* loadText(const char* text) {
    TiXmlDocument document;
    document.Parse(text);
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    return entities->loadEntities(document, "test.xml");
  }

  // Gives null for a null entity, an index past the end or a component of another type, so a
  // caller can assert on the result instead of crashing.
  template <typename T>
  T* component(Entity* entity, std::size_t index = 0) {
    if (entity == nullptr || index >= entity->getComponents().size()) return nullptr;
    return dynamic_cast<T*>(entity->getComponents()[index].get());
  }
};

TEST_F(EntityFiles, ElementsBecomeEntitiesWithComponentsAndPositions) {
  // The driver has to exist before the load for its updates to be counted. The fixture's TearDown
  // ends it.
  printed([] { Vesk::DriverAudio::initialise(); });
  FMOD::Studio::CallRecording kitCalls;
  // The text has eight top-level nodes: the declaration, the comment, "door", "score", "empty",
  // the stray Components and Position, and the unnamed entity. That gives eight audio updates but
  // only four entities.
  Entity* last = loadText(R"(<?xml version="1.0" encoding="UTF-8"?>
    <!-- a scene -->
    <Entity name="door">
      <Position><Vector x="10" y="20" z="-1"/></Position>
      <Components>
        <Sprite file="door.sdat"/>
        <NoSuchType file="x"/>
        <!-- skipped too -->
        <sprite file="lower case is another name"/>
        <Editable/>
      </Components>
    </Entity>
    <HudElement name="score"><Position><VectorUni x="0.5" y="0"/></Position></HudElement>
    <Entity name="empty"><Position/><Components/></Entity>
    <Components><Sprite/></Components>
    <Position><Vector x="1"/></Position>
    <Entity/>)");
  // The audio kept running after every top-level node, declaration and comment included.
  EXPECT_EQ(kitCalls.texts("Studio::System::update()").size(), 8u);

  Entity* door = entities->findEntity("door");
  ASSERT_NE(door, nullptr);
  EXPECT_FALSE(door->isHudElement());
  EXPECT_EQ(door->getPosition(), Vector3(10, 20, -1));
  // Five nodes stand under Components, but the unknown type, the comment and the lower-case
  // "sprite" make nothing. The load carries on past them, so Editable ends up at index 1.
  ASSERT_EQ(door->getComponents().size(), 2u);
  SpriteStub* sprite = component<SpriteStub>(door);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->file, "door.sdat");
  EXPECT_FALSE(sprite->ownerAtLoad);  // loaded before it was attached
  EXPECT_EQ(sprite->getEntity(), door);
  EXPECT_NE(component<EditableStub>(door, 1), nullptr);
  EXPECT_TRUE(door->hasSignal("onSetAnimation"));  // connected when attached
  EXPECT_TRUE(door->hasSignal("onIsEditable"));

  Entity* score = entities->findEntity("score");
  ASSERT_NE(score, nullptr);
  EXPECT_TRUE(score->isHudElement());
  // VectorUni holds fractions of the screen: x="0.5" gives 160, half of a width of 320.
  EXPECT_EQ(score->getPosition(), Vector3(160, 0, 0));

  // The top-level "Components" and "Position" are ignored; the last element
  // is an unnamed entity at an anonymous (0, 0, 0).
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->getName(), "NoName");
  EXPECT_EQ(last->getPositionHandle().getKind(), Vesk::PositionHandle::kAnonymous);
  EXPECT_EQ(last->getPosition(), Vector3());
  // "NoName" is what an unnamed entity reports, not a key it can be found under.
  EXPECT_EQ(entities->findEntity("NoName"), nullptr);

  Entity* empty = entities->findEntity("empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->getComponents().empty());
  // An empty Position element still gives the entity a point of its own.
  EXPECT_EQ(empty->getPositionHandle().getKind(), Vesk::PositionHandle::kAnonymous);
  EXPECT_EQ(entities->getEntityCount(), 4u);
}

TEST_F(EntityFiles, DuplicateNamesAreSkippedAndLoadingGoesOn) {
  std::string log;
  Entity* last = nullptr;
  // The second and fourth elements repeat "door". Each is refused whole, components included,
  // while "gate" between them is still made.
  log = printed([&] {
    last = loadText(R"(
      <Entity name="door"><Components><Sprite file="first"/></Components></Entity>
      <Entity name="door"><Components><Sprite file="second"/></Components></Entity>
      <Entity name="gate"/>
      <Entity name="door"/>)");
  });
  EXPECT_EQ(last, nullptr);  // the last element made nothing
  // The first entity keeps the name and its own component; a duplicate neither replaces nor
  // extends it.
  EXPECT_EQ(component<SpriteStub>(entities->findEntity("door"))->file, "first");
  EXPECT_NE(entities->findEntity("gate"), nullptr);
  EXPECT_EQ(entities->getEntityCount(), 2u);
  EXPECT_NE(log.find("Warning: EntityManager: \"test.xml\": an entity named \"door\" exists already"),
            std::string::npos);
}

// name="" is a name: the entity goes into the named map under the empty
// name, so a second one is a duplicate, while an absent name is "NoName".
TEST_F(EntityFiles, AnEmptyNameIsANameNotAnAbsentOne) {
  // The first element takes the empty name, the second is refused as its duplicate, and the third
  // has no name at all, so two entities remain.
  const std::string log = printed([&] { loadText(R"(<Entity name=""/><Entity name=""/><Entity/>)"); });
  Entity* empty = entities->findEntity("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->getName(), "");
  EXPECT_EQ(entities->getEntityCount(), 2u);
  EXPECT_NE(log.find("an entity named \"\" exists already"), std::string::npos);
}

TEST_F(EntityFiles, MultipleEntitiesCounts) {
  struct Case { const char* element; std::size_t made; bool warned; };
  // The number is cut to a whole count, so 2.9 makes 2. Zero, negative, absent and empty values
  // make nothing and say nothing. Only "nan" and a count above kMaxCopies bring the "cut to"
  // warning: 1e30 is held to kMaxCopies and "nan" to 0.
  const Case cases[] = {
      {R"(<MultipleEntities number="3"/>)", 3, false},
      {R"(<MultipleEntities number="2.9"/>)", 2, false},
      {R"(<MultipleEntities number="0"/>)", 0, false},
      {R"(<MultipleEntities number="-4"/>)", 0, false},
      {R"(<MultipleEntities/>)", 0, false},
      {R"(<MultipleEntities number=""/>)", 0, false},
      {R"(<MultipleEntities number="nan"/>)", 0, true},
      {R"(<MultipleEntities number="1e30"/>)", Vesk::EntityManager::kMaxCopies, true},
      {R"(<MultipleEntities number="3" name="crowd"/>)", 1, false},  // later copies are duplicates
  };
  for (const Case& c : cases) {
    // Each case counts from zero, so the entities of the case before must go first.
    entities->clear();
    const std::string log = printed([&] { loadText(c.element); });
    EXPECT_EQ(entities->getEntityCount(), c.made) << c.element;
    EXPECT_EQ(log.find("cut to") != std::string::npos, c.warned) << c.element << log;
  }
}

TEST_F(EntityFiles, RandomPositionsAreDrawnForEachCopy) {
  std::srand(3);
  // The Position element is read anew for each copy. If one draw served all twenty, they would
  // stand on the same spot.
  loadText(R"(<MultipleEntities number="20"><Position><Random>
      <Vector x="0" y="0"/><Vector x="1000" y="1000"/></Random></Position></MultipleEntities>)");
  std::vector<Entity*> made = entities->getEntities();
  ASSERT_EQ(made.size(), 20u);
  int distinct = 0;
  // Counts how many of the other 19 copies stand elsewhere than the first. More than 15 must,
  // which leaves room for a few chance matches; a single shared draw would give 0.
  for (std::size_t i = 1; i < made.size(); ++i) distinct += made[i]->getPosition() == made[0]->getPosition() ? 0 : 1;
  EXPECT_GT(distinct, 15);
  // A coordinate equal to its own floor is a whole number, so the draws carry no fractions.
  for (Entity* entity : made) EXPECT_EQ(entity->getPosition().x, std::floor(entity->getPosition().x));
}

TEST_F(EntityFiles, VectorRefsShareOnePointAcrossEntities) {
  // "a" and "b" hold the same named point, while detach="true" gives "c" a point of its own that
  // starts from the same value.
  loadText(R"(
    <Entity name="a"><Position><VectorRef name="Spot"/></Position></Entity>
    <Entity name="b"><Position><VectorRef name="Spot"/></Position></Entity>
    <Entity name="c"><Position><VectorRef name="Spot" detach="true"/></Position></Entity>)");
  // Moving "a" moves the point itself, so "b" and the position manager see (3, 4, 0) at once, and
  // "c" stays at the origin.
  entities->findEntity("a")->setPosition(Vector3(3, 4, 0));
  EXPECT_EQ(entities->findEntity("b")->getPosition(), Vector3(3, 4, 0));
  EXPECT_EQ(entities->findEntity("c")->getPosition(), Vector3());
  EXPECT_EQ(positions->getNamedPosition("Spot").get(), Vector3(3, 4, 0));
}

TEST_F(EntityFiles, CreateAndDestroyByTheRules) {
  Entity* first = entities->createEntity(nullptr);
  // Asking for "NoName" is the same as giving no name: the entity is kept with the unnamed ones,
  // so it never clashes with another.
  Entity* second = entities->createEntity("NoName");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->getName(), "NoName");
  EXPECT_EQ(entities->findEntity("NoName"), nullptr);
  Entity* door = entities->createEntity("door");
  EXPECT_EQ(entities->createEntity("door"), nullptr);
  EXPECT_EQ(entities->findEntity("door"), door);
  // Named entities are listed before unnamed ones, so "door" leads although it was made last; the
  // unnamed ones keep the order they were made in.
  EXPECT_EQ(entities->getEntities(), (std::vector<Entity*>{door, first, second}));

  EXPECT_EQ(entities->destroyEntity(second), 0);
  EXPECT_EQ(entities->getEntities(), (std::vector<Entity*>{door, first}));
  // The result is 0 whether or not the entity was found, so the log is the only sign of a miss.
  std::string log = printed([&] { EXPECT_EQ(entities->destroyEntity(second), 0); });  // already gone
  EXPECT_EQ(log, "Error: EntityManager::destroyEntity couldn't find the Entity to destory!\n");
  // This entity lives on the stack and the manager never made it. It must be looked up before
  // anything is freed, as deleting it would corrupt memory.
  Entity stranger("stranger");
  log = printed([&] { entities->destroyEntity(&stranger); });
  EXPECT_EQ(log, "Error: EntityManager::destroyEntity couldn't find the Entity to destory!\n");
  EXPECT_EQ(entities->getEntityCount(), 2u);

  // deleteThis goes through the manager, so the name is free again as well.
  door->deleteThis();
  EXPECT_EQ(entities->findEntity("door"), nullptr);
  entities->clear();
  EXPECT_EQ(entities->getEntityCount(), 0u);
}

TEST_F(EntityFiles, SpriteEntitiesRefuseANameInUse) {
  Entity* hero = entities->createSpriteEntity("hero", "hero_sheet", "walk");
  ASSERT_NE(hero, nullptr);
  // The stub's two names are set only by "onSetAnimation", so finding them filled shows that the
  // component was attached before the event was sent.
  SpriteStub* sprite = component<SpriteStub>(hero);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->sheetName, "hero_sheet");
  EXPECT_EQ(sprite->animationName, "walk");

  // Starts as a valid pointer so that the null below can only come from the refused call.
  Entity* again = hero;
  const std::string log = printed([&] { again = entities->createSpriteEntity("hero", "other", "run"); });
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(log, "Warning: EntityManager::createSpriteEntity: an entity named \"hero\" exists already\n");
  EXPECT_EQ(entities->findEntity("hero"), hero);
  // The refused call must not reach the entity that holds the name: "run" would show here if its
  // event had been sent.
  EXPECT_EQ(sprite->animationName, "walk");
  EXPECT_EQ(entities->getEntityCount(), 1u);
}

// A file that can't be opened reads as an empty text, so a missing file shows up as a failed
// comparison.
std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST_F(EntityFiles, TheEditorFileHoldsTheEditableEntities) {
  // Only "b", "a" and the HUD element give a marked yes. "no" answers 0, "careless" leaves out the
  // marker, and "plain" has nothing to answer with.
  loadText(R"(
    <Entity name="b"><Position><VectorRef name="Perch"/></Position>
      <Components><Sprite file="bird"/><Editable answer="1"/></Components></Entity>
    <Entity name="a"><Components><Editable answer="1"/></Components></Entity>
    <Entity name="no"><Components><Editable answer="0"/></Components></Entity>
    <Entity name="careless"><Components><Editable answer="unmarked"/></Components></Entity>
    <HudElement><Components><Sprite file="hud"/><Editable/></Components></HudElement>
    <Entity name="plain"/>)");
  const std::string path = testing::TempDir() + "editor_created.xml";
  // Removes what an earlier run may have left, so the text read back comes from this save.
  std::remove(path.c_str());
  EXPECT_EQ(entities->saveEditorFile(path), 0);
  // Named entities come in name order, "a" before "b" although "b" was loaded first, and unnamed
  // ones follow. A point without a name is written as an empty VectorRef, and the HUD element as
  // an Entity called "NoName".
  EXPECT_EQ(readFile(path),
            "<Entity name=\"a\">\n"
            "    <Position>\n"
            "        <VectorRef name=\"\" />\n"
            "    </Position>\n"
            "    <Components>\n"
            "        <Editable answer=\"1\" />\n"
            "    </Components>\n"
            "</Entity>\n"
            "<Entity name=\"b\">\n"
            "    <Position>\n"
            "        <VectorRef name=\"Perch\" />\n"
            "    </Position>\n"
            "    <Components>\n"
            "        <Sprite file=\"bird\" />\n"
            "        <Editable answer=\"1\" />\n"
            "    </Components>\n"
            "</Entity>\n"
            "<Entity name=\"NoName\">\n"
            "    <Position>\n"
            "        <VectorRef name=\"\" />\n"
            "    </Position>\n"
            "    <Components>\n"
            "        <Sprite file=\"hud\" />\n"
            "        <Editable answer=\"1\" />\n"
            "    </Components>\n"
            "</Entity>\n");

  entities->clear();
  loadText(R"(<Entity name="no"><Components><Editable answer="0"/></Components></Entity>)");
  // The file from the first save has to go, or the fopen below would find that one.
  std::remove(path.c_str());
  EXPECT_EQ(entities->saveEditorFile(path), -1);
  EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);  // nothing written
  EXPECT_EQ(entities->saveEditorFile("/nonexistent-folder/x.xml"), -1);
}

TEST_F(EntityFiles, EntityFilesLoadFromTheBundle) {
  bundleFile("scenes/park/entities/a.xml", R"(<Entity name="swing"><Components><Sprite file="s"/></Components></Entity>)");
  // The element is never closed, so parsing fails and no entity "x" may be left behind.
  bundleFile("scenes/park/entities/broken.xml", "<Entity name=\"x\">");
  Entity* swing = entities->loadEntityFile("scenes/park/entities/a.xml");
  ASSERT_NE(swing, nullptr);
  EXPECT_EQ(swing, entities->findEntity("swing"));
  EXPECT_EQ(component<SpriteStub>(swing)->file, "s");
  // A missing file, a broken one and a null path all give null without a word in the log, so a
  // caller has to check the result.
  std::string log = printed([&] {
    EXPECT_EQ(entities->loadEntityFile("scenes/park/entities/missing.xml"), nullptr);
    EXPECT_EQ(entities->loadEntityFile("scenes/park/entities/broken.xml"), nullptr);
    EXPECT_EQ(entities->loadEntityFile(nullptr), nullptr);
  });
  EXPECT_EQ(log, "");
  EXPECT_EQ(entities->getEntityCount(), 1u);
}

TEST_F(EntityFiles, TheSavePointFileEventWritesTheScenesEditorFile) {
  // The save needs this folder to be there already; the missing folder of the second scene below
  // makes it fail.
  root.makeFolder("bundle/scenes/park/entities");
  loadText(R"(<Entity name="a"><Position><VectorRef name="Bench"/></Position>
              <Components><Editable/></Components></Entity>)");
  std::string scene = "park";
  Vesk::EntityManager::Services services;
  // Captures the name by reference, so assigning to scene later redirects the next save without
  // setting the services again.
  services.sceneName = [&scene] { return scene; };
  entities->setServices(services);

  // data3 starts at 7, which is neither result, so it shows what the handler did: 0 for a file
  // written, 1 for a failed save, 7 for a word left alone.
  Event event{0, 0, 7, 0};
  printed([&] { events->emitGlobalEvent("onSavePointFile", &event); });
  EXPECT_EQ(event.data3, 0u);
  EXPECT_NE(readFile(root.pathOf("bundle/scenes/park/entities/editor_created.xml")).find("<VectorRef name=\"Bench\" />"),
            std::string::npos);

  // The file reads back as an entity file.
  entities->clear();
  // Moves the point after the entity is gone. The file holds the point's name and not its
  // coordinates, so the reloaded entity must stand at (5, 6, 0).
  positions->getNamedPosition("Bench").set(Vector3(5, 6, 0));
  Entity* again = entities->loadEntityFile("scenes/park/entities/editor_created.xml");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getName(), "a");
  EXPECT_EQ(again->getPositionHandle().getName(), "Bench");
  EXPECT_EQ(again->getPosition(), Vector3(5, 6, 0));

  scene = "no-such-scene";
  event.data3 = 7;
  printed([&] { events->emitGlobalEvent("onSavePointFile", &event); });
  EXPECT_EQ(event.data3, 1u);  // the folder is missing: the save failed

  // The scene still has no folder, so trying to write would give 1. The 7 that stays shows that an
  // empty selection ends the matter before the file is opened.
  entities->clear();
  event.data3 = 7;
  printed([&] { events->emitGlobalEvent("onSavePointFile", &event); });
  EXPECT_EQ(event.data3, 7u);  // nothing editable: nothing written, the word left alone
}

}  // namespace

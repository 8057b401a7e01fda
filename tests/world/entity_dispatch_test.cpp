// Entities destroyed while their own events are on the stack: unlinked at
// once, freed when the outermost dispatch returns. Run under AddressSanitizer,
// any touch of freed memory fails the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/event.h"
#include "core/signal.h"
#include "entity_fixture.h"

namespace {

using Vesk::Entity;
using Vesk::Event;
using Vesk::WeakEntityRef;

// What a SelfDestruct saw; outlives it.
struct Sightings {
  int deleted = 0;
  int deletedDuringHandler = -1;
  std::string nameAfterDelete;
};

// On "onPoke" destroys its own entity, then keeps using itself and the entity.
struct SelfDestruct : Vesk::Component {
  explicit SelfDestruct(Sightings& seen) : sightings(seen) {}
  ~SelfDestruct() override { ++sightings.deleted; }
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    poke.connect(getEntitySignal("onPoke"), this, &SelfDestruct::onPoke);
  }
  void onPoke(void* data) {
    getEntity()->deleteThis();
    sightings.deletedDuringHandler = sightings.deleted;
    sightings.nameAfterDelete = getEntityName();
    getEntity()->emit("onPoke");  // ignored: the entity is unlinked
    getEntity()->deleteThis();    // not found again: logged, no double free
    static_cast<Event*>(data)->answer(1);
  }
  Sightings& sightings;
  Vesk::TConnection<SelfDestruct> poke;
};

class Dispatch : public entity_test::EntityWorld {};

TEST_F(Dispatch, AnEntityDeletingItselfFromItsOwnEventIsFreedAfterTheEmit) {
  Sightings seen;
  Entity* door = entities->createEntity("door");
  door->addComponent(std::make_unique<SelfDestruct>(seen));
  const WeakEntityRef ref(door);

  Event event;
  std::string log = printed([&] { door->emit("onPoke", &event); });
  EXPECT_EQ(seen.deletedDuringHandler, 0);  // still allocated inside the handler
  EXPECT_EQ(seen.nameAfterDelete, "door");
  EXPECT_EQ(seen.deleted, 1);               // freed when the emit returned
  EXPECT_TRUE(event.isAnswered());
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(entities->findEntity("door"), nullptr);
  EXPECT_EQ(entities->getPendingCount(), 0u);
  EXPECT_EQ(log, "Error: EntityManager::destroyEntity couldn't find the Entity to destory!\n");
}

TEST_F(Dispatch, NestedDispatchesFreeAtTheOutermost) {
  Sightings seen;
  Entity* door = entities->createEntity("door");
  door->addComponent(std::make_unique<SelfDestruct>(seen));
  {
    Vesk::EntityManager::DispatchScope frame;  // as the engine holds around a frame event
    printed([&] { door->emit("onPoke"); });
    EXPECT_EQ(seen.deleted, 0);
    EXPECT_TRUE(Vesk::EntityManager::isDispatching());
  }
  EXPECT_EQ(seen.deleted, 1);
  EXPECT_FALSE(Vesk::EntityManager::isDispatching());
}

// Destroys another entity from its destructor.
struct TakesAnotherAlong : Vesk::Component {
  WeakEntityRef other;
  ~TakesAnotherAlong() override {
    if (Entity* target = other.get()) target->deleteThis();
  }
};

TEST_F(Dispatch, DestructorsThatDestroyOtherEntitiesDoNotBreakTheWalk) {
  Entity* a = entities->createEntity("a");
  Entity* b = entities->createEntity("b");
  Entity* c = entities->createEntity(nullptr);
  auto first = std::make_unique<TakesAnotherAlong>();
  first->other = b;
  a->addComponent(std::move(first));
  auto second = std::make_unique<TakesAnotherAlong>();
  second->other = c;
  b->addComponent(std::move(second));

  const WeakEntityRef refs[] = {a, b, c};
  entities->destroyEntity(a);  // takes b, which takes c
  for (const WeakEntityRef& ref : refs) EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(entities->getEntityCount(), 0u);

  Entity* d = entities->createEntity("d");
  Entity* e = entities->createEntity("e");
  auto third = std::make_unique<TakesAnotherAlong>();
  third->other = e;
  d->addComponent(std::move(third));
  entities->clear();
  EXPECT_EQ(entities->getEntityCount(), 0u);
  EXPECT_EQ(entities->getPendingCount(), 0u);
}

// Answers the questions with its own members after destroying its entity.
struct DyingAnswerer : Vesk::Component {
  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    colourQuestion.connect(getEntitySignal("onGetColour"), this, &DyingAnswerer::onGetColour);
    velocityQuestion.connect(getEntitySignal("onGetVelocity"), this, &DyingAnswerer::onGetVelocity);
  }
  void onGetColour(void* data) {
    getEntity()->deleteThis();
    static_cast<Event*>(data)->answer(&colour);
  }
  void onGetVelocity(void* data) {
    getEntity()->deleteThis();
    static_cast<Event*>(data)->answer(&velocity);
  }
  Vesk::Colour colour{1, 2, 3, 4};
  Vesk::Vector3 velocity{5, 6, 7};
  Vesk::TConnection<DyingAnswerer> colourQuestion;
  Vesk::TConnection<DyingAnswerer> velocityQuestion;
};

TEST_F(Dispatch, AnAnswerIsReadBeforeAnEntityDestroyedByTheQuestionIsFreed) {
  Entity* door = entities->createEntity("door");
  door->addComponent(std::make_unique<DyingAnswerer>());
  EXPECT_EQ(door->getColour(), Vesk::Colour(1, 2, 3, 4));
  EXPECT_EQ(entities->getEntityCount(), 0u);
  EXPECT_EQ(entities->getPendingCount(), 0u);

  Entity* gate = entities->createEntity("gate");
  gate->addComponent(std::make_unique<DyingAnswerer>());
  EXPECT_EQ(gate->getVelocity(), Vesk::Vector3(5, 6, 7));
  EXPECT_EQ(entities->getPendingCount(), 0u);
}

// Hears one signal (a global one, its own entity's, or another entity's) and
// writes its entity's name; destroys the victim when it has one.
struct Hearer : Vesk::Component {
  explicit Hearer(std::string& heardLog) : heard(heardLog) {}
  void listen(Vesk::Signal* signal) { connection.connect(signal, this, &Hearer::onHeard); }
  void onHeard(void*) {
    heard += getEntityName();
    if (Entity* target = victim.get()) target->deleteThis();
  }
  std::string& heard;
  WeakEntityRef victim;
  Vesk::TConnection<Hearer> connection;
};

// A, B and C hear one signal in that order and A destroys B during the fire,
// inside a frame's dispatch: B is freed only after it, but its component
// hears nothing more, wherever it listens. C, behind it, still hears it.
TEST_F(Dispatch, ADestroyedEntitysComponentsHearNothingMoreOfTheEventBeingFired) {
  enum class Where { kGlobal, kOwnEntity, kAnotherEntity };
  for (const Where where : {Where::kGlobal, Where::kOwnEntity, Where::kAnotherEntity}) {
    std::string heard;
    Entity* speaker = entities->createEntity("speaker");
    std::vector<Entity*> listeners;
    std::vector<Hearer*> hearers;
    for (const char* name : {"A", "B", "C"}) {
      listeners.push_back(entities->createEntity(name));
      auto hearer = std::make_unique<Hearer>(heard);
      hearers.push_back(hearer.get());
      listeners.back()->addComponent(std::move(hearer));
    }
    hearers[0]->victim = listeners[1];
    // Every hearer on one signal; with their own entities' signals, that is
    // B's, which A and C hear as bystanders.
    Vesk::Signal* signal = where == Where::kGlobal        ? events->getSignal("onFrame")
                           : where == Where::kOwnEntity   ? events->getObjectSignal(listeners[1], "onPoke")
                                                          : events->getObjectSignal(speaker, "onPoke");
    for (Hearer* hearer : hearers) hearer->listen(signal);
    {
      Vesk::EntityManager::DispatchScope frame;
      signal->fire(nullptr);
      EXPECT_EQ(entities->getPendingCount(), 1u);
      signal->fire(nullptr);
    }
    EXPECT_EQ(heard, "ACAC") << static_cast<int>(where);
    EXPECT_EQ(entities->getPendingCount(), 0u);
    entities->clear();
    events->clearObjectSignals();
  }
}

// Listens to another entity's signal, as a sprite's mimic does.
struct Bystander : Vesk::Component {
  void watch(Entity* other) {
    poke.connect(Vesk::EventManager::getSingleton()->getObjectSignal(other, "onPoke"), this, &Bystander::onPoke);
  }
  void onPoke(void*) { ++heard; }
  int heard = 0;
  Vesk::TConnection<Bystander> poke;
};

TEST_F(Dispatch, ADestroyedEntitysSignalsLeaveWithIt) {
  Entity* watcher = entities->createEntity("watcher");
  auto owned = std::make_unique<Bystander>();
  Bystander* bystander = owned.get();
  watcher->addComponent(std::move(owned));
  Entity* door = entities->createEntity("door");
  bystander->watch(door);
  door->emit("onPoke");
  EXPECT_EQ(bystander->heard, 1);

  const void* address = door;
  entities->destroyEntity(door);
  // Whatever is made at that address later has no signals of the old one.
  EXPECT_EQ(events->findComponentSignal(address, "onPoke"), nullptr);
  EXPECT_EQ(events->findComponentSignal(address, "onMoveToCursor2d"), nullptr);
  Event event;
  events->emitObjectEvent(address, "onPoke", &event);
  EXPECT_EQ(bystander->heard, 1);
  // The bystander's connection still holds the dropped signal safely.
  bystander->poke.disconnect();
  entities->destroyEntity(watcher);
}

}  // namespace

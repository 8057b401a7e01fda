/*
 * Checks that a weak reference gives back its entity while that entity lives and null from the
 * moment it is destroyed, even if the memory is still held or the slot has been taken again. The
 * cases build up from single references and copies, through slot reuse and delayed freeing, to a
 * component that keeps such a reference across updates and reads it afresh on each one.
 */
#include "world/weak_entity_ref.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/connection.h"
#include "core/event.h"
#include "entity_fixture.h"

namespace {

using Vesk::Entity;
using Vesk::WeakEntityRef;

class WeakRefs : public entity_test::EntityWorld {};

TEST_F(WeakRefs, ReadTheEntityUntilItIsDestroyed) {
  Entity* door = entities->createEntity("door");
  const WeakEntityRef ref(door);
  const WeakEntityRef copy = ref;
  EXPECT_EQ(ref.get(), door);
  EXPECT_TRUE(ref);
  EXPECT_EQ(copy, ref);
  // Two references made separately for one entity compare equal, so equality goes by what they
  // refer to and not by the reference object.
  EXPECT_EQ(WeakEntityRef(door), door->getWeakRef());

  entities->destroyEntity(door);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(copy.get(), nullptr);
  EXPECT_FALSE(ref);
  EXPECT_EQ(WeakEntityRef().get(), nullptr);
  EXPECT_EQ(WeakEntityRef(nullptr).get(), nullptr);
}

TEST_F(WeakRefs, AReusedSlotNeverAnswersAnOlderReference) {
  Entity* first = entities->createEntity("first");
  const WeakEntityRef old(first);
  entities->destroyEntity(first);
  Entity* second = entities->createEntity("second");  // takes the freed slot
  const WeakEntityRef fresh(second);
  EXPECT_EQ(old.get(), nullptr);
  EXPECT_EQ(fresh.get(), second);
  EXPECT_NE(old, fresh);
}

TEST_F(WeakRefs, ReadNullAtOnceWhileTheEntityWaitsToBeFreed) {
  Entity* door = entities->createEntity("door");
  const WeakEntityRef ref(door);
  {
    // While this scope is open a destroyed entity is only queued, and closing the brace frees it,
    // which is why the pending count goes from 1 to 0.
    Vesk::EntityManager::DispatchScope scope;
    entities->destroyEntity(door);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_TRUE(door->isDestroyed());  // still allocated: the scope is open
    EXPECT_EQ(entities->getPendingCount(), 1u);
    EXPECT_EQ(entities->findEntity("door"), nullptr);
  }
  EXPECT_EQ(entities->getPendingCount(), 0u);
}

// Follows another entity it does not own and asks it a question each update.
struct Follower : Vesk::Component {
  WeakEntityRef leader;
  int updates = 0;
  int leaderSeen = 0;
  Vesk::TConnection<Follower> update;

  void setEntity(Entity* entity) override {
    Component::setEntity(entity);
    update.connect(getGlobalSignal("onUpdate"), this, &Follower::onUpdate);
  }
  void onUpdate(void*) {
    ++updates;
    // The pointer is fetched again on each update and used only inside this branch; one stored
    // between updates would dangle after the leader is freed.
    if (Entity* target = leader.get()) {
      target->getPosition();
      ++leaderSeen;
    }
  }
};

TEST_F(WeakRefs, AComponentOutlivesTheEntityItFollows) {
  Entity* leader = entities->createEntity("leader");
  Entity* walker = entities->createEntity("walker");
  auto follower = std::make_unique<Follower>();
  // Taken before the move below hands ownership to the walker; it stays valid because the walker
  // is not destroyed in this test.
  Follower* watching = follower.get();
  watching->leader = leader;
  walker->addComponent(std::move(follower));

  Vesk::Event tick;
  events->emitGlobalEvent("onUpdate", &tick);
  entities->destroyEntity(leader);  // freed now: no scope is open
  events->emitGlobalEvent("onUpdate", &tick);
  // Both ticks reach the follower, but only the first finds a leader, hence 2 updates and 1
  // sighting.
  EXPECT_EQ(watching->updates, 2);
  EXPECT_EQ(watching->leaderSeen, 1);
}

}  // namespace

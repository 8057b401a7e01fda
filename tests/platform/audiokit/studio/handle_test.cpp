/*
 * Checks that a handle is refused with FMOD_ERR_INVALID_HANDLE once the object it named is gone,
 * even when something newer has taken its slot. Each test starts from the bank that SetUp loads
 * and then ends a handle's life in its own way: release, slot reuse, bank unload or system
 * release. One test instead uses an instance that no system made. The tests keep old pointers and
 * call through them on purpose, so a handle has to stay callable after its object has gone.
 */
#include <set>

#include "kit_fixture.h"

namespace FMOD::Studio {
namespace {

class HandleTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // The bank has to be registered before load() asks for it by name, and both need the system
    // that KitTest::SetUp makes.
    banks.add("sfx.bank", bankOf("sfx", {eventNamed("event:/ui/tap"), eventNamed("event:/ui/swipe")}));
    bank = load("sfx.bank");
  }
  Bank* bank = nullptr;
};

TEST_F(HandleTest, ReleasedInstanceIsRefusedAndChangesNothing) {
  EventInstance* kept = instanceOf("event:/ui/tap");
  ASSERT_EQ(kept->setVolume(0.25f), FMOD_OK);
  ASSERT_EQ(kept->release(), FMOD_OK);

  EXPECT_FALSE(kept->isValid());
  EXPECT_EQ(kept->start(), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(kept->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
  // Starts at a value that was never set, so finding it unchanged shows that the refused getter
  // wrote nothing.
  float volume = -1.0f;
  EXPECT_EQ(kept->getVolume(&volume), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(volume, -1.0f);
  EXPECT_EQ(kept->release(), FMOD_ERR_INVALID_HANDLE);
  int count = -1;
  event("event:/ui/tap")->getInstanceCount(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(HandleTest, HandleOfAReusedSlotNamesNothing) {
  // Fill every slot once, so the next creation reuses the slot of the first.
  std::vector<EventInstance*> all;
  for (int i = 0; i < 1024; ++i) all.push_back(instanceOf("event:/ui/tap"));
  EventInstance* overflow = nullptr;
  // The 1024 instances are all still held, so creation number 1025 finds no room.
  EXPECT_EQ(event("event:/ui/tap")->createInstance(&overflow), FMOD_ERR_MEMORY);
  EXPECT_EQ(overflow, nullptr);

  EventInstance* stale = all.front();
  ASSERT_EQ(stale->release(), FMOD_OK);
  // Only the slot just released is free, so this instance must take it.
  EventInstance* fresh = instanceOf("event:/ui/swipe");
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, stale);

  EXPECT_FALSE(stale->isValid());
  EXPECT_EQ(stale->setPitch(3.0f), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(stale->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_ERR_INVALID_HANDLE);
  // If the stale setPitch(3.0f) had reached the shared slot, this would read 3 and not 1.
  float pitch = 0.0f;
  ASSERT_EQ(fresh->getPitch(&pitch), FMOD_OK);
  EXPECT_EQ(pitch, 1.0f);
}

TEST_F(HandleTest, EveryReuseOfASlotGivesANewHandle) {
  // 3000 instances made and released one after the other go round the 1024
  // slots about three times.
  std::set<EventInstance*> seen;
  for (int i = 0; i < 3000; ++i) {
    EventInstance* instance = instanceOf("event:/ui/tap");
    // The second member is false when the set already holds that pointer, so a repeated handle
    // fails here with its round number.
    EXPECT_TRUE(seen.insert(instance).second) << i;
    instance->release();
  }
}

TEST_F(HandleTest, UnloadedBankTakesItsHandlesWithIt) {
  EventDescription* description = event("event:/ui/tap");
  EventInstance* instance = instanceOf("event:/ui/tap");
  ASSERT_EQ(bank->unload(), FMOD_OK);

  EXPECT_FALSE(bank->isValid());
  EXPECT_FALSE(description->isValid());
  EXPECT_FALSE(instance->isValid());
  EXPECT_EQ(instance->start(), FMOD_ERR_INVALID_HANDLE);
  EventInstance* created = nullptr;
  EXPECT_EQ(description->createInstance(&created), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(bank->unload(), FMOD_ERR_INVALID_HANDLE);
  EventDescription* again = nullptr;
  // The system is still valid, so the lookup by path reports a missing event, not an invalid
  // handle.
  EXPECT_EQ(system->getEvent("event:/ui/tap", &again), FMOD_ERR_EVENT_NOTFOUND);
}

TEST_F(HandleTest, ForeignHandlesAreRefused) {
  EventInstance local;  // not made by any system
  EXPECT_EQ(local.start(), FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(local.isValid());
}

TEST_F(HandleTest, HandlesOfAReleasedSystemStayRefused) {
  EventInstance* old = instanceOf("event:/ui/tap");
  EventDescription* oldEvent = event("event:/ui/tap");
  ASSERT_EQ(system->release(), FMOD_OK);
  EXPECT_FALSE(old->isValid());

  // A new system takes over the handle space; the old handles name nothing
  // in it, not even its first instance in the same slot.
  ASSERT_EQ(System::create(&system), FMOD_OK);
  // The fixture's banks object outlives the first system and still holds sfx.bank, so it is only
  // attached again, not refilled.
  system->setBankSource(&banks);
  ASSERT_EQ(system->initialize(8, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  load("sfx.bank");
  EventInstance* fresh = instanceOf("event:/ui/tap");
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(old->isValid());
  EXPECT_EQ(old->start(), FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(oldEvent->isValid());
  EXPECT_TRUE(fresh->isValid());
}

}  // namespace
}  // namespace FMOD::Studio

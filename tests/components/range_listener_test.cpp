// The range listener: its band (bounds inclusive, x and y only), the notices
// on entering and leaving, the silent hand-over between watched entities,
// renotify, the events that change what it watches, and watched entities
// that are destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_world_fixture.h"
#include "components/range_listener.h"

namespace {

using Strings = std::vector<std::string>;
using Vesk::Entity;
using Vesk::Vector3;

// Fixture with the listener at the origin, so the offset in a notice is the watched entity's own
// position. Tests move that entity, run update() and compare the notices.
class RangeListeners : public ComponentWorld {
 protected:
  // The listener at the origin watching the named entities.
  Entity* listener(const std::string& settings, const std::string& name = "zone") {
    // An empty name leaves the attribute out altogether, which is how the nameless listener is
    // made.
    return entityAt("listener", 0.0f, 0.0f,
                    "<RangeListener" + (name.empty() ? std::string() : " name=\"" + name + "\"") + ">" + settings +
                        "</RangeListener>");
  }
  // The name is taken by value because the event carries a pointer to it; the copy lives until
  // emit has returned.
  static void sendName(Entity& entity, std::string name) {
    Vesk::Event record;
    record.setPointer(Vesk::Event::DATA1, &name);
    entity.emit("onSetRangeListenerEntityName", &record);
  }
};

TEST_F(RangeListeners, TheBandCountsItsBothBoundsAndNeverZ) {
  struct Case {
    const char* what;
    const char* range;
    Vector3 at;
    const char* notice;  // null: none
  };
  constexpr const char* kBand = "<Range><High>200</High><Low>50</Low></Range>";
  // A plain number in Range is the upper bound, with 0 as the lower. 60 and 80 give 3600 + 6400 =
  // 10000, exactly 100 squared, while 60.5 gives 10060.25. The entering notice has a z of 0 even
  // when the entity is 900 away in z.
  const Case cases[] = {
      {"exactly 100 away", "<Range>100</Range>", {60.0f, 80.0f, 0.0f}, "listener onInRange zone (60, 80, 0)"},
      {"100 away in x and y, far in z", "<Range>100</Range>", {60.0f, 80.0f, 900.0f},
       "listener onInRange zone (60, 80, 0)"},
      {"just beyond 100", "<Range>100</Range>", {60.5f, 80.0f, 0.0f}, nullptr},
      {"on the listener, the lower bound 0", "<Range>100</Range>", {0.0f, 0.0f, 5.0f},
       "listener onInRange zone (0, 0, 0)"},
      {"closer than Low 50", kBand, {49.0f, 0.0f, 0.0f}, nullptr},
      {"at Low 50", kBand, {0.0f, -50.0f, 0.0f}, "listener onInRange zone (0, -50, 0)"},
      {"at High 200", kBand, {-200.0f, 0.0f, 0.0f}, "listener onInRange zone (-200, 0, 0)"},
      {"beyond High 200", kBand, {0.0f, 200.5f, 0.0f}, nullptr},
      {"Low only has no upper bound", "<Range><Low>50</Low></Range>", {1.0e6f, 0.0f, 0.0f},
       "listener onInRange zone (1e+06, 0, 0)"},
      {"Low only keeps its lower bound", "<Range><Low>50</Low></Range>", {10.0f, 0.0f, 0.0f}, nullptr},
      {"an empty High is no upper bound", "<Range><High></High></Range>", {1.0e6f, 0.0f, 0.0f},
       "listener onInRange zone (1e+06, 0, 0)"},
      {"no Range: from 0 up with no upper bound", "", {1.0e6f, 0.0f, 0.0f},
       "listener onInRange zone (1e+06, 0, 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The watched entity is made before the listener, because a name that finds nothing when the
    // listener is made is not looked up again.
    Entity* watched = entityAt("bird", c.at.x, c.at.y, "", c.at.z);
    Entity* own = listener(std::string("<Entity>bird</Entity>") + c.range);
    update();
    EXPECT_EQ(notices(), c.notice != nullptr ? Strings{c.notice} : Strings{});
    // The listener goes first, so it does not live on to see its watched entity vanish.
    entities->destroyEntity(own);
    entities->destroyEntity(watched);
  }
}

TEST_F(RangeListeners, ReportsEnteringOnceAndLeavingWithTheWholeOffset) {
  Entity* bird = entityAt("bird", 300.0f, 0.0f, "", 7.0f);
  listener("<Entity>bird</Entity><Range>100</Range>");
  update();
  // Starting outside the band is not reported: onOutOfRange needs an earlier onInRange.
  EXPECT_EQ(notices(), Strings{});
  bird->setPosition(Vector3(30.0f, 40.0f, 7.0f), false);
  update();
  // The second update at the same place must add nothing; the notice belongs to the change and not
  // to the state.
  update();
  EXPECT_EQ(notices(), Strings{"listener onInRange zone (30, 40, 0)"});
  bird->setPosition(Vector3(0.0f, -150.0f, 7.0f), false);
  update();
  update();
  // Leaving gives the offset in all three axes.
  EXPECT_EQ(notices(), Strings{"listener onOutOfRange zone (0, -150, 7)"});
}

// The offset a notice hands over refers to the listener's own vector: a
// script may keep it while the listener lives, and it is detached with it.
TEST_F(RangeListeners, AKeptOffsetIsDetachedWithTheListener) {
  entityAt("bird", 30.0f, 40.0f);
  Entity* own = listener("<Entity>bird</Entity><Range>100</Range>");
  // Replaces the recording function, so this script has to fill the notices table itself to hand
  // its results to the test.
  run("function notifyEntity(name, event, notice, offset) kept = offset end");
  update();
  run("notices = {string.format('%g %g', kept.x, kept.y)}");
  EXPECT_EQ(notices(), Strings{"30 40"});
  entities->destroyEntity(own);
  // The script still holds the offset, so collecting garbage does not remove it, but reading it
  // now fails. pcall returns false and then the message; select(2, ...) keeps the message.
  run("collectgarbage() notices = {select(2, pcall(function() return kept.x end))}");
  EXPECT_EQ(notices(), Strings{"invalid 'self' in accessing variable 'x'"});
}

TEST_F(RangeListeners, HandsOverSilentlyToTheNextWatchedEntityInRange) {
  Entity* first = entityAt("first", 10.0f, 0.0f);
  Entity* second = entityAt("second", 0.0f, 20.0f);
  // The name that finds nobody sits between the two others to show that it is skipped and does not
  // end the list.
  Entity* own = listener("<Entity>first</Entity><Entity>nobody</Entity><Entity>second</Entity><Range>100</Range>");
  update();
  EXPECT_EQ(notices(), Strings{"listener onInRange zone (10, 0, 0)"});
  first->setPosition(Vector3(500.0f, 0.0f, 0.0f), false);
  update();
  // One watched entity has left and another is in the band, so from outside nothing has changed;
  // only getCurrent() shows the hand-over.
  EXPECT_EQ(notices(), Strings{});
  EXPECT_EQ(componentOf<Vesk::ComponentRangeListener>(own)->getCurrent(), second);
  second->setPosition(Vector3(0.0f, 400.0f, 0.0f), false);
  update();
  // With no other watched entity in the band, the notice is sent and carries the offset of the
  // last current one.
  EXPECT_EQ(notices(), Strings{"listener onOutOfRange zone (0, 400, 0)"});
}

TEST_F(RangeListeners, RenotifyRepeatsTheLastNoticeAndANamelessOneSendsNil) {
  Entity* bird = entityAt("bird", 10.0f, 10.0f);
  Entity* own = listener("<Entity>bird</Entity><Range>100</Range>", "");
  update();
  bird->setPosition(Vector3(200.0f, 0.0f, 0.0f), false);
  update();
  // The missing name reaches the script as nil and leaves a gap where "zone" stands in the other
  // tests.
  EXPECT_EQ(notices(), (Strings{"listener onInRange (10, 10, 0)", "listener onOutOfRange (200, 0, 0)"}));
  own->emit("onRenotify");
  EXPECT_EQ(notices(), Strings{"listener onOutOfRange (200, 0, 0)"});
  bird->setPosition(Vector3(5.0f, 0.0f, 0.0f), false);
  update();
  own->emit("onRenotify");
  // The first notice comes from entering and the second, the same in range and offset, from
  // onRenotify.
  EXPECT_EQ(notices(), (Strings{"listener onInRange (5, 0, 0)", "listener onInRange (5, 0, 0)"}));
}

TEST_F(RangeListeners, ANewNameWaitsForTheOneInRangeToLeave) {
  Entity* bird = entityAt("bird", 10.0f, 0.0f);
  Entity* fish = entityAt("fish", 20.0f, 0.0f);
  Entity* own = listener("<Entity>bird</Entity><Range>100</Range>");
  update();
  EXPECT_EQ(notices(), Strings{"listener onInRange zone (10, 0, 0)"});
  // The event replaces the watched names, but the bird stays current until it leaves the band,
  // although the fish is already inside.
  sendName(*own, "fish");
  update();
  EXPECT_EQ(notices(), Strings{});
  EXPECT_EQ(componentOf<Vesk::ComponentRangeListener>(own)->getCurrent(), bird);
  // The bird leaves while the newly watched fish is in the band: no notice.
  bird->setPosition(Vector3(1000.0f, 0.0f, 0.0f), false);
  update();
  EXPECT_EQ(notices(), Strings{});
  EXPECT_EQ(componentOf<Vesk::ComponentRangeListener>(own)->getCurrent(), fish);
  // The bird is no longer watched.
  fish->setPosition(Vector3(1000.0f, 0.0f, 0.0f), false);
  // At the origin the bird would be in the band if it were still watched, and would take over
  // silently. The notice of leaving below proves that it is not.
  bird->setPosition(Vector3(0.0f, 0.0f, 0.0f), false);
  update();
  EXPECT_EQ(notices(), Strings{"listener onOutOfRange zone (1000, 0, 0)"});
}

TEST_F(RangeListeners, ANewRangeHasALowerBoundOfZero) {
  Entity* bird = entityAt("bird", 0.0f, 10.0f);
  // The bird is 10 away, closer than the lower bound of 50, so the first update reports nothing.
  Entity* own = listener("<Entity>bird</Entity><Range><High>300</High><Low>50</Low></Range>");
  update();
  EXPECT_EQ(notices(), Strings{});
  Vesk::Event record;
  // The event carries a single number, which becomes the upper bound, and the lower one falls back
  // to 0. The bird at 10 then lies between 0 and 20 without having moved.
  record.data1 = Vesk::floatToWord(20.0f);
  own->emit("onSetRangeListenerRange", &record);
  const auto* range = componentOf<Vesk::ComponentRangeListener>(own);
  EXPECT_EQ(range->getHigh(), 20.0f);
  EXPECT_EQ(range->getLow(), 0.0f);
  update();
  EXPECT_EQ(notices(), Strings{"listener onInRange zone (0, 10, 0)"});
  // A name that is not a text changes nothing.
  Vesk::Event number;
  number.data1 = Vesk::floatToWord(3.0f);
  // Here data1 holds a float's bits and not a pointer to a text. The bird must still be watched
  // afterwards, which its leaving at 30, beyond 20, confirms.
  own->emit("onSetRangeListenerEntityName", &number);
  bird->setPosition(Vector3(0.0f, 30.0f, 0.0f), false);
  update();
  EXPECT_EQ(notices(), Strings{"listener onOutOfRange zone (0, 30, 0)"});
}

TEST_F(RangeListeners, ADestroyedWatchedEntityIsNeverReadAndTheOneInRangeLeaves) {
  Entity* bird = entityAt("bird", 10.0f, 0.0f);
  Entity* fish = entityAt("fish", 500.0f, 0.0f);
  // The fish comes first in the list but is 500 away, so the bird is current. This way the test
  // destroys both a current and a merely watched entity.
  listener("<Entity>fish</Entity><Entity>bird</Entity><Range>100</Range>");
  update();
  EXPECT_EQ(notices(), Strings{"listener onInRange zone (10, 0, 0)"});
  entities->destroyEntity(fish);
  entities->destroyEntity(bird);
  update();
  // The bird is gone, so the offset is the one remembered from the last update that saw it.
  EXPECT_EQ(notices(), Strings{"listener onOutOfRange zone (10, 0, 0)"});
  // Entities made later under the same names are not watched.
  entityAt("bird", 0.0f, 0.0f);
  update();
  EXPECT_EQ(notices(), Strings{});
}

TEST_F(RangeListeners, NamesThatFindNothingNeverNotify) {
  // Covers a name without an entity as well as an empty element; neither gives the listener
  // something to watch.
  listener("<Entity>nobody</Entity><Entity/><Range>100</Range>");
  update();
  // Unlike fade-near, which looks its entity up in each frame, the listener does not find one that
  // is made later.
  entityAt("nobody", 0.0f, 0.0f);
  update();
  EXPECT_EQ(notices(), Strings{});
}

}  // namespace

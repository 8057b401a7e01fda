// Whether a re-read item equals the loaded one: the images of the model
// writer, and the repository's merge rule built on them.
#include "fixtures.h"
#include "model_fixture.h"
#include "soundbank/model_repository.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace SoundBankTest {
namespace {

using namespace Vesk::SoundBank;
using BankWriter::Bytes;

bool equalImages(const ModelItem& a, const ModelItem& b) {
  ModelImageComparer comparer;
  bool equal = false;
  EXPECT_EQ(comparer.compare(a, b, &equal), FMOD_OK);
  return equal;
}

BankBuilder::EventItem event() {
  BankBuilder::EventItem e;
  e.guid = BankWriter::guid(0xE0);
  e.guid2 = e.guid3 = e.guid5 = BankWriter::guid(0xE9);
  e.props = {BankBuilder::Property::of(3)};
  return e;
}

TEST(ModelEquality, TheEqualityTable) {
  // An event with an extra property made on demand equals one without.
  ListRead a = readItems("EVTS", 142, {event().chunk(142)});
  ASSERT_EQ(a.result, FMOD_OK);
  Event withOnDemand = a.item<Event>();
  PropertyRecord* made = nullptr;
  ASSERT_EQ(Serialization::findOrAddProperty(withOnDemand.properties, 40, &made), FMOD_OK);
  EXPECT_TRUE(equalImages(a.item<Event>(), withOnDemand));
  // ... but not one whose property holds list members.
  made->firstList.push_back(Guid{});
  EXPECT_FALSE(equalImages(a.item<Event>(), withOnDemand));

  // Transitions that differ only in the pair lists of empty timelines.
  const auto items = SoundBankFixtures::itemOfEveryKind(142);
  const auto timeline = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.list == "TLNS"; });
  ListRead t = readItems("TLNS", 142, {timeline->chunk});
  ASSERT_EQ(t.result, FMOD_OK);
  Timeline changed = t.item<Timeline>();
  Transition& empty = changed.transitions.back();
  ASSERT_EQ(empty.timeline.firstValue, 0u);
  empty.timeline.pairs2.push_back(GuidPair{});
  EXPECT_TRUE(equalImages(t.item<Timeline>(), changed));
  changed.transitions.front().timeline.pairs2.push_back(GuidPair{});
  EXPECT_FALSE(equalImages(t.item<Timeline>(), changed));

  // Images of different lengths, and of one length differing in one byte.
  Event longer = a.item<Event>();
  longer.firstList.push_back(Guid{});
  EXPECT_FALSE(equalImages(a.item<Event>(), longer));
  Event oneByte = a.item<Event>();
  oneByte.valueI = 1;
  EXPECT_FALSE(equalImages(a.item<Event>(), oneByte));
}

TEST(ModelEquality, BusFromAnOldFileEqualsTheSameBusFrom142) {
  BankBuilder::BusItem bus;
  bus.guid = BankWriter::guid(0xB);
  bus.flags = 1;
  bus.valueA = 3;
  bus.valueB = 4;
  bus.firstValues = {};
  ListRead old = readItems("GBSS", 90, {bus.chunk("GBUS", "GBSB", 90)});
  ListRead fresh = readItems("GBSS", 142, {bus.chunk("GBUS", "GBSB", 142)});
  ASSERT_EQ(old.result, FMOD_OK);
  ASSERT_EQ(fresh.result, FMOD_OK);
  EXPECT_TRUE(equalImages(old.item<Bus>(), fresh.item<Bus>()));
  // A value the 90 file cannot hold makes them differ.
  bus.valueC = 5;
  ListRead withC = readItems("GBSS", 142, {bus.chunk("GBUS", "GBSB", 142)});
  EXPECT_FALSE(equalImages(old.item<Bus>(), withC.item<Bus>()));
}

TEST(ModelEquality, WriterFailuresAreReturnedWithoutDeciding) {
  Type3Modulator m;
  m.modulatorType = 9;
  ModelImageComparer comparer;
  bool equal = true;
  EXPECT_EQ(comparer.compare(m, m, &equal), FMOD_ERR_INTERNAL);
  BuiltinEffect effect;
  effect.parameters.values.resize(1);
  effect.parameters.values[0].type = 7;
  EXPECT_EQ(comparer.compare(effect, effect, &equal), FMOD_ERR_INTERNAL);
  MemorySink sink;
  RiffWriter writer(sink);
  EXPECT_EQ(Serialization::writeModulator(writer, nullptr), FMOD_ERR_INTERNAL);
}

TEST(ModelEquality, RepositoryKeepsEqualItemsAndReplacesDifferentOnes) {
  auto bankWith = [](uint32_t valueI) {
    BankBuilder::EventItem e = event();
    e.valueI = valueI;
    return readItems("EVTS", 142, {e.chunk(142)});
  };
  ListRead first = bankWith(0), same = bankWith(0), other = bankWith(7);
  ModelRepository repository;
  ASSERT_EQ(repository.merge(*first.bank), FMOD_OK);
  const ItemHandle handle = repository.find(kEventType, first.items[0]->guid);
  EXPECT_EQ(repository.resolve(handle), first.items[0]);

  ASSERT_EQ(repository.merge(*same.bank), FMOD_OK);
  EXPECT_EQ(repository.resolve(handle), first.items[0]);  // the loaded item stays

  ASSERT_EQ(repository.merge(*other.bank), FMOD_OK);
  EXPECT_EQ(repository.resolve(handle), other.items[0]);  // the new one takes the handle
  EXPECT_EQ(repository.size(), 1u);

  // The handle lives while any bank lists the item, and is refused after.
  repository.remove(*first.bank);
  repository.remove(*same.bank);
  EXPECT_EQ(repository.resolve(handle), other.items[0]);
  repository.remove(*other.bank);
  EXPECT_EQ(repository.resolve(handle), nullptr);
  EXPECT_EQ(repository.size(), 0u);
}

// Bank A lists a VCA, a modulator and an event; bank B the same VCA, a VCA of
// its own and the modulator again, whose image cannot be written. B's merge
// fails at the modulator, after both its VCAs were listed.
TEST(ModelEquality, FailedMergeLeavesTheRepositoryAsItWasAndItsUnloadDropsNothing) {
  auto guid = [](uint32_t n) {
    Guid g;
    g.data1 = n;
    return g;
  };
  auto vca = [&](uint32_t n) {
    auto v = std::make_shared<Vca>();
    v->guid = guid(n);
    return v;
  };
  auto modulator = [&](uint32_t type) {
    auto m = std::make_shared<Type3Modulator>();
    m->guid = guid(0x30);
    m->modulatorType = type;
    return m;
  };
  BankModel a, b;
  a.vcas = {vca(0x10)};
  a.modulators = {modulator(3)};
  a.events = {std::make_shared<Event>()};
  a.events[0]->guid = guid(0x40);
  b.vcas = {vca(0x10), vca(0x11)};
  b.modulators = {modulator(9)};
  b.events = a.events;

  ModelRepository repository;
  ASSERT_EQ(repository.merge(a), FMOD_OK);
  const ItemHandle shared = repository.find(kVcaType, guid(0x10));
  const ItemHandle held = repository.find(kModulatorType, guid(0x30));
  const ItemHandle event = repository.find(kEventType, guid(0x40));
  ASSERT_EQ(repository.size(), 3u);

  EXPECT_EQ(repository.merge(b), FMOD_ERR_INTERNAL);
  EXPECT_FALSE(repository.holds(b));
  EXPECT_EQ(repository.size(), 3u);
  EXPECT_EQ(repository.find(kVcaType, guid(0x11)), ItemHandle{});
  EXPECT_EQ(repository.resolve(held), a.modulators[0].get());

  // Unloading B leaves every item A holds.
  repository.remove(b);
  EXPECT_EQ(repository.resolve(shared), a.vcas[0].get());
  EXPECT_EQ(repository.resolve(held), a.modulators[0].get());
  EXPECT_EQ(repository.resolve(event), a.events[0].get());
  // B's VCA listing was undone too: A's unload takes the shared VCA with it.
  repository.remove(a);
  EXPECT_EQ(repository.size(), 0u);
  EXPECT_EQ(repository.resolve(shared), nullptr);
}

}  // namespace
}  // namespace SoundBankTest

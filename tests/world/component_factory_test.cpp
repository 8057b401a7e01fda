/*
 * Checks the table that creates components from their registered names. Entries are added through
 * registerType or registerCreator, which return 1 when the entry is taken and 0 when it is
 * refused, and createFromTable then looks a name up and runs its creator. Names must match
 * exactly, and the table owns the entries it accepts.
 */
#include "world/component_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "world/component.h"

namespace {

using Vesk::Component;
using Vesk::ComponentFactoryTable;

// Empty but distinct types, so a dynamic_cast tells which creator ran.
struct SpriteLike : Component {};
struct OtherSprite : Component {};
struct Listener : Component {};

// Counts its deletions, to show a refused entry frees its creator.
struct CountedCreator : Vesk::Factory<Component>::CreatorInterface {
  // Holds a reference, so the counter must outlive the creator.
  explicit CountedCreator(int& deletedCount) : deleted(deletedCount) {}
  ~CountedCreator() override { ++deleted; }
  std::unique_ptr<Component> create() const override { return std::make_unique<OtherSprite>(); }
  int& deleted;
};

TEST(ComponentFactory, MakesTheTypeOfTheExactName) {
  ComponentFactoryTable table;
  EXPECT_EQ(Vesk::registerType<SpriteLike>(table, "Sprite"), 1);
  EXPECT_EQ(Vesk::registerType<Listener>(table, "EventListener"), 1);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0]->getName(), "Sprite");
  EXPECT_EQ(table[1]->getName(), "EventListener");

  const auto sprite = Vesk::createFromTable(table, "Sprite");
  EXPECT_NE(dynamic_cast<SpriteLike*>(sprite.get()), nullptr);
  EXPECT_EQ(sprite->getEntity(), nullptr);  // not attached yet
  EXPECT_NE(dynamic_cast<Listener*>(Vesk::createFromTable(table, "EventListener").get()), nullptr);
  // Wrong case, a shorter or longer name and an empty one all give null.
  for (const char* miss : {"sprite", "Sprit", "Sprites", "", "SPRITE"}) {
    EXPECT_EQ(Vesk::createFromTable(table, miss), nullptr) << miss;
  }
}

TEST(ComponentFactory, TheFirstRegistrationOfANameWins) {
  ComponentFactoryTable table;
  ASSERT_EQ(Vesk::registerType<SpriteLike>(table, "Sprite"), 1);
  int deleted = 0;
  auto second = std::make_unique<Vesk::Factory<Component>>("Sprite", std::make_unique<CountedCreator>(deleted));
  EXPECT_EQ(Vesk::registerCreator(table, std::move(second)), 0);
  EXPECT_EQ(deleted, 1);  // the refused entry went with its creator
  EXPECT_EQ(table.size(), 1u);
  EXPECT_NE(dynamic_cast<SpriteLike*>(Vesk::createFromTable(table, "Sprite").get()), nullptr);
  EXPECT_EQ(Vesk::registerCreator<Component>(table, nullptr), 0);
}

}  // namespace

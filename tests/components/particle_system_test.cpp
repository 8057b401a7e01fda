// The "ParticleSystem" component: the kind its XML names, the burst it emits
// when attached and on "onSetParticleType", the shape of the three bursts and
// the splash's sound.
#include "components/particle_system_component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/component_types.h"
#include "core/event.h"
#include "particle_fixture.h"

namespace {

using testing::ElementsAre;
using Vesk::ComponentParticleSystem;
using Vesk::Particle;
using Vesk::Vector3;

// Fixture for entities that carry the particle system as a component. The pool, the recorded calls
// and the helpers living(), step() and systemEntity() are inherited; the class adds ways to reach
// the component, to send it a kind and to read a pool record.
class ParticleSystems : public ParticleWorld {
 protected:
  void SetUp() override {
    ParticleWorld::SetUp();
    withSystems();
  }

  // The particle system has to be the entity's first component: the cast of a component of another
  // type gives null, which is dereferenced here.
  static ComponentParticleSystem& systemOf(Vesk::Entity& entity) {
    return *dynamic_cast<ComponentParticleSystem*>(entity.getComponents().front().get());
  }

  // The kind travels as an unsigned word in data1, so -1 goes out as 4294967295. The event lives
  // on this stack frame; the tests count the new particles as soon as emit returns.
  void setType(Vesk::Entity& entity, int32_t kind) {
    Vesk::Event record;
    record.data1 = static_cast<uint32_t>(kind);
    entity.emit("onSetParticleType", &record);
  }

  // Takes an index into the whole pool, whether that record is alive or not; living() gives the
  // indices in use.
  const Particle& record(std::size_t index) const { return pool->getRecords()[index]; }
};

TEST_F(ParticleSystems, TheXmlKindIsEmittedOnceWhenAttached) {
  struct Case {
    const char* what;
    const char* xml;
    int32_t type;
    std::size_t particles;
  };
  // Kind 3 is what remains when no name matches, and it emits nothing. A splash makes 16 particles
  // because it comes as 8 pairs of a drop and its reflection.
  const Case cases[] = {
      {"no Type: kind 3, nothing", "<Component/>", 3, 0},
      {"a splash", "<Component><Type>PARTICLE_SPLASH</Type></Component>", 0, 16},
      {"an empty Type changes nothing", "<Component><Type/></Component>", 3, 0},
      {"only the splash is named", "<Component><Type>PARTICLE_LEAVES</Type></Component>", 3, 0},
      {"the name is exact", "<Component><Type>particle_splash</Type></Component>", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Entities of earlier cases stay in the world, so their particles are cleared away to let
    // living() count this case's burst alone.
    pool->clear();
    Vesk::Entity* entity = systemEntity(c.xml);
    EXPECT_EQ(systemOf(*entity).getType(), c.type);
    EXPECT_EQ(living().size(), c.particles);
  }
}

// A z left out of the Vector reads as 0. The corners are kept as written and not sorted, so a
// bottom of -4 under a top of 2 stays as it is.
TEST_F(ParticleSystems, ReadsItsRect) {
  Vesk::Entity* entity = systemEntity(
      "<Component><Rect><Vector x='1' y='2'/><Vector x='3' y='-4'/></Rect></Component>");
  const Vesk::Rect& rect = systemOf(*entity).getRect();
  EXPECT_EQ(rect.topLeft, Vector3(1.0f, 2.0f, 0.0f));
  EXPECT_EQ(rect.bottomRight, Vector3(3.0f, -4.0f, 0.0f));
}

TEST_F(ParticleSystems, SetParticleTypeEmitsThatKindAndKeepsItsOwn) {
  Vesk::Entity* entity = systemEntity("<Component/>");
  ASSERT_TRUE(living().empty());
  struct Case {
    int32_t kind;
    std::size_t added;
  };
  // The pool is not cleared between cases, so the counts add up: 8, 12, 28, and then 28 for the
  // last three, whose kinds emit nothing.
  const Case cases[] = {{1, 8}, {2, 4}, {0, 16}, {3, 0}, {-1, 0}, {7, 0}};
  std::size_t total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    setType(*entity, c.kind);
    total += c.added;
    EXPECT_EQ(living().size(), total);
    // The event picks the kind for one burst; the component's own type stays at the 3 it was
    // attached with.
    EXPECT_EQ(systemOf(*entity).getType(), 3);
  }
}

TEST_F(ParticleSystems, ASplashPairMirrorsInYAndPlaysItsSound) {
  const Vector3 origin(50.0f, 60.0f, -1.0f);
  // Drops whatever was recorded while the world was set up, so that the sound checked below is the
  // splash's own.
  calls.clear();
  systemEntity("<Component><Type>PARTICLE_SPLASH</Type></Component>", origin);
  ASSERT_EQ(living().size(), 16u);
  EXPECT_THAT(startedSounds(), ElementsAre("event:/other/fx/waterWalking"));
  // Drop and reflection lie side by side in records 0 to 15. This relies on a pool that has not
  // been cleared: after a clear the highest index is handed out first, and the even and odd places
  // would no longer match.
  for (std::size_t pair = 0; pair < 8; ++pair) {
    SCOPED_TRACE(pair);
    const Particle& drop = record(2 * pair);
    const Particle& reflection = record(2 * pair + 1);
    EXPECT_EQ(drop.fLife, 1.0f);
    EXPECT_EQ(drop.fFadeIn, 0.1f);
    EXPECT_EQ(drop.fFadeOut, 0.25f);
    EXPECT_EQ(drop.vPosition.y, 60.0f);
    EXPECT_EQ(drop.vPosition.z, -1.0f);
    EXPECT_NEAR(drop.vPosition.x, 50.0f, 4.0f);
    // Turned 45 to 135 degrees from speeds 8 to 18: upward, at most 18.
    EXPECT_GT(drop.vVelocity.y, 8.0f * 0.7f);
    // The slowest drop at 45 degrees rises with 8 * 0.7071 = 5.66, just over the 5.6 asked for
    // above. Turning a vector can round its length up slightly, hence the slack on 18.
    EXPECT_LE(drop.vVelocity.magnitude(), 18.0f + 1e-4f);
    EXPECT_EQ(drop.vAcceleration, Vector3(0.0f, -24.0f, 0.0f));
    EXPECT_EQ(drop.startColour, Vesk::Colour(255, 255, 255, 192));
    EXPECT_EQ(drop.vSize, Vector3(1.0f));

    EXPECT_EQ(reflection.vPosition, drop.vPosition);
    // Compared exactly, since changing the sign of a float loses nothing.
    EXPECT_EQ(reflection.vVelocity, Vector3(drop.vVelocity.x, -drop.vVelocity.y, drop.vVelocity.z));
    EXPECT_EQ(reflection.vAcceleration, Vector3(0.0f, 24.0f, 0.0f));
    EXPECT_EQ(reflection.startColour, Vesk::Colour(255, 255, 255, 96));
    EXPECT_EQ(reflection.fLife, drop.fLife);
  }
  // The drop falls back where the reflection rises: mirrored about the
  // origin's y (exactly in velocity; the positions round about 60).
  step(0.75f);
  // After 0.75 of the 1 second of life the pull has taken 24 * 0.75 = 18 off the upward speed, and
  // no drop starts faster than that, so the drops are falling while still alive.
  for (std::size_t pair = 0; pair < 8; ++pair) {
    SCOPED_TRACE(pair);
    const Particle& drop = record(2 * pair);
    const Particle& reflection = record(2 * pair + 1);
    EXPECT_LT(drop.vVelocity.y, 0.0f);
    EXPECT_EQ(reflection.vVelocity.y, -drop.vVelocity.y);
    EXPECT_NEAR(drop.vPosition.y - 60.0f, 60.0f - reflection.vPosition.y, 1e-5f);
  }
}

TEST_F(ParticleSystems, LeavesAndSparks) {
  const Vector3 origin(-20.0f, 5.0f, 0.0f);
  Vesk::Entity* entity = systemEntity("<Component/>", origin);
  setType(*entity, 1);
  // Collects the indices instead of assuming where in the pool the leaves were put.
  std::vector<std::size_t> made = living();
  ASSERT_EQ(made.size(), 8u);
  const Vesk::Colour dark(46, 60, 61, 255);
  const Vesk::Colour light(58, 73, 76, 255);
  for (const std::size_t i : made) {
    SCOPED_TRACE(i);
    const Particle& leaf = record(i);
    EXPECT_GE(leaf.fLife, 2.0f);
    EXPECT_LE(leaf.fLife, 2.5f);
    EXPECT_LE(std::abs(leaf.vPosition.x - origin.x), 8.0f);
    EXPECT_LE(std::abs(leaf.vPosition.y - origin.y), 8.0f);
    // A speed of 3 give or take 1 means 2 to 4.
    EXPECT_NEAR(leaf.vVelocity.magnitude(), 3.0f, 1.0f + 1e-4f);
    EXPECT_EQ(leaf.vAcceleration, Vector3(0.0f, -6.0f, 0.0f));
    EXPECT_EQ(leaf.vWaveVel, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(leaf.startColour == dark || leaf.startColour == light);
    EXPECT_EQ(leaf.endColour, leaf.startColour);
    EXPECT_EQ(leaf.pSprite, nullptr);
  }

  // Removes the leaves from the count and puts the free records into the known order that the loop
  // below depends on.
  pool->clear();
  setType(*entity, 2);
  // Handed out from the front of the list, where clear pushed the records
  // in order: the highest index first.
  made = living();
  ASSERT_EQ(made.size(), 4u);
  for (std::size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    // The indices in made are read backwards to follow the order of making: n = 0 takes made[3],
    // the highest index and so the first spark.
    const Particle& spark = record(made[3 - n]);
    EXPECT_GE(spark.fLife, 0.25f);
    EXPECT_LE(spark.fLife, 0.5f);
    EXPECT_EQ(spark.vPosition, origin);
    EXPECT_EQ(spark.vAcceleration, Vector3());
    // Within 15 degrees of right for the first two, of left for the others.
    const float across = n < 2 ? spark.vVelocity.x : -spark.vVelocity.x;
    // With speeds from 16 to 32, the least sideways part is 16 * cos 15 = 15.45, over the limit of
    // 15.36, and the largest upward or downward part is 32 * sin 15 = 8.28, under 8.32.
    EXPECT_GT(across, 16.0f * 0.96f);
    EXPECT_LE(std::abs(spark.vVelocity.y), 32.0f * 0.26f);
  }
}

TEST_F(ParticleSystems, RegisteredInItsPlaceInTheEngineTypes) {
  Vesk::ComponentFactoryTable table;
  Vesk::registerEngineComponentTypes(table);
  std::vector<std::string> names;
  for (const auto& entry : table) names.push_back(entry->getName());
  const auto particles = std::find(names.begin(), names.end(), "ParticleSystem");
  // Stops the test here if the name is missing, since the order checks below compare positions
  // with this one.
  ASSERT_NE(particles, names.end());
  // After the text field, before the moon.
  EXPECT_LT(std::find(names.begin(), names.end(), "TextField"), particles);
  EXPECT_GT(std::find(names.begin(), names.end(), "Moon"), particles);
  EXPECT_NE(dynamic_cast<ComponentParticleSystem*>(Vesk::createFromTable(table, "ParticleSystem").get()), nullptr);
  // The table already holds this type, so registering it a second time returns 0.
  EXPECT_EQ(Vesk::registerComponentParticleSystem(table), 0);
}

}  // namespace

// The engine's particle systems: the pool among the parts it starts, and the
// three ways to make a particle system, each an unnamed entity at its own
// point whose component is told the kind.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "components/particle_manager.h"
#include "components/particle_system_component.h"
#include "engine/engine.h"
#include "world/entity_manager.h"
#include "engine_fixture.h"

namespace {

using Vesk::ParticleManager;
using Vesk::Vector3;

class EngineParticles : public EngineTest {
 protected:
  EngineParticles() { startLog = start(); }

  // The positions of the living particles, in record order.
  static std::vector<Vector3> livingPositions() {
    std::vector<Vector3> positions;
    const ParticleManager* pool = ParticleManager::getSingleton();
    for (const Vesk::Particle& record : pool->getRecords()) {
      if (record.bAlive && !pool->isFree(record)) positions.push_back(record.vPosition);
    }
    return positions;
  }

  std::string startLog;
};

TEST_F(EngineParticles, ThePoolStartsAfterTheFontsAndBeforeTheLuaManager) {
  ASSERT_EQ(startCode, 0);
  ASSERT_NE(ParticleManager::getSingleton(), nullptr);
  const std::size_t fonts = startLog.find("FontManager::initialise() OK!");
  const std::size_t particles = startLog.find("ParticleManager::initialise() OK!");
  const std::size_t lua = startLog.find("LuaManager::initialise() OK!");
  ASSERT_NE(particles, std::string::npos) << startLog;
  EXPECT_LT(fonts, particles);
  EXPECT_LT(particles, lua);
  stopEverything();
  EXPECT_EQ(ParticleManager::getSingleton(), nullptr);  // stopped with the engine
}

TEST_F(EngineParticles, EachFormMakesAnUnnamedEntityThatEmitsTheKind) {
  struct Case {
    const char* what;
    void (*make)(Vesk::Engine&);
    std::size_t particles;
    Vector3 origin;
  };
  input.positions[0] = Vector3(100.0f, 50.0f, 0.0f);  // no camera: the world point is the same
  const Case cases[] = {
      {"sparks at a vector", [](Vesk::Engine& e) { e.createParticleSystem(Vesk::PARTICLE_SWORDSPARK, {1, 2, 3}); }, 4,
       {1, 2, 3}},
      {"sparks at x, y, z", [](Vesk::Engine& e) { e.createParticleSystem(2, -4.0f, 5.0f, 6.0f); }, 4, {-4, 5, 6}},
      {"sparks at the cursor, z -2", [](Vesk::Engine& e) { e.createParticleSystemAtCursor(2); }, 4, {100, 50, -2}},
      {"leaves", [](Vesk::Engine& e) { e.createParticleSystem(Vesk::PARTICLE_LEAVES, {0, 0, 0}); }, 8, {}},
      {"the count is no kind", [](Vesk::Engine& e) { e.createParticleSystem(Vesk::PARTICLE_NUM_TYPES, {}); }, 0, {}},
  };
  Vesk::EntityManager* entities = Vesk::EntityManager::getSingleton();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParticleManager::getSingleton()->clear();
    const std::size_t before = entities->getEntityCount();
    c.make(*engine());
    EXPECT_EQ(entities->getEntityCount(), before + 1);
    const std::vector<Vector3> positions = livingPositions();
    EXPECT_EQ(positions.size(), c.particles);
    if (c.particles == 4) {
      for (const Vector3& p : positions) EXPECT_EQ(p, c.origin);
    }
  }
}

}  // namespace

// The particle pool: hand-out and recycling over the free list, the update
// order, death, clear, records a script took out or put back, and no
// allocation on the pool's paths.
#include "components/particle_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <set>
#include <vector>

#include "particle_fixture.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Every allocation of this test program through the plain and array forms
// (all of them replaced together, so each block is freed by the form that
// made it) is counted, so a test can show that a stretch of code allocates
// nothing.
namespace {

void* countedAllocation(std::size_t size) noexcept {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* memory = countedAllocation(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* memory = countedAllocation(size)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

using Vesk::Particle;
using Vesk::ParticleManager;
using Vesk::Vector3;

constexpr std::size_t kLiveMost = ParticleManager::kPoolSize - 1;

class ParticlePool : public ParticleWorld {
 protected:
  void SetUp() override {
    ParticleWorld::SetUp();
    startPool();
  }

  // Hands out every record but the list's last.
  std::vector<Particle*> fill() {
    std::vector<Particle*> handed;
    for (std::size_t i = 0; i < kLiveMost; ++i) handed.push_back(pool->createParticle());
    return handed;
  }
};

TEST_F(ParticlePool, HandsOutTheRecordsInOrderAndResetsThem) {
  const std::vector<Particle*> handed = fill();
  for (std::size_t i = 0; i < handed.size(); ++i) ASSERT_EQ(indexOf(handed[i]), i);
  EXPECT_EQ(living().size(), kLiveMost);
  // The list's last record stays on it.
  EXPECT_EQ(pool->getFreeHead(), &pool->getRecords().back());
  EXPECT_TRUE(pool->isFree(pool->getRecords().back()));

  const Particle& p = *handed.front();
  EXPECT_EQ(p.fAge, 0.0f);
  EXPECT_EQ(p.fLife, 5.0f);
  EXPECT_EQ(p.fThreshold, 0.002f);
  EXPECT_EQ(p.fFadeIn, 1.0f);
  EXPECT_EQ(p.fFadeOut, 1.0f);
  EXPECT_EQ(p.startColour, Vesk::Colour(255, 255, 255, 255));
  EXPECT_EQ(p.endColour, Vesk::Colour(255, 255, 255, 255));
  EXPECT_EQ(p.vSize, Vector3());
  EXPECT_EQ(p.pSprite, nullptr);
  EXPECT_TRUE(p.bAlive);
  EXPECT_FALSE(p.screenSpace);
}

TEST_F(ParticlePool, TheFullPoolRecyclesTheNearestToItsEnd) {
  struct Setting {
    std::size_t index;
    float age;
    float life;
    float threshold = 0.002f;
    bool alive = true;
  };
  struct Case {
    const char* what;
    std::vector<Setting> settings;  // every other record: age 0, life 5
    std::size_t taken;
  };
  const Case cases[] = {
      {"least remaining life", {{40, 0.0f, 1.0f}, {100, 0.5f, 1.0f}, {150, 0.0f, 2.0f}}, 100},
      {"a tie keeps the lower index", {{60, 4.0f, 5.0f}, {30, 4.0f, 5.0f}}, 30},
      {"every record alike: record 0", {}, 0},
      {"below its threshold first, though another has less life further on",
       {{20, 0.0f, 0.5f, 0.6f}, {200, 0.0f, 0.1f}},
       20},
      {"a record a script took out first", {{10, 0.0f, 0.1f}, {90, 0.0f, 5.0f, 0.002f, false}}, 90},
      {"a record past its life (not yet updated) is below any threshold", {{5, 0.0f, 0.01f}, {70, 2.0f, 1.0f}}, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pool->clear();
    fill();
    for (const Setting& s : c.settings) {
      Particle& p = pool->getRecord(s.index);
      p.fAge = s.age;
      p.fLife = s.life;
      p.fThreshold = s.threshold;
      p.bAlive = s.alive;
    }
    pool->getRecord(c.taken).fAngle = 33.0f;  // the hand-out resets the taken record
    Particle* next = pool->createParticle();
    EXPECT_EQ(indexOf(next), c.taken);
    EXPECT_EQ(next->fAngle, 0.0f);
    EXPECT_TRUE(next->bAlive);
    EXPECT_EQ(living().size(), kLiveMost);
  }
}

TEST_F(ParticlePool, MoreRequestsThanRecordsNeverFail) {
  std::set<const Particle*> seen;
  for (int i = 0; i < 1000; ++i) {
    Particle* particle = pool->createParticle();
    ASSERT_NE(particle, nullptr);
    particle->fLife = 1.0f + static_cast<float>(i % 7);
    seen.insert(particle);
  }
  EXPECT_EQ(seen.size(), kLiveMost);
  EXPECT_EQ(living().size(), kLiveMost);
}

TEST_F(ParticlePool, UpdatesVelocityBeforePositionAndDiesAtItsLife) {
  Particle& p = *pool->createParticle();
  p.vVelocity = Vector3(10.0f, 0.0f, 0.0f);
  p.vAcceleration = Vector3(0.0f, -24.0f, 2.0f);
  p.vSize = Vector3(1.0f, 1.0f, 1.0f);
  p.vDeltaSize = Vector3(2.0f, 0.0f, 0.0f);
  p.vAccelerationSize = Vector3(0.0f, 4.0f, 0.0f);
  p.fDeltaAngle = 90.0f;
  p.fLife = 1.0f;

  step(0.5f);
  EXPECT_EQ(p.fAge, 0.5f);
  EXPECT_EQ(p.vVelocity, Vector3(10.0f, -12.0f, 1.0f));
  // The new velocity moves it: (10, -12, 1) x 0.5, not (10, 0, 0) x 0.5.
  EXPECT_EQ(p.vPosition, Vector3(5.0f, -6.0f, 0.5f));
  EXPECT_EQ(p.vDeltaSize, Vector3(2.0f, 2.0f, 0.0f));
  EXPECT_EQ(p.vSize, Vector3(2.0f, 2.0f, 1.0f));
  EXPECT_EQ(p.fAngle, 45.0f);

  step(0.5f);  // fAge reaches fLife: freed, nothing moved
  EXPECT_FALSE(p.bAlive);
  EXPECT_TRUE(pool->isFree(p));
  EXPECT_EQ(p.vPosition, Vector3(5.0f, -6.0f, 0.5f));
  EXPECT_EQ(pool->getFreeHead(), &p);  // freed records are reused first
}

TEST_F(ParticlePool, ALifeOfZeroOrNoNumberEndsAtTheFirstUpdate) {
  struct Case {
    const char* what;
    float life;
    bool dies;
  };
  const Case cases[] = {{"zero", 0.0f, true},
                        {"negative", -1.0f, true},
                        {"no number: age never reaches it", std::numeric_limits<float>::quiet_NaN(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Particle& p = *pool->createParticle();
    p.fLife = c.life;
    step(0.0f);
    EXPECT_EQ(p.bAlive, !c.dies);
    pool->clear();
  }
}

TEST_F(ParticlePool, ClearFreesEveryLivingRecordAndItsSprite) {
  writeSprite("spark", "sheet 4 4\nanimation glow\nframe 100\nframe 100\n");
  std::vector<Particle*> handed;
  for (int i = 0; i < 5; ++i) handed.push_back(pool->createParticleWithSprite("spark", "glow", false, true));
  handed[2]->bAlive = false;  // taken out by a script: not living, stays off the list
  EXPECT_EQ(sprites->getSpriteData("spark")->getRefCount(), 5);

  pool->clear();
  EXPECT_TRUE(living().empty());
  EXPECT_EQ(sprites->getSpriteData("spark")->getRefCount(), 1);  // the lost record keeps its sprite
  for (int i : {0, 1, 3, 4}) EXPECT_TRUE(pool->isFree(*handed[i])) << i;
  EXPECT_FALSE(pool->isFree(*handed[2]));
  // Pushed on the front in record order: the last one freed comes out first.
  EXPECT_EQ(indexOf(pool->createParticle()), 4u);
  EXPECT_EQ(indexOf(pool->createParticle()), 3u);
}

TEST_F(ParticlePool, AFreeRecordMarkedAliveIsNeitherMovedNorListedTwice) {
  Particle& p = *pool->createParticle();
  step(10.0f);  // dies (life 5)
  ASSERT_TRUE(pool->isFree(p));
  p.bAlive = true;  // a script's stale reference
  p.vVelocity = Vector3(1.0f, 0.0f, 0.0f);
  step(10.0f);
  EXPECT_EQ(p.vPosition, Vector3());
  pool->clear();
  const std::vector<Particle*> handed = fill();
  EXPECT_EQ(std::set<Particle*>(handed.begin(), handed.end()).size(), kLiveMost);
}

TEST_F(ParticlePool, HandingOutRecyclingUpdatingAndClearingAllocateNothing) {
  const long before = allocations.load();
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < kLiveMost + 40; ++i) pool->createParticle()->fLife = 0.5f;
    step(0.25f);
    step(0.25f);
    pool->createParticle();
    pool->clear();
  }
  EXPECT_EQ(allocations.load() - before, 0);
}

TEST(ParticleRecord, CopyFromKeepsTheLinkAndOwnsItsOwnSprite) {
  Particle source;
  source.fLife = 2.0f;
  source.vVelocity = Vector3(1.0f, 2.0f, 3.0f);
  source.startColour = Vesk::Colour(1, 2, 3, 4);
  source.screenSpace = true;
  Particle target;
  Particle link;
  target.nextFree = &link;

  // Without a sprite in the source the target keeps its own.
  target.pSprite = std::make_unique<Vesk::Sprite>();
  Vesk::Sprite* own = target.pSprite.get();
  target.copyFrom(source);
  EXPECT_EQ(target.pSprite.get(), own);
  EXPECT_EQ(target.nextFree, &link);
  EXPECT_EQ(target.fLife, 2.0f);
  EXPECT_EQ(target.vVelocity, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(target.startColour, Vesk::Colour(1, 2, 3, 4));
  EXPECT_TRUE(target.screenSpace);

  // With one, the target's is replaced by a copy of its own (the old one is
  // deleted: the sanitizer run shows no leak).
  source.pSprite = std::make_unique<Vesk::Sprite>();
  source.pSprite->setSpeed(3.0f);
  target.copyFrom(source);
  ASSERT_NE(target.pSprite, nullptr);
  EXPECT_NE(target.pSprite.get(), source.pSprite.get());
  EXPECT_EQ(target.pSprite->getSpeed(), 3.0f);

  target.copyFrom(target);
  EXPECT_NE(target.pSprite, nullptr);
}

}  // namespace

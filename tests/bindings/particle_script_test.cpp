// The particle script unit: the pool's records as scripts see them (live
// views of class-typed fields, writes that copy), the three creators and their
// results, copyFrom, the owned sprite and the weak parallax entity, and the
// records staying in the pool.
#include <memory>
#include <string>

#include "components/particle_manager.h"
#include "components/sprite_component.h"
#include "components/sprite_manager.h"
#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/event_manager.h"
#include "entity_script_fixture.h"
#include "services/file_system.h"
#include "sprite_writer.h"

namespace {

using Vesk::Particle;
using Vesk::ParticleManager;
using Vesk::Vector3;

// Gives the particle tests a complete small engine: a temporary bundle holding one sprite, the
// file system, the sprite manager and the pool, plus a Lua state with the global pool and an
// entity named gate. Tests write on one side and read on the other, comparing script values with
// the record that getRecord returns in C++. step supplies the frame update that ages and kills
// particles. Some tests shut the pool down themselves, and the destructor then does so a second
// time.
class ParticleScripts : public EntityScriptTest {
 protected:
  // The order is fixed: the sprite has to be on disk and the bundle folder set before the services
  // start, and the script state is reset only once the pool exists.
  ParticleScripts() {
    root.makeFolder("bundle/sprites");
    host.setBundleFolder(root.pathOf("bundle"));
    Vesk::Tools::SpriteSheetDescription sprite;
    std::string error;
    EXPECT_TRUE(Vesk::Tools::parseSpriteDescription("sheet 8 8\nanimation walk\nframe 100\nframe 200\n", sprite,
                                                    error))
        << error;
    // Every sprite test refers to this file by the names spark and walk, so renaming either one
    // breaks them.
    EXPECT_TRUE(Vesk::Tools::writeSprite(sprite, root.pathOf("bundle/sprites/spark"), true, error)) << error;
    // Wrapped in printed so that start-up messages are captured instead of mixing with the test
    // output.
    printed([] {
      Vesk::DriverFileSystem::initialise();
      SpriteManager::initialise();
      ParticleManager::initialise();
    });
    pool = ParticleManager::getSingleton();
    // A state made after the pool holds its unit, as at a scene load.
    Vesk::LuaManager::getSingleton()->resetState();
    // Has to follow the reset, which starts a new state without the old globals.
    EXPECT_EQ(run("pool = Vesk.ParticleManager:getSingleton()"), "");
    loadText("<Entity name='gate'/>");
  }
  ~ParticleScripts() override {
    // Entity sprites and particle sprites hold sprite data: both go first.
    Vesk::EntityManager::shutdown();
    ParticleManager::shutdown();
    SpriteManager::shutdown();
    // Goes last, the reverse of the start-up order.
    Vesk::DriverFileSystem::shutdown();
  }

  // The engine object behind a script value.
  template <typename T>
  T* object(const char* expression) {
    EXPECT_EQ(run(std::string("probe = ") + expression), "");
    lua_getglobal(state(), "probe");
    // The userdata holds a pointer to the engine object, so the box is read as a T**. Nothing
    // checks T against the script type: the caller must name the right class. A value that is not
    // a userdata gives null.
    void* box = lua_touserdata(state(), -1);
    // The global probe still refers to the userdata after the pop, so the box stays valid for the
    // read below.
    lua_pop(state(), 1);
    return box != nullptr ? *static_cast<T**>(box) : nullptr;
  }

  // The error's first line (the library adds what it found and expected).
  std::string failure(const std::string& code) {
    const std::string text = run(code);
    return text.substr(0, text.find('\n'));
  }

  // The seconds travel as a word in data1, and the event is global, so other onUpdate listeners
  // hear it as well as the pool.
  void step(float seconds) {
    Vesk::Event record;
    record.data1 = Vesk::floatToWord(seconds);
    Vesk::EventManager::getSingleton()->emitGlobalEvent("onUpdate", &record);
  }

  Vesk::Platform::TemporaryFolder root;
  ParticleManager* pool = nullptr;
};

TEST_F(ParticleScripts, ANewParticleReadsTheDefaults) {
  ASSERT_EQ(run("p = pool:createParticle()"), "");
  // The fields are floats and Lua prints 14 digits, which is why a threshold of 0.002 reads as
  // 0.0020000000949949.
  EXPECT_EQ(eval("tolua.type(p), p.fAge, p.fLife, p.fThreshold, p.fFadeIn, p.fFadeOut, p.fAngle, p.fDeltaAngle"),
            "Vesk::Particle, 0, 5, 0.0020000000949949, 1, 1, 0, 0");
  EXPECT_EQ(eval("p.startColour.r, p.startColour.a, p.endColour.g, p.endColour.a"), "255, 255, 255, 255");
  EXPECT_EQ(eval("p.vPosition.x, p.vVelocity.y, p.vAcceleration.z, p.vWaveVel.x, p.vBounce.y, p.vSize.x, "
                 "p.vDeltaSize.y, p.vAccelerationSize.z"),
            "0, 0, 0, 0, 0, 0, 0, 0");
  EXPECT_EQ(eval("p.bAlive, p.screenSpace, p.pSprite, p.pParallaxEntity"), "true, false, nil, nil");
  // The pool's own record, the same userdata on every push.
  EXPECT_EQ(object<Particle>("p"), &pool->getRecord(0));
  EXPECT_EQ(eval("Vesk.ParticleManager:getSingleton() == pool"), "true");
}

TEST_F(ParticleScripts, ClassFieldsReadAsLiveViewsAndWriteByCopy) {
  // v is a view, so setting v.x writes straight into the record without assigning vPosition again.
  ASSERT_EQ(run("p = pool:createParticle() v = p.vPosition v.x = 7 p.startColour.g = 9"), "");
  Particle& p = pool->getRecord(0);
  EXPECT_EQ(p.vPosition.x, 7.0f);
  EXPECT_EQ(p.startColour.g, 9);

  // Assignment works the other way: the record takes a copy, so changing w and c afterwards must
  // leave it at (1, 2, 3) and (1, 2, 3, 4).
  ASSERT_EQ(run("w = Vesk.Vector3(1, 2, 3) p.vVelocity = w w.x = 100 "
                "c = Vesk.Colour(1, 2, 3, 4) p.endColour = c c.r = 200"),
            "");
  EXPECT_EQ(p.vVelocity, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(p.endColour, Vesk::Colour(1, 2, 3, 4));

  // Number fields also accept numeric strings, so '1' is stored as 1.
  ASSERT_EQ(run("p.fLife = 2.5 p.fAge = '1' p.screenSpace = true p.bAlive = false"), "");
  EXPECT_EQ(p.fLife, 2.5f);
  EXPECT_EQ(p.fAge, 1.0f);
  EXPECT_TRUE(p.screenSpace);
  EXPECT_FALSE(p.bAlive);

  EXPECT_EQ(failure("p.vSize = nil"), "invalid type in variable assignment.");
  EXPECT_EQ(failure("p.startColour = Vesk.Vector3()"), "invalid type in variable assignment.");
}

TEST_F(ParticleScripts, SpriteCreatorsGiveTheParticleItsOwnSprite) {
  // Returns three values: the particle, then the sprite and animation names. Its life is 0.3,
  // where a plain particle gets 5.
  ASSERT_EQ(run("p, name, animation = pool:createParticleWithSprite('spark', 'walk')"), "");
  EXPECT_EQ(eval("tolua.type(p), name, animation, p.fLife, tolua.type(p.pSprite)"),
            "Vesk::Particle, spark, walk, 0.30000001192093, Vesk::Sprite");
  const Particle& first = pool->getRecord(0);
  EXPECT_EQ(first.pSprite->getSpeed(), 1.0f);
  EXPECT_EQ(first.pSprite->getFilter(), Vesk::Sprite::kNearest);

  // Without the two flags the sprite plays at speed 1 with the nearest filter; with true and false
  // it stands at speed 0 with the linear one.
  ASSERT_EQ(run("q = pool:createParticleWithSprite('spark', 'walk', true, false)"), "");
  const Particle& second = pool->getRecord(1);
  EXPECT_EQ(second.pSprite->getSpeed(), 0.0f);
  EXPECT_EQ(second.pSprite->getFilter(), Vesk::Sprite::kLinear);

  ASSERT_EQ(run("r = pool:createParticleFromSprite(p.pSprite, false)"), "");
  const Particle& third = pool->getRecord(2);
  ASSERT_NE(third.pSprite, nullptr);
  // The new particle must hold a copy. If two records owned one sprite, it would be freed twice.
  EXPECT_NE(third.pSprite.get(), first.pSprite.get());
  EXPECT_EQ(third.pSprite->getSpeed(), 0.0f);
  EXPECT_EQ(eval("r.fLife, r.pSprite == p.pSprite"), "0.30000001192093, false");

  // nil, a missing animation name and a surplus argument are each refused before a particle is
  // handed out.
  EXPECT_EQ(failure("pool:createParticleFromSprite(nil)"), "error in function 'createParticleFromSprite'.");
  EXPECT_EQ(failure("pool:createParticleWithSprite('spark')"), "error in function 'createParticleWithSprite'.");
  EXPECT_EQ(failure("pool:createParticle(1)"), "error in function 'createParticle'.");
}

TEST_F(ParticleScripts, AssigningASpriteCopiesItAndNilDeletesIt) {
  auto component = std::make_unique<Vesk::ComponentSprite>();
  component->getSprite().setSprite("spark", "walk", false);
  // Taken before the move below, which leaves component empty while the sprite itself stays where
  // it is.
  const Vesk::Sprite* entitySprite = &component->getSprite();
  entities->findEntity("gate")->addComponent(std::move(component));

  ASSERT_EQ(run("p = pool:createParticle() p.pSprite = scene.gate:getSprite()"), "");
  const Particle& p = pool->getRecord(0);
  ASSERT_NE(p.pSprite, nullptr);
  EXPECT_NE(p.pSprite.get(), entitySprite);  // the entity keeps its own; nothing is deleted twice
  EXPECT_EQ(p.pSprite->getName(), "spark");
  // The source here is the very sprite being replaced, so it has to be copied before the old one
  // is freed.
  EXPECT_EQ(run("p.pSprite = p.pSprite"), "");
  EXPECT_EQ(run("p.pSprite = nil"), "");
  EXPECT_EQ(p.pSprite, nullptr);
  EXPECT_EQ(failure("p.pSprite = p"), "invalid type in variable assignment.");
}

TEST_F(ParticleScripts, ASpriteHeldPastItsParticleIsRefused) {
  // held keeps the userdata alive but does not own the sprite behind it. With a life of 0 the
  // particle dies at the next update, even one of zero seconds.
  ASSERT_EQ(run("p = pool:createParticleWithSprite('spark', 'walk') held = p.pSprite p.fLife = 0"), "");
  step(0.0f);  // the particle dies and its sprite goes
  EXPECT_EQ(eval("p.bAlive, p.pSprite"), "false, nil");
  // The dead reference must be refused as an argument, not copied from freed memory.
  EXPECT_EQ(failure("pool:createParticleFromSprite(held)"), "error in function 'createParticleFromSprite'.");
}

TEST_F(ParticleScripts, AnEntitysSpriteHeldPastTheEntityIsRefused) {
  auto component = std::make_unique<Vesk::ComponentSprite>();
  component->getSprite().setSprite("spark", "walk", false);
  entities->findEntity("gate")->addComponent(std::move(component));
  // Both are made while the entity lives: held points at the entity's sprite, and p has a separate
  // one that must survive what follows.
  ASSERT_EQ(run("held = scene.gate:getSprite() p = pool:createParticleWithSprite('spark', 'walk')"), "");
  entities->destroyEntity(entities->findEntity("gate"));  // the component and its sprite go
  EXPECT_EQ(failure("pool:createParticleFromSprite(held)"), "error in function 'createParticleFromSprite'.");
  // A refused assignment must leave the field as it was; the next line confirms that the old
  // sprite was not dropped first.
  EXPECT_EQ(failure("p.pSprite = held"), "invalid type in variable assignment.");
  EXPECT_EQ(eval("tolua.type(p.pSprite)"), "Vesk::Sprite");  // the particle keeps its own
}

// Destroys the entity when it is asked for its sprite, after its sprite
// component has answered.
struct DestroyOnSpriteQuestion {
  // Runs while getSprite is still waiting for its answer, so the pointer already given by the
  // component is dead by the time the binding would hand it to Lua.
  void onGetSprite(void* /*data*/) { entities->destroyEntity(entity); }
  Vesk::EntityManager* entities;
  Vesk::Entity* entity;
  Vesk::TConnection<DestroyOnSpriteQuestion> connection;
};

TEST_F(ParticleScripts, AnEntityDestroyedByItsSpriteQuestionAnswersNoSprite) {
  auto component = std::make_unique<Vesk::ComponentSprite>();
  component->getSprite().setSprite("spark", "walk", false);
  Vesk::Entity* gate = entities->findEntity("gate");
  gate->addComponent(std::move(component));
  DestroyOnSpriteQuestion destroyer{entities, gate, {}};
  // Connected after the component was added, since this case needs the component's answer to be in
  // place before the entity goes.
  destroyer.connection.connect(Vesk::EventManager::getSingleton()->getObjectSignal(gate, "onGetSprite"), &destroyer,
                               &DestroyOnSpriteQuestion::onGetSprite);
  ASSERT_EQ(run("g = scene.gate p = pool:createParticleWithSprite('spark', 'walk') s = g:getSprite()"), "");
  EXPECT_EQ(eval("s"), "nil");  // the sprite went with the entity
  EXPECT_EQ(failure("pool:createParticleFromSprite(s)"), "error in function 'createParticleFromSprite'.");
  // g outlives the entity as a script value, and using it raises the usual self error.
  EXPECT_EQ(failure("g:getSprite()"), "invalid 'self' in function 'getSprite'");
  EXPECT_EQ(eval("tolua.type(p.pSprite)"), "Vesk::Sprite");
}

TEST_F(ParticleScripts, FieldViewsAreDetachedWithThePool) {
  // at and tint point into a pool record and do not own it, so they depend on the pool staying up.
  ASSERT_EQ(run("p = pool:createParticle() at = p.vPosition tint = p.startColour at.x = 3"), "");
  EXPECT_EQ(eval("at.x, p.vPosition == at"), "3, true");
  ParticleManager::shutdown();
  // After the shutdown the memory behind the views is gone; they must raise instead of reading it.
  EXPECT_EQ(eval("at.x"), "error: invalid 'self' in accessing variable 'x'");
  EXPECT_EQ(eval("tint.r"), "error: invalid 'self' in accessing variable 'r'");
}

TEST_F(ParticleScripts, CopyFromCopiesTheFieldsAndKeepsTheTargetsSprite) {
  // a has no sprite and b has one: the plain fields come across, but the missing sprite does not
  // clear b's.
  ASSERT_EQ(run("a = pool:createParticle() a.fLife = 3 a.vVelocity.y = 4 a.screenSpace = true "
                "b = pool:createParticleWithSprite('spark', 'walk') b:copyFrom(a)"),
            "");
  EXPECT_EQ(eval("b.fLife, b.vVelocity.y, b.screenSpace, tolua.type(b.pSprite)"), "3, 4, true, Vesk::Sprite");
  // In the other direction c has none, so it gets its own copy of b's sprite, not a share in it.
  ASSERT_EQ(run("c = pool:createParticle() c:copyFrom(b)"), "");
  EXPECT_EQ(eval("tolua.type(c.pSprite), c.pSprite == b.pSprite"), "Vesk::Sprite, false");
  EXPECT_EQ(failure("c:copyFrom(nil)"), "error in function 'copyFrom'.");
}

TEST_F(ParticleScripts, TheParallaxEntityReadsNilOnceDestroyed) {
  ASSERT_EQ(run("p = pool:createParticle() p.pParallaxEntity = scene.gate"), "");
  EXPECT_EQ(eval("p.pParallaxEntity == scene.gate"), "true");
  EXPECT_EQ(pool->getRecord(0).pParallaxEntity.get(), entities->findEntity("gate"));
  // The record refers to the entity weakly, so the field turns to nil by itself and no script has
  // to clear it.
  entities->destroyEntity(entities->findEntity("gate"));
  EXPECT_EQ(eval("p.pParallaxEntity"), "nil");
  EXPECT_EQ(run("p.pParallaxEntity = nil"), "");
  EXPECT_EQ(failure("p.pParallaxEntity = 5"), "invalid type in variable assignment.");
}

TEST_F(ParticleScripts, ParticlesStayInThePool) {
  // More than the pool holds in one go: every request is answered from it.
  ASSERT_EQ(run("seen = {} count = 0 "
                "for i = 1, 300 do local p = pool:createParticle() if not seen[p] then seen[p] = true "
                "count = count + 1 end end"),
            "");
  EXPECT_EQ(eval("count"), "227");
  // A particle of life 0 dies at the first update; its reference still reads
  // the record.
  ASSERT_EQ(run("p = pool:createParticle() p.fLife = 0"), "");
  // The age goes from 0 to 0.1, past the life of 0. The record stays readable because dying
  // returns it to the pool without releasing its memory.
  step(0.1f);
  EXPECT_EQ(eval("p.bAlive, p.fAge"), "false, 0.10000000149012");
  ParticleManager::shutdown();
  EXPECT_EQ(eval("p.fLife"), "error: invalid 'self' in accessing variable 'fLife'");
  // The manager's own reference is cut off as well, so a script that kept pool gets an error and
  // not a call on a destroyed object.
  EXPECT_EQ(eval("pool:createParticle()"), "error: invalid 'self' in function 'createParticle'");
}

}  // namespace

/*
 * Turns a burst kind into particles. Attaching the component, or an event that carries a kind,
 * leads to emit, which reads the entity's position and passes it with the shared particle pool to
 * one of three free functions. Those claim particles one at a time and stop at the first null.
 * Because setEntity emits at once, load has to run before it for a kind from the XML to count.
 */
#include "components/particle_system_component.h"

#include <tinyxml.h>

#include <string>
#include <string_view>

#include "components/handler_table.h"
#include "components/particle_manager.h"
#include "core/event.h"
#include "core/maths.h"
#include "drivers/audio_driver.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

constexpr Handler<ComponentParticleSystem> kHandlers[] = {
    {"onUpdate", true, &ComponentParticleSystem::onUpdate},
    {"onSetParticleType", false, &ComponentParticleSystem::onSetParticleType},
};

constexpr const char* kSplashSound = "ORV/other/fx/waterWalking";
constexpr int kSplashPairs = 8;
constexpr int kLeafCount = 8;
constexpr Colour kLeafColours[] = {{58, 73, 76, 255}, {46, 60, 61, 255}};

// (speed, 0, 0) turned about z by the angle in degrees.
Vector3 heading(float speed, float degrees) {
  // At 90 degrees the result lies along the y axis, so the splash's 45 to 135 degrees is a fan
  // centred on that axis.
  Vector3 velocity(speed, 0.0f, 0.0f);
  velocity.roll(degrees);
  return velocity;
}

void emitSplash(ParticleManager& pool, const Vector3& origin) {
  for (int pair = 0; pair < kSplashPairs; ++pair) {
    Particle* drop = pool.createParticle();
    // Drops made before this point stay in the pool, so a burst can come out smaller but is not
    // taken back.
    if (drop == nullptr) return;
    drop->fLife = 1.0f;
    drop->fFadeIn = 0.1f;
    drop->fFadeOut = 0.25f;
    // Only x varies, so the drops start on a horizontal line up to 4 units either side of the
    // origin.
    const float spread = randFloat(-4.0f, 4.0f);
    drop->vPosition = origin + Vector3(spread, 0.0f, 0.0f);
    drop->vAcceleration = Vector3(0.0f, -24.0f, 0.0f);
    const float speed = randFloat(8.0f, 18.0f);
    drop->vVelocity = heading(speed, randFloat(45.0f, 135.0f));
    drop->vSize = kUnitScale;
    drop->startColour = Colour(255, 255, 255, 192);

    Particle* reflection = pool.createParticle();
    if (reflection == nullptr) return;
    // The drop has to be complete before it is copied. Flipping y afterwards mirrors its path: a
    // velocity y of 10 with acceleration -24 becomes -10 with 24, while x, life and fades stay
    // equal.
    reflection->copyFrom(*drop);
    reflection->vVelocity.y = -reflection->vVelocity.y;
    reflection->vAcceleration.y = -reflection->vAcceleration.y;
    reflection->startColour.a = 96;
  }
}

void emitLeaves(ParticleManager& pool, const Vector3& origin) {
  for (int leaf = 0; leaf < kLeafCount; ++leaf) {
    Particle* particle = pool.createParticle();
    if (particle == nullptr) return;
    particle->fLife = randFloat(2.0f, 2.5f);
    const float x = randFloat(-8.0f, 8.0f);
    const float y = randFloat(-8.0f, 8.0f);
    particle->vPosition = origin + Vector3(x, y, 0.0f);
    particle->vAcceleration = Vector3(0.0f, -6.0f, 0.0f);
    const float speed = randFloat(2.0f, 4.0f);
    particle->vVelocity = heading(speed, randFloat(0.0f, 359.0f));
    particle->vSize = kUnitScale;
    particle->vWaveVel = Vector3(1.0f, 0.0f, 0.0f);  // a rate of 0: no sway
    // Any result other than 0 takes the second colour, so the index stays inside the two-entry
    // table.
    particle->startColour = kLeafColours[randInt(0, 2) == 0 ? 0 : 1];
    particle->endColour = particle->startColour;
  }
}

void emitSparks(ParticleManager& pool, const Vector3& origin) {
  struct Turn {
    float from;
    float to;
  };
  // One spark per row: two within 15 degrees of the x axis and two within 15 degrees of its
  // opposite, 180.
  constexpr Turn kTurns[] = {{15.0f, -15.0f}, {15.0f, -15.0f}, {165.0f, 195.0f}, {165.0f, 195.0f}};
  for (const Turn& turn : kTurns) {
    Particle* spark = pool.createParticle();
    if (spark == nullptr) return;
    spark->fLife = randFloat(0.25f, 0.5f);
    spark->fFadeIn = 0.1f;
    spark->fFadeOut = 0.25f;
    spark->vPosition = origin;
    const float speed = randFloat(16.0f, 32.0f);
    spark->vVelocity = heading(speed, randFloat(turn.from, turn.to));
    spark->vSize = kUnitScale;
  }
}

}  // namespace

// The base call comes first because emit finds the position through getEntity. Each later call
// with an entity emits the burst again.
void ComponentParticleSystem::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
  emit(type);
}

void ComponentParticleSystem::load(const TiXmlElement& element) {
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string_view name = child->Value();
    if (name == "Type") {
      std::string text;
      // A match can only set the splash kind and nothing sets it back, so one matching "Type"
      // among several is enough.
      if (readText(child, text) && text == kSplashName) type = PARTICLE_SPLASH;
    } else if (name == "Rect") {
      readRect(rect, child);
    }
  }
}

void ComponentParticleSystem::emit(int32_t kind) {
  const Entity* entity = getEntity();
  ParticleManager* pool = ParticleManager::getSingleton();
  if (entity == nullptr || pool == nullptr) return;
  // One copy serves the whole burst and the sound, so they share the same spot.
  const Vector3 origin = entity->getPosition();
  switch (kind) {
    case PARTICLE_SPLASH:
      emitSplash(*pool, origin);
      // Played once per burst, however many drops the pool gave; without an audio driver the
      // splash is silent.
      if (DriverAudio* audio = DriverAudio::getSingleton()) audio->playEvent(kSplashSound, &origin);
      break;
    case PARTICLE_LEAVES:
      emitLeaves(*pool, origin);
      break;
    case PARTICLE_SWORDSPARK:
      emitSparks(*pool, origin);
      break;
    default:
      break;
  }
}

void ComponentParticleSystem::onUpdate(void* /*data*/) {}

void ComponentParticleSystem::onSetParticleType(void* data) {
  // The kind goes straight to emit and the type member is left alone. The two casts keep the low
  // 32 bits and read them as signed, so 0xFFFFFFFF becomes -1, which matches no case.
  emit(static_cast<int32_t>(static_cast<uint32_t>(eventRecord(data).data1)));
}

int32_t registerComponentParticleSystem(ComponentFactoryTable& table) {
  return registerType<ComponentParticleSystem>(table, "ParticleSystem");
}

}  // namespace Vesk

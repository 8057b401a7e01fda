/*
 * Lends particles out of a fixed array and takes them back through a linked free list. The create
 * functions unlink and reset a record, the caller fills in its fields, the update pass ages and
 * moves it, the two render passes draw it, and release links it back once its age reaches its
 * life. The onFreeList flags mirror the linked list, and the loops check them beside bAlive
 * because outside code can write bAlive. Whatever links or unlinks a record must therefore change
 * both together.
 */
#include "components/particle_manager.h"

#include <cmath>
#include <iterator>

#include "components/sprite_data.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/interpolation.h"
#include "core/log.h"
#include "core/noise.h"
#include "core/numeric.h"
#include "drivers/graphics2d_driver.h"
#include "services/event_manager.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"

namespace Vesk {

namespace {

using Handler = void (ParticleManager::*)(void*);

struct GlobalHandler {
  const char* event;
  Handler handler;
};

constexpr GlobalHandler kHandlers[] = {
    {"onRender", &ParticleManager::onRender},
    {"onOverlayRender", &ParticleManager::onOverlayRender},
    {"onUpdate", &ParticleManager::onUpdate},
    {"onLuaLoaded", &ParticleManager::onLuaLoaded},
};

void detachFromScripts(const void* object) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(object);
}

// The colour's position between start and end: age over life, and the end
// itself for a life that is not above 0 (or no number).
float lifeFraction(const Particle& particle) {
  if (!(particle.fLife > 0.0f)) return 1.0f;
  // Age 2 of life 5 gives 0.4. A very small life can make the quotient overflow, and the end
  // colour is used then.
  const float t = particle.fAge / particle.fLife;
  return std::isfinite(t) ? t : 1.0f;
}

// time x alpha / span truncated; a span that is not above 0 leaves nothing.
uint8_t fadedAlpha(float time, uint8_t alpha, float span) {
  if (!(span > 0.0f)) return 0;
  // A time of 0.25 in a fade of 1 with alpha 200 gives 50.
  return truncateClamped<uint8_t>(time * static_cast<float>(alpha) / span);
}

// The entity's drawn position: its answer to "onGetRenderPos", else its
// position; (0, 0, 0) when it is gone by then.
Vector3 parallaxOrigin(const WeakEntityRef& reference, const Vector3& position) {
  Entity* entity = reference.get();
  if (entity == nullptr) return Vector3();
  Vector3 origin = position;
  Event question;
  // The handler writes its result through this pointer to a local, so it must not keep the pointer
  // beyond the emit.
  question.setPointer(Event::DATA1, &origin);
  {
    const EntityManager::DispatchScope dispatching;
    entity->emit("onGetRenderPos", &question);
  }
  if (question.isAnswered()) return origin;
  // A handler may have destroyed the entity during the emit, so the weak reference is asked again
  // instead of using the old pointer.
  entity = reference.get();
  return entity != nullptr ? entity->getPosition() : Vector3();
}

}  // namespace

Particle::~Particle() { deleteSprite(); }

void Particle::deleteSprite() {
  pSprite.reset();
}

void Particle::setSprite(const Sprite* sprite) {
  if (sprite == pSprite.get()) return;
  // Copied before the old one goes: the given sprite may belong to it.
  std::unique_ptr<Sprite> copy = sprite != nullptr ? std::make_unique<Sprite>(*sprite) : nullptr;
  deleteSprite();
  pSprite = std::move(copy);
}

void Particle::reset() {
  fAge = 0.0f;
  fLife = 5.0f;
  fThreshold = 0.002f;
  fFadeIn = 1.0f;
  fFadeOut = 1.0f;
  fAngle = 0.0f;
  fDeltaAngle = 0.0f;
  deleteSprite();
  pParallaxEntity.reset();
  startColour = Colour();
  endColour = Colour();
  vPosition = Vector3();
  vVelocity = Vector3();
  vAcceleration = Vector3();
  vWaveVel = Vector3();
  vBounce = Vector3();
  // A fresh particle has no extent, with or without a sprite, until the caller sets vSize.
  vSize = Vector3();
  vDeltaSize = Vector3();
  vAccelerationSize = Vector3();
  bAlive = true;
  screenSpace = false;
}

void Particle::copyFrom(const Particle& source) {
  if (&source == this) return;
  fAge = source.fAge;
  fLife = source.fLife;
  fThreshold = source.fThreshold;
  fFadeIn = source.fFadeIn;
  fFadeOut = source.fFadeOut;
  fAngle = source.fAngle;
  fDeltaAngle = source.fDeltaAngle;
  if (source.pSprite != nullptr) setSprite(source.pSprite.get());
  pParallaxEntity = source.pParallaxEntity;
  startColour = source.startColour;
  endColour = source.endColour;
  vPosition = source.vPosition;
  vVelocity = source.vVelocity;
  vAcceleration = source.vAcceleration;
  vWaveVel = source.vWaveVel;
  vBounce = source.vBounce;
  vSize = source.vSize;
  vDeltaSize = source.vDeltaSize;
  vAccelerationSize = source.vAccelerationSize;
  // Copying from a record that is not alive takes this one out of the update and render loops too;
  // it then stays off the free list until recycling finds it.
  bAlive = source.bAlive;
  screenSpace = source.screenSpace;
}

ParticleManager::ParticleManager() {
  // Connections and table rows are paired by index, so a new row needs a larger connections array
  // as well.
  static_assert(std::size(kHandlers) == std::tuple_size_v<decltype(connections)>);
  for (std::size_t i = 0; i < kPoolSize; ++i) {
    Particle& record = pool[i];
    record.bAlive = false;
    // Each record links to the next, so the first hand-outs are records 0, 1, 2 and so on. The
    // last record ends the list with null.
    record.nextFree = i + 1 < kPoolSize ? &pool[i + 1] : nullptr;
    onFreeList[i] = true;
  }
  freeHead = pool.data();
  // The list is complete before any handler is connected. Without an event manager the pool still
  // hands out records, but no event updates or draws them.
  EventManager* events = EventManager::getSingleton();
  if (events == nullptr) return;
  for (std::size_t i = 0; i < connections.size(); ++i) {
    connections[i].connect(events->getSignal(kHandlers[i].event), this, kHandlers[i].handler);
  }
}

ParticleManager::~ParticleManager() {
  for (Particle& record : pool) {
    record.deleteSprite();
    detachFromScripts(&record);
  }
  detachFromScripts(this);
}

int32_t ParticleManager::initialise() {
  create();
  log(LOG_DEBUG, "ParticleManager::initialise() OK!\n");
  return 0;
}

// The index comes from the record's address, so the particle must be one of the pool's own.
bool ParticleManager::isFree(const Particle& particle) const { return onFreeList.at(indexOf(particle)); }

void ParticleManager::release(Particle& particle) {
  particle.deleteSprite();
  particle.bAlive = false;
  const std::size_t index = indexOf(particle);
  // A second push would make a record at the head link to itself and be handed out twice, so a
  // record already listed stops here. Freed records go to the front and are the first to be used
  // again.
  if (onFreeList[index]) return;
  onFreeList[index] = true;
  particle.nextFree = freeHead;
  freeHead = &particle;
}

Particle* ParticleManager::createParticle() {
  // With one record left, recycling pushes a freed one in front of it, so the head has a successor
  // again and the tail stays in place.
  if (freeHead->nextFree == nullptr) recycleParticle();
  Particle* handed = freeHead;
  // Only the list's last record is left when recycling found nothing to free
  // (it never does: every other record is living or lost then).
  if (handed->nextFree == nullptr) return nullptr;
  freeHead = handed->nextFree;
  onFreeList[indexOf(*handed)] = false;
  handed->reset();
  return handed;
}

Particle* ParticleManager::createParticleWithSprite(const std::string& spriteName, const std::string& animation,
                                                    bool linear, bool animate) {
  Particle* particle = createParticle();
  if (particle == nullptr) return nullptr;
  particle->pSprite = std::make_unique<Sprite>();
  Sprite& sprite = *particle->pSprite;
  sprite.setSprite(spriteName, animation, false);
  if (linear) sprite.setFilter("LINEAR");
  if (!animate) sprite.setSpeed(0.0f);
  // This replaces the five seconds set by reset. A duration of 0 makes the next update release the
  // particle.
  particle->fLife = sprite.getDuration();
  return particle;
}

Particle* ParticleManager::createParticleFromSprite(const Sprite& sprite, bool animate) {
  // Copied first: the given sprite may be the one the recycled record holds.
  auto copy = std::make_unique<Sprite>();
  *copy = sprite;
  Particle* particle = createParticle();
  if (particle == nullptr) return nullptr;
  particle->pSprite = std::move(copy);
  if (!animate) particle->pSprite->setSpeed(0.0f);
  particle->fLife = particle->pSprite->getDuration();
  return particle;
}

void ParticleManager::clear() {
  for (std::size_t i = 0; i < kVisited; ++i) {
    // Records whose bAlive was cleared from outside are passed over and remain off the list until
    // recycleParticle reaches them.
    if (pool[i].bAlive && !onFreeList[i]) release(pool[i]);
  }
}

void ParticleManager::recycleParticle() {
  Particle* best = nullptr;
  for (std::size_t i = 0; i < kVisited; ++i) {
    if (onFreeList[i]) continue;
    Particle& record = pool[i];
    const float remaining = record.fLife - record.fAge;
    // With the default threshold, life 5 and age 4.999 leave 0.001, which is below 0.002, so the
    // record goes at once. The first such record ends the search, even if a later one has less
    // life left.
    if (!record.bAlive || remaining < record.fThreshold) {
      release(record);
      return;
    }
    if (best == nullptr || remaining < best->fLife - best->fAge) best = &record;
  }
  // No record was due, so a visible particle is cut short: of 3, 1.5 and 2 seconds left, the one
  // with 1.5 goes.
  if (best != nullptr) release(*best);
}

void ParticleManager::onUpdate(void* data) {
  const auto* event = static_cast<const Event*>(data);
  if (event == nullptr) return;
  const float dt = wordToFloat(event->data1);
  for (std::size_t i = 0; i < kVisited; ++i) {
    Particle& p = pool[i];
    if (!p.bAlive || onFreeList[i]) continue;
    p.fAge += dt;
    // Tested before the movement, so a particle that expires in this step is neither moved nor
    // drawn again.
    if (p.fAge >= p.fLife) {
      release(p);
      continue;
    }
    // Velocity changes before position, so the new velocity already counts in this step: from
    // rest, acceleration 10 and dt 0.1 give velocity 1 and a move of 0.1. Size below follows the
    // same order.
    p.vVelocity.add(p.vAcceleration * dt);
    p.vPosition.add(p.vVelocity * dt);
    p.vDeltaSize.add(p.vAccelerationSize * dt);
    p.vSize.add(p.vDeltaSize * dt);
    p.fAngle += p.fDeltaAngle * dt;
    if (p.pSprite != nullptr) p.pSprite->update(dt);
  }
}

void ParticleManager::onRender(void* /*data*/) { renderPass(false); }

void ParticleManager::onOverlayRender(void* /*data*/) { renderPass(true); }

void ParticleManager::renderPass(bool screenSpace) {
  for (std::size_t i = 0; i < kVisited; ++i) {
    Particle& p = pool[i];
    if (p.bAlive && !onFreeList[i] && p.screenSpace == screenSpace) renderParticle(p);
  }
}

void ParticleManager::renderParticle(Particle& particle) {
  // Without a drawing driver nothing happens at all, sprites included, and the parallax entity is
  // not asked for its position.
  DriverGraphics2d* drawing = DriverGraphics2d::getSingleton();
  if (drawing == nullptr) return;
  Vector3 p = particle.vPosition;
  Colour c = interpolate(particle.startColour, particle.endColour, lifeFraction(particle));
  if (particle.pParallaxEntity) p = particle.vPosition + parallaxOrigin(particle.pParallaxEntity, p);

  // Both fades can act on the same frame and then multiply. At age 0.5 of life 1, with both fades
  // 1 second, alpha 255 becomes 127 here and 63 below.
  if (particle.fAge < particle.fFadeIn) c.a = fadedAlpha(particle.fAge, c.a, particle.fFadeIn);
  const float remaining = particle.fLife - particle.fAge;
  if (remaining < particle.fFadeOut) c.a = fadedAlpha(remaining, c.a, particle.fFadeOut);

  if (particle.vWaveVel != kZeroVector) {
    // Sway and jitter change only the local position, so they never build up in vPosition. The
    // sine starts from 0 at age 0, so a new particle begins without a jump.
    const float s = std::sin(particle.fAge * particle.vWaveVel.z);
    p.x += s * particle.vWaveVel.x;
    p.y += s * particle.vWaveVel.y;
  }
  if (particle.vBounce != kZeroVector) {
    // One noise value scales both axes, so the jitter runs along a straight line set by vBounce.
    const float n = interpolatedNoise(particle.fAge);
    p.x += n * particle.vBounce.x;
    p.y += n * particle.vBounce.y;
  }

  if (Sprite* sprite = particle.pSprite.get()) {
    sprite->setRotation(particle.fAngle);
    sprite->setScale(particle.vSize);
    const SpriteAnimation* animation = sprite->getAnimation();
    const SpriteFrame* frame = sprite->getCurrentFrame();
    if (animation == nullptr || frame == nullptr) return;  // no frame to measure: nothing drawn
    // A vSize of 3 and an animation scale of 0.5 give 1.5, so a frame of 32 by 16 is drawn 48 by
    // 24. The frame's offset is scaled by the same factor.
    const Vector3 s = particle.vSize * animation->scale;
    const Vector3 size(s.x * frame->size.x, s.y * frame->size.y, 1.0f);
    const Vector3 offset(s.x * frame->offset.x, s.y * frame->offset.y, 1.0f);
    if (particle.screenSpace) {
      p = p + offset;
    } else {
      p.x += offset.x;
      // In the world the picture's height is taken off as well as the offset: y 100, height 24 and
      // offset 4 give 72. The overlay branch adds the offset instead.
      p.y = p.y - size.y - offset.y;
    }
    sprite->setColour(c);
    sprite->render(p, size, kZeroVector);
    return;
  }
  // vPosition is the centre here: size 10 at 50 covers 45 to 55. fAngle has no effect without a
  // sprite.
  const Vector3 half = particle.vSize * 0.5f;
  drawing->drawRectSolid(p - half, p + half, c);
}

void ParticleManager::onLuaLoaded(void* /*data*/) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->registerUnit("particle");
}

}  // namespace Vesk

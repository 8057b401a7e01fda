// The particle pool: short-lived records that move, grow, turn, change colour
// and fade on their own. One manager for the process holds a fixed array of
// 228 records on a free list; it hands them out (taking back the one nearest
// its end when the list runs short), ages and moves the living ones on every
// "onUpdate" and draws them in the world pass ("onRender") or, when
// screenSpace, in the overlay pass ("onOverlayRender"). Scripts shape
// particles directly through their fields.
//
// The record at the free list's end is never handed out, so at most 227
// particles live at once, and the per-frame loops visit records 0 to 226.
// A record is free (on the list), living (bAlive), or lost: a script that
// writes false to bAlive takes it out of the loops without returning it; the
// next recycling pass frees it first. The manager tracks list membership
// itself, so a script writing true to bAlive of a free record can neither
// make it drawn nor put it on the list twice. Main thread only; handing out,
// recycling and freeing never allocate (only sprites do).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "components/sprite.h"
#include "core/colour.h"
#include "core/connection.h"
#include "core/singleton.h"
#include "core/vector3.h"
#include "world/weak_entity_ref.h"

namespace Vesk {

// One pool record. The field names are also the script API's property names.
class Particle {
 public:
  Particle() = default;
  Particle(const Particle&) = delete;
  Particle& operator=(const Particle&) = delete;
  ~Particle();

  // The defaults below, bAlive true, screenSpace false, no parallax entity,
  // the sprite deleted; nextFree is kept.
  void reset();
  // Copies every field but nextFree. The source's sprite, when it has one, is
  // copied into a new sprite of this particle's own (the one it held is
  // deleted); without one this particle keeps its sprite. Copying from itself
  // changes nothing.
  void copyFrom(const Particle& source);
  // Deletes the sprite (scripts holding it read it as no object from then on)
  // and leaves none.
  void deleteSprite();
  // A copy of the sprite, owned by the particle, in place of the one it held;
  // null deletes it. Its own sprite given back changes nothing.
  void setSprite(const Sprite* sprite);

  float fAge = 0.0f;          // seconds since the hand-out
  float fLife = 5.0f;         // dies when fAge reaches it
  float fThreshold = 0.002f;  // remaining life below which the pool takes it back first
  float fFadeIn = 1.0f;       // seconds over which alpha rises from 0
  float fFadeOut = 1.0f;      // seconds before death over which alpha falls to 0
  float fAngle = 0.0f;        // degrees, given to the sprite
  float fDeltaAngle = 0.0f;   // degrees per second
  // The picture; none draws a solid square of vSize. Owned.
  std::unique_ptr<Sprite> pSprite;
  // The free list's link.
  Particle* nextFree = nullptr;
  // When set, vPosition is relative to this entity's drawn position; reads
  // null once the entity is destroyed.
  WeakEntityRef pParallaxEntity;
  Colour startColour;
  Colour endColour;
  Vector3 vPosition;       // world, or logical screen when screenSpace
  Vector3 vVelocity;       // per second
  Vector3 vAcceleration;   // per second squared
  Vector3 vWaveVel;        // sway: x, y amplitudes, z rate in radians per second
  Vector3 vBounce;         // noise jitter: x, y amplitudes
  Vector3 vSize;           // the square's size or the sprite's scale
  Vector3 vDeltaSize;      // per second
  Vector3 vAccelerationSize;  // change of vDeltaSize per second
  bool bAlive = true;
  bool screenSpace = false;
};

class ParticleManager : public Singleton<ParticleManager> {
 public:
  static constexpr std::size_t kPoolSize = 228;
  // Records the per-frame loops and the recycling visit: all but the last.
  static constexpr std::size_t kVisited = kPoolSize - 1;

  // Makes the manager (replacing an earlier one) with every record free,
  // connected to the global "onRender", "onOverlayRender", "onUpdate" and
  // "onLuaLoaded" when an event manager exists (which must then outlive it);
  // logs "ParticleManager::initialise() OK!" and returns 0.
  static int32_t initialise();
  // Detaches the scripts' handles on the manager, its records and their
  // sprites.
  ~ParticleManager();

  // Takes the head of the free list, recycling first when it is the list's
  // last record, and resets it. Never null; borrowed: the record lives as
  // long as the manager and is handed out again once it is freed.
  Particle* createParticle();
  // createParticle with a new sprite of that sprite and animation: linear
  // filtering when linear, playback speed 0 unless animate; fLife becomes the
  // animation's duration.
  Particle* createParticleWithSprite(const std::string& spriteName, const std::string& animation, bool linear,
                                     bool animate);
  // createParticle with a sprite assigned from the given one; the same speed
  // and lifetime rules.
  Particle* createParticleFromSprite(const Sprite& sprite, bool animate);
  // Frees every living record of 0 to 226 (the scene switch).
  void clear();
  // Frees one record: the first of 0 to 226 that is lost or whose remaining
  // life is below its threshold, else the one with the least remaining life
  // (the lowest index on a tie).
  void recycleParticle();
  // Draws one particle through the 2-D drawing driver.
  void renderParticle(Particle& particle);

  // The records, for tests and the benchmark; borrowed for the manager's life.
  const std::array<Particle, kPoolSize>& getRecords() const { return pool; }
  Particle& getRecord(std::size_t index) { return pool.at(index); }
  // Whether the record is on the free list.
  bool isFree(const Particle& particle) const;
  // Borrowed; the record the next hand-out takes.
  const Particle* getFreeHead() const { return freeHead; }

  void onRender(void* data);
  void onOverlayRender(void* data);
  void onUpdate(void* data);
  void onLuaLoaded(void* data);

 private:
  friend class Singleton<ParticleManager>;
  ParticleManager();

  std::size_t indexOf(const Particle& particle) const { return static_cast<std::size_t>(&particle - pool.data()); }
  // Deletes the sprite, clears bAlive and pushes the record on the list's
  // front; a record already on the list only loses its sprite.
  void release(Particle& particle);
  // The living records of 0 to 226 whose screenSpace matches, in order.
  void renderPass(bool screenSpace);

  std::array<TConnection<ParticleManager>, 4> connections;
  std::array<Particle, kPoolSize> pool;
  Particle* freeHead = nullptr;
  std::array<bool, kPoolSize> onFreeList{};
};

}  // namespace Vesk

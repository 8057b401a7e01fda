// The "ParticleSystem" component: emits one of three built-in bursts of the
// particle pool at its entity's position: its XML kind once when attached, and
// the kind an "onSetParticleType" carries each time it hears one (its own kind
// stays). Kinds: 0 a splash of water (with its sound), 1 falling leaves, 2
// sword sparks; any other kind emits nothing. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "core/rect.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

// The burst kinds, as scripts name them; the count is the kind of a system
// whose XML names none, which emits nothing. Scene files name only
// kSplashName.
enum ParticleKind : int32_t {
  PARTICLE_SPLASH = 0,
  PARTICLE_LEAVES = 1,
  PARTICLE_SWORDSPARK = 2,
  PARTICLE_NUM_TYPES = 3,
};
inline constexpr const char* kSplashName = "PARTICLE_SPLASH";

class ComponentParticleSystem : public Component {
 public:

  ComponentParticleSystem() = default;
  void setEntity(Entity* entity) override;
  // "Type" whose text is exactly kSplashName gives kind 0 (other texts,
  // or none, leave the kind); "Rect" is read as a rectangle.
  void load(const TiXmlElement& element) override;

  // The burst of that kind at the entity's position now; nothing while
  // unattached.
  void emit(int32_t kind);

  int32_t getType() const { return type; }
  const Rect& getRect() const { return rect; }

  void onUpdate(void* data);
  // data1: the kind, a 32-bit integer.
  void onSetParticleType(void* data);

 private:
  int32_t type = PARTICLE_NUM_TYPES;
  Rect rect;
  std::array<TConnection<ComponentParticleSystem>, 2> connections;
};

// Registers ComponentParticleSystem under "ParticleSystem"; 1 when added, 0
// when the name was taken.
int32_t registerComponentParticleSystem(ComponentFactoryTable& table);

}  // namespace Vesk

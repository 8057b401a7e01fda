// The "Moon" component: makes its entity's sprite show a phase of the moon.
// Of the eight phase segments (0 new moon, 4 full moon; moon_phase.h) it
// picks one of four moon pictures, mirrors it for the waning half and hides
// the entity at new moon by scaling it to nothing. It takes the engine's
// segment when attached and afterwards changes only on "onSetPhase"; it
// answers "onGetPhase". Everything it shows goes through entity events
// ("onSetScale", "onSetAnimation", "onSetScaleX") that the sprite component
// takes. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

class ComponentMoon : public Component {
 public:
  // Where attached components read the engine's moon segment; the engine
  // sets it. Unset: segment 0.
  static void setMoonSegmentSource(std::function<int32_t()> source);

  ComponentMoon() = default;
  // Takes the entity's scale as the base scale and the engine's segment, then
  // shows that segment.
  void setEntity(Entity* entity) override;

  int32_t getPhase() const { return phase; }
  const Vector3& getBaseScale() const { return baseScale; }

  // The picture of a phase and its x direction (+1 or -1); a phase outside
  // 0..7 gives the empty name and +1.
  struct Picture {
    const char* name;
    float sign;
  };
  static Picture pictureOf(int32_t phase);

  // "onSetPhase": data1 a float, truncated to the phase shown.
  void onSetPhase(void* data);
  // "onGetPhase": answers the phase as a float.
  void onGetPhase(void* data);

 private:
  // The base scale, (0, 0, 0) at new moon, mirrored in x above full moon.
  void applyScale();
  // The picture, with the x scale turned to the picture's direction.
  void applyPicture();

  Vector3 baseScale;
  int32_t phase = 0;
  std::array<TConnection<ComponentMoon>, 2> connections;
};

// Registers ComponentMoon under "Moon"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentMoon(ComponentFactoryTable& table);

}  // namespace Vesk

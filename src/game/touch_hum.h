// The "TouchHum" component: plays a humming sound event that the scripts
// start ("onStartHum" with the event path) and stop ("onStopHum"), and while
// it plays steers the event's "pan" parameter from the height of touch slot 0
// on the logical screen: 1 at the top, 0 at the bottom. Destroying the
// component leaves the hum playing. Needs the audio and input drivers
// (nothing plays without them). Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "engine/component.h"
#include "engine/component_factory.h"
#include "engine/connection.h"

namespace FMOD::Studio {
class EventInstance;
}

class ComponentTouchHum : public Vesk::Component {
 public:
  ComponentTouchHum() = default;
  void setEntity(Vesk::Entity* entity) override;

  // The playing hum, a handle of the audio driver's pool (stale once the pool
  // reuses it, which the kit refuses); null when none plays.
  FMOD::Studio::EventInstance* getHumInstance() const { return humInstance; }

  // data1: the event path (a std::string).
  void onStartHum(void* data);
  void onStopHum(void* data);
  void onUpdate(void* data);

  // The pan for a touch at this height of the 480-point screen.
  static float panAt(float y);

 private:
  void stopHum();
  void updatePan();

  FMOD::Studio::EventInstance* humInstance = nullptr;
  std::array<Vesk::TConnection<ComponentTouchHum>, 3> connections;
};

// Registers ComponentTouchHum under "TouchHum"; 1 when added, 0 when the name
// was taken.
int32_t registerComponentTouchHum(Vesk::ComponentFactoryTable& table);

// The "VanishPoint" component: a marker scene files attach to entities. It
// keeps no data and does nothing; it only stands in the entity's component
// list.
#pragma once

#include <cstdint>

#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

class ComponentVanishPoint : public Component {
 public:
  ComponentVanishPoint() = default;
};

// Registers ComponentVanishPoint under "VanishPoint"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentVanishPoint(ComponentFactoryTable& table);

}  // namespace Vesk

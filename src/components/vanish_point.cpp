/*
 * Ties the marker type to its scene-file name through registerType.
 */
#include "components/vanish_point.h"

namespace Vesk {

int32_t registerComponentVanishPoint(ComponentFactoryTable& table) {
  return registerType<ComponentVanishPoint>(table, "VanishPoint");
}

}  // namespace Vesk

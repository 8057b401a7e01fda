/*
 * Reads touch slot 0 afresh at each call; without an input driver fingerInWorld still converts the
 * origin, so its result need not be zero.
 */
#include "components/touch_finger.h"

#include "drivers/input_driver.h"
#include "world/entity_manager.h"

namespace Vesk {

Vector3 fingerOnScreen() {
  DriverInput* input = DriverInput::getSingleton();
  return input != nullptr ? input->getControllerPosition(0) : kZeroVector;
}

Vector3 fingerInWorld() {
  Vector3 point = fingerOnScreen();
  screenToWorld(point);
  return point;
}

}  // namespace Vesk

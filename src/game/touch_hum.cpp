/*
 * Keeps at most one hum handle and steers its pan. Starting stops the former hum, plays the new
 * event and sets the pan at once; onUpdate then repeats the pan step for as long as a handle is
 * held.
 */
#include "game/touch_hum.h"

#include <string>

#include "components/handler_table.h"
#include "core/event.h"
#include "drivers/audio_driver.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/input_driver.h"
#include "platform/audiokit/studio/event_instance.h"

namespace {

constexpr std::array<Vesk::Handler<ComponentTouchHum>, 3> kHandlers{{
    {"onStartHum", false, &ComponentTouchHum::onStartHum},
    {"onStopHum", false, &ComponentTouchHum::onStopHum},
    {"onUpdate", true, &ComponentTouchHum::onUpdate},
}};

}  // namespace

void ComponentTouchHum::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

// On a height of 480, a y of 120 gives 0.75. The result is not clamped.
float ComponentTouchHum::panAt(float y) { return 1.0f - y / Vesk::DriverGraphics2d::getScreenHeight(); }

void ComponentTouchHum::onStartHum(void* data) {
  const std::string* path = eventRecord(data).pointer<const std::string>(Vesk::Event::DATA1);
  // Runs before the checks, so a start request without a path still ends the current hum.
  stopHum();
  Vesk::DriverAudio* audio = Vesk::DriverAudio::getSingleton();
  if (path == nullptr || audio == nullptr) return;
  humInstance = audio->playEvent(*path);
  // Sets the pan now instead of waiting for the next update; a null handle from playEvent is
  // caught inside.
  updatePan();
}

void ComponentTouchHum::onStopHum(void* /*data*/) { stopHum(); }

void ComponentTouchHum::onUpdate(void* /*data*/) { updatePan(); }

void ComponentTouchHum::stopHum() {
  if (humInstance == nullptr) return;
  // Without the driver the kit's instances are gone already.
  if (Vesk::DriverAudio::getSingleton() != nullptr) humInstance->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
  // Cleared with or without the driver, so updatePan cannot use the old handle.
  humInstance = nullptr;
}

void ComponentTouchHum::updatePan() {
  Vesk::DriverInput* input = Vesk::DriverInput::getSingleton();
  if (humInstance == nullptr || input == nullptr) return;
  humInstance->setParameterByName("pan", panAt(input->getControllerPosition(0).y), false);
}

int32_t registerComponentTouchHum(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentTouchHum>(table, "TouchHum");
}

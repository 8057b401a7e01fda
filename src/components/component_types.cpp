#include "components/component_types.h"

#include "components/camera_component.h"
#include "components/draggable_component.h"
#include "components/event_listener.h"
#include "components/generic_data_component.h"
#include "components/gesture_listeners.h"
#include "components/particle_system_component.h"
#include "components/sound_emitter_component.h"
#include "components/spinnable_component.h"
#include "components/sprite_component.h"
#include "components/text_box_component.h"
#include "components/text_component.h"
#include "components/text_field_component.h"

namespace Vesk {

void registerEngineComponentTypes(ComponentFactoryTable& table) {
  registerComponentSprite(table);
  registerComponentEventListener(table);
  registerComponentCamera(table);
  registerComponentText(table);
  registerComponentTextBox(table);
  registerComponentTextField(table);
  registerComponentParticleSystem(table);
  registerComponentDraggable(table);
  registerComponentSoundEmitter(table);
  registerComponentSpinnable(table);
  registerComponentGenericData(table);
  registerComponentRubListener(table);
  registerComponentTraceListener(table);
  registerComponentShakeListener(table);
}

}  // namespace Vesk

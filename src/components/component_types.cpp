#include "components/component_types.h"

#include "components/camera_component.h"
#include "components/event_listener.h"
#include "components/particle_system_component.h"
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
}

}  // namespace Vesk

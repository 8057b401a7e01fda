#include "components/component_types.h"

#include "components/camera_component.h"
#include "components/event_listener.h"
#include "components/follow_component.h"
#include "components/moon_component.h"
#include "components/node_walker.h"
#include "components/particle_system_component.h"
#include "components/rotation_follower.h"
#include "components/sprite_component.h"
#include "components/text_box_component.h"
#include "components/text_component.h"
#include "components/text_field_component.h"

namespace Vesk {

void registerEngineComponentTypes(ComponentFactoryTable& table) {
  registerComponentSprite(table);
  registerComponentEventListener(table);
  registerComponentCamera(table);
  registerComponentFollow(table);
  registerComponentNodeWalker(table);
  registerComponentRotationFollower(table);
  registerComponentText(table);
  registerComponentTextBox(table);
  registerComponentTextField(table);
  registerComponentParticleSystem(table);
  registerComponentMoon(table);
}

}  // namespace Vesk

/*
 * Fills a component factory table with the engine's own component types by calling one register
 * function per type. The table passed in is the sole state the calls work on; nothing is
 * remembered here, and no component is built. Adding an engine type takes two edits, the include
 * of its header above and a call in the list below.
 */
#include "components/component_types.h"

#include "components/camera_component.h"
#include "components/draggable_component.h"
#include "components/editable.h"
#include "components/event_listener.h"
#include "components/follow_alpha.h"
#include "components/follow_colour_and_scale.h"
#include "components/follow_component.h"
#include "components/generic_data_component.h"
#include "components/gesture_listeners.h"
#include "components/group_controller.h"
#include "components/moon_component.h"
#include "components/node_walker.h"
#include "components/particle_system_component.h"
#include "components/range_listener.h"
#include "components/render_primitives.h"
#include "components/rotation_follower.h"
#include "components/scale_and_fade_near.h"
#include "components/sound_emitter_component.h"
#include "components/spinnable_component.h"
#include "components/sprite_component.h"
#include "components/text_box_component.h"
#include "components/text_component.h"
#include "components/text_field_component.h"
#include "components/vanish_point.h"

namespace Vesk {

// The calls run from top to bottom, so a name already in the table when this starts keeps its
// earlier type. The results are not looked at: registerComponentCamera, for instance, returns 0
// for a taken name, and the list simply goes on to the next type.
void registerEngineComponentTypes(ComponentFactoryTable& table) {
  registerComponentSprite(table);
  registerComponentEventListener(table);
  registerComponentCamera(table);
  registerComponentFollow(table);
  registerComponentVanishPoint(table);
  registerComponentRenderPrimitives(table);
  registerComponentNodeWalker(table);
  registerComponentRotationFollower(table);
  registerComponentRangeListener(table);
  registerComponentText(table);
  registerComponentTextBox(table);
  registerComponentTextField(table);
  registerComponentEditable(table);
  registerComponentParticleSystem(table);
  registerComponentMoon(table);
  registerComponentGroupController(table);
  registerComponentFollowAlpha(table);
  registerComponentFollowScale(table);
  registerComponentFollowColour(table);
  registerComponentDraggable(table);
  registerComponentSoundEmitter(table);
  registerComponentScaleNear(table);
  registerComponentSpinnable(table);
  registerComponentFadeNear(table);
  registerComponentGenericData(table);
  registerComponentRubListener(table);
  registerComponentTraceListener(table);
  registerComponentShakeListener(table);
}

}  // namespace Vesk

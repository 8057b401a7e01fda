#include "game/component_types.h"

#include "components/component_types.h"
#include "game/blood_shadow.h"
#include "game/corner_note.h"
#include "game/finger_shadow.h"
#include "game/ghoul_camera.h"
#include "game/laser.h"
#include "game/mirror.h"
#include "game/point_of_interest.h"
#include "game/push_button.h"
#include "game/rub_rainbow.h"
#include "game/sight_line.h"
#include "game/stag_puzzle.h"
#include "game/touch_hum.h"
#include "game/traveller_ghoul.h"
#include "game/vertical_bar_gate.h"
#include "game/visual_helper.h"

// The game's own types follow the engine's, each added in its place by the
// code that defines its class.
void registerComponentTypes(Vesk::ComponentFactoryTable& table) {
  Vesk::registerEngineComponentTypes(table);
  registerComponentFingerShadow(table);
  registerComponentBloodShadow(table);
  registerComponentPointOfInterest(table);
  registerComponentMirror(table);
  registerComponentSightLine(table);
  registerComponentTravellerGhoul(table);
  registerComponentVerticalBarGate(table);
  registerComponentVisualHelper(table);
  registerComponentLaser(table);
  registerComponentPushButton(table);
  registerComponentGhoulCamera(table);
  registerComponentRubRainbow(table);
  registerComponentTouchHum(table);
  registerComponentStagPuzzle(table);
  registerComponentCornerNote(table);
}

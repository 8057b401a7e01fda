/*
 * Fills the table from which entity files get their components, one register call per type and
 * none of them dependent on another's result. A register function such as the camera controller's
 * returns 0 and adds nothing when its name was taken; the results are dropped here, so a clash of
 * names goes by without a word from this function.
 */
#include "game/component_types.h"

#include "components/component_types.h"
#include "game/attack_line.h"
#include "game/blood_shadow.h"
#include "game/camera_controller.h"
#include "game/corner_note.h"
#include "game/finger_shadow.h"
#include "game/ghoul_camera.h"
#include "game/gourd.h"
#include "game/laser.h"
#include "game/mirror.h"
#include "game/pinch_point.h"
#include "game/point_of_interest.h"
#include "game/push_button.h"
#include "game/puzzle_helper.h"
#include "game/rub_rainbow.h"
#include "game/sight_line.h"
#include "game/stag_puzzle.h"
#include "game/the_rub.h"
#include "game/touch_hum.h"
#include "game/traveller_ghoul.h"
#include "game/vertical_bar_gate.h"
#include "game/visual_helper.h"
#include "game/world_mover.h"

// The game's own types follow the engine's, each added in its place by the
// code that defines its class.
void registerComponentTypes(Vesk::ComponentFactoryTable& table) {
  // The engine's names are in the table before the game's, so a game type such as "CornerNote"
  // cannot take a name the engine has already used.
  Vesk::registerEngineComponentTypes(table);
  registerComponentTheRub(table);
  registerComponentFingerShadow(table);
  registerComponentAttackLine(table);
  registerComponentBloodShadow(table);
  registerComponentCameraController(table);
  registerComponentPointOfInterest(table);
  registerComponentMirror(table);
  registerComponentSightLine(table);
  registerComponentTravellerGhoul(table);
  registerComponentGourd(table);
  registerComponentVerticalBarGate(table);
  registerComponentPuzzleHelper(table);
  registerComponentWorldMover(table);
  registerComponentVisualHelper(table);
  registerComponentLaser(table);
  registerComponentPushButton(table);
  registerComponentGhoulCamera(table);
  registerComponentRubRainbow(table);
  registerComponentPinchPoint(table);
  registerComponentTouchHum(table);
  registerComponentStagPuzzle(table);
  registerComponentCornerNote(table);
}

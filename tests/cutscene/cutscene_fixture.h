// A world for cutscene tests: the engine's script fixture (platform, events,
// time, Lua with the engine's units) plus named positions, entities and a
// fresh cutscene manager, whose constructor registers the cutscene units.
//
// One journal records, in order, what the probes do and what the scripts are
// told: the fake look component's sets, the probe element's process, send
// and finish (with the frame number), and the script functions the cutscene
// system calls ("notifyAction", "notifyThread", "printStack", "safeCall").
// Tests add behaviour to the notices through the Lua globals onAction(name,
// event) and onThread(name, event).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/connection.h"
#include "core/printed.h"
#include "core/vector3.h"
#include "cutscene/cutscene.h"
#include "cutscene/element.h"
#include "world/component.h"
#include "world/entity.h"
#include "script_fixture.h"

namespace cutscene_test {

std::vector<std::string>& journal();
void note(const std::string& line);
// The frame the world is in (counted by CutsceneWorld::frame).
int& frameNumber();

// Stands for the look components and the sprite of its entity: answers the
// questions with its fields (when answering is on) and records every set in
// the journal as "<entity> <property> <value>".
struct FakeLook : Vesk::Component {
  void setEntity(Vesk::Entity* entity) override;

  void onGetAlpha(void* data);
  void onSetAlpha(void* data);
  void onGetBaseAlpha(void* data);
  void onSetBaseAlpha(void* data);
  void onGetScale(void* data);
  void onSetScale(void* data);
  void onGetColour(void* data);
  void onSetColour(void* data);
  void onGetRotation(void* data);
  void onSetRotation(void* data);
  void onGetFollowOffset(void* data);
  void onSetFollowOffset(void* data);
  void onGetZoom(void* data);
  void onSetZoom(void* data);
  void onSetText(void* data);
  void onSetAnimation(void* data);
  void onSetAnimationSpeed(void* data);
  void onSetAnimationLoop(void* data);
  void onPositionChanged(void* data);

  void record(const std::string& what) const;

  bool answers = true;
  float alpha = 1.0f;
  float baseAlpha = 1.0f;
  float rotation = 0.0f;
  Vesk::Vector3 scale{1.0f, 1.0f, 1.0f};
  Vesk::Vector3 followOffset;
  Vesk::Vector3 zoom{1.0f, 1.0f, 1.0f};
  Vesk::Colour colour;
  std::string text;
  std::string font;
  // The sprite: it takes animations and answers their speed and loops.
  bool sprite = true;
  bool answersSpeed = true;
  std::string view;
  std::string state;
  bool keepTime = false;
  float animationSpeed = 1.0f;
  float loops = 0.0f;
  // Position changes are journalled only when asked for.
  bool recordPositions = false;

  std::array<Vesk::TConnection<FakeLook>, 19> connections;
};

// An element kind for the tests ("Probe"): it journals its instance's
// process, send and finish as "<verb> <name> @<frame>".
class ProbeElement : public Vesk::CutsceneElementOf<Vesk::CutsceneElement::Settings> {
 public:
  using CutsceneElementOf::CutsceneElementOf;
  std::unique_ptr<Vesk::ElementInstance> createInstance(Vesk::ActionInstance* owner) override;
};

class CutsceneWorld : public EngineScriptTest {
 protected:
  CutsceneWorld();
  ~CutsceneWorld() override;

  // Parses the text as a cutscene file, loads it, publishes and binds.
  void load(const std::string& xml);
  // One frame: the manager's process(dt) then sendActions().
  void frame(float dt = 0.25f);
  Vesk::Entity* makeEntity(const char* name, FakeLook** look = nullptr);
  // The journal so far, emptied.
  std::vector<std::string> take();

  std::unique_ptr<Vesk::Cutscene> cutscene;
};

}  // namespace cutscene_test

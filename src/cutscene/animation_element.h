// The "Animation" element kind: it starts a sprite animation on the subject
// and waits until the sprite reports that the animation has ended
// ("onAnimationComplete"), then runs the script's onDone of its Lua table
// (cutscenes.A.E.onDone) when the element has a Lua name. It finishes by
// itself, not by the clock.
#pragma once

#include <cstdint>
#include <string>

#include "core/connection.h"
#include "cutscene/element.h"

namespace Vesk {

struct AnimationSettings : CutsceneElement::Settings {
  bool keepTime = false;
  float speed = 1.0f;
  int32_t loop = 0;
};

class CutsceneAnimation : public CutsceneElementOf<AnimationSettings> {
 public:
  using Settings = AnimationSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // "view", "state", "keepTime" (true only for "TRUE" in any letter case),
  // "speed" and "loop", then the common attributes.
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  void injectLuaVariables(lua_State* state) override;

  // The sprite (empty: the subject keeps its sprite) and the animation; the
  // element's own, copied by every instance made afterwards.
  void setView(const std::string& name) { view = name; }
  const std::string& getView() const { return view; }
  void setState(const std::string& name) { state = name; }
  const std::string& getState() const { return state; }
  void setSpeed(float speed) { getWritableSettings().speed = speed; }
  float getSpeed() const { return getSettings().speed; }

 private:
  std::string view;
  std::string state;
};

class CutsceneAnimation::Instance : public ElementInstanceOf<AnimationSettings> {
 public:
  enum Phase : int32_t { kNotStarted = 0, kPlaying = 1, kDone = 2 };

  Instance(ActionInstance* owningAction, CutsceneAnimation* ofElement);

  // While active: starts the animation once (a speed of 0 is done at once),
  // and marks the instance finished at the send after it is done.
  void sendActions() override;
  void finish() override {}
  // Handler of the subject's "onAnimationComplete". It may be the last
  // thing this instance does: the script's onDone can drop it.
  void onAnimationComplete(void* data);

  int32_t getPhase() const { return phase; }

 private:
  // Disconnects, then runs onDone. Nothing of this instance may be touched
  // after it returns.
  void complete();

  int32_t phase = kNotStarted;
  std::string view;
  std::string state;
  TConnection<Instance> completion;
};

}  // namespace Vesk

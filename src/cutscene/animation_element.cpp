/*
 * Loads an animation element from XML and drives each run of it through an instance. The instance
 * copies the view and state names, but takes speed, loop and keepTime from the settings it gets
 * from the element. A send starts the animation; the completion signal or a zero speed then moves
 * the phase to done, and the next send marks the instance finished.
 */
#include "cutscene/animation_element.h"

#include <tinyxml.h>

#include <strings.h>

#include "core/log.h"
#include "core/lua_text.h"
#include "cutscene/entity_adapter.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace Vesk {

bool CutsceneAnimation::load(const TiXmlElement& element, CutsceneChainContext* context) {
  readAttribute(&element, "view", view);
  readAttribute(&element, "state", state);
  Settings& settings = getWritableSettings();
  const char* keepTime = attributeText(&element, "keepTime");
  settings.keepTime = keepTime != nullptr && strcasecmp(keepTime, "TRUE") == 0;
  readAttribute(&element, "speed", settings.speed);
  readAttribute(&element, "loop", settings.loop);
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneAnimation::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this);
}

void CutsceneAnimation::injectLuaVariables(lua_State* /*state*/) { castLuaVariable("Vesk::CutsceneAnimation"); }

CutsceneAnimation::Instance::Instance(ActionInstance* owningAction, CutsceneAnimation* ofElement)
    : ElementInstanceOf(owningAction, ofElement, ofElement->getShare()),
      view(ofElement->getView()),
      state(ofElement->getState()) {
  // Without this, isFinished() would also end the instance once its active time passed the
  // duration.
  setTimed(false);
}

void CutsceneAnimation::Instance::sendActions() {
  if (!isActive()) return;
  if (phase == kDone) {
    setFinished(true);
    return;
  }
  if (phase == kPlaying) return;

  // The subject is read again for every event: a listener may destroy it.
  const Settings& settings = getSettings();
  const CutsceneEntityAdapter* adapter = getAdapter();
  bool started = adapter->setAnimation(getSubject(), view, state, settings.keepTime);
  if (started) {
    completion.connect(adapter->getAnimationCompleteSignal(getSubject()), this, &Instance::onAnimationComplete);
  }
  // Each call runs only if the one before it succeeded, so one failure leads straight to the
  // clean-up below.
  started = started && adapter->setAnimationSpeed(getSubject(), settings.speed);
  started = started && adapter->setAnimationLoop(getSubject(), settings.loop);
  if (!started) {
    completion.disconnect();
    const Entity* subject = getSubject();
    log(LOG_WARNING, "failed to set animation %s/%s for %s\n", view.c_str(), state.c_str(),
        subject != nullptr ? subject->getName().c_str() : "(null)");
    // A failed start bypasses complete(), so onDone does not run; the next send finishes the
    // instance.
    phase = kDone;
    return;
  }
  phase = kPlaying;
  // A frozen animation never completes.
  if (settings.speed == 0.0f) complete();
}

void CutsceneAnimation::Instance::onAnimationComplete(void* /*data*/) { complete(); }

void CutsceneAnimation::Instance::complete() {
  // Phase and connection are settled before the script runs, because onDone may drop this
  // instance.
  phase = kDone;
  completion.disconnect();
  if (!hasLuaName()) return;
  const std::string name = getLuaName();
  // For action A and element E the text reads: if cutscenes.A.E.onDone~= nil then
  // cutscenes.A.E.onDone() end.
  const LuaText text = LuaText("if ").code(name).code(".onDone~= nil then ").code(name).code(".onDone() end");
  if (LuaManager* lua = LuaManager::getSingleton()) lua->executeString(text.c_str());
}

}  // namespace Vesk

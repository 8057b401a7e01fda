/*
 * Holds what the element kinds have in common: the name, duration, delay and curve on the element,
 * and the clock arithmetic on its running instance. An instance adds up time in process(), and the
 * other queries derive from it the window that opens after the delay and lasts for the duration.
 * The element also builds its Lua name from its action's name and its own, and reaches the entity
 * adapter through that action's manager.
 */
#include "cutscene/element.h"

#include <cmath>

#include "core/log.h"
#include "core/lua_text.h"
#include "cutscene/action.h"
#include "cutscene/cutscene.h"
#include "cutscene/entity_adapter.h"
#include "services/lua_manager.h"
#include "world/xml_values.h"

namespace Vesk {

void CutsceneElement::setName(const std::string& name) { getWritableSettings().name = name; }

const std::string& CutsceneElement::getName() const { return getSettings().name; }

// An infinite span is accepted (it holds the action open); NaN is refused.
void CutsceneElement::setDuration(float duration) {
  if (std::isnan(duration)) {
    log(LOG_WARNING, "cutscene element \"%s\": duration %g refused\n", getName().c_str(), static_cast<double>(duration));
    return;
  }
  getWritableSettings().duration = duration;
}

float CutsceneElement::getDuration() const { return getSettings().duration; }

void CutsceneElement::setDelay(float delay) {
  if (std::isnan(delay)) {
    log(LOG_WARNING, "cutscene element \"%s\": delay %g refused\n", getName().c_str(), static_cast<double>(delay));
    return;
  }
  getWritableSettings().delay = delay;
}

float CutsceneElement::getDelay() const { return getSettings().delay; }

bool CutsceneElement::load(const TiXmlElement& element, CutsceneChainContext* context) {
  setName(getAttribute(&element, "name", ""));
  // Only duration and delay fall back to the previous element. After a sibling with duration 2 and
  // delay 0.5, an element that gives just duration 3 gets 3 and 0.5.
  const CutsceneElement* previous = context != nullptr ? context->previousElement : nullptr;
  float value = 0.0f;
  if (readAttribute(&element, "duration", value)) {
    setDuration(value);
  } else if (previous != nullptr) {
    setDuration(previous->getDuration());
  }
  if (readAttribute(&element, "delay", value)) {
    setDelay(value);
  } else if (previous != nullptr) {
    setDelay(previous->getDelay());
  }
  // Starts from the default curve each time, so a curve is not inherited from the previous
  // element.
  InterpolationFunction curve = interpolate;
  readInterpolation(curve, &element);
  getWritableSettings().interpolation = curve;
  return true;
}

void CutsceneElement::injectLuaVariables(lua_State* /*state*/) {}

Cutscene* CutsceneElement::getCutscene() const { return action != nullptr ? action->getCutscene() : nullptr; }

CutsceneEntityAdapter* CutsceneElement::getAdapter() const {
  // An element outside a manager still needs somewhere to send to; the
  // adapter holds no state, so one spare serves them all.
  static CutsceneEntityAdapter spare;
  Cutscene* cutscene = getCutscene();
  return cutscene != nullptr ? cutscene->getAdapter() : &spare;
}

bool CutsceneElement::hasLuaName() const {
  return action != nullptr && !action->getName().empty() && !getName().empty();
}

std::string CutsceneElement::getLuaName() const {
  if (!hasLuaName()) return {};
  return LuaText("cutscenes").field(action->getName()).field(getName()).str();
}

// The closing bracket is added here, so the assignment text has to open the call. For action A and
// element E the text begins with cutscenes.A.E and ends with cutscenes.A.E, the quoted class name
// and the bracket.
void CutsceneElement::castLuaVariable(const char* className, const char* assignment) const {
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr || !hasLuaName()) return;
  const std::string name = getLuaName();
  const LuaText text = LuaText(name).code(assignment).code(name).code(", ").quoted(className).code(")");
  lua->executeString(text.c_str());
}

void ElementInstance::setSpeed(float /*speed*/) { log(LOG_WARNING, "setSpeed() unsupported\n"); }

float ElementInstance::getSpeed() const {
  log(LOG_WARNING, "getSpeed() unsupported\n");
  return 0.0f;
}

void ElementInstance::process(float dt) { time += dt; }

// Once true it stays true. The comparison is strict: with delay 1 and duration 2, a timed instance
// is unfinished at time 3 and finished just after. An infinite duration never ends this way.
bool ElementInstance::isFinished() {
  if (timed && getActiveTime() > getDuration()) finished = true;
  return finished;
}

float ElementInstance::getActiveTime() const {
  const float active = time - getDelay();
  return active > 0.0f ? active : 0.0f;
}

// A zero duration counts as active at any time, even before the delay has passed. Otherwise both
// ends belong to the window: delay 1 and duration 2 give 1 to 3 inclusive.
bool ElementInstance::isActive() const {
  const float duration = getDuration();
  if (duration == 0.0f) return true;
  const float delay = getDelay();
  return time >= delay && time - delay <= duration;
}

// Never true for a zero duration, since isActive() then always holds.
bool ElementInstance::isPastEnd() const { return !isActive() && time - getDelay() > getDuration(); }

// Gives 0 outside the window, after the end as well as before the start. With delay 1, duration 4
// and time 2, the curve is evaluated at 0.25.
float ElementInstance::getProgress() const {
  if (!isActive()) return 0.0f;
  const float duration = getDuration();
  // Returns early to avoid dividing by zero.
  if (duration == 0.0f) return 1.0f;
  const float progress = getInstanceSettings().interpolation(0.0f, 1.0f, getActiveTime() / duration);
  // Positive infinity is caught here too, so the next check only meets negative infinity. Finite
  // values below 0 pass through unchanged.
  if (std::isnan(progress) || progress > 1.0f) return 1.0f;
  if (std::isinf(progress)) return 0.0f;
  return progress;
}

Entity* ElementInstance::getSubject() const { return owner != nullptr ? owner->getSubject() : nullptr; }

CutsceneThread* ElementInstance::getThread() const { return owner != nullptr ? owner->getThread() : nullptr; }

}  // namespace Vesk

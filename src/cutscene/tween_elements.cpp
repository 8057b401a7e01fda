/*
 * Each element's load() fills a settings record, and createInstance() makes an instance that works
 * from it through getShare(). The instance keeps a start value; while it is active, sendActions()
 * writes a value between start and target through the adapter, and finish() writes the target
 * itself. Alpha and base alpha share one implementation and differ in the two virtual methods that
 * read and write the value.
 */
#include "cutscene/tween_elements.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>

#include "core/decimal_text.h"
#include "core/numeric.h"
#include "cutscene/entity_adapter.h"
#include "cutscene/script_objects.h"
#include "world/xml_values.h"

namespace Vesk {

ScaleSettings::~ScaleSettings() { detachScriptObject(&scale); }

bool CutsceneScale::load(const TiXmlElement& element, CutsceneChainContext* context) {
  readVectorOrRandom(getWritableSettings().scale, &element);
  // The result is the common load's alone, so a missing scale does not by itself fail the element.
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneScale::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this);
}

void CutsceneScale::injectLuaVariables(lua_State* /*state*/) { castLuaVariable("Vesk::CutsceneScale"); }

// The base is built first, so the adapter and subject can be used here. A change of the subject's
// scale between this read and the first send goes unnoticed.
CutsceneScale::Instance::Instance(ActionInstance* owningAction, CutsceneScale* ofElement)
    : ElementInstanceOf(owningAction, ofElement, ofElement->getShare()) {
  getAdapter()->getScale(getSubject(), start);
}

void CutsceneScale::Instance::sendActions() {
  // The target is read at each send, so a change to the shared record redirects a running tween.
  if (isActive()) getAdapter()->setScale(getSubject(), interpolate(start, getSettings().scale, getProgress()));
}

// There is no isActive() test: the target is set even when no send fell within the element's span.
void CutsceneScale::Instance::finish() { getAdapter()->setScale(getSubject(), getSettings().scale); }

bool CutsceneRotate::load(const TiXmlElement& element, CutsceneChainContext* context) {
  float degrees = 0.0f;
  readAttribute(&element, "degrees", degrees);
  getWritableSettings().degrees = degrees;
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneRotate::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this);
}

void CutsceneRotate::injectLuaVariables(lua_State* /*state*/) { castLuaVariable("Vesk::CutsceneRotate"); }

CutsceneRotate::Instance::Instance(ActionInstance* owningAction, CutsceneRotate* ofElement)
    : ElementInstanceOf(owningAction, ofElement, ofElement->getShare()),
      start(getAdapter()->getRotation(getSubject())) {}

void CutsceneRotate::Instance::sendActions() {
  // Angles are interpolated as plain floats, as alpha is, without seeking the shorter way round:
  // from 350 to 10 the values fall through 180.
  if (isActive()) getAdapter()->setRotation(getSubject(), interpolate(start, getSettings().degrees, getProgress()));
}

void CutsceneRotate::Instance::finish() { getAdapter()->setRotation(getSubject(), getSettings().degrees); }

bool CutsceneAlpha::load(const TiXmlElement& element, CutsceneChainContext* context) {
  if (const char* text = attributeText(&element, "alpha")) {
    if (const std::optional<float> alpha = leadingDecimalFloat(text)) getWritableSettings().alpha = *alpha;
  }
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneAlpha::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this);
}

// "BaseAlpha" elements are cast to the alpha class too.
void CutsceneAlpha::injectLuaVariables(lua_State* /*state*/) { castLuaVariable("Vesk::CutsceneAlpha"); }

void CutsceneAlpha::Instance::process(float dt) {
  // In the constructor this virtual call would reach CutsceneAlpha's getter even for a base alpha
  // instance; here it reaches the right one.
  if (std::isinf(start) && start > 0.0f) start = getCurrentAlpha();
  ElementInstance::process(dt);
}

void CutsceneAlpha::Instance::sendActions() {
  // A thread sends even while stopped, so a send can come before the first step; the start is then
  // still infinite and gives no usable value.
  if (!isActive() || (std::isinf(start) && start > 0.0f)) return;
  apply(interpolate(start, getSettings().alpha, getProgress()));
}

void CutsceneAlpha::Instance::finish() { apply(getSettings().alpha); }

float CutsceneAlpha::Instance::getCurrentAlpha() const { return getAdapter()->getAlpha(getSubject()); }

void CutsceneAlpha::Instance::apply(float alpha) const { getAdapter()->setAlpha(getSubject(), alpha); }

std::unique_ptr<ElementInstance> CutsceneBaseAlpha::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this);
}

float CutsceneBaseAlpha::Instance::getCurrentAlpha() const { return getAdapter()->getBaseAlpha(getSubject()); }

void CutsceneBaseAlpha::Instance::apply(float alpha) const { getAdapter()->setBaseAlpha(getSubject(), alpha); }

ColourSettings::~ColourSettings() { detachScriptObject(&colour); }

bool CutsceneColour::load(const TiXmlElement& element, CutsceneChainContext* context) {
  Settings& settings = getWritableSettings();
  readColour(settings.colour, &element);
  const char* useAlpha = attributeText(&element, "useAlpha");
  // Case counts: "False" or "0" leaves it true.
  settings.useAlpha = useAlpha == nullptr || std::strcmp(useAlpha, "false") != 0;
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneColour::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this);
}

void CutsceneColour::injectLuaVariables(lua_State* /*state*/) { castLuaVariable("Vesk::CutsceneColour"); }

// The target is a copy, unlike in the other tweens: a colour changed later does not reach this
// instance, while useAlpha is still read from the settings at each send.
CutsceneColour::Instance::Instance(ActionInstance* owningAction, CutsceneColour* ofElement)
    : ElementInstanceOf(owningAction, ofElement, ofElement->getShare()),
      start(getAdapter()->getColour(getSubject())),
      target(getSettings().colour) {}

Colour CutsceneColour::Instance::withSubjectAlpha(Colour colour) const {
  // Read afresh on each call, so an alpha tween running beside this one keeps its effect. An alpha
  // of 1 becomes 255.
  colour.a = toByteWrapped(getAdapter()->getAlpha(getSubject()) * 255.0f);
  return colour;
}

void CutsceneColour::Instance::sendActions() {
  if (!isActive()) return;
  Colour colour = interpolate(start, target, getProgress());
  if (!getSettings().useAlpha) colour = withSubjectAlpha(colour);
  getAdapter()->setColour(getSubject(), colour);
}

void CutsceneColour::Instance::finish() {
  getAdapter()->setColour(getSubject(), getSettings().useAlpha ? target : withSubjectAlpha(target));
}

}  // namespace Vesk

/*
 * Loads the flow-steering elements and carries out their effects through the thread that runs the
 * owning action. Loading fills the settings record, createInstance shares that record with a
 * running copy, and the copy acts from sendActions or, as a last resort, from finish. A done flag
 * in each acting copy is set before the effect, so the two paths together act once.
 */
#include "cutscene/flow_elements.h"

#include <tinyxml.h>

#include <optional>

#include "core/lua_text.h"
#include "core/numeric.h"
#include "cutscene/action.h"
#include "cutscene/cutscene.h"
#include "cutscene/thread.h"
#include "world/xml_values.h"

namespace Vesk {

std::unique_ptr<ElementInstance> CutsceneWait::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this, getShare());
}

bool CutsceneEvent::load(const TiXmlElement& element, CutsceneChainContext* context) {
  Settings& settings = getWritableSettings();
  bool named = false;
  for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next()) {
    // Only the first eventName is taken out. The common attributes stay in the list as well, so
    // eventName="open" door="3" delay="2" calls open with {door=3,delay=2}.
    if (!named && attribute->NameTStr() == "eventName") {
      settings.eventName = attribute->ValueStr();
      named = true;
    } else {
      settings.attributes.emplace_back(attribute->NameTStr(), attribute->ValueStr());
    }
  }
  // fire builds the text only while args is empty, so clearing it makes the new attributes count.
  settings.args.clear();
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneEvent::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this, getShare());
}

// For speed="1.5", on="true" and my-key="a" the result is {speed=1.5,on=true,["my-key"]="a"}; an
// empty list gives {}.
std::string CutsceneEvent::buildArguments(const std::vector<std::pair<std::string, std::string>>& attributes) {
  LuaText text("{");
  bool first = true;
  for (const auto& [name, value] : attributes) {
    if (!first) text.code(",");
    first = false;
    if (LuaText::isIdentifier(name)) {
      text.code(name);
    } else {
      text.code("[").quoted(name).code("]");
    }
    text.code("=");
    // strtod's reading: "0x1A", "inf" and "nan" are numbers too.
    if (const std::optional<double> number = strtodNumber(value.c_str())) {
      // Six significant digits are kept, so 1234567 is written as 1.23457e+06.
      text.numberExpression(*number, 6);
    } else if (value == "true" || value == "false") {
      text.code(value);
    } else {
      text.quoted(value);
    }
  }
  text.code("}");
  return text.str();
}

void CutsceneEvent::Instance::sendActions() {
  if (!done && isActive()) fire();
}

void CutsceneEvent::Instance::finish() {
  if (!done) fire();
}

void CutsceneEvent::Instance::fire() {
  done = true;
  // Built into this instance's record: every holder of it reads the same
  // attributes, so the text is the same for all of them.
  Settings& settings = share.shared();
  // With no attributes args stays empty, so the call is queued with empty text, not with {}.
  if (settings.args.empty() && !settings.attributes.empty()) settings.args = buildArguments(settings.attributes);
  setFinished(true);
  if (CutsceneThread* thread = getThread()) thread->queueLuaCall(settings.eventName, settings.args);
}

bool CutsceneDoAction::load(const TiXmlElement& element, CutsceneChainContext* context) {
  readAttribute(&element, "actionName", getWritableSettings().actionName);
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneDoAction::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this, getShare());
}

void CutsceneDoAction::Instance::sendActions() {
  if (!done && isActive()) start();
}

void CutsceneDoAction::Instance::finish() {
  if (!done) start();
}

// Unlike fire, this does not mark the instance finished, so the element still runs out its span.
// Without a thread the attempt is spent and not repeated.
void CutsceneDoAction::Instance::start() {
  done = true;
  CutsceneThread* thread = getThread();
  if (thread == nullptr) return;
  const std::string& name = getSettings().actionName;
  Cutscene* cutscene = getCutscene();
  CutsceneAction* action = !name.empty() && cutscene != nullptr ? cutscene->getAction(name) : nullptr;
  thread->addCurrent(action);
}

bool CutsceneKill::load(const TiXmlElement& element, CutsceneChainContext* context) {
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (child->ValueStr() == "Thread") {
      getWritableSettings().killThread = true;
    } else if (child->ValueStr() == "Action") {
      std::string name;
      if (!readText(child, name)) continue;
      // Created with the first name, so hasPendingNames stays false for an element that names no
      // action.
      if (!pendingNames) pendingNames.emplace();
      pendingNames->push_back(name);
    }
  }
  return CutsceneElement::load(element, context);
}

std::unique_ptr<ElementInstance> CutsceneKill::createInstance(ActionInstance* owner) {
  return std::make_unique<Instance>(owner, this, getShare());
}

void CutsceneKill::bind() {
  Cutscene* cutscene = getCutscene();
  if (!pendingNames || cutscene == nullptr) return;
  std::vector<std::string> unresolved;
  for (const std::string& name : *pendingNames) {
    if (CutsceneAction* found = cutscene->getAction(name)) {
      // Writing through getWritableSettings leaves running copies with the list they started with.
      getWritableSettings().actions.push_back(found);
    } else {
      unresolved.push_back(name);
    }
  }
  // Only unresolved names are kept, so a later bind adds no action twice: if A is loaded and B is
  // not, A joins the list and just B is tried again.
  if (unresolved.empty()) {
    pendingNames.reset();
  } else {
    *pendingNames = std::move(unresolved);
  }
}

void CutsceneKill::Instance::sendActions() {
  if (!done && isActive()) kill();
}

void CutsceneKill::Instance::finish() {
  if (!done) kill();
}

void CutsceneKill::Instance::kill() {
  done = true;
  CutsceneThread* thread = getThread();
  if (thread == nullptr) return;
  // A thread kill takes precedence: when actions are named too, their list is not walked.
  if (getSettings().killThread) {
    thread->clear();
    return;
  }
  // This instance's own action may be among them: it is only dropped (kept
  // until the walk on the stack ends), so the share read here stays valid.
  for (const CutsceneAction* action : getSettings().actions) thread->removeAction(action);
}

}  // namespace Vesk

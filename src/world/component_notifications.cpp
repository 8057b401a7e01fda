// The script notifications of the component base: calls of the scripts'
// "notifyEntity" and assignments to fields of the owner's script object.
#include "world/component.h"

#include "core/lua_text.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"

namespace Vesk {

template <typename First, typename Second>
void Component::callNotify(const char* event, char firstLetter, First first, char secondLetter, Second second) const {
  LuaManager* lua = LuaManager::getSingleton();
  if (owner == nullptr || lua == nullptr) return;
  // A null value gives nil ('n'), and its slot then gets a plain null.
  const char signature[] = {'s', 's', first != nullptr ? firstLetter : 'n', second != nullptr ? secondLetter : 'n',
                            'n', 'n', '\0'};
  const char* name = owner->getName().c_str();
  // A script may destroy the owner (and this component) during the call; the
  // scope keeps both until the outermost dispatch returns.
  EntityManager::DispatchScope scope;
  if (first != nullptr && second != nullptr) {
    lua->callFunction("notifyEntity", signature, name, event, first, second, nullptr, nullptr);
  } else if (first != nullptr) {
    lua->callFunction("notifyEntity", signature, name, event, first, nullptr, nullptr, nullptr);
  } else if (second != nullptr) {
    lua->callFunction("notifyEntity", signature, name, event, nullptr, second, nullptr, nullptr);
  } else {
    lua->callFunction("notifyEntity", signature, name, event, nullptr, nullptr, nullptr, nullptr);
  }
}

void Component::notifyEntity(const char* event) const {
  LuaManager* lua = LuaManager::getSingleton();
  if (owner == nullptr || lua == nullptr) return;
  EntityManager::DispatchScope scope;
  lua->callFunction("notifyEntity", "ss", owner->getName().c_str(), event);
}

void Component::notifyEntity(const char* event, const float* value) const {
  callNotify(event, 'F', value, 'n', nullptr);
}

void Component::notifyEntity(const char* event, const float* a, const float* b) const {
  callNotify(event, 'F', a, 'F', b);
}

void Component::notifyEntity(const char* event, const int32_t* value) const {
  callNotify(event, 'I', value, 'n', nullptr);
}

void Component::notifyEntity(const char* event, const int32_t* a, const int32_t* b) const {
  callNotify(event, 'I', a, 'I', b);
}

void Component::notifyEntity(const char* event, const char* text) const {
  callNotify(event, 's', text, 'n', nullptr);
}

void Component::notifyEntity(const char* event, const std::string* text) const {
  callNotify(event, 'T', text, 'n', nullptr);
}

// The script object refers to the component's vector; scripts may write it,
// and keep it until the component is destroyed.
void Component::notifyEntity(const char* event, const Vector3* value) const {
  if (value != nullptr) handToScripts(value);
  callNotify(event, 'v', const_cast<Vector3*>(value), 'n', nullptr);
}

void Component::notifyEntity(const char* event, const std::string* text, const Vector3* value) const {
  if (value != nullptr) handToScripts(value);
  callNotify(event, 'T', text, 'v', const_cast<Vector3*>(value));
}

void Component::notifyEntityWithCopy(const char* event, const Vector3& value) const {
  callNotify(event, 'V', &value, 'n', nullptr);
}

void Component::setScriptVariable(const char* name, const float* value) const {
  if (value != nullptr) setScriptExpression(name, LuaText().number(*value).str());
}

void Component::setScriptExpression(const char* name, std::string_view expression) const {
  LuaManager* lua = LuaManager::getSingleton();
  if (owner == nullptr || lua == nullptr || name == nullptr) return;
  LuaText text("scene");
  text.field(owner->getName()).field(name).code("=").code(expression);
  EntityManager::DispatchScope scope;
  lua->executeString(text.c_str());
}

}  // namespace Vesk

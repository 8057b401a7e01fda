/*
 * Turns a component's XML children into a Lua table constructor and assigns it to the entity's
 * script data. load keeps a clone of the element, and setEntity later builds the statement from
 * it, so load has to come first for anything to be set. appendDataTable and appendValue call each
 * other to follow nested elements down.
 */
#include "components/generic_data_component.h"

#include <tinyxml.h>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/colour.h"
#include "core/lua_text.h"
#include "core/numeric.h"
#include "services/lua_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

void appendValue(LuaText& text, const TiXmlElement& child) {
  // Tested before the content, so a "Colour" child is written as a colour whatever it contains.
  if (std::string_view(child.Value()) == "Colour") {
    Colour colour;
    readColour(colour, &child);
    text.code("Vesk.Colour(").number(colour.r).code(",").number(colour.g).code(",").number(colour.b);
    text.code(",").number(colour.a).code(")");
    return;
  }
  // The first child node alone decides the kind of value. A child with attributes but no content
  // gives true, and elements that follow a leading text are not read.
  const TiXmlNode* first = child.FirstChild();
  if (first == nullptr) {
    text.code("true");
    return;
  }
  if (const TiXmlText* content = first->ToText()) {
    // A leading number is enough: "3 apples" is written as 3, not as a string.
    if (const std::optional<double> number = strtodNumber(content->Value())) {
      text.numberExpression(*number);
    } else {
      text.quoted(content->Value());
    }
    return;
  }
  appendDataTable(text, child);
}

}  // namespace

// Groups the children by name before writing, since a repeated Lua key would keep just one value.
// For example, b holding 2, an empty a, then b holding x gives {a=true,b={2,"x"}}.
void appendDataTable(LuaText& text, const TiXmlElement& element) {
  // Byte order of the names, each child kept in document order.
  std::map<std::string, std::vector<const TiXmlElement*>> children;
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    children[child->Value()].push_back(child);
  }
  text.code("{");
  bool firstName = true;
  for (const auto& [name, elements] : children) {
    if (!firstName) text.code(",");
    firstName = false;
    text.key(name).code("=");
    if (elements.size() == 1) {
      appendValue(text, *elements.front());
      continue;
    }
    text.code("{");
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) text.code(",");
      appendValue(text, *elements[i]);
    }
    text.code("}");
  }
  text.code("}");
}

ComponentGenericData::ComponentGenericData() = default;

// Defined here, where tinyxml.h is included, because unique_ptr needs the complete TiXmlElement to
// delete it.
ComponentGenericData::~ComponentGenericData() = default;

void ComponentGenericData::load(const TiXmlElement& source) {
  // Cloning an element yields an element, so the downcast holds. A second load replaces the
  // earlier copy.
  element.reset(static_cast<TiXmlElement*>(source.Clone()));
}

void ComponentGenericData::setEntity(Entity* entity) {
  Component::setEntity(entity);
  LuaManager* lua = LuaManager::getSingleton();
  // A null entity leaves the copy in place for a later attachment.
  if (entity == nullptr || !element) return;
  if (lua != nullptr) {
    LuaText statement("scene");
    // Lua can assign the data field only if scene already holds a table for this entity.
    statement.field(entity->getName()).field("data").code("=");
    appendDataTable(statement, *element);
    EntityManager::DispatchScope scope;
    lua->executeString(statement.c_str());
  }
  // Dropped even without a Lua manager, so a later setEntity does not assign the data again.
  element.reset();
}

int32_t registerComponentGenericData(ComponentFactoryTable& table) {
  return registerType<ComponentGenericData>(table, "GenericData");
}

}  // namespace Vesk

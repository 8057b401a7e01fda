// The "GenericData" component: hands the child elements of its XML element
// to the scripts as the table scene.<entity>.data, set once when the
// component is attached. Each child name becomes a key (names in byte order;
// a name that is no Lua identifier becomes a quoted key); a name used by
// several children gets the list of their values in document order. A value
// is Vesk.Colour(r, g, b, a) for a "Colour" child, true for an empty child,
// the number a text begins with as strtod reads it ("0x10" is 16, "inf" and
// "nan" are numbers, written as 1/0 and 0/0), else the text as a quoted
// string, and the table of a child's own children
// otherwise. Every text goes through the Lua text builder, so nothing in the
// file can break out of its string. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/component_factory.h"

namespace Vesk {

class LuaText;

// Appends the table constructor of the element's children to text.
void appendDataTable(LuaText& text, const TiXmlElement& element);

class ComponentGenericData : public Component {
 public:
  ComponentGenericData();
  ~ComponentGenericData() override;
  // Runs scene.<name>.data=<table> through the Lua manager (a script error is
  // the manager's to log) and drops the copy of the element.
  void setEntity(Entity* entity) override;
  // Keeps a copy of the element until attached.
  void load(const TiXmlElement& element) override;

 private:
  std::unique_ptr<TiXmlElement> element;
};

// Registers ComponentGenericData under "GenericData"; 1 when added, 0 when
// the name was taken.
int32_t registerComponentGenericData(ComponentFactoryTable& table);

}  // namespace Vesk

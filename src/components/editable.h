// The "Editable" component: marks its entity as one the editor's entity file
// keeps. It answers the entity's "onIsEditable" with 1, and writes an empty
// "Editable" element among the entity's components when the entity is saved.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

class ComponentEditable : public Component {
 public:
  ComponentEditable() = default;
  void setEntity(Entity* entity) override;
  ~ComponentEditable() override = default;
  // Appends "<Editable/>" as the last child of the entity's Components
  // element.
  void save(TiXmlElement& parent) const override;

  // Answers data1 = 1.
  void onIsEditable(void* data);

 private:
  std::array<TConnection<ComponentEditable>, 1> connections;
};

// Registers ComponentEditable under "Editable"; 1 when added, 0 when the name
// was taken.
int32_t registerComponentEditable(ComponentFactoryTable& table);

}  // namespace Vesk

// The "GroupController" component: holds a colour with its alpha for an
// entity that draws nothing itself, so that the members following it
// ("FollowColour", "FollowAlpha") are faded or tinted together. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>

#include "core/colour.h"
#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

class ComponentGroupController : public Component {
 public:
  ComponentGroupController() = default;
  void setEntity(Entity* entity) override;
  ~ComponentGroupController() override = default;
  // "Alpha" children (by their "a"; the last one counts) set the alpha
  // channel as "onSetAlpha" does.
  void load(const TiXmlElement& element) override;

  // The component's own colour, valid while it lives.
  const Colour& getColour() const { return colour; }

  // Handlers on the entity: "onSetAlpha" (data1: a float; the channel keeps
  // the low 8 bits of the value x 255 truncated, no clamping), "onGetAlpha"
  // (the channel / 255), "onSetColour" (data1: a Colour) and "onGetColour"
  // (answers its own colour).
  void onSetAlpha(void* data);
  void onGetAlpha(void* data);
  void onSetColour(void* data);
  void onGetColour(void* data);

 private:
  std::array<TConnection<ComponentGroupController>, 4> connections;
  Colour colour;
};

// Registers ComponentGroupController under "GroupController"; 1 when added, 0
// when the name was taken.
int32_t registerComponentGroupController(ComponentFactoryTable& table);

}  // namespace Vesk

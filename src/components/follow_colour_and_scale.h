// The "FollowColour" and "FollowScale" components, which let entities share a
// look without scripts: each late update they copy the colour or the scale of
// another entity (the followee, named in the scene file or by event; often a
// "GroupController", group_controller.h) to their own entity. A followee is
// looked up once per name given (a name that finds nothing is forgotten) and
// held weakly: once destroyed it is never read and the follower idles until a
// new name comes. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

namespace Vesk {

class ComponentFollowColour : public Component {
 public:
  ComponentFollowColour() = default;
  void setEntity(Entity* entity) override;
  ~ComponentFollowColour() override = default;
  // "entity" (the followee's name) and a "FollowAlpha" child (copy the alpha
  // channel too).
  void load(const TiXmlElement& element) override;

  bool copiesAlpha() const { return followAlpha; }
  bool isEnabled() const { return enabled; }
  // The followee, borrowed; null while none is found (or once destroyed).
  Entity* getFollowee() const { return followee.get(); }

  // Handlers: the global "onLateUpdate" (sends the own entity "onSetColour"
  // with the followee's answer to "onGetColour"; without the "FollowAlpha"
  // child the own entity's alpha is kept), then the entity's
  // "onSetFollowColour" (data1: a new name or null; the followee is forgotten
  // either way), "onEnableFollowColour" and "onDisableFollowColour".
  void onLateUpdate(void* data);
  void onSetFollowColour(void* data);
  void onEnable(void* data);
  void onDisable(void* data);

 private:
  std::array<TConnection<ComponentFollowColour>, 4> connections;
  std::string followeeName;
  WeakEntityRef followee;
  bool followAlpha = false;
  bool enabled = true;
};

class ComponentFollowScale : public Component {
 public:
  ComponentFollowScale() = default;
  void setEntity(Entity* entity) override;
  ~ComponentFollowScale() override = default;
  // "entity": the followee's name.
  void load(const TiXmlElement& element) override;

  bool isEnabled() const { return enabled; }
  // The followee, borrowed; null while none is found (or once destroyed).
  Entity* getFollowee() const { return followee.get(); }

  // Handlers: the global "onLateUpdate" (asks the followee "onGetScale" into
  // a (1, 1, 1) vector and sends it to the own entity as "onSetScale"), then
  // the entity's "onSetFollowScale" (data1: a new name; null changes
  // nothing), "onEnableFollowScale" and "onDisableFollowScale".
  void onLateUpdate(void* data);
  void onSetFollowScale(void* data);
  void onEnable(void* data);
  void onDisable(void* data);

 private:
  std::string followeeName;
  WeakEntityRef followee;
  bool enabled = true;
  std::array<TConnection<ComponentFollowScale>, 4> connections;
};

// Register ComponentFollowColour under "FollowColour" and
// ComponentFollowScale under "FollowScale"; 1 when added, 0 when the name was
// taken.
int32_t registerComponentFollowColour(ComponentFactoryTable& table);
int32_t registerComponentFollowScale(ComponentFactoryTable& table);

}  // namespace Vesk

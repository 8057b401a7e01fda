// Components that let entities share a look without scripts. "FollowColour"
// and "FollowScale" copy, each late update, the colour or the scale of
// another entity (the followee, named in the scene file or by event) to their
// own entity. "GroupController" holds a colour with its alpha for an entity
// that draws nothing itself, so that members following it are faded or
// tinted together. A followee is looked up once per name given (a name that
// finds nothing is forgotten) and held weakly: once destroyed it is never
// read and the follower idles until a new name comes. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/colour.h"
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

// Register ComponentFollowColour under "FollowColour", ComponentFollowScale
// under "FollowScale" and ComponentGroupController under "GroupController";
// 1 when added, 0 when the name was taken.
int32_t registerComponentFollowColour(ComponentFactoryTable& table);
int32_t registerComponentFollowScale(ComponentFactoryTable& table);
int32_t registerComponentGroupController(ComponentFactoryTable& table);

}  // namespace Vesk

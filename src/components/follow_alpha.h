// The "FollowAlpha" component: each late update it reads the alpha (or the
// base alpha) of another entity, the followee named in its scene file,
// multiplies it by a scale and writes it to its own entity's render alpha
// (the extra alpha factor of sprite and text components) or base alpha. The
// followee is looked up by name while none is found; the components it reads
// and writes (sprites, the text, the game's visual helper as a
// BaseAlphaHolder) are found once at look-up and called directly, and events
// serve where none was found. The followee is held weakly: once destroyed it
// is never read again, and its name is looked up anew. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/connection.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

namespace Vesk {

class BaseAlphaHolder;
class ComponentSprite;
class ComponentText;

class ComponentFollowAlpha : public Component {
 public:
  ComponentFollowAlpha() = default;
  void setEntity(Entity* entity) override;
  ~ComponentFollowAlpha() override = default;
  // "entity" (the followee's name), "Alpha" children (the scale, by their "a";
  // the last one counts), "base" (exactly "true": read and write base alphas)
  // and then "followeeBase" (when present: read the followee's base alpha
  // when exactly "true", its alpha otherwise).
  void load(const TiXmlElement& element) override;

  float getScale() const { return scale; }
  bool isEnabled() const { return enabled; }
  bool writesBaseAlpha() const { return base; }
  bool readsFolloweeBaseAlpha() const { return followeeBase; }
  // The followee, borrowed; null while none is found (or once destroyed).
  Entity* getFollowee() const { return followee.get(); }

  // Handlers: the global "onLateUpdate", then the entity's
  // "onSetFollowAlpha" (data1: a new name or null; data2: the scale as a
  // float), "onSetFollowAlphaScale" (data1: a float), "onEnableFollowAlpha"
  // and "onDisableFollowAlpha" (which also resets the written alpha to 1).
  void onLateUpdate(void* data);
  void onSetFollowAlpha(void* data);
  void onSetFollowAlphaScale(void* data);
  void onEnable(void* data);
  void onDisable(void* data);

 private:
  // Finds the followee by name and caches the components to read and write;
  // false when no entity has the name (which is then forgotten).
  bool lookUp();
  void forgetCached();
  float readValue();
  void writeValue(float value);

  std::string followeeName;
  WeakEntityRef followee;
  // Components of the followee: read only while the followee lives.
  ComponentSprite* followeeSprite = nullptr;
  BaseAlphaHolder* followeeHelper = nullptr;
  // Components of the own entity, which outlive this component's handlers.
  ComponentSprite* ownSprite = nullptr;
  BaseAlphaHolder* ownHelper = nullptr;
  ComponentText* ownText = nullptr;
  float scale = 1.0f;
  bool base = false;
  bool followeeBase = false;
  bool enabled = true;
  std::array<TConnection<ComponentFollowAlpha>, 5> connections;
};

// Registers ComponentFollowAlpha under "FollowAlpha"; 1 when added, 0 when
// the name was taken.
int32_t registerComponentFollowAlpha(ComponentFactoryTable& table);

}  // namespace Vesk

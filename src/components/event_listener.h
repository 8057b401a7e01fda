// The component type "EventListener": makes its entity touchable. It gives
// the entity a hit area (the entity's sprite box, a rectangle from the scene
// file, or a circle of a given range), registers with the touch router when
// attached and leaves it first thing when destroyed, and turns what the
// router tells it into script notifications ("notifyEntity") and, for clicks,
// the entity events "onClick" and "onClickUp" that the entity's other
// components hear. Marks remember what was sent, so the matching up or end
// notice follows: every release reaches every listener, wherever the finger
// was lifted.
//
// XML children (any other is ignored; a later one overrides an earlier one):
// NotifyAllEvents, NotifyOutsideElement, NotifyPassThrough, NotifyMultiTouch
// and NotifyShake set their flag (the first four but NotifyMultiTouch make a
// special listener); Rect gives the hit rectangle relative to the entity
// (instead of the sprite box); Range a hit distance (its text as a number;
// no text leaves it); NonBlocking lets presses on to the listeners behind;
// Scale widens the box for presses about its centre; WorldRange measures the
// range in world space. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "core/rect.h"
#include "core/vector3.h"
#include "world/component_factory.h"
#include "world/event_listener_manager.h"

namespace Vesk {

class ComponentSprite;

class ComponentEventListener final : public TouchListener {
 public:
  ComponentEventListener() = default;
  // Leaves the router, then disconnects the debug drawing and the handlers.
  // No up or end notice is sent for marks still set.
  ~ComponentEventListener() override;

  // The base attaches; then the handlers connect and the listener registers.
  void setEntity(Entity* entity) override;
  void load(const TiXmlElement& element) override;

  // The router's side (see TouchListener).
  const Flags& getFlags() const override { return flags; }
  float getRange() const override { return range; }
  bool isClickSent() const override { return clickSent; }
  void setClickSent() override { clickSent = true; }
  bool isPassThroughActive() const override { return passThroughActive; }
  // "onClickOutside" for an outside listener without NotifyAllEvents, else
  // "onClick" to the scripts and to the entity. Returns blocking.
  bool handlePress() override;
  // Takes the slot unless it holds one above 0; returns blocking either way.
  bool handleMultiTouch(int32_t slot) override;
  void handleShakeStart() override;
  void handleShakeStop() override;
  void handlePassThroughStart() override;
  void handlePassThroughEnd() override;

  // Hit tests on logical screen points. The point test converts to world
  // space for a world entity and applies Scale; the segment test does
  // neither for a Rect listener.
  bool containsPoint(const Vector3& point) override;
  bool isWithinRange(const Vector3& point, float hitRange) override;
  bool intersectsSegment(const Vector3& start, const Vector3& end) override;
  // The Rect moved by the entity's x and y (z kept).
  Rect getRect() const;

  bool isBlocking() const { return blocking; }
  bool usesSpriteBox() const { return useSpriteBox; }
  bool isClickOutsideSent() const { return clickOutsideSent; }
  bool isShakeActive() const { return shakeActive; }
  int32_t getMultiTouchIndex() const { return multiTouchIndex; }
  const Vector3& getScale() const { return scale; }
  bool isWorldRange() const { return worldRange; }

  // Handlers; data is the Event of the emit.
  void onSetHitbox(void* data);
  void onSetListenerIsBlocking(void* data);
  void onSetInputListenerRange(void* data);
  void onButtonReleased(void* data);
  void onRenotify(void* data);
  void onGetEventListener(void* data);
  void onMultiTouchReleased(void* data);
  void onPositionChanged(void* data);
  void onDebugMode(void* data);
  void onOverlayRender(void* data);

 private:
  using Connection = TConnection<ComponentEventListener>;

  // The sprite component answering the entity's "onGetSprite"; null when
  // none answers.
  const ComponentSprite* askSprite();
  void emitOnEntity(const char* event);

  bool clickSent = false;
  bool clickOutsideSent = false;
  int32_t multiTouchIndex = -1;
  Flags flags;
  bool useSpriteBox = true;
  Rect rect;
  Vector3 scale{1.0f, 1.0f, 1.0f};
  bool blocking = true;
  float range = 0.0f;
  bool passThroughActive = false;
  bool shakeActive = false;
  bool worldRange = false;

  // In connection order; destroyed last to first.
  std::array<Connection, 9> connections;
  Connection debugRenderConnection;
};

// Registers ComponentEventListener under "EventListener"; 1 when added, 0
// when the name was taken.
int32_t registerComponentEventListener(ComponentFactoryTable& table);

}  // namespace Vesk

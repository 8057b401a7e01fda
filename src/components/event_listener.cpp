/*
 * Turns presses, touches, shakes and releases into named events for the entity and its scripts. It
 * registers with the listener manager when it gets its entity, offers hit tests against a
 * rectangle, the sprite's box or a range, and has handler methods that report whether the listener
 * blocks. Those handlers remember what they have announced in flags such as clickSent, and the
 * release handlers use these to send the matching end event. Dispatch scopes keep the listener
 * alive while its own notifications run.
 */
#include "components/event_listener.h"

#include <tinyxml.h>

#include <array>
#include <cstring>

#include "components/handler_table.h"
#include "components/sprite_component.h"
#include "core/colour.h"
#include "core/event.h"
#include "core/event_words.h"
#include "drivers/graphics2d_driver.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

using Listener = ComponentEventListener;

// As in the other components, the rows are connected by setEntity; onOverlayRender is missing here
// because onDebugMode connects it on demand.
constexpr Handler<Listener> kHandlers[] = {
    {"onSetHitbox", false, &Listener::onSetHitbox},
    {"onSetListenerIsBlocking", false, &Listener::onSetListenerIsBlocking},
    {"onSetInputListenerRange", false, &Listener::onSetInputListenerRange},
    {"onButtonReleased", true, &Listener::onButtonReleased},
    {"onRenotify", false, &Listener::onRenotify},
    {"onGetEventListener", false, &Listener::onGetEventListener},
    {"onMultiTouchReleased", true, &Listener::onMultiTouchReleased},
    {"onPositionChanged", false, &Listener::onPositionChanged},
    {"onDebugMode", true, &Listener::onDebugMode},
};

constexpr Colour kDebugColour{0, 255, 0, 10};

// Keeps the low 32 bits and reads them as signed, so 4294967295 comes out as -1.
int32_t slotOf(const Event& event) { return static_cast<int32_t>(static_cast<uint32_t>(event.data1)); }

}  // namespace

// The manager must forget this listener before it is gone, or it would keep a dangling pointer.
// The manager itself may already be absent at shutdown.
ComponentEventListener::~ComponentEventListener() {
  if (EventListenerManager* router = EventListenerManager::getSingleton()) router->unregisterListener(this);
  debugRenderConnection.disconnect();
  // The other connections disconnect as members, the last connected first.
}

// The flag elements count by their presence alone, and their text is not read. A Rect also
// switches hit tests from the sprite's box to that rectangle; unknown names are skipped.
void ComponentEventListener::load(const TiXmlElement& element) {
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    const char* name = child->Value();
    if (std::strcmp(name, "NotifyAllEvents") == 0) {
      flags.notifyAllEvents = true;
    } else if (std::strcmp(name, "NotifyOutsideElement") == 0) {
      flags.notifyOutsideElement = true;
    } else if (std::strcmp(name, "NotifyPassThrough") == 0) {
      flags.notifyPassThrough = true;
    } else if (std::strcmp(name, "NotifyMultiTouch") == 0) {
      flags.notifyMultiTouch = true;
    } else if (std::strcmp(name, "NotifyShake") == 0) {
      flags.notifyShake = true;
    } else if (std::strcmp(name, "Rect") == 0) {
      useSpriteBox = false;
      readRect(rect, child);
    } else if (std::strcmp(name, "Range") == 0) {
      readText(child, range);
    } else if (std::strcmp(name, "NonBlocking") == 0) {
      blocking = false;
    } else if (std::strcmp(name, "Scale") == 0) {
      readVectorOrRandom(scale, child);
    } else if (std::strcmp(name, "WorldRange") == 0) {
      worldRange = true;
    }
  }
}

// Registration comes last, when the entity is set and the handlers are connected.
void ComponentEventListener::setEntity(Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
  if (EventListenerManager* router = EventListenerManager::getSingleton()) router->registerListener(this);
}

void ComponentEventListener::emitOnEntity(const char* event) {
  if (Entity* entity = getEntity()) entity->emit(event);
}

bool ComponentEventListener::handlePress() {
  // A script may destroy the entity (and this listener) meanwhile: the scope
  // keeps both until the outermost dispatch returns.
  const EntityManager::DispatchScope scope;
  // NotifyAllEvents wins over NotifyOutsideElement: with both set, the press is reported as
  // onClick.
  if (flags.notifyOutsideElement && !flags.notifyAllEvents) {
    clickOutsideSent = true;
    notifyEntity("onClickOutside");
  } else {
    // Set before the events go out, so a release or renotify raised by a handler already sees the
    // press. The extra emit on the entity reaches sibling components, such as the draggable one,
    // which starts its drag on it.
    clickSent = true;
    notifyEntity("onClick");
    emitOnEntity("onClick");
  }
  // Read after the handlers have run, so a script that changes blocking during the click decides
  // this very press.
  return blocking;
}

// A remembered slot above 0 keeps later touches from being announced until its own release resets
// the index to -1. The blocking answer is the same either way.
bool ComponentEventListener::handleMultiTouch(int32_t slot) {
  if (multiTouchIndex <= 0) {
    multiTouchIndex = slot;
    notifyEntity("onMultiTouch", &slot);
  }
  return blocking;
}

// shakeActive pairs the events: repeated starts send one onShakeStart, and a stop without a start
// sends nothing.
void ComponentEventListener::handleShakeStart() {
  if (shakeActive) return;
  shakeActive = true;
  notifyEntity("onShakeStart");
}

void ComponentEventListener::handleShakeStop() {
  if (!shakeActive) return;
  shakeActive = false;
  notifyEntity("onShakeStop");
}

// The flag is written after the notification, which the scope makes possible even if a script
// destroys the entity meanwhile.
void ComponentEventListener::handlePassThroughStart() {
  if (!flags.notifyPassThrough || passThroughActive) return;
  const EntityManager::DispatchScope scope;
  notifyEntity("onPassThroughStart");
  passThroughActive = true;
}

// onButtonReleased can end a pass-through too; whichever comes first clears the flag, so the end
// is sent once.
void ComponentEventListener::handlePassThroughEnd() {
  if (!passThroughActive) return;
  const EntityManager::DispatchScope scope;
  notifyEntity("onPassThroughEnd");
  passThroughActive = false;
}

// The stored rectangle is relative to the entity, and a copy is moved: x from -10 to 10 with the
// entity at 100 covers 90 to 110.
Rect ComponentEventListener::getRect() const {
  Rect moved = rect;
  if (const Entity* entity = getEntity()) moved.move(entity->getPosition());
  return moved;
}

// The sprite is found by asking the entity, so it need not be known in advance; null means that no
// one answered.
const ComponentSprite* ComponentEventListener::askSprite() {
  Entity* entity = getEntity();
  if (entity == nullptr) return nullptr;
  Event question;
  entity->emit("onGetSprite", &question);
  return question.answered<const ComponentSprite>();
}

// The point arrives in screen coordinates and is converted for world entities, while HUD entities
// are tested on the screen directly. A listener relying on a sprite box contains nothing without a
// sprite.
bool ComponentEventListener::containsPoint(const Vector3& point) {
  const Entity* entity = getEntity();
  if (entity == nullptr) return false;
  Vector3 p = point;
  if (!entity->isHudElement()) screenToWorld(p);
  Rect box = getRect();
  if (useSpriteBox) {
    const ComponentSprite* sprite = askSprite();
    if (sprite == nullptr) return false;
    box = sprite->getBounds();
  }
  if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) box.scale(scale.x, scale.y);
  return box.contains(p);
}

bool ComponentEventListener::isWithinRange(const Vector3& point, float hitRange) {
  const Entity* entity = getEntity();
  if (entity == nullptr) return false;
  Vector3 from;
  Vector3 to = point;
  if (worldRange) {
    from = entity->getWorldPosition();
    screenToWorld(to);
  } else {
    from = entity->getScreenPosition();
  }
  // Depth must not count toward the distance: a point 3 across and 4 up is 5 away whatever its z,
  // and a range of exactly 5 still includes it.
  from.z = 0.0f;
  to.z = 0.0f;
  return (to - from).magnitude() <= hitRange;
}

bool ComponentEventListener::intersectsSegment(const Vector3& start, const Vector3& end) {
  const Entity* entity = getEntity();
  if (entity == nullptr) return false;
  // A Rect is tested as it stands, for world entities too.
  if (!useSpriteBox) return getRect().intersectsSegment(start, end);
  Vector3 a = start;
  Vector3 b = end;
  if (!entity->isHudElement()) {
    screenToWorld(a);
    screenToWorld(b);
  }
  const ComponentSprite* sprite = askSprite();
  return sprite != nullptr && sprite->intersectsSegment(a, b);
}

// The rectangle is copied; an event without one leaves the old hitbox.
void ComponentEventListener::onSetHitbox(void* data) {
  if (data == nullptr) return;
  if (const Rect* hitbox = eventRecord(data).pointer<const Rect>(Event::DATA1)) rect = *hitbox;
}

void ComponentEventListener::onSetListenerIsBlocking(void* data) {
  if (data != nullptr) blocking = eventRecord(data).data1 != 0;
}

void ComponentEventListener::onSetInputListenerRange(void* data) {
  if (data != nullptr) range = eventFloat(data);
}

void ComponentEventListener::onButtonReleased(void* /*data*/) {
  const EntityManager::DispatchScope scope;
  // clickSent is cleared before onClickUp goes out, so a renotify from inside that handler does
  // not repeat the finished click. Listeners with NotifyPassThrough get no onClickUp.
  if (clickSent && !flags.notifyPassThrough) {
    clickSent = false;
    notifyEntity("onClickUp");
    emitOnEntity("onClickUp");
  }
  if (clickOutsideSent) {
    clickOutsideSent = false;
    notifyEntity("onClickOutsideUp");
  }
  if (passThroughActive) {
    notifyEntity("onPassThroughEnd");
    passThroughActive = false;
  }
}

// Repeats the press still held through notifyEntity alone; without the emit on the entity, sibling
// components do not see a second onClick.
void ComponentEventListener::onRenotify(void* /*data*/) {
  if (clickSent) {
    notifyEntity("onClick");
  } else if (clickOutsideSent) {
    notifyEntity("onClickOutside");
  }
}

void ComponentEventListener::onGetEventListener(void* data) {
  // The cast fixes which base class address is stored, so the asker must read the answer back as a
  // TouchListener.
  if (data != nullptr) eventRecord(data).answer(static_cast<TouchListener*>(this));
}

// Releases of other slots are ignored. The index is reset before notifying, so a handler finds the
// listener free for a new touch.
void ComponentEventListener::onMultiTouchReleased(void* data) {
  if (data == nullptr || multiTouchIndex < 0) return;
  int32_t slot = slotOf(eventRecord(data));
  if (multiTouchIndex != slot) return;
  multiTouchIndex = -1;
  notifyEntity("onMultiTouchUp", &slot);
}

// A move only marks the listener; the sorting itself is left to the manager.
void ComponentEventListener::onPositionChanged(void* /*data*/) {
  if (EventListenerManager* router = EventListenerManager::getSingleton()) router->markForResort(this);
}

// The overlay handler is connected only while debug mode is on, so listeners cost nothing in
// overlay rendering otherwise.
void ComponentEventListener::onDebugMode(void* data) {
  if (data == nullptr) return;
  if (eventRecord(data).data1 != 0) {
    debugRenderConnection.connect(getGlobalSignal("onOverlayRender"), this, &ComponentEventListener::onOverlayRender);
  } else {
    debugRenderConnection.disconnect();
  }
}

// Shows the rectangle at the entity's position without the scale that containsPoint applies;
// listeners using the sprite's box draw nothing.
void ComponentEventListener::onOverlayRender(void* /*data*/) {
  DriverGraphics2d* graphics = DriverGraphics2d::getSingleton();
  if (useSpriteBox || graphics == nullptr) return;
  const Rect box = getRect();
  graphics->drawRect(box.topLeft, box.bottomRight, {kDebugColour, kDebugColour, kDebugColour, kDebugColour});
}

int32_t registerComponentEventListener(ComponentFactoryTable& table) {
  return registerType<ComponentEventListener>(table, "EventListener");
}

}  // namespace Vesk

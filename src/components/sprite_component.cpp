/*
 * Turns an entity's events into changes on one Sprite and draws the result in three steps. update
 * advances the animation, preRender turns the current frame into renderPosition and renderSize,
 * and render draws with those two. The hit tests and position answers read the same pair, so they
 * describe the last completed preRender and not the entity's present place. load has to come
 * before setEntity, which uses the loaded mimic name to choose whose signals drive the animation.
 * onSetAnimation and update share completionSent, so that each started animation can report its
 * end once.
 */
#include "components/sprite_component.h"

#include <tinyxml.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "components/handler_table.h"
#include "components/sprite_data.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/numeric.h"
#include "drivers/audio_driver.h"
#include "services/event_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/xml_values.h"

namespace Vesk {

namespace {

// The connections array in the class has 25 places, one for each row here, so a new row needs a
// larger array. onRender has no row because setEntity chooses between two signals for it.
constexpr Handler<ComponentSprite> kHandlers[] = {
    {"onUpdate", true, &ComponentSprite::onUpdate},
    {"onPreRender", true, &ComponentSprite::onPreRender},
    {"onSetScale", false, &ComponentSprite::onSetScale},
    {"onSetScaleX", false, &ComponentSprite::onSetScaleX},
    {"onSetScaleY", false, &ComponentSprite::onSetScaleY},
    {"onGetScale", false, &ComponentSprite::onGetScale},
    {"onGetScaleX", false, &ComponentSprite::onGetScaleX},
    {"onGetScaleY", false, &ComponentSprite::onGetScaleY},
    {"onGetScaleZ", false, &ComponentSprite::onGetScaleZ},
    {"onSetRotation", false, &ComponentSprite::onSetRotation},
    {"onGetRotation", false, &ComponentSprite::onGetRotation},
    {"onGetSprite", false, &ComponentSprite::onGetSprite},
    {"onGetBottomY", false, &ComponentSprite::onGetBottomY},
    {"onSetRenderAlpha", false, &ComponentSprite::onSetRenderAlpha},
    {"onSetColour", false, &ComponentSprite::onSetColour},
    {"onGetColour", false, &ComponentSprite::onGetColour},
    {"onGetRenderPos", false, &ComponentSprite::onGetRenderPos},
    {"onMute", false, &ComponentSprite::onMute},
    {"onUnMute", false, &ComponentSprite::onUnMute},
    {"onSetFilter", false, &ComponentSprite::onSetFilter},
    {"onEnableSprite", false, &ComponentSprite::onEnableSprite},
    {"onDisableSprite", false, &ComponentSprite::onDisableSprite},
    {"onSetSoundFolderSuffix", false, &ComponentSprite::onSetSoundFolderSuffix},
    {"onSetAlpha", false, &ComponentSprite::onSetAlpha},
    {"onGetAlpha", false, &ComponentSprite::onGetAlpha},
};

// On the signals of the entity whose animation the sprite plays.
constexpr Handler<ComponentSprite> kAnimationHandlers[] = {
    {"onSetAnimation", false, &ComponentSprite::onSetAnimation},
    {"onGetAnimation", false, &ComponentSprite::onGetAnimation},
    {"onSetAnimationSpeed", false, &ComponentSprite::onSetAnimationSpeed},
    {"onSetAnimationLoop", false, &ComponentSprite::onSetAnimationLoop},
};

// Lower world sprites come in front of higher ones at the same entity depth.
constexpr float kDepthPerUnitY = 0.0001f;

// One source serves all sprites. Being a function-local static, it is constructed on the first
// call, so it can be set or read whatever the order in which other static objects are initialised.
std::function<Entity*()>& activeCameraSource() {
  static std::function<Entity*()> source;
  return source;
}

// Strictly between the two ends, whichever is larger.
bool strictlyBetween(float value, float a, float b) {
  // Sorting the ends makes mirrored sprites work: with a start of 100 and a width of -40, values
  // above 60 and below 100 pass. Equal ends let nothing through, so a sprite of zero width or
  // height contains no point.
  return value > std::min(a, b) && value < std::max(a, b);
}

// TinyXML's InsertEndChild stores a copy, which is why locals can be passed and why the text must
// go in before the element is inserted. An empty text gives an element without a text child.
void appendTextElement(TiXmlElement& parent, const char* name, const std::string& text) {
  TiXmlElement element(name);
  if (!text.empty()) element.InsertEndChild(TiXmlText(text));
  parent.InsertEndChild(element);
}

}  // namespace

namespace {

// The answer must be read as ComponentSprite, the type onGetSprite puts in. The return then
// converts it to the SpriteBox base, which can lie at another address inside the object; reading
// it directly as SpriteBox would skip that adjustment.
SpriteBox* answeredSprite(const Event& question) { return question.answered<ComponentSprite>(); }

}  // namespace

ComponentSprite::ComponentSprite() { SpriteBox::setReader(answeredSprite); }

ComponentSprite::~ComponentSprite() = default;

void ComponentSprite::setActiveCameraSource(std::function<Entity*()> source) {
  activeCameraSource() = std::move(source);
}

int32_t registerComponentSprite(ComponentFactoryTable& table) {
  return registerType<ComponentSprite>(table, "Sprite");
}

// The flags are only ever switched on here, so a missing child leaves the member as it was.
// Unknown children are passed over.
void ComponentSprite::load(const TiXmlElement& element) {
  sprite.load(element);
  if (const char* filterName = attributeText(&element, "filter")) sprite.setFilter(filterName);
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string_view name = child->Value();
    if (name == "Mimic") {
      readAttribute(child, "entity", mimicEntityName);
    } else if (name == "Parallax") {
      // A "Parallax" without a "Scale" child leaves parallax off.
      if (const TiXmlElement* scale = child->FirstChildElement("Scale")) {
        parallax = true;
        readVectorOrRandom(parallaxScale, scale);
      }
    } else if (name == "AddOffset") {
      readVector(addOffset, child);
    } else if (name == "NoZoom") {
      noZoom = true;
    } else if (name == "StartWithSound") {
      startWithSound = true;
    } else if (name == "StopSoundAtAnimationSwitch") {
      stopSoundAtAnimationSwitch = true;
    } else if (name == "Mute") {
      mute = true;
    } else if (name == "State") {
      readText(child, state);
    } else if (name == "NotifyChange") {
      notifyChange = true;
    }
  }
  // Built after the loop so that "State" may stand anywhere among the children, and after
  // sprite.load because it needs the sprite's name. Sprite "hero" with state "idle" gives
  // "ORV/hero/idle"; the folder suffix is not part of this first path.
  if (!state.empty()) soundPath = "ORV/" + sprite.getName() + "/" + state;
}

void ComponentSprite::save(TiXmlElement& parent) const {
  TiXmlElement element("Sprite");
  appendTextElement(element, "Type", sprite.getName());
  appendTextElement(element, "State", state);
  parent.InsertEndChild(element);
}

void ComponentSprite::setEntity(Entity* entity) {
  Component::setEntity(entity);
  EventManager* events = EventManager::getSingleton();
  if (entity == nullptr || events == nullptr) return;

  // This signal choice for rendering is made once, while preRender asks isHudElement on every
  // call, so the entity's HUD state has to be settled before it is attached.
  connectHandlers(*this, connections, kHandlers);
  renderConnection.connect(getGlobalSignal(entity->isHudElement() ? "onOverlayRender" : "onRender"), this,
                           &ComponentSprite::onRender);

  // The animation events come from the mimicked entity when one is named; a
  // name that no entity has connects them to nothing.
  Entity* animationSource = entity;
  // The lookup happens only here, so the named entity must already exist at this point. Position,
  // sound placement and outgoing notifications still use the sprite's own entity.
  if (!mimicEntityName.empty()) {
    const EntityManager* entities = EntityManager::getSingleton();
    animationSource = entities != nullptr ? entities->findEntity(mimicEntityName) : nullptr;
  }
  connectHandlers(*this, animationConnections, kAnimationHandlers, [&](const char* name) {
    return animationSource != nullptr ? events->getObjectSignal(animationSource, name) : nullptr;
  });
}

// While disabled, time does not advance: the animation, a pending start sound and the completion
// event all wait until the sprite is enabled again.
void ComponentSprite::update(float seconds) {
  if (disabled) return;
  const bool completed = sprite.update(seconds);
  // The flag is cleared on the first unmuted update, so the start sound plays once; a sprite muted
  // from the start keeps it pending until it is unmuted.
  if (startWithSound && !mute) {
    startWithSound = false;
    playSound(soundPath);
  }
  if (completed && !completionSent) {
    // Marked before the emit: a listener that starts the next animation
    // clears it again for that one.
    completionSent = true;
    // The emit comes last, so nothing in this method depends on state that a listener may have
    // changed.
    if (Entity* entity = getEntity()) entity->emit("onAnimationComplete");
  }
}

// Mute returns before the stop below, so it holds back new sounds but leaves one that is already
// playing alone.
void ComponentSprite::playSound(const std::string& path) {
  if (mute) return;
  DriverAudio* audio = DriverAudio::getSingleton();
  if (audio == nullptr) return;
  if (soundInstance != nullptr && stopSoundAtAnimationSwitch) audio->stopEvent(soundInstance);
  // Without the stop flag the previous sound plays on and its handle is simply forgotten; only the
  // newest sound can be stopped later.
  soundInstance = nullptr;
  const Entity* entity = getEntity();
  // An entity whose position handle is not set passes null in place of a position.
  const bool placed = entity != nullptr && entity->getPositionHandle().isSet();
  soundInstance = audio->playEvent(path, placed ? &entity->getPosition() : nullptr);
}

// An early return keeps the previous renderPosition and renderSize, so hit tests and bounds go on
// using the last computed rectangle.
void ComponentSprite::preRender() {
  Entity* entity = getEntity();
  const SpriteAnimation* animation = sprite.getAnimation();
  const SpriteFrame* frame = sprite.getCurrentFrame();
  if (disabled || entity == nullptr || sprite.getData() == nullptr || animation == nullptr || frame == nullptr) {
    return;
  }
  Vector3 p = entity->getPosition();
  // The animation's scale is 1 / density: at density 2 and a sprite scale of 1, a frame 64 pixels
  // wide is drawn 32 units wide.
  Vector3 s = sprite.getScale() * animation->scale;
  if (parallax) {
    Vector3 camera;
    Vector3 zoom = kUnitScale;
    const std::function<Entity*()>& source = activeCameraSource();
    if (Entity* cameraEntity = source ? source() : nullptr) {
      camera = cameraEntity->getPosition();
      // The zoom is asked from the camera entity by event and copied at once; if nobody answers,
      // the unit scale stays.
      Event question;
      cameraEntity->emit("onGetZoom", &question);
      const Vector3* answered = question.answered<const Vector3>();
      if (answered != nullptr) zoom = *answered;
    }
    // The sprite follows the camera by a fraction per axis. With the camera at x 200, a factor of
    // 0.5 and the entity at x 30, it lands at 130, and a camera move of 10 shifts it by 5.
    const Vector3 q(camera.x * parallaxScale.x, camera.y * parallaxScale.y, camera.z * parallaxScale.z);
    // Dividing both the distance from q and the size by the zoom cancels the camera's
    // magnification: with q.x 100, an entity x of 30 and a zoom of 2, x becomes 115 and the width
    // is halved. noZoom has no effect without parallax.
    if (noZoom) {
      p.x = q.x + p.x / zoom.x;
      p.y = q.y + p.y / zoom.y;
      s.x = s.x / zoom.x;
      s.y = s.y / zoom.y;
    } else {
      p.x = p.x + q.x;
      p.y = p.y + q.y;
    }
  }
  renderSize = Vector3(frame->size.x * s.x, frame->size.y * s.y, 1.0f);
  // addOffset is subtracted in texture pixels before scaling, so it shifts the origin by the same
  // part of the picture at every scale.
  const Vector3 o(s.x * (frame->offset.x - addOffset.x), s.y * (frame->offset.y - addOffset.y), 1.0f);
  // HUD placement starts again from the entity's own position, so the parallax shift in p reaches
  // world sprites only.
  if (entity->isHudElement()) {
    renderPosition = entity->getPosition() + o;
  } else {
    // World y counts upward and the stored corner is the lower one, hence the height is taken off.
    // An entity at y 100 with height 40 and a scaled offset of 10 gives 50, so the frame spans 50
    // to 90.
    renderPosition = Vector3(p.x + o.x, p.y - renderSize.y - o.y, p.z);
  }
  // Must follow the placement above, since it uses the finished y: a y of 500 adds 0.05 to the
  // depth and a y of 300 adds 0.03.
  renderPosition.z = renderPosition.z + renderPosition.y * kDepthPerUnitY;
}

void ComponentSprite::render() {
  if (disabled || renderAlpha == 0.0f) return;
  if (renderAlpha == 1.0f) {
    sprite.render(renderPosition, renderSize, addOffset);
    return;
  }
  // A copy is needed because the alpha is changed just for this draw. An own alpha of 0.8 with a
  // render alpha of 0.5 draws at 0.4 and then returns to 0.8; without the restore the sprite would
  // fade further on each frame.
  const Colour own = sprite.getColour();
  sprite.setAlpha(sprite.getAlpha() * renderAlpha);
  sprite.render(renderPosition, renderSize, addOffset);
  sprite.setColour(own);
}

// Tests x and y only, and does not look at disabled or at any alpha.
bool ComponentSprite::containsPoint(const Vector3& point) const {
  return strictlyBetween(point.x, renderPosition.x, renderPosition.x + renderSize.x) &&
         strictlyBetween(point.y, renderPosition.y, renderPosition.y + renderSize.y);
}

Rect ComponentSprite::getBounds() const {
  const Vector3& p = renderPosition;
  const Vector3& size = renderSize;
  const Entity* entity = getEntity();
  if (entity != nullptr && entity->isHudElement()) {
    return Rect(std::min(p.x, p.x + size.x), std::min(p.y, p.y + size.y), 0.0f, std::max(p.x, p.x + size.x),
                std::max(p.y, p.y + size.y), 0.0f);
  }
  return Rect(p.x, p.y + size.y, p.z, p.x + size.x, p.y, p.z + size.z);
}

bool ComponentSprite::intersectsSegment(const Vector3& a, const Vector3& b) const {
  return getBounds().intersectsSegment(a, b);
}

// ---- handlers
//
// Each handler also takes a bare call (no record) and then changes nothing.

void ComponentSprite::onUpdate(void* data) {
  if (data != nullptr) update(eventFloat(data));
}

void ComponentSprite::onPreRender(void*) { preRender(); }

void ComponentSprite::onRender(void*) { render(); }

void ComponentSprite::onSetScale(void* data) {
  if (data == nullptr) return;
  if (const auto* scale = eventRecord(data).pointer<const Vector3>(Event::DATA1)) sprite.setScale(*scale);
}

void ComponentSprite::onSetScaleX(void* data) {
  // The new vector is complete before setScale runs, so the other two axes keep their present
  // values.
  if (data != nullptr) sprite.setScale(Vector3(eventFloat(data), sprite.getScale().y, sprite.getScale().z));
}

void ComponentSprite::onSetScaleY(void* data) {
  if (data != nullptr) sprite.setScale(Vector3(sprite.getScale().x, eventFloat(data), sprite.getScale().z));
}

void ComponentSprite::onGetScale(void* data) {
  if (data == nullptr) return;
  Event& event = eventRecord(data);
  Vector3* out = event.pointer<Vector3>(Event::DATA1);
  if (out == nullptr) return;
  *out = sprite.getScale();
  // Marks the answer as given, so the asker can tell a written scale from its own untouched
  // vector; with no vector to write to, the mark is left out.
  event.data2 = PARAM_GIVEN;
}

void ComponentSprite::onGetScaleX(void* data) {
  if (data != nullptr) answerFloat(data, sprite.getScale().x);
}

void ComponentSprite::onGetScaleY(void* data) {
  if (data != nullptr) answerFloat(data, sprite.getScale().y);
}

void ComponentSprite::onGetScaleZ(void* data) {
  if (data != nullptr) answerFloat(data, sprite.getScale().z);
}

// Takes the animation name from the second word, an optional sprite name from the first, and from
// the third whether the running time is kept. Without an animation name nothing changes; an empty
// sprite name counts as none and keeps the current sprite.
void ComponentSprite::onSetAnimation(void* data) {
  if (data == nullptr) return;
  Event& event = eventRecord(data);
  const std::string* animationText = event.pointer<const std::string>(Event::DATA2);
  if (animationText == nullptr) return;
  const std::string* spriteText = event.pointer<const std::string>(Event::DATA1);
  // Copies: the sender's strings are not ours to keep across the calls below.
  const std::string animationName = *animationText;
  const std::string spriteName = spriteText != nullptr ? *spriteText : std::string();
  const bool keepTime = event.data3 != 0;

  if (!spriteName.empty()) {
    sprite.setSprite(spriteName, animationName, keepTime);
  } else {
    sprite.setAnimation(animationName, keepTime);
  }
  // Counts this sprite as a receiver, so the sender can see how many took the request.
  event.numRecipients += 1;
  // Cleared even when the same animation is requested again, so a restarted animation can report
  // its end anew.
  completionSent = false;
  state = animationName;
  // The listener gets a pointer into the local copy, which is valid only during this call.
  if (notifyChange) notifyEntity("onAnimationChange", animationName.c_str());

  const Entity* entity = getEntity();
  // Returning here leaves soundPath at its earlier value, although state already names the new
  // animation.
  if (mute || entity == nullptr || !entity->getPositionHandle().isSet()) return;
  // With sprite "hero", suffix "_snow" and animation "walk" the path is "ORV/hero_snow/walk".
  soundPath = "ORV/" + (spriteName.empty() ? sprite.getName() : spriteName) + soundFolderSuffix + "/" + animationName;
  playSound(soundPath);
}

// The two strings are independent, and either may be left null. The animation name is the last one
// loaded or requested, taken from state and not asked from the sprite.
void ComponentSprite::onGetAnimation(void* data) {
  if (data == nullptr) return;
  const Event& event = eventRecord(data);
  if (std::string* out = event.pointer<std::string>(Event::DATA1)) *out = state;
  if (std::string* out = event.pointer<std::string>(Event::DATA2)) *out = sprite.getName();
}

void ComponentSprite::onSetAnimationSpeed(void* data) {
  if (data == nullptr) return;
  Event& event = eventRecord(data);
  sprite.setSpeed(wordToFloat(event.data1));
  event.data2 = PARAM_GIVEN;
}

void ComponentSprite::onSetAnimationLoop(void* data) {
  if (data == nullptr) return;
  Event& event = eventRecord(data);
  // The loop value arrives as a float, like the speed, and is converted to an integer here.
  sprite.setLoop(toInt32(wordToFloat(event.data1)));
  event.data2 = PARAM_GIVEN;
}

void ComponentSprite::onSetRotation(void* data) {
  if (data != nullptr) sprite.setRotation(eventFloat(data));
}

void ComponentSprite::onGetRotation(void* data) {
  if (data != nullptr) answerFloat(data, sprite.getRotation());
}

void ComponentSprite::onGetSprite(void* data) {
  // Must stay a ComponentSprite pointer, because answeredSprite reads it back as that type.
  if (data != nullptr) eventRecord(data).answer(this);
}

void ComponentSprite::onGetBottomY(void* data) {
  if (data != nullptr) answerFloat(data, renderPosition.y + renderSize.y);
}

void ComponentSprite::onSetRenderAlpha(void* data) {
  // A separate factor that render multiplies in; the sprite's own alpha, set by onSetAlpha, is not
  // touched.
  if (data != nullptr) renderAlpha = eventFloat(data);
}

void ComponentSprite::onSetColour(void* data) {
  if (data == nullptr) return;
  const Event& event = eventRecord(data);
  const Colour* colour = event.pointer<const Colour>(Event::DATA1);
  if (colour == nullptr) return;
  Colour next = *colour;
  // A nonzero second word changes the hue but keeps transparency: a sprite at alpha 0.4 that is
  // sent an opaque red becomes red at 0.4.
  if (event.data2 != 0) next.a = sprite.getColour().a;
  sprite.setColour(next);
}

void ComponentSprite::onGetColour(void* data) {
  if (data != nullptr) eventRecord(data).answer(&sprite.getColour());
}

void ComponentSprite::onGetRenderPos(void* data) {
  if (data == nullptr) return;
  Event& event = eventRecord(data);
  Vector3* out = event.pointer<Vector3>(Event::DATA1);
  if (out == nullptr) return;
  *out = renderPosition;
  event.data2 = PARAM_GIVEN;
}

void ComponentSprite::onMute(void*) { mute = true; }

// A start sound still pending plays on the next update, but the sound of an animation switched
// while muted is not made up for.
void ComponentSprite::onUnMute(void*) { mute = false; }

void ComponentSprite::onSetFilter(void* data) {
  if (data == nullptr) return;
  if (const auto* name = eventRecord(data).pointer<const std::string>(Event::DATA1)) sprite.setFilter(*name);
}

void ComponentSprite::onEnableSprite(void*) { disabled = false; }

// Stops the three frame steps only: the other handlers still work, and a new animation still plays
// its sound.
void ComponentSprite::onDisableSprite(void*) { disabled = true; }

void ComponentSprite::onSetSoundFolderSuffix(void* data) {
  if (data == nullptr) return;
  // Takes effect from the next onSetAnimation; the present soundPath is not rebuilt.
  if (const auto* suffix = eventRecord(data).pointer<const std::string>(Event::DATA1)) soundFolderSuffix = *suffix;
}

void ComponentSprite::onSetAlpha(void* data) {
  if (data != nullptr) sprite.setAlpha(eventFloat(data));
}

void ComponentSprite::onGetAlpha(void* data) {
  if (data != nullptr) answerFloat(data, sprite.getAlpha());
}

}  // namespace Vesk

#include "components/sprite_component.h"

#include <tinyxml.h>

#include <algorithm>
#include <string_view>
#include <utility>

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

// Lower world sprites come in front of higher ones at the same entity depth.
constexpr float kDepthPerUnitY = 0.0001f;

std::function<Entity*()>& activeCameraSource() {
  static std::function<Entity*()> source;
  return source;
}

Event* eventOf(void* data) { return static_cast<Event*>(data); }

// Calls apply with the float in data1; a null event does nothing.
template <typename Apply>
void withFloat(void* data, Apply apply) {
  if (const Event* event = eventOf(data)) apply(wordToFloat(event->data1));
}

// Strictly between the two ends, whichever is larger.
bool strictlyBetween(float value, float a, float b) {
  return value > std::min(a, b) && value < std::max(a, b);
}

void appendTextElement(TiXmlElement& parent, const char* name, const std::string& text) {
  TiXmlElement element(name);
  if (!text.empty()) element.InsertEndChild(TiXmlText(text));
  parent.InsertEndChild(element);
}

}  // namespace

namespace {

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

void ComponentSprite::load(const TiXmlElement& element) {
  sprite.load(element);
  if (const char* filterName = attributeText(&element, "filter")) sprite.setFilter(filterName);
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string_view name = child->Value();
    if (name == "Mimic") {
      readAttribute(child, "entity", mimicEntityName);
    } else if (name == "Parallax") {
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

  updateConnection.connect(getGlobalSignal("onUpdate"), this, &ComponentSprite::onUpdate);
  preRenderConnection.connect(getGlobalSignal("onPreRender"), this, &ComponentSprite::onPreRender);
  renderConnection.connect(getGlobalSignal(entity->isHudElement() ? "onOverlayRender" : "onRender"), this,
                           &ComponentSprite::onRender);

  const auto own = [&](std::string_view name) { return getEntitySignal(name); };
  setScaleConnection.connect(own("onSetScale"), this, &ComponentSprite::onSetScale);
  setScaleXConnection.connect(own("onSetScaleX"), this, &ComponentSprite::onSetScaleX);
  setScaleYConnection.connect(own("onSetScaleY"), this, &ComponentSprite::onSetScaleY);
  getScaleConnection.connect(own("onGetScale"), this, &ComponentSprite::onGetScale);
  getScaleXConnection.connect(own("onGetScaleX"), this, &ComponentSprite::onGetScaleX);
  getScaleYConnection.connect(own("onGetScaleY"), this, &ComponentSprite::onGetScaleY);
  getScaleZConnection.connect(own("onGetScaleZ"), this, &ComponentSprite::onGetScaleZ);
  setRotationConnection.connect(own("onSetRotation"), this, &ComponentSprite::onSetRotation);
  getRotationConnection.connect(own("onGetRotation"), this, &ComponentSprite::onGetRotation);
  getSpriteConnection.connect(own("onGetSprite"), this, &ComponentSprite::onGetSprite);
  getBottomYConnection.connect(own("onGetBottomY"), this, &ComponentSprite::onGetBottomY);
  setRenderAlphaConnection.connect(own("onSetRenderAlpha"), this, &ComponentSprite::onSetRenderAlpha);
  setColourConnection.connect(own("onSetColour"), this, &ComponentSprite::onSetColour);
  getColourConnection.connect(own("onGetColour"), this, &ComponentSprite::onGetColour);
  getRenderPosConnection.connect(own("onGetRenderPos"), this, &ComponentSprite::onGetRenderPos);
  muteConnection.connect(own("onMute"), this, &ComponentSprite::onMute);
  unMuteConnection.connect(own("onUnMute"), this, &ComponentSprite::onUnMute);
  setFilterConnection.connect(own("onSetFilter"), this, &ComponentSprite::onSetFilter);
  enableConnection.connect(own("onEnableSprite"), this, &ComponentSprite::onEnableSprite);
  disableConnection.connect(own("onDisableSprite"), this, &ComponentSprite::onDisableSprite);
  setSoundFolderSuffixConnection.connect(own("onSetSoundFolderSuffix"), this,
                                         &ComponentSprite::onSetSoundFolderSuffix);
  setAlphaConnection.connect(own("onSetAlpha"), this, &ComponentSprite::onSetAlpha);
  getAlphaConnection.connect(own("onGetAlpha"), this, &ComponentSprite::onGetAlpha);

  // The animation events come from the mimicked entity when one is named; a
  // name that no entity has connects them to nothing.
  Entity* animationSource = entity;
  if (!mimicEntityName.empty()) {
    const EntityManager* entities = EntityManager::getSingleton();
    animationSource = entities != nullptr ? entities->findEntity(mimicEntityName) : nullptr;
  }
  const auto animation = [&](std::string_view name) {
    return animationSource != nullptr ? events->getObjectSignal(animationSource, name) : nullptr;
  };
  setAnimationConnection.connect(animation("onSetAnimation"), this, &ComponentSprite::onSetAnimation);
  getAnimationConnection.connect(animation("onGetAnimation"), this, &ComponentSprite::onGetAnimation);
  setAnimationSpeedConnection.connect(animation("onSetAnimationSpeed"), this, &ComponentSprite::onSetAnimationSpeed);
  setAnimationLoopConnection.connect(animation("onSetAnimationLoop"), this, &ComponentSprite::onSetAnimationLoop);
}

void ComponentSprite::update(float seconds) {
  if (disabled) return;
  const bool completed = sprite.update(seconds);
  if (startWithSound && !mute) {
    startWithSound = false;
    playSound(soundPath);
  }
  if (completed && !completionSent) {
    // Marked before the emit: a listener that starts the next animation
    // clears it again for that one.
    completionSent = true;
    if (Entity* entity = getEntity()) entity->emit("onAnimationComplete");
  }
}

void ComponentSprite::playSound(const std::string& path) {
  if (mute) return;
  DriverAudio* audio = DriverAudio::getSingleton();
  if (audio == nullptr) return;
  if (soundInstance != nullptr && stopSoundAtAnimationSwitch) audio->stopEvent(soundInstance);
  soundInstance = nullptr;
  const Entity* entity = getEntity();
  const bool placed = entity != nullptr && entity->getPositionHandle().isSet();
  soundInstance = audio->playEvent(path, placed ? &entity->getPosition() : nullptr);
}

void ComponentSprite::preRender() {
  Entity* entity = getEntity();
  const SpriteAnimation* animation = sprite.getAnimation();
  const SpriteFrame* frame = sprite.getCurrentFrame();
  if (disabled || entity == nullptr || sprite.getData() == nullptr || animation == nullptr || frame == nullptr) {
    return;
  }
  Vector3 p = entity->getPosition();
  Vector3 s = sprite.getScale() * animation->scale;
  if (parallax) {
    Vector3 camera;
    Vector3 zoom = kUnitScale;
    const std::function<Entity*()>& source = activeCameraSource();
    if (Entity* cameraEntity = source ? source() : nullptr) {
      camera = cameraEntity->getPosition();
      Event question;
      cameraEntity->emit("onGetZoom", &question);
      const Vector3* answered = question.answered<const Vector3>();
      if (answered != nullptr) zoom = *answered;
    }
    const Vector3 q(camera.x * parallaxScale.x, camera.y * parallaxScale.y, camera.z * parallaxScale.z);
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
  const Vector3 o(s.x * (frame->offset.x - addOffset.x), s.y * (frame->offset.y - addOffset.y), 1.0f);
  if (entity->isHudElement()) {
    renderPosition = entity->getPosition() + o;
  } else {
    renderPosition = Vector3(p.x + o.x, p.y - renderSize.y - o.y, p.z);
  }
  renderPosition.z = renderPosition.z + renderPosition.y * kDepthPerUnitY;
}

void ComponentSprite::render() {
  if (disabled || renderAlpha == 0.0f) return;
  if (renderAlpha == 1.0f) {
    sprite.render(renderPosition, renderSize, addOffset);
    return;
  }
  const Colour own = sprite.getColour();
  sprite.setAlpha(sprite.getAlpha() * renderAlpha);
  sprite.render(renderPosition, renderSize, addOffset);
  sprite.setColour(own);
}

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

void ComponentSprite::onUpdate(void* data) {
  withFloat(data, [this](float seconds) { update(seconds); });
}

void ComponentSprite::onPreRender(void*) { preRender(); }

void ComponentSprite::onRender(void*) { render(); }

void ComponentSprite::onSetScale(void* data) {
  const Event* event = eventOf(data);
  if (const Vector3* scale = event != nullptr ? event->pointer<const Vector3>(Event::DATA1) : nullptr) {
    sprite.setScale(*scale);
  }
}

void ComponentSprite::onSetScaleX(void* data) {
  withFloat(data, [this](float x) { sprite.setScale(Vector3(x, sprite.getScale().y, sprite.getScale().z)); });
}

void ComponentSprite::onSetScaleY(void* data) {
  withFloat(data, [this](float y) { sprite.setScale(Vector3(sprite.getScale().x, y, sprite.getScale().z)); });
}

void ComponentSprite::onGetScale(void* data) {
  Event* event = eventOf(data);
  Vector3* out = event != nullptr ? event->pointer<Vector3>(Event::DATA1) : nullptr;
  if (out == nullptr) return;
  *out = sprite.getScale();
  event->data2 = PARAM_GIVEN;
}

void ComponentSprite::onGetScaleX(void* data) {
  if (Event* event = eventOf(data)) event->answer(floatToWord(sprite.getScale().x));
}

void ComponentSprite::onGetScaleY(void* data) {
  if (Event* event = eventOf(data)) event->answer(floatToWord(sprite.getScale().y));
}

void ComponentSprite::onGetScaleZ(void* data) {
  if (Event* event = eventOf(data)) event->answer(floatToWord(sprite.getScale().z));
}

void ComponentSprite::onSetAnimation(void* data) {
  Event* event = eventOf(data);
  const std::string* animationText = event != nullptr ? event->pointer<const std::string>(Event::DATA2) : nullptr;
  if (animationText == nullptr) return;
  const std::string* spriteText = event->pointer<const std::string>(Event::DATA1);
  // Copies: the sender's strings are not ours to keep across the calls below.
  const std::string animationName = *animationText;
  const std::string spriteName = spriteText != nullptr ? *spriteText : std::string();
  const bool keepTime = event->data3 != 0;

  if (!spriteName.empty()) {
    sprite.setSprite(spriteName, animationName, keepTime);
  } else {
    sprite.setAnimation(animationName, keepTime);
  }
  event->numRecipients += 1;
  completionSent = false;
  state = animationName;
  if (notifyChange) notifyEntity("onAnimationChange", animationName.c_str());

  const Entity* entity = getEntity();
  if (mute || entity == nullptr || !entity->getPositionHandle().isSet()) return;
  soundPath = "ORV/" + (spriteName.empty() ? sprite.getName() : spriteName) + soundFolderSuffix + "/" + animationName;
  playSound(soundPath);
}

void ComponentSprite::onGetAnimation(void* data) {
  const Event* event = eventOf(data);
  if (event == nullptr) return;
  if (std::string* out = event->pointer<std::string>(Event::DATA1)) *out = state;
  if (std::string* out = event->pointer<std::string>(Event::DATA2)) *out = sprite.getName();
}

void ComponentSprite::onSetAnimationSpeed(void* data) {
  Event* event = eventOf(data);
  if (event == nullptr) return;
  sprite.setSpeed(wordToFloat(event->data1));
  event->data2 = PARAM_GIVEN;
}

void ComponentSprite::onSetAnimationLoop(void* data) {
  Event* event = eventOf(data);
  if (event == nullptr) return;
  sprite.setLoop(toInt32(wordToFloat(event->data1)));
  event->data2 = PARAM_GIVEN;
}

void ComponentSprite::onSetRotation(void* data) {
  withFloat(data, [this](float degrees) { sprite.setRotation(degrees); });
}

void ComponentSprite::onGetRotation(void* data) {
  if (Event* event = eventOf(data)) event->answer(floatToWord(sprite.getRotation()));
}

void ComponentSprite::onGetSprite(void* data) {
  if (Event* event = eventOf(data)) event->answer(this);
}

void ComponentSprite::onGetBottomY(void* data) {
  if (Event* event = eventOf(data)) event->answer(floatToWord(renderPosition.y + renderSize.y));
}

void ComponentSprite::onSetRenderAlpha(void* data) {
  withFloat(data, [this](float alpha) { renderAlpha = alpha; });
}

void ComponentSprite::onSetColour(void* data) {
  const Event* event = eventOf(data);
  const Colour* colour = event != nullptr ? event->pointer<const Colour>(Event::DATA1) : nullptr;
  if (colour == nullptr) return;
  Colour next = *colour;
  if (event->data2 != 0) next.a = sprite.getColour().a;
  sprite.setColour(next);
}

void ComponentSprite::onGetColour(void* data) {
  if (Event* event = eventOf(data)) event->answer(&sprite.getColour());
}

void ComponentSprite::onGetRenderPos(void* data) {
  Event* event = eventOf(data);
  Vector3* out = event != nullptr ? event->pointer<Vector3>(Event::DATA1) : nullptr;
  if (out == nullptr) return;
  *out = renderPosition;
  event->data2 = PARAM_GIVEN;
}

void ComponentSprite::onMute(void*) { mute = true; }

void ComponentSprite::onUnMute(void*) { mute = false; }

void ComponentSprite::onSetFilter(void* data) {
  const Event* event = eventOf(data);
  if (const std::string* name = event != nullptr ? event->pointer<const std::string>(Event::DATA1) : nullptr) {
    sprite.setFilter(*name);
  }
}

void ComponentSprite::onEnableSprite(void*) { disabled = false; }

void ComponentSprite::onDisableSprite(void*) { disabled = true; }

void ComponentSprite::onSetSoundFolderSuffix(void* data) {
  const Event* event = eventOf(data);
  if (const std::string* suffix = event != nullptr ? event->pointer<const std::string>(Event::DATA1) : nullptr) {
    soundFolderSuffix = *suffix;
  }
}

void ComponentSprite::onSetAlpha(void* data) {
  withFloat(data, [this](float alpha) { sprite.setAlpha(alpha); });
}

void ComponentSprite::onGetAlpha(void* data) {
  if (Event* event = eventOf(data)) event->answer(floatToWord(sprite.getAlpha()));
}

}  // namespace Vesk

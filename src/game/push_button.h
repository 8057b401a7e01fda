// The "PushButton" component: makes a sprite entity behave like a physical
// button. A click (from the entity's event listener) or a script's
// "onPressed" plays its sound and sinks the button onto a drop shadow while
// shrinking it; a release raises it again, 0.1 s each way. The shadow is a
// copy of the entity's sprite drawn in a shadow colour at an offset, fading
// with the entity. Without "ScaleUp" or "ScaleDown" it only plays its sound.
// An entity without a sprite answering "onGetSprite" leaves it idle. Main
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "components/sprite.h"
#include "core/colour.h"
#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"

class ComponentPushButton : public Vesk::Component {
 public:
  ComponentPushButton() = default;
  ~ComponentPushButton() override = default;
  void setEntity(Vesk::Entity* entity) override;
  // Children "Colour", "ShadowOffset", "ScaleUp", "ScaleDown", "Sound" (its
  // "Event" with "name") and "Manual".
  void load(const TiXmlElement& element) override;

  // Plays the sound and starts the press from the released state.
  void press();

  const Vesk::Colour& getShadowColour() const { return shadowColour; }
  const Vesk::Vector3& getShadowOffset() const { return shadowOffset; }
  const Vesk::Vector3& getScaleUp() const { return scaleUp; }
  const Vesk::Vector3& getScaleDown() const { return scaleDown; }
  const std::string& getSoundEvent() const { return soundEvent; }
  bool isManual() const { return manual; }
  bool isPressed() const { return pressed; }
  bool scales() const { return !noScaling; }
  float getPressTimer() const { return pressTimer; }
  // The component's own, valid while it lives.
  const Vesk::Sprite& getShadowSprite() const { return shadowSprite; }
  // Where the shadow was last placed (before the frame's offset).
  const Vesk::Vector3& getShadowPosition() const { return shadowPosition; }

  void onClick(void* data);
  void onClickUp(void* data);
  void onUpdate(void* data);
  void onRender(void* data);
  // data1: a std::string, or null to keep the sound.
  void onSetSoundEvent(void* data);
  void onPressed(void* data);
  void onUnpressed(void* data);

  static constexpr float kPressDuration = 0.1f;

 private:
  // The sprite inside the owner's sprite component: borrowed, the owner's
  // components live as long as it; null until one answers.
  Vesk::Sprite* entitySprite = nullptr;
  Vesk::Colour shadowColour{0, 0, 0, 128};
  Vesk::Vector3 shadowOffset{4.0f, 4.0f, 1.0f};
  Vesk::Vector3 scaleUp;
  Vesk::Vector3 scaleDown;
  Vesk::Sprite shadowSprite;
  Vesk::Vector3 shadowPosition;
  std::string soundEvent;
  float pressTimer = kPressDuration;
  float shadowAlpha = 0.0f;
  bool pressed = false;
  bool manual = false;
  bool noScaling = true;
  std::array<Vesk::TConnection<ComponentPushButton>, 6> connections;
  Vesk::TConnection<ComponentPushButton> renderConnection;
};

// Registers ComponentPushButton under "PushButton"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentPushButton(Vesk::ComponentFactoryTable& table);

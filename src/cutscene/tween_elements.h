// The tween element kinds: each carries one visual property of the subject
// from its current value to a target over the element's span, along the
// element's easing curve, and sets the target when its action completes.
// "Scale", "Rotate" and "Colour" read where they start when the instance is
// made; "Alpha" and "BaseAlpha" at the running action's first step.
#pragma once

#include <limits>

#include "core/colour.h"
#include "core/vector3.h"
#include "cutscene/element.h"

namespace Vesk {

struct ScaleSettings : CutsceneElement::Settings {
  ScaleSettings() = default;
  ScaleSettings(const ScaleSettings&) = default;
  // Scripts may hold the scale (it is handed out by address).
  ~ScaleSettings() override;

  Vector3 scale;
};

class CutsceneScale : public CutsceneElementOf<ScaleSettings> {
 public:
  using Settings = ScaleSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // A "Random" child (per axis between its first and last "Vector") or a
  // "Vector" child, then the common attributes.
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  void injectLuaVariables(lua_State* state) override;

  void setScale(const Vector3& scale) { getWritableSettings().scale = scale; }
  // The shared record's vector: a change through it reaches the running
  // copies that share it. Valid while that record lives.
  Vector3& getScale() { return share.shared().scale; }
};

class CutsceneScale::Instance : public ElementInstanceOf<ScaleSettings> {
 public:
  Instance(ActionInstance* owningAction, CutsceneScale* ofElement);

  void sendActions() override;
  void finish() override;

 private:
  Vector3 start;
};

struct RotateSettings : CutsceneElement::Settings {
  float degrees = 0.0f;
};

class CutsceneRotate : public CutsceneElementOf<RotateSettings> {
 public:
  using Settings = RotateSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // "degrees" (0 when missing or not a number), then the common attributes.
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  void injectLuaVariables(lua_State* state) override;

  void setDegrees(float degrees) { getWritableSettings().degrees = degrees; }
  float getDegrees() const { return getSettings().degrees; }
};

class CutsceneRotate::Instance : public ElementInstanceOf<RotateSettings> {
 public:
  Instance(ActionInstance* owningAction, CutsceneRotate* ofElement);

  void sendActions() override;
  void finish() override;

 private:
  float start = 0.0f;
};

struct AlphaSettings : CutsceneElement::Settings {
  float alpha = 1.0f;
};

class CutsceneAlpha : public CutsceneElementOf<AlphaSettings> {
 public:
  using Settings = AlphaSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // "alpha" (kept at 1 when missing or not a number), then the common
  // attributes.
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  void injectLuaVariables(lua_State* state) override;

  void setAlpha(float alpha) { getWritableSettings().alpha = alpha; }
  float getAlpha() const { return getSettings().alpha; }
};

class CutsceneAlpha::Instance : public ElementInstanceOf<AlphaSettings> {
 public:
  Instance(ActionInstance* owningAction, CutsceneAlpha* ofElement)
      : ElementInstanceOf(owningAction, ofElement, ofElement->getShare()) {}

  // Reads the start at the first step, whatever the delay.
  void process(float dt) override;
  void sendActions() override;
  void finish() override;
  // The subject's alpha (0 when nobody answers).
  virtual float getCurrentAlpha() const;

 protected:
  virtual void apply(float alpha) const;

 private:
  // +infinity until read.
  float start = std::numeric_limits<float>::infinity();
};

// "BaseAlpha": the alpha tween on the base alpha.
class CutsceneBaseAlpha : public CutsceneAlpha {
 public:
  class Instance;

  using CutsceneAlpha::CutsceneAlpha;

  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
};

class CutsceneBaseAlpha::Instance : public CutsceneAlpha::Instance {
 public:
  using CutsceneAlpha::Instance::Instance;

  float getCurrentAlpha() const override;

 protected:
  void apply(float alpha) const override;
};

struct ColourSettings : CutsceneElement::Settings {
  ColourSettings() = default;
  ColourSettings(const ColourSettings&) = default;
  // Scripts may hold the colour (it is handed out by address).
  ~ColourSettings() override;

  // False: the subject keeps its own alpha.
  bool useAlpha = true;
  Colour colour;
};

class CutsceneColour : public CutsceneElementOf<ColourSettings> {
 public:
  using Settings = ColourSettings;
  class Instance;

  using CutsceneElementOf::CutsceneElementOf;

  // "r", "g", "b", "a" (each missing channel 255) and "useAlpha" (false only
  // for exactly "false"), then the common attributes.
  bool load(const TiXmlElement& element, CutsceneChainContext* context) override;
  std::unique_ptr<ElementInstance> createInstance(ActionInstance* owner) override;
  void injectLuaVariables(lua_State* state) override;

  void setColour(const Colour& colour) { getWritableSettings().colour = colour; }
  // The shared record's colour; lifetime as for CutsceneScale::getScale.
  Colour& getColour() { return share.shared().colour; }
  const Colour& getColour() const { return getSettings().colour; }
};

class CutsceneColour::Instance : public ElementInstanceOf<ColourSettings> {
 public:
  Instance(ActionInstance* owningAction, CutsceneColour* ofElement);

  void sendActions() override;
  void finish() override;

 private:
  // The colour with the subject's own alpha in place of its alpha.
  Colour withSubjectAlpha(Colour colour) const;

  Colour start;
  Colour target;
};

}  // namespace Vesk

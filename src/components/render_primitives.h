// The "RenderPrimitives" component: draws a list of coloured quads, given
// relative to its entity's position, in the world pass ("onRender") or, for
// an entity that is a HUD element when attached, the overlay pass
// ("onOverlayRender"). All quads share one alpha (the component's alpha times
// a render alpha that other components set); each quad keeps its own red,
// green and blue. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/connection.h"
#include "core/quad.h"
#include "world/component.h"
#include "world/component_factory.h"

namespace Vesk {

class ComponentRenderPrimitives : public Component {
 public:
  ComponentRenderPrimitives() = default;
  void setEntity(Entity* entity) override;
  ~ComponentRenderPrimitives() override = default;
  // Every "Quad" of every "Quads" child, read over one working quad (opaque
  // white, both corners zero) that carries a corner or colour a Quad does
  // not give over from the Quad before. The alpha becomes the first quad's
  // alpha byte / 255.
  void load(const TiXmlElement& element) override;

  // Borrowed; valid while the component lives.
  const std::vector<t_Quad>& getQuads() const { return quads; }
  float getAlpha() const { return alpha; }
  float getRenderAlpha() const { return renderAlpha; }

  // Draws every quad with the alpha byte of alpha x renderAlpha; nothing when
  // that byte is 0.
  void render() const;

  // Handlers; the words each reads are given where they are connected.
  void onRender(void* data);
  void onSetAlpha(void* data);
  void onSetRenderAlpha(void* data);
  void onGetAlpha(void* data);
  void onSetColour(void* data);
  void onGetColour(void* data);

 private:
  std::vector<t_Quad> quads;
  float alpha = 1.0f;
  float renderAlpha = 1.0f;
  TConnection<ComponentRenderPrimitives> renderConnection;
  std::array<TConnection<ComponentRenderPrimitives>, 5> connections;
};

// Registers ComponentRenderPrimitives under "RenderPrimitives"; 1 when added,
// 0 when the name was taken.
int32_t registerComponentRenderPrimitives(ComponentFactoryTable& table);

}  // namespace Vesk

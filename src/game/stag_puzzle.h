// The "StagPuzzle" component: keeps the settings of the stag puzzle scene
// (alpha and distance bounds, three colour blots with their distances, a
// notify range) from its XML element, and records what the scripts send it:
// the entities and points of the puzzle, a song word, a stage number, and
// each triangle's bearing and distance from the triangle centre. Nothing
// reads the record and its frame handler does nothing, so it has no visible
// effect. The entities are held by weak references. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/colour.h"
#include "core/connection.h"
#include "core/vector3.h"
#include "world/component.h"
#include "world/component_factory.h"
#include "world/weak_entity_ref.h"

class ComponentStagPuzzle : public Vesk::Component {
 public:
  static constexpr Vesk::Colour kEdgeColour{140, 170, 171, 255};
  static constexpr Vesk::Colour kCentreColour{255, 55, 55, 255};

  // A blot's colours: its two sides ("Left" and "Right", or for the third
  // blot "Top" and "Bottom"), its centre, and its distance.
  struct Blot {
    Vesk::Colour first = kEdgeColour;
    Vesk::Colour second = kEdgeColour;
    Vesk::Colour centre = kCentreColour;
    float distance = 500.0f;
  };
  // A triangle entity with its bearing (degrees) and distance from the
  // triangle centre when it was set.
  struct Triangle {
    Vesk::WeakEntityRef entity;
    float bearing = 0.0f;
    float distance = 0.0f;
  };

  ComponentStagPuzzle() = default;
  void setEntity(Vesk::Entity* entity) override;
  // "MaxAlpha", "MinAlpha", "MaxDistance", "MinDistance", "NotifyRange" (text
  // numbers), "Blot1" and "Blot2" with "Left", "Right", "Center" (colour
  // attributes r, g, b, a) and "Distance", "Blot3" with "Top", "Bottom",
  // "Center" and "Distance". Missing elements keep their defaults.
  void load(const TiXmlElement& element) override;

  float getMaxAlpha() const { return maxAlpha; }
  float getMinAlpha() const { return minAlpha; }
  float getMaxDistance() const { return maxDistance; }
  float getMinDistance() const { return minDistance; }
  float getNotifyRange() const { return notifyRange; }
  // Blot and triangle index 0 to 2 (others throw std::out_of_range). The
  // references and vectors are the component's own, valid while it lives.
  const Blot& getBlot(std::size_t index) const { return blots.at(index); }
  const Triangle& getTriangle(std::size_t index) const { return triangles.at(index); }
  int32_t getStage() const { return stage; }
  const Vesk::Vector3& getCentre() const { return centre; }
  const Vesk::Vector3& getStatuePosition() const { return statuePosition; }
  const Vesk::Vector3& getTriangleCentre() const { return triangleCentre; }
  uint64_t getSong() const { return song; }
  // Borrowed; null when unset or destroyed.
  Vesk::Entity* getUrsula() const { return ursula.get(); }
  Vesk::Entity* getCamera() const { return camera.get(); }
  Vesk::Entity* getBlotEntity(std::size_t index) const { return blotEntities.at(index).get(); }

  void onUpdate(void* data);
  void onSetUrsula(void* data);
  void onSetCamera(void* data);
  void onSetCenter(void* data);
  void onSetStatuePosition(void* data);
  void onSetBlot1(void* data);
  void onSetBlot2(void* data);
  void onSetBlot3(void* data);
  void onSetSong(void* data);
  void onSetStagStage(void* data);
  void onSetNotifyRange(void* data);
  void onSetTriangle1(void* data);
  void onSetTriangle2(void* data);
  void onSetTriangle3(void* data);
  void onSetTriangleCenter(void* data);

 private:
  void setTriangle(std::size_t index, void* data);

  float maxAlpha = 0.0f;
  float minAlpha = 1.0f;
  float maxDistance = 30.0f;
  float minDistance = 15.0f;
  float notifyRange = -1.0f;
  std::array<Blot, 3> blots{};
  int32_t stage = 0;
  Vesk::Vector3 centre;
  Vesk::Vector3 statuePosition;
  Vesk::Vector3 triangleCentre;
  Vesk::WeakEntityRef ursula;
  Vesk::WeakEntityRef camera;
  std::array<Vesk::WeakEntityRef, 3> blotEntities{};
  std::array<Triangle, 3> triangles{};
  uint64_t song = 0;
  std::array<Vesk::TConnection<ComponentStagPuzzle>, 15> connections;
};

// Registers ComponentStagPuzzle under "StagPuzzle"; 1 when added, 0 when the
// name was taken.
int32_t registerComponentStagPuzzle(Vesk::ComponentFactoryTable& table);

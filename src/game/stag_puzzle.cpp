/*
 * Stores puzzle settings from two sources: load fills the bounds and blots from XML, and the event
 * handlers record what scripts send later. Most handlers are plain stores that do not depend on
 * one another. The triangles are the exception, since setTriangle measures against the triangle
 * centre held at that moment, so the centre has to arrive first.
 */
#include "game/stag_puzzle.h"

#include <tinyxml.h>

#include "components/handler_table.h"
#include "core/event.h"
#include "core/event_words.h"
#include "core/numeric.h"
#include "world/entity.h"
#include "world/xml_values.h"

namespace {

using Puzzle = ComponentStagPuzzle;

// The row count matches the connections array in the class, so adding an event means raising both
// sizes together.
constexpr std::array<Vesk::Handler<Puzzle>, 15> kHandlers{{
    {"onUpdate", true, &Puzzle::onUpdate},
    {"onSetUrsula", false, &Puzzle::onSetUrsula},
    {"onSetCamera", false, &Puzzle::onSetCamera},
    {"onSetCenter", false, &Puzzle::onSetCenter},
    {"onSetStatuePosition", false, &Puzzle::onSetStatuePosition},
    {"onSetBlot1", false, &Puzzle::onSetBlot1},
    {"onSetBlot2", false, &Puzzle::onSetBlot2},
    {"onSetBlot3", false, &Puzzle::onSetBlot3},
    {"onSetSong", false, &Puzzle::onSetSong},
    {"onSetStagStage", false, &Puzzle::onSetStagStage},
    {"onSetNotifyRange", false, &Puzzle::onSetNotifyRange},
    {"onSetTriangle1", false, &Puzzle::onSetTriangle1},
    {"onSetTriangle2", false, &Puzzle::onSetTriangle2},
    {"onSetTriangle3", false, &Puzzle::onSetTriangle3},
    {"onSetTriangleCenter", false, &Puzzle::onSetTriangleCenter},
}};

// The vector data1 points at copied into out; anything else leaves out.
void copyVectorIn(void* data, Vesk::Vector3& out) {
  if (const auto* value = Vesk::Component::eventRecord(data).pointer<const Vesk::Vector3>(Vesk::Event::DATA1)) out = *value;
}

// The names of the two sides are parameters because the third blot is split top and bottom instead
// of left and right. Each part is read on its own, so an element holding just a "Distance" changes
// that and leaves the three colours as they were.
void readBlot(const TiXmlElement* element, const char* firstName, const char* secondName, Puzzle::Blot& blot) {
  if (element == nullptr) return;
  if (const TiXmlElement* first = element->FirstChildElement(firstName)) Vesk::readColour(blot.first, first);
  if (const TiXmlElement* second = element->FirstChildElement(secondName)) Vesk::readColour(blot.second, second);
  if (const TiXmlElement* centre = element->FirstChildElement("Center")) Vesk::readColour(blot.centre, centre);
  Vesk::readText(element->FirstChildElement("Distance"), blot.distance);
}

}  // namespace

void ComponentStagPuzzle::setEntity(Vesk::Entity* entity) {
  Component::setEntity(entity);
  connectHandlers(*this, connections, kHandlers);
}

void ComponentStagPuzzle::load(const TiXmlElement& element) {
  Vesk::readText(element.FirstChildElement("MaxAlpha"), maxAlpha);
  Vesk::readText(element.FirstChildElement("MinAlpha"), minAlpha);
  Vesk::readText(element.FirstChildElement("MaxDistance"), maxDistance);
  Vesk::readText(element.FirstChildElement("MinDistance"), minDistance);
  Vesk::readText(element.FirstChildElement("NotifyRange"), notifyRange);
  readBlot(element.FirstChildElement("Blot1"), "Left", "Right", blots[0]);
  readBlot(element.FirstChildElement("Blot2"), "Left", "Right", blots[1]);
  readBlot(element.FirstChildElement("Blot3"), "Top", "Bottom", blots[2]);
}

void ComponentStagPuzzle::onUpdate(void* /*data*/) {}

// Entity setters overwrite the reference with whatever eventEntity returns, null included, whereas
// the point setters keep their old value when no vector arrives.
void ComponentStagPuzzle::onSetUrsula(void* data) { ursula = eventEntity(data); }
void ComponentStagPuzzle::onSetCamera(void* data) { camera = eventEntity(data); }
void ComponentStagPuzzle::onSetCenter(void* data) { copyVectorIn(data, centre); }
void ComponentStagPuzzle::onSetStatuePosition(void* data) { copyVectorIn(data, statuePosition); }
void ComponentStagPuzzle::onSetBlot1(void* data) { blotEntities[0] = eventEntity(data); }
void ComponentStagPuzzle::onSetBlot2(void* data) { blotEntities[1] = eventEntity(data); }
void ComponentStagPuzzle::onSetBlot3(void* data) { blotEntities[2] = eventEntity(data); }
// The raw 64-bit word is kept without being interpreted or followed.
void ComponentStagPuzzle::onSetSong(void* data) { song = eventRecord(data).data1; }
void ComponentStagPuzzle::onSetStagStage(void* data) { stage = Vesk::toInt32(eventFloat(data)); }
// Writes the same field as the XML "NotifyRange", so whichever comes last wins.
void ComponentStagPuzzle::onSetNotifyRange(void* data) { notifyRange = eventFloat(data); }
void ComponentStagPuzzle::onSetTriangle1(void* data) { setTriangle(0, data); }
void ComponentStagPuzzle::onSetTriangle2(void* data) { setTriangle(1, data); }
void ComponentStagPuzzle::onSetTriangle3(void* data) { setTriangle(2, data); }
void ComponentStagPuzzle::onSetTriangleCenter(void* data) { copyVectorIn(data, triangleCentre); }

// Takes a snapshot: neither a later onSetTriangleCenter nor a move of the entity updates the
// bearing or distance. Sending the triangle event again is what measures them anew.
void ComponentStagPuzzle::setTriangle(std::size_t index, void* data) {
  Triangle& triangle = triangles[index];
  Vesk::Entity* entity = eventEntity(data);
  // Stored before the null check, so a null entity clears the reference while the bearing and
  // distance keep their last values.
  triangle.entity = entity;
  if (entity == nullptr) return;
  const Vesk::Vector3 toCentre = triangleCentre - entity->getPosition();
  // Only x is flipped. With the centre at (3, 4, 0) and the entity at the origin, this is (-3, 4,
  // 0), which normalizes to (-0.6, 0.8, 0).
  Vesk::Vector3 mirrored(-toCentre.x, toCentre.y, toCentre.z);
  mirrored.normalize();
  triangle.bearing = mirrored.degrees() + 90.0f;
  // Measured on the unmirrored vector, because normalize has already reduced the other one to unit
  // length. The offset (3, 4, 0) gives 5.
  triangle.distance = toCentre.magnitude();
}

int32_t registerComponentStagPuzzle(Vesk::ComponentFactoryTable& table) {
  return Vesk::registerType<ComponentStagPuzzle>(table, "StagPuzzle");
}

// The handler table that a game component connects when it is attached: one
// row per event, on the owner's signal or a global one, each kept by its own
// connection (which disconnects when the component is destroyed); and the
// record and its first word as handlers read them.
#pragma once


#include "components/handler_table.h"
#include "core/connection.h"
#include "core/event.h"
#include "core/event_words.h"
#include "world/component.h"
#include "world/weak_entity_ref.h"

namespace Vesk {
class Entity;
}

// A row of the table (see components/handler_table.h, whose connectHandlers
// connects row i through connection i).
template <typename T>
using ComponentHandler = Vesk::Handler<T>;

// The record a handler is given.
inline Vesk::Event& eventRecord(void* data) { return *static_cast<Vesk::Event*>(data); }
// data1 as a float.
inline float eventFloat(void* data) { return Vesk::wordToFloat(eventRecord(data).data1); }
// The entity data1 points at; null for anything else.
inline Vesk::Entity* eventEntity(void* data) { return eventRecord(data).pointer<Vesk::Entity>(Vesk::Event::DATA1); }
// Answers the question with a float.
inline void answerFloat(void* data, float value) { eventRecord(data).answer(Vesk::floatToWord(value)); }

// Runs notify (a script notice or an emit that may destroy the owner, and
// this component with it); false when the owner is gone afterwards, and the
// caller must then return without touching the component.
template <typename Notify>
bool ownerSurvives(const Vesk::Component& component, Notify&& notify) {
  const Vesk::WeakEntityRef owner = component.getEntity();
  notify();
  return owner.get() != nullptr;
}

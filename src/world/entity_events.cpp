// The emit family and the questions of Vesk::Entity. Each builds a zeroed
// record, fills its words in argument order and fires the entity's own signal.
// Nothing of the entity is touched after the fire: a handler may have
// destroyed it. A question whose answer points into a component holds a
// dispatch scope until the answer is read, so the answerer is still there.
#include <string>

#include "core/event.h"
#include "core/event_words.h"
#include "core/rect.h"
#include "services/event_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/sprite_box.h"

namespace Vesk {

namespace {

uint64_t flagWord(bool flag) { return flag ? 1u : 0u; }

// The answer comes back in data1, the word that also carried the first argument, so the answered
// mark must be checked first. Emitting 2.5 with no listener leaves the bits of 2.5 in data1 and no
// mark in data2, and the caller's variable keeps its old value instead of receiving 2.5.
void readAnswer(const Event& record, float* answer) {
  if (answer != nullptr && record.isAnswered()) *answer = wordToFloat(record.data1);
}

}  // namespace

void Entity::dispatch(const char* event, Event& record) {
  EventManager* events = EventManager::getSingleton();
  if (event == nullptr || events == nullptr || isDestroyed()) return;
  // Holds the entity's memory until the signal has finished firing. When this is the outermost
  // scope, a destroyed entity is freed as it closes, so callers afterwards read only the record
  // and their own locals.
  EntityManager::DispatchScope scope;
  events->emitObjectEvent(this, event, &record);
}

void Entity::dispatch(EventName& event, Event& record, Signal*& found) {
  EventManager* events = EventManager::getSingleton();
  // Tested before found is used, so a kept signal does not fire for an entity that has been
  // destroyed.
  if (events == nullptr || isDestroyed()) return;
  // A failed lookup leaves found null and is repeated on the next emit, so a signal created later
  // is still picked up.
  if (found == nullptr) found = events->findComponentSignal(this, event);
  if (found == nullptr) return;
  EntityManager::DispatchScope scope;
  events->fireSignal(*found, event, &record);
}

void Entity::emit(const char* event, Event* record) {
  Event zeroed;
  // The caller's own record is passed by reference, so what listeners write into it is visible to
  // the caller afterwards; the local one only stands in for null.
  dispatch(event, record != nullptr ? *record : zeroed);
}

void Entity::emit(const char* event, float* answer) {
  Event record;
  dispatch(event, record);
  readAnswer(record, answer);
}

void Entity::emit(const char* event, float value, float* answer) {
  Event record;
  record.data1 = floatToWord(value);
  // The bit pattern of 0.0f is all zeros, so data2 starts without the answered mark.
  record.data2 = floatToWord(0.0f);
  dispatch(event, record);
  readAnswer(record, answer);
}

void Entity::emit(EventName& event, float value, Signal*& found) {
  Event record;
  record.data1 = floatToWord(value);
  record.data2 = floatToWord(0.0f);
  dispatch(event, record, found);
}

void Entity::emit(const char* event, float a, float b, float* answer) {
  Event record;
  record.data1 = floatToWord(a);
  record.data2 = floatToWord(b);
  dispatch(event, record);
  readAnswer(record, answer);
}

void Entity::emit(const char* event, float a, float b, float c, float* answer) {
  Event record;
  record.data1 = floatToWord(a);
  record.data2 = floatToWord(b);
  record.data3 = floatToWord(c);
  dispatch(event, record);
  readAnswer(record, answer);
}

void Entity::emit(const char* event, float value, bool flag, float* answer) {
  Event record;
  record.data1 = floatToWord(value);
  record.data2 = flagWord(flag);
  dispatch(event, record);
  readAnswer(record, answer);
}

void Entity::emit(const char* event, bool flag, float* answer) {
  Event record;
  record.data1 = flagWord(flag);
  // The flag travels in data1 and data2 leaves as 0, so an answered mark found afterwards was put
  // there by a listener.
  dispatch(event, record);
  readAnswer(record, answer);
}

void Entity::emit(const char* event, Entity* other, float* answer) {
  Event record;
  record.setPointer(Event::DATA1, other);
  dispatch(event, record);
  // A listener's float replaces the address in data1; unanswered, the address bits are never read
  // as a number.
  readAnswer(record, answer);
}

void Entity::emit(const char* event, Entity* other, float value, float* answer) {
  Event record;
  record.setPointer(Event::DATA1, other);
  record.data2 = floatToWord(value);
  dispatch(event, record);
  readAnswer(record, answer);
}

void Entity::emit(const char* event, const Vector3* value, float* answer) {
  Event record;
  record.setPointer(Event::DATA1, value);
  dispatch(event, record);
  readAnswer(record, answer);
}

void Entity::emit(const char* event, std::string& text) {
  Event record;
  // The null test has to come first, since building a string_view from a null pointer is
  // undefined. The comparison is by content, so a name held in another buffer matches as well.
  const bool animation = event != nullptr && std::string_view(event) == "onSetAnimation";
  record.setPointer(animation ? Event::DATA2 : Event::DATA1, &text);
  dispatch(event, record);
}

void Entity::emit(const char* event, std::string& text, float value) {
  Event record;
  // The text stays in data1 here even for "onSetAnimation"; only the form that takes a single text
  // and nothing else moves it to data2.
  record.setPointer(Event::DATA1, &text);
  record.data2 = floatToWord(value);
  dispatch(event, record);
}

void Entity::emit(const char* event, std::string& text, float a, float b) {
  Event record;
  record.setPointer(Event::DATA1, &text);
  record.data2 = floatToWord(a);
  record.data3 = floatToWord(b);
  dispatch(event, record);
}

void Entity::emit(const char* event, std::string& a, std::string& b) {
  Event record;
  record.setPointer(Event::DATA1, &a);
  record.setPointer(Event::DATA2, &b);
  dispatch(event, record);
}

void Entity::emit(const char* event, std::string& text, const Vector3* value) {
  Event record;
  record.setPointer(Event::DATA1, &text);
  record.setPointer(Event::DATA2, value);
  dispatch(event, record);
}

// Words keep their places when an argument is null: with a null and b given, data2 is 0 and b is
// still in data3.
void Entity::emit(const char* event, std::string& text, const Vector3* a, const Vector3* b) {
  Event record;
  record.setPointer(Event::DATA1, &text);
  record.setPointer(Event::DATA2, a);
  record.setPointer(Event::DATA3, b);
  dispatch(event, record);
}

void Entity::emit(const char* event, Entity* other, const Vector3* a, const Vector3* b) {
  Event record;
  record.setPointer(Event::DATA1, other);
  record.setPointer(Event::DATA2, a);
  record.setPointer(Event::DATA3, b);
  dispatch(event, record);
}

// With no text or entity in front, the vectors start at data1, one word earlier than in the forms
// above.
void Entity::emit(const char* event, const Vector3* a, const Vector3* b) {
  Event record;
  record.setPointer(Event::DATA1, a);
  record.setPointer(Event::DATA2, b);
  dispatch(event, record);
}

void Entity::emit(const char* event, const Rect* rect) {
  Event record;
  record.setPointer(Event::DATA1, rect);
  dispatch(event, record);
}

void Entity::emit(const char* event, const Colour* colour, bool flag) {
  Event record;
  record.setPointer(Event::DATA1, colour);
  record.data2 = flagWord(flag);
  dispatch(event, record);
}

void Entity::emit(const char* event, Colour* colour) {
  Event record;
  // Carries the address of the caller's colour, not a copy, so a listener writing through it
  // changes that object.
  record.setPointer(Event::DATA1, colour);
  dispatch(event, record);
}

// The listener writes into a string on this stack frame, so no outer dispatch scope is needed to
// read it. With no listener the string comes back empty.
std::string Entity::getAnimationName() {
  std::string result;
  Event record;
  record.setPointer(Event::DATA1, &result);
  dispatch("onGetAnimation", record);
  return result;
}

std::string Entity::getAnimationType() {
  std::string result;
  Event record;
  // The same event as getAnimationName, told apart only by which word holds an address: data1
  // stays 0 here and data2 is filled.
  record.setPointer(Event::DATA2, &result);
  dispatch("onGetAnimation", record);
  return result;
}

std::string Entity::getText() {
  std::string result;
  Event record;
  record.setPointer(Event::DATA1, &result);
  dispatch("onGetText", record);
  return result;
}

Vector3 Entity::getScale() {
  Vector3 result;
  Event record;
  // Starts as a default Vector3, which is returned unchanged when no listener writes to it.
  record.setPointer(Event::DATA1, &result);
  dispatch("onGetScale", record);
  return result;
}

Colour Entity::getColour() {
  // The scope inside dispatch closes before the answer is read, so this outer one keeps an
  // answering component alive if a handler destroyed the entity. The colour is copied into the
  // return value before the scope ends.
  EntityManager::DispatchScope scope;
  Event record;
  dispatch("onGetColour", record);
  const Colour* answered = record.answered<const Colour>();
  return answered != nullptr ? *answered : Colour();
}

// The answer is an address inside the answering component, so it is copied out while the scope is
// still open; the caller gets a value that does not depend on the component.
Vector3 Entity::askVector(const char* question) {
  EntityManager::DispatchScope scope;
  Event record;
  dispatch(question, record);
  const Vector3* answered = record.answered<const Vector3>();
  return answered != nullptr ? *answered : kZeroVector;
}

Vector3 Entity::getVelocity() { return askVector("onGetVelocity"); }

Vector3 Entity::getCornerNoteOffset() { return askVector("onGetCornerNoteOffset"); }

Sprite* Entity::getSprite() {
  // Also makes the isDestroyed() call below valid, since the entity's memory outlasts the
  // question. The returned pointer is not covered once this scope closes, so it is good only while
  // the sprite component lives.
  EntityManager::DispatchScope scope;
  Event record;
  dispatch("onGetSprite", record);
  SpriteBox* answered = SpriteBox::answeredIn(record);
  // An entity destroyed by the question takes its sprite along.
  return answered != nullptr && !isDestroyed() ? &answered->getSprite() : nullptr;
}

bool Entity::isPositionIcon() {
  Event record;
  dispatch("onGetPositionIconComponent", record);
  // Only the mark counts; data1 is not looked at, and the record is local, so no outer scope is
  // needed.
  return record.isAnswered();
}

}  // namespace Vesk

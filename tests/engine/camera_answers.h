// A camera entity's answers to the engine's questions, for engine tests.
#pragma once

#include <string>

#include "core/event.h"
#include "core/event_words.h"
#include "engine/fake/recording_drivers.h"
#include "services/event_manager.h"
#include "world/entity.h"

// A camera entity's answers: it logs each question it hears and answers
// those it was given values for.
struct CameraAnswers {
  // The signals belong to this one entity, so questions put to other entities don't arrive here.
  // The handlers are bound to this object's address, so it must not move while connected.
  CameraAnswers(CallLog& calls, Vesk::Entity& camera, const char* label) : log(calls), name(label) {
    Vesk::EventManager* events = Vesk::EventManager::getSingleton();
    zoomConnection.connect(events->getObjectSignal(&camera, "onGetZoom"), this, &CameraAnswers::onGetZoom);
    rotationConnection.connect(events->getObjectSignal(&camera, "onGetRotation"), this,
                               &CameraAnswers::onGetRotation);
    alphaConnection.connect(events->getObjectSignal(&camera, "onGetAlpha"), this, &CameraAnswers::onGetAlpha);
  }
  void onGetZoom(void* data) {
    // Logged before the flag is checked, so a zoom question left unanswered is still recorded.
    log.add(name + " onGetZoom");
    // Zoom goes out as the member's address, while rotation and alpha are each packed into a word.
    if (answersZoom) static_cast<Vesk::Event*>(data)->answer(&zoom);
  }
  void onGetRotation(void* data) {
    if (answersRotation) static_cast<Vesk::Event*>(data)->answer(Vesk::floatToWord(rotation));
  }
  void onGetAlpha(void* data) {
    if (answersAlpha) static_cast<Vesk::Event*>(data)->answer(Vesk::floatToWord(alpha));
  }

  CallLog& log;
  std::string name;
  // Read afresh at each question, so a test can switch an answer on or off midway.
  bool answersZoom = true;
  bool answersRotation = false;
  bool answersAlpha = false;
  Vesk::Vector3 zoom{2.0f, 2.0f, 1.0f};
  float rotation = 0.0f;
  float alpha = 1.0f;
  // Declared last, so the connections are destroyed before the name and values their handlers
  // read.
  Vesk::TConnection<CameraAnswers> zoomConnection;
  Vesk::TConnection<CameraAnswers> rotationConnection;
  Vesk::TConnection<CameraAnswers> alphaConnection;
};

// A world of what entities need (a bundle folder with the file system, the
// event, position and entity managers), made fresh for each test and torn
// down in the order the engine would: entities first, so their components
// disconnect before the signals go.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/printed.h"
#include "services/bundle_fixture.h"
#include "drivers/audio_driver.h"
#include "drivers/input_driver.h"
#include "services/event_manager.h"
#include "world/entity.h"
#include "world/entity_manager.h"
#include "world/position_manager.h"

namespace entity_test {

class EntityWorld : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    testing::internal::CaptureStdout();
    Vesk::EventManager::initialise();
    Vesk::PositionManager::initialise();
    Vesk::EntityManager::initialise();
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    events = Vesk::EventManager::getSingleton();
    positions = Vesk::PositionManager::getSingleton();
    entities = Vesk::EntityManager::getSingleton();
  }

  // Also ends the input and audio drivers that a test made.
  void TearDown() override {
    Vesk::EntityManager::shutdown();
    Vesk::DriverInput::shutdown();
    Vesk::DriverAudio::shutdown();
    Vesk::PositionManager::shutdown();
    Vesk::EventManager::shutdown();
    BundleTest::TearDown();
  }

  Vesk::EventManager* events = nullptr;
  Vesk::PositionManager* positions = nullptr;
  Vesk::EntityManager* entities = nullptr;
};

}  // namespace entity_test

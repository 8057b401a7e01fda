// A Studio system over banks described in code, with a clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/audiokit/studio/bank.h"
#include "platform/audiokit/studio/bus.h"
#include "platform/audiokit/studio/call_recording.h"
#include "platform/audiokit/system.h"
#include "platform/audiokit/studio/event_description.h"
#include "platform/audiokit/studio/event_instance.h"
#include "platform/audiokit/studio/registered_banks.h"
#include "platform/audiokit/studio/studio_system.h"

namespace FMOD::Studio {

// Gives each test its own system, bank source and clock. TearDown releases the system before the
// members it points to, banks and seconds, are destroyed.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(System::create(&system), FMOD_OK);
    system->setBankSource(&banks);
    // The lambda reads the field at each call, so changing seconds is enough to move the system's
    // time.
    system->setClock([this] { return seconds; });
    ASSERT_EQ(system->initialize(64, FMOD_STUDIO_INIT_DEFERRED_CALLBACKS, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  }
  void TearDown() override {
    if (system) system->release();
  }

  Bank* load(const std::string& path, FMOD_STUDIO_LOAD_BANK_FLAGS flags = FMOD_STUDIO_LOAD_BANK_NORMAL) {
    Bank* bank = nullptr;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_EQ(system->loadBankFile(path.c_str(), flags, &bank), FMOD_OK) << path;
    return bank;
  }
  EventDescription* event(const char* path) {
    EventDescription* description = nullptr;
    EXPECT_EQ(system->getEvent(path, &description), FMOD_OK) << path;
    return description;
  }
  EventInstance* instanceOf(const char* path) {
    EventInstance* instance = nullptr;
    EXPECT_EQ(event(path)->createInstance(&instance), FMOD_OK) << path;
    return instance;
  }
  // Moves the clock on and updates once.
  void advance(double secondsLater) {
    // The clock moves first so that the update sees the new time: advance(0.5) on a fresh fixture
    // updates at 100.5.
    seconds += secondsLater;
    // A failure here leaves only advance(), and the calling test carries on.
    ASSERT_EQ(system->update(), FMOD_OK);
  }
  FMOD_STUDIO_PLAYBACK_STATE stateOf(EventInstance* instance) {
    // This is also what a failed query returns, so a STOPPED result counts only if the check below
    // passed.
    FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
    EXPECT_EQ(instance->getPlaybackState(&state), FMOD_OK);
    return state;
  }

  System* system = nullptr;
  RegisteredBanks banks;
  double seconds = 100.0;
};

}  // namespace FMOD::Studio

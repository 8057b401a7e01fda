// The desktop's sound output as an audio interruption, on SDL2's dummy audio
// driver (a playback device that plays nowhere); the device events are made
// by hand. And ALSA with an empty configuration, which lists no device.
#include "platform/host/sdl/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "input_recorder.h"
#include "platform/host/fake/temporary_folder.h"

namespace {

using Vesk::Platform::SdlAudioDevice;
using Lines = std::vector<std::string>;

SDL_Event deviceEvent(Uint32 type, Uint32 which, Uint8 capture = 0) {
  SDL_Event event{};
  event.type = type;
  event.adevice.which = which;
  event.adevice.iscapture = capture;
  return event;
}

class SdlAudioDeviceTest : public testing::Test {
 protected:
  SdlAudioDeviceTest() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  ~SdlAudioDeviceTest() override { unsetenv("SDL_AUDIODRIVER"); }
  InputRecorder sink;
};

TEST_F(SdlAudioDeviceTest, LosingTheOutputBeginsAnInterruptionAndANewOneEndsIt) {
  SdlAudioDevice device;
  const SDL_AudioDeviceID opened = device.watched();
  ASSERT_NE(opened, 0u) << SDL_GetError();
  // Another device, a capture device and an addition before any loss: none
  // is about the watched output.
  EXPECT_FALSE(device.handleEvent(deviceEvent(SDL_AUDIODEVICEREMOVED, opened + 1), sink));
  EXPECT_FALSE(device.handleEvent(deviceEvent(SDL_AUDIODEVICEADDED, 0), sink));
  EXPECT_TRUE(sink.take().empty());

  EXPECT_FALSE(device.handleEvent(deviceEvent(SDL_AUDIODEVICEREMOVED, opened, 1), sink));
  EXPECT_TRUE(device.handleEvent(deviceEvent(SDL_AUDIODEVICEREMOVED, opened), sink));
  EXPECT_EQ(device.watched(), 0u);
  EXPECT_EQ(sink.take(), Lines({"interruption begin"}));
  EXPECT_FALSE(device.handleEvent(deviceEvent(SDL_AUDIODEVICEADDED, 0, 1), sink));
  EXPECT_TRUE(device.handleEvent(deviceEvent(SDL_AUDIODEVICEADDED, 0), sink));
  EXPECT_NE(device.watched(), 0u);
  EXPECT_EQ(sink.take(), Lines({"interruption end"}));
  EXPECT_FALSE(device.handleEvent(deviceEvent(SDL_AUDIODEVICEADDED, 0), sink));
  EXPECT_FALSE(device.handleEvent(deviceEvent(SDL_KEYDOWN, 0), sink));
  EXPECT_TRUE(sink.take().empty());
}

// With no device listed nothing is opened, so nothing is watched and ALSA
// prints none of its errors about a missing default device.
TEST_F(SdlAudioDeviceTest, ADriverThatListsNoDeviceOpensNoneAndPrintsNothing) {
  Vesk::Platform::TemporaryFolder folder;
  folder.write("alsa.conf", "");
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", folder.pathOf("alsa.conf").c_str(), 1);
  testing::internal::CaptureStderr();
  {
    SdlAudioDevice device;
    EXPECT_EQ(device.watched(), 0u);
  }
  const std::string printed = testing::internal::GetCapturedStderr();
  unsetenv("ALSA_CONFIG_PATH");
  EXPECT_EQ(printed, "");
}

}  // namespace

// A Studio system that mixes into memory: its clock moves only when the test
// says, every update mixes the frames of that step, and waveforms are float
// samples that a small codec of the test hands the kit as sounds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audiokit/codec.h"
#include "platform/audiokit/mix_output.h"
#include "platform/audiokit/sound.h"
#include "platform/audiokit/studio/bus.h"
#include "platform/audiokit/studio/event_description.h"
#include "platform/audiokit/studio/event_instance.h"
#include "platform/audiokit/studio/mixer.h"
#include "platform/audiokit/studio/registered_banks.h"
#include "platform/audiokit/studio/studio_system.h"
#include "platform/audiokit/system.h"

namespace FMOD::Studio {

// Keeps every frame the mixer writes.
class RecordedOutput final : public FMOD::MixOutput {
 public:
  bool clockDriven() const override { return true; }
  void write(const float* frames, int count) override { samples.insert(samples.end(), frames, frames + count * 2); }
  float left(size_t frame) const { return samples.at(frame * 2); }
  float right(size_t frame) const { return samples.at(frame * 2 + 1); }
  size_t frames() const { return samples.size() / 2; }
  std::vector<float> samples;
};

// A device that takes only the frames the test grants it.
class GrantedDevice final : public FMOD::MixOutput {
 public:
  GrantedDevice() { samples.reserve(48000); }
  bool clockDriven() const override { return false; }
  int room() override { return granted.load(std::memory_order_acquire); }
  void write(const float* frames, int count) override {
    samples.insert(samples.end(), frames, frames + count * 2);
    granted.fetch_sub(count, std::memory_order_release);
  }
  // Lets the mixer thread write frames more frames and waits until it has.
  void take(int frames) {
    granted.store(frames, std::memory_order_release);
    while (granted.load(std::memory_order_acquire) > 0) std::this_thread::yield();
  }
  std::atomic<int> granted{0};
  std::vector<float> samples;  // read by the test only between takes
};

// Container of the test codec: "TPCM", channels, rate, then float samples.
class TestPcmCodec final : public FMOD::Codec {
 public:
  FMOD_RESULT open(FMOD::File& file, FMOD_MODE, FMOD_CREATESOUNDEXINFO&) override {
    uint32_t size = 0, read = 0;
    file.getSize(&size);
    bytes_.resize(size);
    file.read(bytes_.data(), size, &read);
    if (read < 12 || std::memcmp(bytes_.data(), "TPCM", 4) != 0) return FMOD_ERR_FORMAT;
    std::memcpy(&format_.channels, bytes_.data() + 4, 4);
    std::memcpy(&format_.frequency, bytes_.data() + 8, 4);
    format_.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    format_.lengthpcm = (size - 12) / 4 / static_cast<uint32_t>(format_.channels);
    return FMOD_OK;
  }
  int numSubSounds() const override { return 1; }
  FMOD_RESULT getWaveFormat(int, FMOD::t_CodecWaveFormat& out) override {
    out = format_;
    return FMOD_OK;
  }
  FMOD_RESULT soundCreate(int, std::vector<FMOD::t_SyncPoint>&) override { return FMOD_OK; }
  FMOD_RESULT setPosition(int, uint32_t pcm) override {
    at_ = 12 + pcm * 4 * static_cast<uint32_t>(format_.channels);
    return FMOD_OK;
  }
  FMOD_RESULT read(void* buffer, uint32_t size, uint32_t* bytesRead) override {
    const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(bytes_.size()) - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    *bytesRead = n;
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
  }
  FMOD_RESULT reset() override { return FMOD_OK; }

 private:
  std::vector<uint8_t> bytes_;
  FMOD::t_CodecWaveFormat format_;
  uint32_t at_ = 12;
};

class TestPcmFactory final : public FMOD::CodecFactory {
 public:
  const char* name() const override { return "test pcm"; }
  FMOD_SOUND_TYPE type() const override { return FMOD_SOUND_TYPE_UNKNOWN; }
  std::unique_ptr<FMOD::Codec> create() override { return std::make_unique<TestPcmCodec>(); }
};

class MixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(System::create(&system), FMOD_OK);
    system->setBankSource(&banks);
    system->setClock([this] { return seconds; });
    ASSERT_EQ(system->setMixOutput(&mixOutput()), FMOD_OK);
    system->getCoreSystem(&core);
    core->registerCodec(std::make_unique<TestPcmFactory>());
    ASSERT_EQ(system->initialize(64, FMOD_STUDIO_INIT_DEFERRED_CALLBACKS, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  }
  void TearDown() override {
    if (system) system->release();
    for (FMOD::Sound* sound : sounds_) sound->release();
  }
  // Where the system mixes to: output, unless a fixture mixes to a device.
  virtual FMOD::MixOutput& mixOutput() { return output; }

  // A waveform of the given samples (channels interleaved) under the name.
  FMOD_GUID wave(const std::string& name, const std::vector<float>& samples, int channels = 1, int rate = 48000) {
    containers_.emplace_back();
    std::vector<uint8_t>& bytes = containers_.back();
    bytes.resize(12 + samples.size() * 4);
    std::memcpy(bytes.data(), "TPCM", 4);
    std::memcpy(bytes.data() + 4, &channels, 4);
    std::memcpy(bytes.data() + 8, &rate, 4);
    std::memcpy(bytes.data() + 12, samples.data(), samples.size() * 4);
    FMOD_CREATESOUNDEXINFO info;
    info.length = static_cast<uint32_t>(bytes.size());
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(core->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY, &info, &sound), FMOD_OK);
    FMOD::Sound* sub = nullptr;
    sound->getSubSound(0, &sub);
    sounds_.push_back(sound);
    const FMOD_GUID id = makeGuid(name);
    banks.setWaveSound(id, sub);
    return id;
  }
  // The level of a voice frame frames after it entered: it comes in over
  // the mixer's ramp.
  static float entered(size_t frame) {
    return std::min(1.0f, static_cast<float>(frame + 1) / static_cast<float>(Kit::Mixer::rampFrames));
  }
  static InstrumentSpec single(const FMOD_GUID& wave, int positionMs = 0, int lengthMs = 0) {
    InstrumentSpec instrument;
    instrument.positionMs = positionMs;
    instrument.lengthMs = lengthMs;
    instrument.waves = {wave};
    return instrument;
  }
  // An event of one instrument that loops the waveform on a looping timeline.
  static NamedEvent loopingEvent(const std::string& path, const FMOD_GUID& wave, int fadeOutMs = 0) {
    NamedEvent event = eventNamed(path, 1000, true);
    InstrumentSpec instrument = single(wave);
    instrument.looping = true;
    event.definition.instruments = {instrument};
    event.definition.fadeOutMs = fadeOutMs;
    return event;
  }
  // Loads a bank of the events, with the master bus, "bus:/SFX" routed to
  // it and "vca:/Effects" over "bus:/SFX".
  void load(std::vector<NamedEvent> events) {
    BankContents contents = bankOf("mix", std::move(events));
    contents.buses = {{makeGuid("bus:/"), true}, {makeGuid("bus:/SFX"), false, makeGuid("bus:/")}};
    contents.vcas = {{makeGuid("vca:/Effects"), {makeGuid("bus:/SFX")}}};
    for (const char* path : {"bus:/", "bus:/SFX", "vca:/Effects"}) addPath(contents, path);
    banks.add("mix.bank", contents);
    Bank* bank = nullptr;
    ASSERT_EQ(system->loadBankFile("mix.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), FMOD_OK);
  }
  EventInstance* play(const char* path) {
    EventDescription* description = nullptr;
    EXPECT_EQ(system->getEvent(path, &description), FMOD_OK) << path;
    EventInstance* instance = nullptr;
    EXPECT_EQ(description->createInstance(&instance), FMOD_OK);
    instance->start();
    return instance;
  }
  // Moves the clock on by frames at 48 kHz and updates once.
  void mixFrames(int frames) {
    seconds += frames / 48000.0;
    ASSERT_EQ(system->update(), FMOD_OK);
  }
  Bus* bus(const char* path) {
    Bus* found = nullptr;
    EXPECT_EQ(system->getBus(path, &found), FMOD_OK);
    return found;
  }

  System* system = nullptr;
  FMOD::System* core = nullptr;
  RegisteredBanks banks;
  RecordedOutput output;
  double seconds = 0.0;

 private:
  std::vector<std::vector<uint8_t>> containers_;
  std::vector<FMOD::Sound*> sounds_;
};

}  // namespace FMOD::Studio

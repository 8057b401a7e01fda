// Drives a bank source that describes banks in code: every queued read is
// done inside the next update, and an event's sample data load at once
// unless the event is described as failing: its waveforms' sounds, taken
// from the source, are decoded when the event gets its first user.
#pragma once

#include <deque>
#include <map>

#include "platform/audiokit/bank_reader.h"

namespace FMOD::Studio {

class SourceReader final : public BankReader {
 public:
  // The source is borrowed; null reads every bank as not found.
  explicit SourceReader(BankSource* source) : source_(source) {}

  FMOD_RESULT start(FMOD::System&, FMOD_STUDIO_INITFLAGS, const FMOD_STUDIO_ADVANCEDSETTINGS&) override {
    return FMOD_OK;
  }
  void stop() override;
  FMOD_RESULT queueLoad(Bank* bank, const std::string& path, FMOD_STUDIO_LOAD_BANK_FLAGS flags) override;
  bool queueUnload(Bank* bank, bool urgent) override;
  void pump() override;
  bool takeResult(BankReadResult& out) override;
  int pendingLoads() const override { return static_cast<int>(queued_.size() + done_.size()); }
  void unloaded(Bank* bank) override;
  void addSampleUse(Bank*, const EventSpec& event) override;
  void dropSampleUse(Bank*, const EventSpec& event) override;
  FMOD_STUDIO_LOADING_STATE sampleState(Bank*, const EventSpec& event) override;
  void flushSamples() override {}
  std::shared_ptr<const FMOD::DecodedSample> waveSample(Bank*, const FMOD_GUID& wave) override;

 private:
  struct Queued {
    Bank* bank = nullptr;
    std::string path;
    bool unload = false;
  };

  struct Decoded {
    std::shared_ptr<const FMOD::DecodedSample> sample;  // null when it has no sound or does not decode
    int users = 0;  // events with users that play it
  };

  BankSource* source_;
  std::deque<Queued> queued_;
  std::deque<BankReadResult> done_;
  std::map<FMOD_GUID, Decoded> decoded_;
};

}  // namespace FMOD::Studio

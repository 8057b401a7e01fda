// The kit's loading of bank files: a bank source whose banks are the ".bank"
// files at the paths given to loadBankFile. Reads run on the "FMOD Studio
// bank load thread" and sample data are created on the "FMOD Studio sample
// load thread" (both inside the kit's update when the Studio flags ask for
// that); the kit takes the read models back in its update, merges their items
// into one repository and plays what kit_contents.h describes.
//
// One reader serves one Studio system at a time (set with setBankSource
// before the system is initialised); the kit calls it from one thread.
#pragma once

#include "platform/audiokit/bank_reader.h"
#include "soundbank/bank_loader.h"
#include "soundbank/fsb_vorbis_setups.h"
#include "soundbank/kit_contents.h"
#include "soundbank/model_repository.h"
#include "soundbank/sample_loader.h"
#include "soundbank/sound_release_pool.h"

#include <map>
#include <memory>

namespace Vesk::SoundBank {

class BankFileReader final : public FMOD::Studio::BankSource, public FMOD::Studio::BankReader {
 public:
  BankFileReader() = default;
  ~BankFileReader() override;
  BankFileReader(const BankFileReader&) = delete;
  BankFileReader& operator=(const BankFileReader&) = delete;

  // The Vorbis setup headers the sample banks may name (empty by default);
  // the entries' bytes are borrowed and must outlive the reader. Applies from
  // the next start.
  void setVorbisSetups(FsbVorbisSetupTable table) { setups_ = std::move(table); }

  FMOD::Studio::BankReader* reader() override { return this; }
  // Reads the file at path now, on the calling thread.
  FMOD_RESULT readBank(const std::string& path, FMOD::Studio::BankContents& contents) override;

  // The settings give the idle budget of the sample data and the key their
  // sounds are created with.
  FMOD_RESULT start(FMOD::System& core, FMOD_STUDIO_INITFLAGS flags,
                    const FMOD_STUDIO_ADVANCEDSETTINGS& settings) override;
  void stop() override;
  FMOD_RESULT queueLoad(FMOD::Studio::Bank* bank, const std::string& path, FMOD_STUDIO_LOAD_BANK_FLAGS flags) override;
  bool queueUnload(FMOD::Studio::Bank* bank, bool urgent) override;
  void pump() override { bankLoader_.pump(); }
  bool takeResult(FMOD::Studio::BankReadResult& out) override;
  int pendingLoads() const override { return bankLoader_.pending(); }
  void unloaded(FMOD::Studio::Bank* bank) override;
  void addSampleUse(FMOD::Studio::Bank* bank, const FMOD::Studio::EventSpec& event) override;
  void dropSampleUse(FMOD::Studio::Bank* bank, const FMOD::Studio::EventSpec& event) override;
  FMOD_STUDIO_LOADING_STATE sampleState(FMOD::Studio::Bank* bank, const FMOD::Studio::EventSpec& event) override;
  void flushSamples() override;
  std::shared_ptr<const FMOD::DecodedSample> waveSample(FMOD::Studio::Bank* bank, const FMOD_GUID& wave) override;
  // Each voice's own sound of a stream wave is made non-blocking; the pool
  // holds it until it has opened once the voice is done with it. A stream
  // that stops is named in a warning.
  std::shared_ptr<FMOD::Stream> waveStream(FMOD::Studio::Bank* bank, const FMOD_GUID& wave) override;

  // For tests and the read-out. Borrowed; live as long as the reader.
  const SampleLoader& sampleLoader() const { return sampleLoader_; }
  const ModelRepository& repository() const { return repository_; }
  // Where the kit's streams go to be released. Borrowed; lives as long as the reader.
  SoundReleasePool& releasePool() { return releasePool_; }

 private:
  class WaveResource;
  struct WaveUse {
    WaveResource* resource = nullptr;  // null once the loader has deleted it
    int users = 0;
  };
  struct LoadedBank {
    std::unique_ptr<BankModel> model;
    EventWaves waves;
    std::map<FMOD_GUID, const ModelItem*> wavesById;  // every wave of waves
    std::map<const ModelItem*, WaveUse> uses;
    // The streams its waves play; closed when it goes, as they may read its memory.
    std::vector<std::weak_ptr<FMOD::Stream>> streams;
  };

  // The loader has deleted the resource of the bank's wave.
  void forget(FMOD::Studio::Bank* bank, const ModelItem* wave);
  LoadedBank* find(FMOD::Studio::Bank* bank);
  void release(LoadedBank& bank);

  FMOD::System* core_ = nullptr;
  FsbVorbisSetupTable setups_;
  std::string encryptionKey_;
  std::map<FMOD::Studio::Bank*, LoadedBank> banks_;
  std::map<BankModel*, FMOD::Studio::Bank*> byModel_;
  ModelRepository repository_;
  BankLoader bankLoader_;
  SampleLoader sampleLoader_;
  SoundReleasePool releasePool_;
};

}  // namespace Vesk::SoundBank

/*
 * Loads bank files for the kit and holds the sample data of their waves while events use them. A
 * load goes from queueLoad through the bank loader to takeResult, which describes the model and
 * merges it into the repository; its entry in banks_ lives until unloaded or stop. Uses are
 * counted per wave: addSampleUse requests the data at the first use, dropSampleUse gives them up
 * at the last, and the resource's destructor reports back through forget. queueLoad is refused
 * until start has succeeded.
 */
#include "soundbank/bank_file_reader.h"

#include "soundbank/fsb_codec.h"

#include "core/log.h"
#include "platform/audiokit/stream.h"

namespace Vesk::SoundBank {

// The sample data of one wave of a loaded bank; it tells the reader when the
// sample loader deletes it.
class BankFileReader::WaveResource final : public SampleDataResource {
 public:
  WaveResource(BankFileReader& owner, FMOD::Studio::Bank* bank, const Wave& wave)
      : SampleDataResource(wave), owner_(owner), bank_(bank), wave_(&wave) {}
  WaveResource(BankFileReader& owner, FMOD::Studio::Bank* bank, const LooseWave& wave, const BankModel& model)
      : SampleDataResource(wave, model), owner_(owner), bank_(bank), wave_(&wave) {}
  ~WaveResource() override { owner_.forget(bank_, wave_); }

 private:
  BankFileReader& owner_;
  FMOD::Studio::Bank* bank_;
  const ModelItem* wave_;
};

BankFileReader::~BankFileReader() { stop(); }

// Works on a model of its own that dies on return, so neither banks_ nor the repository is touched
// and start need not have run.
FMOD_RESULT BankFileReader::readBank(const std::string& path, FMOD::Studio::BankContents& contents) {
  FMOD::System system;
  BankModel model;
  LoadSource source;
  source.path = path;
  if (FMOD_RESULT r = model.setLoadSource(source); r != FMOD_OK) return r;
  if (FMOD_RESULT r = BankLoader::readBank(model, system); r != FMOD_OK) return r;
  applyInstrumentLoadingModes(model);
  EventWaves waves;
  return describeBank(model, contents, waves);
}

FMOD_RESULT BankFileReader::start(FMOD::System& core, FMOD_STUDIO_INITFLAGS flags,
                                  const FMOD_STUDIO_ADVANCEDSETTINGS& settings) {
  if (core_) return FMOD_ERR_INTERNAL;
  try {
    encryptionKey_ = settings.encryptionkey ? settings.encryptionkey : "";
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  // A codec of this type already in the core is reused. The cast gives null if there is none or it
  // is of another type, and then one is registered.
  auto* codec = dynamic_cast<FsbCodecFactory*>(core.findCodec(FMOD_SOUND_TYPE_FSB));
  if (!codec) codec = &registerFsbCodec(core);
  codec->vorbisSetups().setTable(setups_);
  const bool threaded = (flags & FMOD_STUDIO_INIT_LOAD_FROM_UPDATE) == 0;
  if (FMOD_RESULT r = bankLoader_.initialise(core, threaded); r != FMOD_OK) return r;
  if (FMOD_RESULT r = sampleLoader_.initialise(core, settings.idleresourcepoolsize, threaded); r != FMOD_OK) {
    // core_ is still null here, so stop would do nothing; the bank loader has to be released by
    // hand.
    bankLoader_.release();
    return r;
  }
  core_ = &core;
  return FMOD_OK;
}

// The bank loader is released and its remaining results drained first, so that no result still
// names a model when the models go. The banks are released while still in banks_, because deleting
// a resource calls forget, which looks its bank up there. The pool and the sample loader come
// last, as release uses both.
void BankFileReader::stop() {
  if (!core_) return;
  bankLoader_.release();
  BankLoadRequest left;
  while (bankLoader_.popResult(left) == FMOD_OK) bankLoader_.completeRequest();
  for (auto& [bank, loaded] : banks_) release(loaded);
  banks_.clear();
  byModel_.clear();
  releasePool_.releaseAll();
  sampleLoader_.shutdown();
  core_ = nullptr;
}

BankFileReader::LoadedBank* BankFileReader::find(FMOD::Studio::Bank* bank) {
  auto found = banks_.find(bank);
  return found != banks_.end() ? &found->second : nullptr;
}

FMOD_RESULT BankFileReader::queueLoad(FMOD::Studio::Bank* bank, const std::string& path,
                                      FMOD_STUDIO_LOAD_BANK_FLAGS flags) {
  if (!core_ || banks_.count(bank)) return FMOD_ERR_INTERNAL;
  LoadedBank loaded;
  try {
    loaded.model = std::make_unique<BankModel>();
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  LoadSource source;
  source.path = path;
  // The reader's key goes with the source only if both flags are clear; with either one set, the
  // source keeps the key it was constructed with.
  if ((flags & (FMOD_STUDIO_LOAD_BANK_UNENCRYPTED | kLoadDeletionRecords)) == 0) source.encryptionKey = encryptionKey_;
  if (FMOD_RESULT r = loaded.model->setLoadSource(source); r != FMOD_OK) return r;
  loaded.model->loadOptions = flags;
  loaded.model->runtimeBank = bank;
  BankModel* model = loaded.model.get();
  // The request carries the bare model address. Moving the LoadedBank into banks_ afterwards moves
  // only the unique_ptr, so the address stays valid and byModel_ can lead from a result back to
  // the bank. A refused request leaves both maps untouched.
  if (FMOD_RESULT r = bankLoader_.queueRequest({kLoadBank, FMOD_OK, model}, false); r != FMOD_OK) return r;
  byModel_[model] = bank;
  banks_.emplace(bank, std::move(loaded));
  return FMOD_OK;
}

// Only queues the request: the model stays in banks_ until unloaded is called. False means an
// unknown bank or a refused request.
bool BankFileReader::queueUnload(FMOD::Studio::Bank* bank, bool urgent) {
  LoadedBank* loaded = find(bank);
  if (!loaded) return false;
  return bankLoader_.queueRequest({kUnloadBank, FMOD_OK, loaded->model.get()}, urgent) == FMOD_OK;
}

bool BankFileReader::takeResult(FMOD::Studio::BankReadResult& out) {
  BankLoadRequest request;
  if (bankLoader_.popResult(request) != FMOD_OK) return false;
  bankLoader_.completeRequest();
  out = {};
  auto owner = byModel_.find(request.bank);
  // A result whose model is no longer in byModel_ is passed over and the next one tried, until
  // popResult has none left.
  if (owner == byModel_.end()) return takeResult(out);
  out.bank = owner->second;
  if (request.kind == kUnloadBank) {
    out.unload = true;
    return true;
  }
  LoadedBank& loaded = banks_.at(out.bank);
  out.result = request.result;
  if (out.result == FMOD_OK) {
    applyInstrumentLoadingModes(*loaded.model);
    out.result = describeBank(*loaded.model, out.contents, loaded.waves);
    for (const auto& [event, waves] : loaded.waves) {
      for (const ModelItem* wave : waves) loaded.wavesById.emplace(kitGuid(wave->guid), wave);
    }
  }
  // A bank the kit refuses, its GUID being loaded, leaves the repository alone.
  for (const auto& [other, merged] : banks_) {
    // This bank is in banks_ too, but is not merged yet, so it does not match itself. With one
    // file loaded as two banks, the first result merges and the second becomes
    // FMOD_ERR_EVENT_ALREADY_LOADED.
    if (out.result == FMOD_OK && repository_.holds(*merged.model) && merged.model->bankGuid == loaded.model->bankGuid) {
      out.result = FMOD_ERR_EVENT_ALREADY_LOADED;
    }
  }
  if (out.result == FMOD_OK) out.result = repository_.merge(*loaded.model);
  return true;
}

void BankFileReader::release(LoadedBank& loaded) {
  for (const std::weak_ptr<FMOD::Stream>& playing : loaded.streams) {
    if (std::shared_ptr<FMOD::Stream> stream = playing.lock()) stream->close();
  }
  loaded.streams.clear();
  // The bank's batches end first; then nothing of it is loading any more.
  sampleLoader_.cancelBank(loaded.model.get());
  // Deleting a resource calls forget, which may erase its entry from uses. The pointers are
  // gathered first so that no loop runs over the map while it changes.
  std::vector<WaveResource*> left;
  for (auto& [wave, use] : loaded.uses) {
    if (use.resource) left.push_back(use.resource);
  }
  for (WaveResource* resource : left) sampleLoader_.unloadResource(resource, false);
  loaded.uses.clear();
  // A stream still opening reads the bank's bytes (or its file callbacks):
  // its sound goes before the model that holds them.
  releasePool_.releaseFinished(true);
  repository_.remove(*loaded.model);
}

void BankFileReader::unloaded(FMOD::Studio::Bank* bank) {
  LoadedBank* loaded = find(bank);
  if (!loaded) return;
  release(*loaded);
  // This entry goes first because its key is read from the model, which erasing the banks_ entry
  // destroys.
  byModel_.erase(loaded->model.get());
  banks_.erase(bank);
}

void BankFileReader::flushSamples() {
  releasePool_.releaseFinished(false);
  sampleLoader_.flush(false);
}

void BankFileReader::forget(FMOD::Studio::Bank* bank, const ModelItem* wave) {
  LoadedBank* loaded = find(bank);
  if (!loaded) return;
  auto use = loaded->uses.find(wave);
  if (use == loaded->uses.end()) return;
  use->second.resource = nullptr;
  // An entry with users stays, so that their later drops still find the count.
  if (use->second.users == 0) loaded->uses.erase(use);
}

void BankFileReader::addSampleUse(FMOD::Studio::Bank* bank, const FMOD::Studio::EventSpec& event) {
  LoadedBank* loaded = find(bank);
  if (!loaded) return;
  auto waves = loaded->waves.find(event.id);
  if (waves == loaded->waves.end()) return;
  for (const ModelItem* wave : waves->second) {
    WaveUse& use = loaded->uses[wave];
    // Only the step from 0 to 1 requests data; a second event using the wave makes it 2 and
    // requests nothing. A resource left from an earlier use and not yet deleted is requested
    // again, not replaced.
    if (use.users++ > 0) continue;
    if (!use.resource) {
      use.resource = wave->type == kWaveType
                         ? new WaveResource(*this, bank, static_cast<const Wave&>(*wave))
                         : new WaveResource(*this, bank, static_cast<const LooseWave&>(*wave), *loaded->model);
    }
    sampleLoader_.requestResource(use.resource);
  }
}

void BankFileReader::dropSampleUse(FMOD::Studio::Bank* bank, const FMOD::Studio::EventSpec& event) {
  LoadedBank* loaded = find(bank);
  if (!loaded) return;
  auto waves = loaded->waves.find(event.id);
  if (waves == loaded->waves.end()) return;
  for (const ModelItem* wave : waves->second) {
    auto use = loaded->uses.find(wave);
    if (use == loaded->uses.end() || use->second.users == 0) continue;
    // From 2 to 1 the data stay. From 1 to 0 the loader is told to unload, and the entry keeps its
    // resource pointer until forget clears it.
    if (--use->second.users > 0 || !use->second.resource) continue;
    sampleLoader_.unloadResource(use->second.resource, true);
  }
}

FMOD_STUDIO_LOADING_STATE BankFileReader::sampleState(FMOD::Studio::Bank* bank, const FMOD::Studio::EventSpec& event) {
  LoadedBank* loaded = find(bank);
  if (!loaded) return FMOD_STUDIO_LOADING_STATE_ERROR;
  auto waves = loaded->waves.find(event.id);
  if (waves == loaded->waves.end()) return FMOD_STUDIO_LOADING_STATE_LOADED;
  bool loading = false;
  for (const ModelItem* wave : waves->second) {
    auto use = loaded->uses.find(wave);
    const SampleDataResource* resource = use != loaded->uses.end() ? use->second.resource : nullptr;
    if (!resource) {
      loading = true;
      continue;
    }
    if (resource->sound()) continue;
    const int32_t state = resource->state();
    // One failed or cancelled wave decides for the whole event, even after waves that are only
    // loading: loaded, loading and failed together give an error, the first two alone give
    // loading.
    if (state == kSampleFailed || state == kSampleCancelRequested) return FMOD_STUDIO_LOADING_STATE_ERROR;
    loading = true;
  }
  return loading ? FMOD_STUDIO_LOADING_STATE_LOADING : FMOD_STUDIO_LOADING_STATE_LOADED;
}

std::shared_ptr<const FMOD::DecodedSample> BankFileReader::waveSample(FMOD::Studio::Bank* bank, const FMOD_GUID& wave) {
  LoadedBank* loaded = find(bank);
  if (!loaded) return nullptr;
  auto item = loaded->wavesById.find(wave);
  if (item == loaded->wavesById.end()) return nullptr;
  auto use = loaded->uses.find(item->second);
  if (use == loaded->uses.end() || !use->second.resource) return nullptr;
  return sampleLoader_.decodedOf(*use->second.resource);
}

}  // namespace Vesk::SoundBank

namespace Vesk::SoundBank {

std::shared_ptr<FMOD::Stream> BankFileReader::waveStream(FMOD::Studio::Bank* bank, const FMOD_GUID& wave) {
  LoadedBank* loaded = find(bank);
  if (!loaded) return nullptr;
  auto item = loaded->wavesById.find(wave);
  if (item == loaded->wavesById.end()) return nullptr;
  auto use = loaded->uses.find(item->second);
  const WaveResource* resource = use != loaded->uses.end() ? use->second.resource : nullptr;
  FMOD::Sound* opened = resource && resource->streams() ? resource->sound() : nullptr;
  if (!opened) return nullptr;
  // The format as the loaded sound read it; each voice's own sound opens later.
  FMOD::Sound* first = opened;
  int count = 0;
  if (opened->getNumSubSounds(&count) == FMOD_OK && count > 0 && opened->getSubSound(0, &first) != FMOD_OK) {
    return nullptr;
  }
  const FMOD::t_CodecWaveFormat& format = first->waveFormat();
  const uint32_t frames = FMOD::claimedFrames(format);
  if (frames == 0) return nullptr;
  FMOD::Sound* sound = nullptr;
  // From here the new sound needs an owner on each way out: the pool takes it if building the
  // stream fails, otherwise the stream's callback passes it to the pool.
  if (resource->createStreamSound(*core_, &sound) != FMOD_OK || !sound) return nullptr;
  std::shared_ptr<FMOD::Stream> stream;
  try {
    // Each new stream adds a weak pointer, so expired ones are cleared here to keep the list from
    // growing with every play.
    std::erase_if(loaded->streams, [](const std::weak_ptr<FMOD::Stream>& s) { return s.expired(); });
    auto buffer = std::make_shared<FMOD::StreamBuffer>(format.channels, format.frequency, frames, core_->streamThread());
    const std::string name = SampleLoader::bankText(resource->owningBank());
    const std::string place = resource->placeText();
    stream = std::make_shared<FMOD::Stream>(
        sound, std::move(buffer), core_->streamThread(), [this](FMOD::Sound* done) { releasePool_.add(done); },
        [name, place](FMOD_RESULT result) {
          Vesk::log(LOG_WARNING, "Stream of bank \"%s\" stopped%s: %s\n", name.c_str(), place.c_str(),
                    FMOD_ErrorString(result));
        });
  } catch (const std::bad_alloc&) {
    releasePool_.add(sound);
    return nullptr;
  }
  try {
    // release closes streams through this list, so a stream that cannot be entered in it is not
    // handed out.
    loaded->streams.push_back(stream);
  } catch (const std::bad_alloc&) {
    return nullptr;  // the stream closes, its sound goes to the pool
  }
  return stream;
}

}  // namespace Vesk::SoundBank

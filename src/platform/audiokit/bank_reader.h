// The kit's bank and sample-data loading behind a Studio system. The kit
// queues a read for each bank load and takes the finished reads back in its
// update; it asks for the sample data of events while they have users and
// reads their loading state. Sample data are decoded as they load, so that
// starting a sound never decodes; a stream's are not: each voice of it
// decodes its own as it plays. A reader may do this work on threads of its
// own (started unless the Studio flags hold FMOD_STUDIO_INIT_LOAD_FROM_UPDATE)
// or inside the kit's update; the kit calls it from one thread only.
//
// A bank source (bank_source.h) that is no reader is driven by SourceReader
// (source_reader.h), which reads inside the update.
#pragma once

#include <memory>
#include <string>

#include "platform/audiokit/bank_source.h"
#include "platform/audiokit/decoded_sample.h"
#include "platform/audiokit/studio_types.h"

namespace FMOD {
class Sound;
class Stream;
class System;
}

namespace FMOD::Studio {

class Bank;

struct BankReadResult {
  Bank* bank = nullptr;
  bool unload = false;  // an unload the reader queued behind the bank's load
  FMOD_RESULT result = FMOD_OK;
  BankContents contents;  // a load's contents when result is 0
};

class BankReader {
 public:
  virtual ~BankReader() = default;

  // Called when the system is initialised (or the reader set on a system
  // that is); threads start here. The settings hold every field, defaults
  // included; their key is borrowed for the call. 0 or the failure that ends
  // initialisation.
  virtual FMOD_RESULT start(FMOD::System& core, FMOD_STUDIO_INITFLAGS flags,
                            const FMOD_STUDIO_ADVANCEDSETTINGS& settings) = 0;
  // Finishes every queued read, ends the threads and forgets every bank.
  virtual void stop() = 0;

  // The bank's file at path is read for bank (a handle of the kit).
  virtual FMOD_RESULT queueLoad(Bank* bank, const std::string& path, FMOD_STUDIO_LOAD_BANK_FLAGS flags) = 0;
  // Queues the bank's unload: behind its queued load, or first of all when
  // urgent (no load of it is queued: the kit is unloading it from inside its
  // update). True: the kit unloads the bank when that result comes back.
  // False: nothing is queued and the kit unloads at once.
  virtual bool queueUnload(Bank* bank, bool urgent) = 0;
  // Update-driven work of one update; threaded readers do nothing here.
  virtual void pump() = 0;
  // The oldest finished read, completed; false when none waits.
  virtual bool takeResult(BankReadResult& out) = 0;
  // Reads queued and not yet taken back.
  virtual int pendingLoads() const = 0;
  // The kit has dropped the bank (loaded, failed or never read): what the
  // reader keeps for it goes.
  virtual void unloaded(Bank* bank) = 0;

  // The sample data of an event of a loaded bank, wanted while it has users.
  virtual void addSampleUse(Bank* bank, const EventSpec& event) = 0;
  virtual void dropSampleUse(Bank* bank, const EventSpec& event) = 0;
  // LOADING, LOADED or ERROR while the event has users.
  virtual FMOD_STUDIO_LOADING_STATE sampleState(Bank* bank, const EventSpec& event) = 0;
  // Called once per update, after the bank reads were taken.
  virtual void flushSamples() = 0;
  // The samples of a waveform that events of the bank play, decoded as its
  // sample data loaded; null while it has none (not loaded, or it does not
  // decode). Shared: a voice keeps them for as long as it plays them.
  virtual std::shared_ptr<const FMOD::DecodedSample> waveSample(Bank* bank, const FMOD_GUID& wave) = 0;
  // A new stream of a waveform whose sound is a stream, for one voice: its
  // own sound of the wave, decoded as it plays. Null when the waveform has
  // no sample data loaded, or is no stream (waveSample serves it). Called
  // from the kit's update only; the kit ends its streams before the reader
  // stops, and a bank's unload closes those of its waveforms.
  virtual std::shared_ptr<FMOD::Stream> waveStream(Bank* bank, const FMOD_GUID& wave) {
    (void)bank;
    (void)wave;
    return nullptr;
  }
};

}  // namespace FMOD::Studio

/*
 * Serves bank reads from a source on the calling thread, with no work in the background. Loads and
 * unloads share one queue; pump empties it in order, and takeResult then hands out the results one
 * by one, oldest first. Decoded waveforms sit in a separate table, counted by use, where
 * waveSample only looks them up, so addSampleUse has to come first.
 */
#include "platform/audiokit/studio/source_reader.h"

#include <algorithm>

namespace FMOD::Studio {

void SourceReader::stop() {
  queued_.clear();
  done_.clear();
  decoded_.clear();
}

FMOD_RESULT SourceReader::queueLoad(Bank* bank, const std::string& path, FMOD_STUDIO_LOAD_BANK_FLAGS) {
  queued_.push_back({bank, path, false});
  return FMOD_OK;
}

bool SourceReader::queueUnload(Bank* bank, bool urgent) {
  // An urgent unload overtakes everything still waiting, including an earlier load of the same
  // bank.
  if (urgent) queued_.push_front({bank, {}, true});
  else queued_.push_back({bank, {}, true});
  return true;
}

void SourceReader::pump() {
  while (!queued_.empty()) {
    Queued next = std::move(queued_.front());
    queued_.pop_front();
    BankReadResult result;
    result.bank = next.bank;
    result.unload = next.unload;
    if (!next.unload) result.result = source_ ? source_->readBank(next.path, result.contents) : FMOD_ERR_FILE_NOTFOUND;
    done_.push_back(std::move(result));
  }
}

bool SourceReader::takeResult(BankReadResult& out) {
  if (done_.empty()) return false;
  out = std::move(done_.front());
  done_.pop_front();
  return true;
}

void SourceReader::unloaded(Bank* bank) {
  queued_.erase(std::remove_if(queued_.begin(), queued_.end(), [&](const Queued& q) { return q.bank == bank; }),
                queued_.end());
}

void SourceReader::addSampleUse(Bank*, const EventSpec& event) {
  for (const InstrumentSpec& instrument : event.instruments) {
    for (const FMOD_GUID& wave : instrument.waves) {
      Decoded& decoded = decoded_[wave];
      // A wave listed twice counts twice, which dropSampleUse balances by walking the same lists.
      // A failed decode is not retried while the count stays above zero.
      if (decoded.users++ > 0) continue;
      FMOD::Sound* sound = source_ ? source_->waveSound(wave) : nullptr;
      if (sound) decoded.sample = FMOD::decodeSample(*sound);
    }
  }
}

void SourceReader::dropSampleUse(Bank*, const EventSpec& event) {
  for (const InstrumentSpec& instrument : event.instruments) {
    for (const FMOD_GUID& wave : instrument.waves) {
      auto found = decoded_.find(wave);
      // With two users, the first drop leaves 1 and keeps the entry; the second erases it, though
      // voices sharing the sample keep it alive.
      if (found != decoded_.end() && --found->second.users <= 0) decoded_.erase(found);
    }
  }
}

std::shared_ptr<const FMOD::DecodedSample> SourceReader::waveSample(Bank*, const FMOD_GUID& wave) {
  auto found = decoded_.find(wave);
  return found != decoded_.end() ? found->second.sample : nullptr;
}

FMOD_STUDIO_LOADING_STATE SourceReader::sampleState(Bank*, const EventSpec& event) {
  return event.sampleDataFails ? FMOD_STUDIO_LOADING_STATE_ERROR : FMOD_STUDIO_LOADING_STATE_LOADED;
}

}  // namespace FMOD::Studio

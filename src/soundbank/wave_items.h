// Waveforms: waves whose sample data lie in one of the bank's embedded FSB5
// blocks ("WAV "), and loose waves whose data are separate files ("LWAV").
#pragma once

#include "soundbank/instrument_items.h"
#include "soundbank/model_item.h"

#include <string>

namespace Vesk::SoundBank {

class BankModel;

struct Wave : ModelItem {
  Wave() : ModelItem(kWaveType) {}
  // The bank that read it. Borrowed: the wave lives in that bank's arrays.
  const BankModel* bank = nullptr;
  uint32_t sndhIndex = 0;      // block of the bank's sample-bank index
  uint32_t subSoundIndex = 0;  // sample inside that block
  uint32_t loadingMode = kDefaultLoading;  // from 70
};

struct LooseWave : ModelItem {
  LooseWave() : ModelItem(kLooseWaveType) {}
  std::string fileName;
  uint32_t loadingMode = kDefaultLoading;  // from 70
  uint32_t value = 0;                      // from 99
};

namespace Serialization {
FMOD_RESULT readWave(Wave& wave, RiffReader& reader, const BankModel* bank);
FMOD_RESULT readLooseWave(LooseWave& wave, RiffReader& reader);
FMOD_RESULT writeLooseWave(RiffWriter& writer, const LooseWave& wave);
}  // namespace Serialization

}  // namespace Vesk::SoundBank

// The project of a bank file: the LIST "PROJ" inside the "FEV " form, whose
// children are read in a fixed order, each from the format version that
// introduced it: bank information, the model lists, the sample-bank index,
// the string table, its index and the trailing chunks.
#pragma once

#include "soundbank/bank_model.h"

namespace Vesk::SoundBank::Serialization {

// Reads "PROJ" at the reader's position into bank.
FMOD_RESULT readProject(BankModel& bank, RiffReader& reader);
FMOD_RESULT readBankInfo(BankModel& bank, RiffReader& reader);
// "IBSS", "GBSS", "RBSS", "PRTS" (from 140) and "MBSS".
FMOD_RESULT readBusLists(BankModel& bank, RiffReader& reader);
// "MUIS" to "SLNS", with "CMDS" from 119 and "SLNS" from 129.
FMOD_RESULT readInstrumentLists(BankModel& bank, RiffReader& reader);
// "SUBS" skipped before 60, "LWVS" from 81, "WAVS".
FMOD_RESULT readWaveLists(BankModel& bank, RiffReader& reader);
FMOD_RESULT readSoundDataHeader(BankModel& bank, RiffReader& reader);
FMOD_RESULT readHashChunk(BankModel& bank, RiffReader& reader);
FMOD_RESULT readDelChunk(BankModel& bank, RiffReader& reader);
FMOD_RESULT readMuteChunk(BankModel& bank, RiffReader& reader);
FMOD_RESULT readRefiChunk(BankModel& bank, RiffReader& reader);
FMOD_RESULT readPlatformChunk(BankModel& bank, RiffReader& reader);

}  // namespace Vesk::SoundBank::Serialization

// The list chunks of a bank's project: a LIST whose form names the list, an
// "LCNT" count, then that many items, each read by its kind's reader and
// inserted into the bank model's GUID-sorted array of that kind.
#pragma once

#include "soundbank/bank_model.h"

namespace Vesk::SoundBank::Serialization {

FMOD_RESULT readInputBusList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readGroupBusList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readReturnBusList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readPortList(RiffReader& reader, BankModel& bank);
// Sets the bank's master-bus flag for each master bus whose flags have bit 0.
FMOD_RESULT readMasterBusList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readBuiltinEffectList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readPluginEffectList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readSendEffectList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readSidechainEffectList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readVcaList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readEventList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readTimelineList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readParameterLayoutList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readParameterList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readControllerList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readCurveList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readMappingList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readMultiInstrumentList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readScattererInstrumentList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readProgrammerInstrumentList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readEventInstrumentList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readWaveInstrumentList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readEffectInstrumentList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readCommandInstrumentList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readSilenceInstrumentList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readLooseWaveList(RiffReader& reader, BankModel& bank);
// Every wave keeps the bank, to reach its sample-bank index later.
FMOD_RESULT readWaveList(RiffReader& reader, BankModel& bank);
FMOD_RESULT readSnapshotList(RiffReader& reader, BankModel& bank);
// A modulator whose body type is unknown is skipped.
FMOD_RESULT readModulatorList(RiffReader& reader, BankModel& bank);

}  // namespace Vesk::SoundBank::Serialization

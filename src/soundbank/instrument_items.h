// The eight instrument kinds of a bank: a body chunk of its own per kind,
// then the instrument chunk "INST" common to all and its properties; multi
// and scatterer instruments carry a playlist "PLST" between the two.
#pragma once

#include "soundbank/condition_program.h"
#include "soundbank/model_item.h"
#include "soundbank/properties.h"

#include <list>
#include <string>

namespace Vesk::SoundBank {

// The fields of "INST".
struct InstrumentFields {
  Guid guidA;
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  uint32_t valueC = 0;
  uint32_t flags = 0;  // one byte (bit 0) before version 130
  float floatA = 0.0f;
  float floatB = 0.0f;
  UInt32Pair pair;
  KindValue kindValue;
  Guid guidB;
  float floatC = 0.0f;
  float floatD = 0.0f;
  uint32_t valueD = 0;
  RoutingRecord routing;
  uint32_t valueE = 0;  // from 53
  uint32_t valueF = 0;  // from 71
  uint32_t valueG = 0;  // from 72
  uint32_t valueH = 0;  // from 80
  ConditionProgram condition;  // from 130
};

struct Instrument : ModelItem {
  using ModelItem::ModelItem;
  InstrumentFields instrument;
  PropertyList properties;
};

struct PlaylistEntry {
  Guid guid;
  uint32_t value = 0;
};

struct Playlist {
  uint32_t mode = 0;   // 0 to 4
  uint32_t order = 0;  // 0 to 2
  std::vector<PlaylistEntry> entries;
};

struct MultiInstrument : Instrument {
  MultiInstrument() : Instrument(kMultiInstrumentType) {}
  Playlist playlist;
};

struct ScattererInstrument : Instrument {
  ScattererInstrument() : Instrument(kScattererInstrumentType) {}
  uint32_t scatterA = 0;
  uint32_t scatterB = 0;
  UInt32Pair scatterPair;
  uint32_t scatterC = 0;      // from 57
  float scatterD = 100.0f;    // from 94
  KindValue scatterKind;      // from 133
  Playlist playlist;
};

struct ProgrammerInstrument : Instrument {
  ProgrammerInstrument() : Instrument(kProgrammerInstrumentType) {}
  std::string text;
};

struct EventInstrument : Instrument {
  EventInstrument() : Instrument(kEventInstrumentType) {}
  Guid eventGuid;
  float eventValue = 0.0f;
  std::list<EventInstrumentEntry> entries;
};

// A wave loading mode: compressed sample, decoded sample, stream, or none of
// the three.
enum WaveLoadingMode : uint32_t { kCompressedSample = 0, kDecodedSample = 1, kStream = 2, kDefaultLoading = 3 };

struct WaveInstrument : Instrument {
  WaveInstrument() : Instrument(kWaveInstrumentType) {}
  uint32_t loadingMode = kDefaultLoading;  // files of version 69 and older only
  Guid waveGuid;
};

struct EffectInstrument : Instrument {
  EffectInstrument() : Instrument(kEffectInstrumentType) {}
  Guid effectGuid;
};

struct CommandInstrument : Instrument {
  CommandInstrument() : Instrument(kCommandInstrumentType) {}
  uint32_t commandA = 0;
  Guid commandGuid;
  uint32_t commandB = 0;  // from 128
};

struct SilenceInstrument : Instrument {
  SilenceInstrument() : Instrument(kSilenceInstrumentType) {}
  uint32_t silenceValue = 0;
};

namespace Serialization {
// "INST", then "PRPS".
FMOD_RESULT readInstrumentBody(Instrument& instrument, RiffReader& reader);
FMOD_RESULT readPlaylist(Playlist& playlist, RiffReader& reader);
FMOD_RESULT readMultiInstrument(MultiInstrument& instrument, RiffReader& reader);
FMOD_RESULT readScattererInstrument(ScattererInstrument& instrument, RiffReader& reader);
FMOD_RESULT readProgrammerInstrument(ProgrammerInstrument& instrument, RiffReader& reader);
FMOD_RESULT readEventInstrument(EventInstrument& instrument, RiffReader& reader);
FMOD_RESULT readWaveInstrument(WaveInstrument& instrument, RiffReader& reader);
FMOD_RESULT readEffectInstrument(EffectInstrument& instrument, RiffReader& reader);
FMOD_RESULT readCommandInstrument(CommandInstrument& instrument, RiffReader& reader);
FMOD_RESULT readSilenceInstrument(SilenceInstrument& instrument, RiffReader& reader);

FMOD_RESULT writeInstrumentBody(RiffWriter& writer, const Instrument& instrument);
FMOD_RESULT writePlaylist(RiffWriter& writer, const Playlist& playlist);
FMOD_RESULT writeMultiInstrument(RiffWriter& writer, const MultiInstrument& instrument);
FMOD_RESULT writeScattererInstrument(RiffWriter& writer, const ScattererInstrument& instrument);
FMOD_RESULT writeProgrammerInstrument(RiffWriter& writer, const ProgrammerInstrument& instrument);
FMOD_RESULT writeEventInstrument(RiffWriter& writer, const EventInstrument& instrument);
FMOD_RESULT writeWaveInstrument(RiffWriter& writer, const WaveInstrument& instrument);
FMOD_RESULT writeEffectInstrument(RiffWriter& writer, const EffectInstrument& instrument);
FMOD_RESULT writeCommandInstrument(RiffWriter& writer, const CommandInstrument& instrument);
FMOD_RESULT writeSilenceInstrument(RiffWriter& writer, const SilenceInstrument& instrument);
}  // namespace Serialization

}  // namespace Vesk::SoundBank

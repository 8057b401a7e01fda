// The model that one bank read fills: the bank's identity, one GUID-sorted
// array per model list, the string table and its index, the trailing chunks,
// and what later sample loads need: where the bank's bytes come from (the
// load source) and the index of the FSB5 blocks embedded in the bank file.
// The kit makes one per load call and destroys it with the bank.
#pragma once

#include "platform/audiokit/file.h"
#include "platform/audiokit/sound_types.h"
#include "platform/audiokit/system.h"
#include "soundbank/automation_items.h"
#include "soundbank/bus_and_vca_items.h"
#include "soundbank/effect_items.h"
#include "soundbank/event_item.h"
#include "soundbank/instrument_items.h"
#include "soundbank/snapshot_items.h"
#include "soundbank/string_table.h"
#include "soundbank/string_table_index.h"
#include "soundbank/timeline_item.h"
#include "soundbank/wave_items.h"

#include <memory>
#include <string>
#include <vector>

namespace Vesk::SoundBank {

// Flags of a bank load call that the reader tests; bits 12 and 28 are the
// kit's own.
constexpr uint32_t kLoadDecompressSamples = 0x2;
constexpr uint32_t kLoadDeletionRecords = 1u << 12;
constexpr uint32_t kLoadHashRecords = 1u << 28;

// Bits of the "BNKI" bank flags.
constexpr uint32_t kBankKeepsSampleNames = 0x2;
constexpr uint32_t kBankHasHashBody = 0x4;
constexpr uint32_t kBankHasDeletionBodies = 0x8;

enum class LoadSourceKind : uint32_t { Path = 0, Memory = 1, MemoryPoint = 2, Callbacks = 3 };

struct LoadSource {
  uint32_t kind = 0;  // a LoadSourceKind; other values are refused (28)
  std::string path;
  const uint8_t* memory = nullptr;  // kinds 1 and 2
  int64_t length = 0;
  FMOD::t_FileCallbacks callbacks;  // kind 3; userData as given
  std::vector<uint8_t> userData;    // kind 3: a copy, used in place of callbacks.userData when not empty
  std::string encryptionKey;        // empty: none
};

// The embedded FSB5 blocks of a bank ("SNDH"), with one header-hash slot per
// block that the first sound created from it fills.
struct SoundDataTable {
  std::vector<UInt32Pair> entries;  // {absolute offset, size}
  std::vector<FMOD_GUID> hashSlots;

  FMOD_RESULT read(RiffReader& reader);
  FMOD_RESULT readEntries(RiffReader& reader);
};

struct HashRecord {
  Guid guid;
  uint32_t value = 0;
};

struct KindRecord {
  Guid guid;
  uint16_t kind = 0;
};

class BankModel {
 public:
  BankModel() = default;
  BankModel(const BankModel&) = delete;
  BankModel& operator=(const BankModel&) = delete;

  // Copies the source; a kind-1 block becomes the model's own copy.
  FMOD_RESULT setLoadSource(const LoadSource& source);
  // Opens the bank's bytes as a kit file; open errors pass up.
  FMOD_RESULT openFile(FMOD::System& system, std::unique_ptr<FMOD::File>& out) const;
  // One sub-sound of one embedded FSB5 block. openedFile is the sample
  // loader's shared batch file, or null.
  FMOD_RESULT createFsbSound(FMOD::System& system, const std::shared_ptr<FMOD::File>& openedFile, FMOD_MODE mode,
                             int sndhIndex, int subSoundIndex, uint32_t startMs, FMOD::Sound** out);
  // The first bus of that GUID among the five bus arrays, or null. Borrowed;
  // lives as long as the model.
  const Bus* findBus(const Guid& guid) const;
  // Whether the load options allow the deletion records ("DEL ", "MUTE", "REFI").
  bool loadsDeletionRecords() const { return (loadOptions & kLoadDeletionRecords) != 0; }
  const LoadSource& loadSource() const { return source_; }

  Guid bankGuid;
  ModelArray<Bus> inputBuses, groupBuses, returnBuses, masterBuses, ports;
  ModelArray<BuiltinEffect> builtinEffects;
  ModelArray<PluginEffect> pluginEffects;
  ModelArray<SendEffect> sendEffects;
  ModelArray<SidechainEffect> sidechainEffects;
  ModelArray<Vca> vcas;
  ModelArray<Timeline> timelines;
  ModelArray<EventInstrument> eventInstruments;
  ModelArray<WaveInstrument> waveInstruments;
  ModelArray<EffectInstrument> effectInstruments;
  ModelArray<CommandInstrument> commandInstruments;
  ModelArray<SilenceInstrument> silenceInstruments;
  ModelArray<LooseWave> looseWaves;
  ModelArray<Wave> waves;
  ModelArray<MultiInstrument> multiInstruments;
  ModelArray<ScattererInstrument> scattererInstruments;
  ModelArray<ProgrammerInstrument> programmerInstruments;
  ModelArray<Controller> controllers;
  ModelArray<Modulator> modulators;
  ModelArray<Event> events;
  ModelArray<Parameter> parameters;
  ModelArray<ParameterLayout> parameterLayouts;
  ModelArray<Curve> curves;
  ModelArray<Mapping> mappings;
  ModelArray<Snapshot> snapshots;

  Guid bankGuidCopy;
  uint8_t storedValue[8] = {};
  uint32_t formatVersion = 0;
  uint32_t bankFlags = 0;
  SoundDataTable sampleBanks;
  std::vector<HashRecord> hashes;
  std::vector<KindRecord> deletions;
  std::vector<Guid> mutedFirst, mutedSecond;
  std::vector<KindRecord> references;
  std::unique_ptr<StringTable> strings;           // null when "STDT" was empty
  std::unique_ptr<StringTableIndex> stringIndex;  // null when "STBL" was empty or absent
  void* runtimeBank = nullptr;  // the kit's own bank object
  uint32_t loadOptions = 0;
  uint32_t storedWord = 0;
  uint8_t masterBusFlag = 0;
  std::unique_ptr<Guid> platformGuid;  // null when "PLAT" was empty or absent

 private:
  LoadSource source_;
  std::vector<uint8_t> ownedMemory_;
};

// The kit sound of a wave ("WAV ") or loose wave ("LWAV"). bankFile is the
// sample loader's shared batch file or null; start is in PCM samples at 48 kHz.
FMOD_RESULT createSampleSound(FMOD::System& system, const Wave& wave, const std::shared_ptr<FMOD::File>& bankFile,
                              uint32_t start, bool nonBlocking, FMOD::Sound** out);
// path is the loose file's path as the kit resolved it.
FMOD_RESULT createSampleSound(FMOD::System& system, const LooseWave& wave, const std::string& path, uint32_t start,
                              bool nonBlocking, FMOD::Sound** out);
// The path of a loose wave's file: its name under the folder of a bank loaded
// from a path (else the name as given); an empty name stays empty. 31 for an
// absolute name or one with a ".." part: bank data never reach outside the
// bank's folder.
FMOD_RESULT resolveLooseWavePath(const LoadSource& bank, const std::string& name, std::string& out);
// The creation mode of an embedded wave's sound: its loading mode, tags
// ignored, looping, decompressed when the bank was loaded so, and without
// sample names unless the bank keeps them.
FMOD_MODE embeddedSoundMode(const Wave& wave, bool nonBlocking);
// The creation mode of a wave's loading mode (0 compressed sample, 1 sample,
// 2 stream, other values none of the three).
FMOD_MODE loadingModeFlags(uint32_t loadingMode, bool nonBlocking);

}  // namespace Vesk::SoundBank

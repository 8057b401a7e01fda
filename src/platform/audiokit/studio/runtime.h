// The state behind one Studio system (private to the kit): the tables of
// banks, events, instances, buses and VCAs, the load and callback queues, the
// core settings and the listeners. The public handle classes find their
// runtime through Runtime::of and their record through its tables.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audiokit/bank_reader.h"
#include "platform/audiokit/bank_source.h"
#include "platform/audiokit/studio/bank.h"
#include "platform/audiokit/studio/bus.h"
#include "platform/audiokit/studio/event_description.h"
#include "platform/audiokit/studio/event_instance.h"
#include "platform/audiokit/studio/handle_table.h"
#include "platform/audiokit/studio/mixer.h"
#include "platform/audiokit/studio/studio_system.h"
#include "platform/audiokit/studio/timeline.h"
#include "platform/audiokit/stream.h"
#include "platform/audiokit/system.h"

namespace FMOD::Studio::Kit {

struct BankRecord {
  std::string path;
  FMOD_STUDIO_LOADING_STATE loadingState = FMOD_STUDIO_LOADING_STATE_LOADING;
  FMOD_RESULT loadResult = FMOD_OK;
  BankContents contents;  // its events moved into definitions
  // The bank's own event definitions; they live as long as the bank, or as a
  // description that plays one of them.
  std::vector<std::shared_ptr<const EventSpec>> definitions;
  std::vector<EventDescription*> events;  // the descriptions it lists, maybe with other banks
  std::vector<Bus*> buses;
  std::vector<VCA*> vcas;
  std::unordered_map<std::string, FMOD_GUID> idsByLowerPath;
  std::map<FMOD_GUID, std::string> pathsById;
  bool sampleDataWanted = false;
  bool unloadQueued = false;  // its unload waits behind its queued load
};

struct DescriptionRecord {
  // The bank whose sample data it plays: that of its definition, or another
  // bank that lists it once that one has gone.
  Bank* bank = nullptr;
  std::shared_ptr<const EventSpec> definition;
  std::vector<BeatSection> beatSections;
  int listings = 0;  // banks that list it
  int sampleUses = 0;
  bool ownSampleLoad = false;
  FMOD_STUDIO_LOADING_STATE sampleState = FMOD_STUDIO_LOADING_STATE_UNLOADED;
  int instanceCount = 0;
};

struct ParameterValue {
  float target = 0.0f;
  float current = 0.0f;
};

// What the voices of an instance know of one instrument of its event.
struct InstrumentPlay {
  bool sounding = false;  // a voice plays it
  // A one-shot that has played out: it starts again only when the cursor
  // enters it anew (or loops).
  bool playedOut = false;
  uint64_t lap = 0;  // the timeline's lap when it was last looked at
};

struct InstanceRecord {
  EventDescription* description = nullptr;
  uint32_t serial = 0;
  FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
  bool restarting = false;
  uint64_t starts = 0;  // start() calls: the voices of an earlier start end
  TimelineCursor timeline;
  double fadeElapsedMs = 0.0;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool paused = false;
  FMOD_3D_ATTRIBUTES attributes;
  std::vector<ParameterValue> parameters;  // in the description's order
  FMOD_STUDIO_EVENT_CALLBACK callback = nullptr;
  FMOD_STUDIO_EVENT_CALLBACK_TYPE callbackMask = 0;
  // Per instrument: the playlist entries still to play in this round (a
  // sequential or shuffled playlist), taken from the back.
  std::vector<std::vector<uint32_t>> playlists;
  uint32_t randomState = 0;  // picks shuffled and random entries
  std::vector<InstrumentPlay> plays;  // per instrument, while it sounds
};

struct MixerRecord {
  FMOD_GUID id;
  bool master = false;
  float volume = 1.0f;
  int listings = 0;  // banks that list it
};

struct Listener {
  FMOD_3D_ATTRIBUTES attributes;
  std::optional<FMOD_VECTOR> attenuationPosition;
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime whose table holds the handle, or null.
  static Runtime* of(const Bank* handle);
  static Runtime* of(const EventDescription* handle);
  static Runtime* of(const EventInstance* handle);
  static Runtime* of(const Bus* handle);
  static Runtime* of(const VCA* handle);
  static Runtime* of(const FMOD::System* core);
  static Runtime* of(const Studio::System* studio);
  static const std::vector<Runtime*>& all();

  // Records of live handles, or null (stale, foreign, null).
  static BankRecord* find(const Bank* handle);
  static DescriptionRecord* find(const EventDescription* handle);
  static InstanceRecord* find(const EventInstance* handle);
  static MixerRecord* find(const Bus* handle);
  static MixerRecord* find(const VCA* handle);

  // Banks. The reader is the source's own, or a SourceReader over it; it
  // starts (its threads with it) with the system, or at once when the system
  // runs already.
  void setSource(BankSource* source);
  // Takes the fields given (not 0); the reader gets them when it starts.
  void setAdvancedSettings(const FMOD_STUDIO_ADVANCEDSETTINGS& settings);
  FMOD_RESULT startReader();
  FMOD_RESULT loadBank(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS flags, Bank** bank);
  // At once, or behind the bank's queued load.
  void unloadBank(Bank* bank);
  void requestBankSampleData(Bank* bank);
  void releaseBankSampleData(Bank* bank);

  // Lookups over the loaded banks.
  std::optional<FMOD_GUID> idOfPath(const char* pathOrId) const;
  const std::string* pathOfId(const FMOD_GUID& id) const;
  EventDescription* eventById(const FMOD_GUID& id) const;
  Bus* busById(const FMOD_GUID& id) const;
  VCA* vcaById(const FMOD_GUID& id) const;

  // Sample data and instances.
  void addSampleUse(DescriptionRecord& description);
  void dropSampleUse(DescriptionRecord& description);
  FMOD_RESULT createInstance(EventDescription* description, EventInstance** instance);
  void destroyInstance(EventInstance* instance);
  void queueCallback(EventInstance* instance, FMOD_STUDIO_EVENT_CALLBACK_TYPE type);

  FMOD_RESULT update();
  bool isDelivering() const { return delivering_; }
  // Where the mix goes (borrowed); set before initialisation. Without an
  // output nothing is mixed.
  void setMixOutput(FMOD::MixOutput* output) { output_ = output; }
  FMOD_RESULT startMixer();
  // Time counts from here on.
  void setClock(std::function<double()> secondsNow);

  // Labels for the call recording.
  std::string label(const Bank* handle) const;
  std::string label(const EventDescription* handle) const;
  std::string label(const EventInstance* handle) const;
  std::string label(const Bus* handle) const;
  std::string label(const VCA* handle) const;

  // Bytes the records of this runtime take, and the most that all runtimes
  // together have taken so far (updated by noteMemory after every growth).
  int64_t bytesInUse() const;
  static void noteMemory();
  static int64_t highestBytesInUse();

  Studio::System studio;
  FMOD::System core;

  bool initialized = false;
  FMOD_STUDIO_INITFLAGS studioFlags = 0;
  int listenerCount() const { return core.numListeners_; }
  std::array<Listener, FMOD::System::maxListeners> listeners;

  // Capacities and generation spans. Instances come and go all the time, so
  // theirs is the widest span: a kept instance handle stays refused through
  // 1024 reuses of its slot.
  static constexpr uint32_t maxBanks = 256;
  static constexpr uint32_t maxEvents = 4096;
  static constexpr uint32_t maxInstances = 1024;
  static constexpr uint32_t maxBuses = 1024;
  static constexpr uint32_t maxVcas = 256;

  HandleTable<Bank, BankRecord> banks{maxBanks, 64};
  HandleTable<EventDescription, DescriptionRecord> descriptions{maxEvents, 16};
  HandleTable<EventInstance, InstanceRecord> instances{maxInstances, 1024};
  HandleTable<Bus, MixerRecord> buses{maxBuses, 16};
  HandleTable<VCA, MixerRecord> vcas{maxVcas, 16};

 private:
  struct PendingCallback {
    EventInstance* instance = nullptr;
    FMOD_STUDIO_EVENT_CALLBACK_TYPE type = 0;
    TimelineEvent timelineEvent;
  };

  // Takes every finished read: merges loads, carries out queued unloads.
  void takeBankResults();
  FMOD_RESULT merge(Bank* bank, BankContents contents);
  // Lists the event for the bank: a new description, or the loaded one of
  // its GUID, kept or given the new definition as their images decide.
  void listEvent(Bank* bank, BankRecord& record, std::shared_ptr<const EventSpec> definition);
  void replaceDefinition(EventDescription* handle, DescriptionRecord& description, Bank* bank,
                         std::shared_ptr<const EventSpec> definition);
  // The description plays the sample data of another bank from here on.
  void moveSampleBank(DescriptionRecord& description, Bank* bank, const EventSpec& before);
  // A loaded bank other than bank that lists the event, or null.
  Bank* otherListerOf(const EventDescription* event, const Bank* bank) const;
  void dropBank(Bank* bank);

  void advanceInstances(double elapsedMs);
  void deliverCallbacks();
  double takeElapsedMs();

  // One voice of an instrument that an instance's timeline cursor is in.
  struct Voice {
    uint64_t id = 0;
    EventInstance* instance = nullptr;
    size_t instrument = 0;
    std::shared_ptr<const FMOD::DecodedSample> sample;  // null: silent, unless it streams
    std::shared_ptr<FMOD::Stream> stream;
    // Its wave's frames (as the stream's header claims them) and rate.
    uint32_t frames = 0;
    int rate = 0;
    uint64_t lap = 0;  // the timeline's lap when last seen
    uint64_t start = 0;  // the instance's start it sounds for
    double framesPlayed = 0.0;  // sample frames, as far as the clock tells
    // Handed out once its instance's fade-out had ended: the mixer has the
    // whole fade.
    bool fadeHandedOut = false;
  };
  // A stream goes with its buffer: its decoding ends once the mixer is done
  // with it, so that a voice fading out reads the same frames on any machine.
  struct RetiredSample {
    uint64_t serial = 0;  // the first snapshot without it
    std::shared_ptr<const FMOD::DecodedSample> sample;
    std::shared_ptr<FMOD::Stream> stream;
  };
  // A voice whose instance's fade-out has ended is handed out once more, so
  // that the mixer draws its fade to silence, also when the stop and the
  // fade's end fall in one update.
  enum class VoiceFate { playsOn, fadesOut, ends, playedOut };

  // Ends and starts voices as the instances' cursors and states say, then
  // hands the mixer their snapshot and, clock-driven, the frames of elapsedMs.
  void mixVoices(double elapsedMs);
  VoiceFate fateOf(const Voice& voice, const InstanceRecord& instance) const;
  void startVoices(EventInstance* handle, InstanceRecord& instance, const DescriptionRecord& event);
  // The gains an instance gives each of its voices as this update's frames
  // begin: its volume, buses, VCAs and place; and its fade-out, fadeFrames
  // long and fadedFrames into it (see VoiceParams).
  struct InstanceGains {
    float left = 0.0f, right = 0.0f;
    int fadeFrames = 0;
    int fadedFrames = 0;
  };
  InstanceGains instanceGains(const InstanceRecord& instance, const EventSpec& event, double elapsedMs) const;
  VoiceParams paramsOf(const Voice& voice, const InstanceRecord& instance, const EventSpec& event,
                       const InstanceGains& gains) const;
  uint32_t nextEntry(InstanceRecord& instance, size_t index, const InstrumentSpec& instrument);
  // Samples the mixer has let go of leave.
  void dropReleasedSamples();
  // The streams of the voices stop decoding, before their reader stops.
  void closeStreams();
  // The gain of the buses from bus up to the master, VCAs included.
  float busGain(FMOD_GUID bus) const;
  float vcaGain(const FMOD_GUID& bus) const;
  const BusSpec* busSpec(const FMOD_GUID& id) const;
  // Left and right gains of a 3-D event from the first listener.
  std::pair<float, float> spatialGains(const InstanceRecord& instance, const EventSpec& event) const;

  std::vector<Bank*> loadOrder_;  // loaded banks, oldest first
  int idleResourcePoolSize_ = 262144;  // the kit's default budget
  std::string encryptionKey_;
  std::unique_ptr<BankReader> ownReader_;
  BankReader* reader_ = nullptr;
  bool readerStarted_ = false;
  std::map<FMOD_GUID, EventDescription*> eventsById_;
  std::map<FMOD_GUID, Bus*> busesById_;
  std::map<FMOD_GUID, VCA*> vcasById_;
  std::deque<PendingCallback> callbacks_;
  bool delivering_ = false;
  std::function<double()> clock_;
  double lastClock_ = 0.0;
  uint32_t nextSerial_ = 1;

  FMOD::MixOutput* output_ = nullptr;
  Mixer mixer_;
  std::vector<Voice> voices_;  // ascending ids
  std::vector<VoiceParams> voiceParams_;
  std::vector<RetiredSample> retired_;
  uint64_t nextVoiceId_ = 1;
  double mixedMs_ = 0.0;
  int64_t mixedFrames_ = 0;
};

// Copies a path for a getPath call (see EventDescription::getPath).
FMOD_RESULT copyPath(const std::string& path, char* out, int size, int* retrieved);

// Lower-cases ASCII letters only.
std::string lowerAscii(std::string_view text);

}  // namespace FMOD::Studio::Kit

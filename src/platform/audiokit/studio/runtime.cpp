/*
 * Keeps the state of each live Studio runtime: tables of banks, event descriptions, instances,
 * buses and VCAs, all reached by handle. A bank load is queued on the reader, and its result is
 * merged into the tables, where several banks may list the same event or mixer object and a
 * listing count decides when it goes. Sample uses are counted per description, and the reader
 * hears of the first and the last. The update runs in a fixed order: take reader results, refresh
 * sample states, advance the instances, mix, then deliver the queued callbacks.
 */
#include "platform/audiokit/studio/runtime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/audiokit/studio/guid.h"
#include "platform/audiokit/studio/source_reader.h"

namespace FMOD::Studio::Kit {

namespace {

// The most timeline time one update runs, so that a stalled caller does not
// get a flood of beats when it comes back.
constexpr double maxStepMs = 1000.0;
// Counts the terminating zero: loadBank refuses a length of 512, so the longest accepted name has
// 511 characters.
constexpr size_t maxPathLength = 512;

// High-water mark over all runtimes of the process together; noteMemory raises it and nothing here
// lowers it.
int64_t highestBytes = 0;

// Never destroyed: a runtime may be released by a static destructor while the
// process exits (a script's os.exit), after this list would be gone.
std::vector<Runtime*>& liveRuntimes() {
  static auto* runtimes = new std::vector<Runtime*>();
  return *runtimes;
}

// Asks each live runtime's table in turn whether it owns the handle, so a handle alone is enough
// to find its runtime. The cost grows with the number of live runtimes.
template <typename Handle, typename Table>
Runtime* findOwner(const Handle* handle, Table Runtime::*table) {
  if (!handle) return nullptr;
  for (Runtime* runtime : liveRuntimes()) {
    if ((runtime->*table).owns(handle)) return runtime;
  }
  return nullptr;
}

// Runs of '/' count as one, as the file system reads them.
std::string normalisePath(const char* path) {
  // Repeats are dropped as the text is copied, so "a//b///c" becomes "a/b/c". A single trailing
  // slash stays.
  std::string out;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' && !out.empty() && out.back() == '/') continue;
    out += *p;
  }
  return out;
}

void removeFrom(std::vector<Bank*>& banks, Bank* bank) {
  banks.erase(std::remove(banks.begin(), banks.end(), bank), banks.end());
}

}  // namespace

// Changes A to Z only and leaves other bytes as they are, so the result does not depend on the
// locale and UTF-8 sequences survive. merge and idOfPath must both use it, or stored and looked-up
// paths would not match.
std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Copies as much as fits, always terminated, and reports the full size including the zero. For
// "bus:/" the size needed is 6: with room for 4 the caller gets "bus" and FMOD_ERR_TRUNCATED. A
// null buffer is a plain size query and succeeds, while a real buffer of size 0 is left untouched
// and counts as truncated.
FMOD_RESULT copyPath(const std::string& path, char* out, int size, int* retrieved) {
  if (size < 0) return FMOD_ERR_INVALID_PARAM;
  const size_t needed = path.size() + 1;
  if (retrieved) *retrieved = static_cast<int>(needed);
  if (!out || size == 0) return out ? FMOD_ERR_TRUNCATED : FMOD_OK;
  const size_t room = static_cast<size_t>(size);
  const size_t copied = std::min(path.size(), room - 1);
  std::memcpy(out, path.data(), copied);
  out[copied] = '\0';
  return copied < path.size() ? FMOD_ERR_TRUNCATED : FMOD_OK;
}

Runtime::Runtime() : studio(*this) {
  // Must come before noteMemory, which sums over the live list and would otherwise miss this
  // runtime.
  liveRuntimes().push_back(this);
  setSource(nullptr);
  noteMemory();
}

Runtime::~Runtime() {
  // Mixing and streams stop before the reader does, and the runtime leaves the live list last, so
  // handle lookups still find it during the teardown.
  mixer_.stop();
  closeStreams();
  // The reader's threads end and its sounds go while the core system lives.
  if (readerStarted_) reader_->stop();
  std::vector<Runtime*>& runtimes = liveRuntimes();
  runtimes.erase(std::remove(runtimes.begin(), runtimes.end(), this), runtimes.end());
}

const std::vector<Runtime*>& Runtime::all() { return liveRuntimes(); }

Runtime* Runtime::of(const Bank* handle) { return findOwner(handle, &Runtime::banks); }
Runtime* Runtime::of(const EventDescription* handle) { return findOwner(handle, &Runtime::descriptions); }
Runtime* Runtime::of(const EventInstance* handle) { return findOwner(handle, &Runtime::instances); }
Runtime* Runtime::of(const Bus* handle) { return findOwner(handle, &Runtime::buses); }
Runtime* Runtime::of(const VCA* handle) { return findOwner(handle, &Runtime::vcas); }

// The core and studio systems are members of the runtime, so comparing addresses is enough to find
// the owner.
Runtime* Runtime::of(const FMOD::System* core) {
  for (Runtime* runtime : liveRuntimes()) {
    if (&runtime->core == core) return runtime;
  }
  return nullptr;
}

Runtime* Runtime::of(const Studio::System* studio) {
  for (Runtime* runtime : liveRuntimes()) {
    if (&runtime->studio == studio) return runtime;
  }
  return nullptr;
}

// The static finds go from handle to runtime to record, and give null when no live runtime owns
// the handle. Callers that already have the runtime use its tables directly.
BankRecord* Runtime::find(const Bank* handle) {
  Runtime* runtime = of(handle);
  return runtime ? runtime->banks.find(handle) : nullptr;
}
DescriptionRecord* Runtime::find(const EventDescription* handle) {
  Runtime* runtime = of(handle);
  return runtime ? runtime->descriptions.find(handle) : nullptr;
}
InstanceRecord* Runtime::find(const EventInstance* handle) {
  Runtime* runtime = of(handle);
  return runtime ? runtime->instances.find(handle) : nullptr;
}
MixerRecord* Runtime::find(const Bus* handle) {
  Runtime* runtime = of(handle);
  return runtime ? runtime->buses.find(handle) : nullptr;
}
MixerRecord* Runtime::find(const VCA* handle) {
  Runtime* runtime = of(handle);
  return runtime ? runtime->vcas.find(handle) : nullptr;
}

// ---- banks

void Runtime::setSource(BankSource* source) {
  closeStreams();
  if (reader_ && readerStarted_) reader_->stop();
  readerStarted_ = false;
  ownReader_.reset();
  reader_ = source ? source->reader() : nullptr;
  if (!reader_) {
    ownReader_ = std::make_unique<SourceReader>(source);
    reader_ = ownReader_.get();
  }
  if (initialized) startReader();
}

void Runtime::setAdvancedSettings(const FMOD_STUDIO_ADVANCEDSETTINGS& settings) {
  // A zero size or a null key leaves the earlier value in place. The values reach the reader when
  // startReader next runs, so a reader already started does not see the change.
  if (settings.idleresourcepoolsize != 0) idleResourcePoolSize_ = settings.idleresourcepoolsize;
  if (settings.encryptionkey) encryptionKey_ = settings.encryptionkey;
}

// Calling it again after a success does nothing. After a failure readerStarted_ stays false, so a
// later call tries again and loadBank refuses with FMOD_ERR_INTERNAL meanwhile.
FMOD_RESULT Runtime::startReader() {
  if (readerStarted_) return FMOD_OK;
  FMOD_STUDIO_ADVANCEDSETTINGS settings;
  settings.idleresourcepoolsize = idleResourcePoolSize_;
  settings.encryptionkey = encryptionKey_.empty() ? nullptr : encryptionKey_.c_str();
  const FMOD_RESULT started = reader_->start(core, studioFlags, settings);
  readerStarted_ = started == FMOD_OK;
  return started;
}

// The handle is made before anything is read, because the reader's results are matched to records
// by handle. A nonblocking load returns once the read is queued, and its outcome shows up later in
// the record's loading state. A blocking load removes the handle again on failure, and the
// caller's pointer stays null.
FMOD_RESULT Runtime::loadBank(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS flags, Bank** bank) {
  if (bank) *bank = nullptr;
  if (!initialized) return FMOD_ERR_STUDIO_UNINITIALIZED;
  if (!filename || std::strlen(filename) >= maxPathLength) return FMOD_ERR_INVALID_PARAM;
  // A path loaded already is read again: its merge refuses the bank's GUID.
  const std::string path = normalisePath(filename);
  BankRecord record;
  record.path = path;
  Bank* handle = banks.add(std::move(record));
  if (!handle) return FMOD_ERR_MEMORY;
  if (!readerStarted_) {
    banks.remove(handle);
    return FMOD_ERR_INTERNAL;
  }
  if (FMOD_RESULT queued = reader_->queueLoad(handle, path, flags); queued != FMOD_OK) {
    banks.remove(handle);
    return queued;
  }
  if (flags & FMOD_STUDIO_LOAD_BANK_NONBLOCKING) {
    if (bank) *bank = handle;
    return FMOD_OK;
  }
  // Blocking: the kit's own processing runs until every queued read is back.
  for (;;) {
    // The results of other queued banks are merged here as well, so a blocking load also completes
    // the nonblocking ones queued before it.
    reader_->pump();
    takeBankResults();
    if (reader_->pendingLoads() == 0) break;
    std::this_thread::sleep_for(std::chrono::microseconds(1));
  }
  // Looked up afresh, since an unload result taken in the loop may have dropped the bank.
  const BankRecord* loaded = banks.find(handle);
  const FMOD_RESULT result = loaded ? loaded->loadResult : FMOD_ERR_INTERNAL;
  if (result != FMOD_OK) {
    dropBank(handle);
    return result;
  }
  if (bank) *bank = handle;
  return FMOD_OK;
}

// Applies finished reads and unloads in the order the reader hands them over. A result whose bank
// has gone from the table is skipped.
void Runtime::takeBankResults() {
  BankReadResult result;
  while (reader_->takeResult(result)) {
    if (result.unload) {
      dropBank(result.bank);
      continue;
    }
    BankRecord* record = banks.find(result.bank);
    if (!record) continue;
    const FMOD_RESULT merged = result.result == FMOD_OK ? merge(result.bank, std::move(result.contents)) : result.result;
    if (merged != FMOD_OK) {
      record->loadingState = FMOD_STUDIO_LOADING_STATE_ERROR;
      record->loadResult = merged;
      record->contents = {};
      // The handle stays until it is unloaded; what the reader merged of the
      // bank goes now, unless an unload queued behind the load still comes.
      if (!record->unloadQueued) reader_->unloaded(result.bank);
    }
  }
}

// Runs in two stages: all refusals come first, before the record or the tables change, so a
// refused bank leaves nothing half listed. loadOrder_ holds just the banks that got through here
// and are not yet dropped, which is why its entries are looked up without a null check.
FMOD_RESULT Runtime::merge(Bank* bank, BankContents contents) {
  BankRecord& record = *banks.find(bank);
  // Only a repeated bank is refused; a repeated event follows its image.
  for (Bank* other : loadOrder_) {
    if (banks.find(other)->contents.id == contents.id) return FMOD_ERR_EVENT_ALREADY_LOADED;
  }
  // Only ids not yet known take a new slot. With 10 descriptions present, a bank of 5 events of
  // which 2 are known needs room for 13.
  size_t newEvents = 0, newBuses = 0, newVcas = 0;
  for (const EventSpec& event : contents.events) newEvents += eventsById_.count(event.id) == 0 ? 1 : 0;
  for (const BusSpec& bus : contents.buses) newBuses += busesById_.count(bus.id) == 0 ? 1 : 0;
  for (const VcaSpec& vca : contents.vcas) newVcas += vcasById_.count(vca.id) == 0 ? 1 : 0;
  if (descriptions.count() + newEvents > maxEvents || buses.count() + newBuses > maxBuses ||
      vcas.count() + newVcas > maxVcas) {
    return FMOD_ERR_MEMORY;
  }

  record.contents = std::move(contents);
  for (EventSpec& event : record.contents.events) {
    // Definitions are shared because a description may go on using one after the bank that brought
    // it is dropped. The moved-from events are cleared below.
    record.definitions.push_back(std::make_shared<const EventSpec>(std::move(event)));
    listEvent(bank, record, record.definitions.back());
  }
  record.contents.events.clear();
  // Finds or creates the mixer object for an id, then counts one listing and notes the handle in
  // the bank. dropBank takes back exactly one listing for each noted handle, so the two must stay
  // in step.
  auto list = [](auto& table, auto& byId, const FMOD_GUID& id, bool master, auto& listed) {
    auto found = byId.find(id);
    auto* handle = found != byId.end() ? found->second : nullptr;
    if (!handle) {
      MixerRecord mixer;
      mixer.id = id;
      mixer.master = master;
      handle = table.add(std::move(mixer));
      byId[id] = handle;
    }
    ++table.find(handle)->listings;
    listed.push_back(handle);
  };
  for (const BusSpec& bus : record.contents.buses) list(buses, busesById_, bus.id, bus.master, record.buses);
  for (const VcaSpec& vca : record.contents.vcas) list(vcas, vcasById_, vca.id, false, record.vcas);
  for (const PathEntry& entry : record.contents.paths) {
    record.idsByLowerPath.emplace(lowerAscii(entry.path), entry.id);
    record.pathsById.emplace(entry.id, entry.path);
  }
  record.loadingState = FMOD_STUDIO_LOADING_STATE_LOADED;
  record.loadResult = FMOD_OK;
  loadOrder_.push_back(bank);
  // Sample data may have been requested while the bank was still loading and its event list empty;
  // the uses are added now that the events are known.
  if (record.sampleDataWanted) {
    for (EventDescription* event : record.events) addSampleUse(*descriptions.find(event));
  }
  noteMemory();
  return FMOD_OK;
}

// Lists an event for a bank. The first listing creates the description; a later one shares it and
// replaces the definition only if the image differs, so the most recently merged image is the one
// in force.
void Runtime::listEvent(Bank* bank, BankRecord& record, std::shared_ptr<const EventSpec> definition) {
  auto found = eventsById_.find(definition->id);
  if (found == eventsById_.end()) {
    DescriptionRecord description;
    description.bank = bank;
    description.beatSections = makeBeatSections(*definition);
    description.listings = 1;
    // Copied out first, because the definition is moved away before the id is needed as the map
    // key.
    const FMOD_GUID id = definition->id;
    description.definition = std::move(definition);
    EventDescription* handle = descriptions.add(std::move(description));
    record.events.push_back(handle);
    eventsById_[id] = handle;
    return;
  }
  EventDescription* handle = found->second;
  DescriptionRecord& description = *descriptions.find(handle);
  ++description.listings;
  record.events.push_back(handle);
  if (definition->image != description.definition->image) {
    replaceDefinition(handle, description, bank, std::move(definition));
  }
}

// Swaps in a new definition while the handle and the live instances stay. The old definition is
// held in a local until the end: its parameter ids and its sample use are still needed.
void Runtime::replaceDefinition(EventDescription* handle, DescriptionRecord& description, Bank* bank,
                                std::shared_ptr<const EventSpec> definition) {
  const std::shared_ptr<const EventSpec> before = std::exchange(description.definition, std::move(definition));
  const EventSpec& now = *description.definition;
  description.beatSections = makeBeatSections(now);
  moveSampleBank(description, bank, *before);
  // Live instances play on: parameter values carry over by parameter id.
  instances.forEach([&](EventInstance*, InstanceRecord& instance) {
    if (instance.description != handle) return;
    // Rebuilt in the order of the new definition, because advanceInstances pairs values and
    // parameter specs by index. A parameter new to the event starts at its default, and a carried
    // value is clamped: 8 becomes 5 if the new range is 0 to 5.
    std::vector<ParameterValue> values;
    for (const ParameterSpec& parameter : now.parameters) {
      ParameterValue value{parameter.defaultValue, parameter.defaultValue};
      for (size_t i = 0; i < before->parameters.size() && i < instance.parameters.size(); ++i) {
        if (!(before->parameters[i].id == parameter.id)) continue;
        value.target = std::min(std::max(instance.parameters[i].target, parameter.minimum), parameter.maximum);
        value.current = std::min(std::max(instance.parameters[i].current, parameter.minimum), parameter.maximum);
      }
      values.push_back(value);
    }
    instance.parameters = std::move(values);
  });
}

// Hands the description's sample use over to another bank. The reader holds one use per
// description, whatever sampleUses counts, so one add and one drop are enough. The drop must name
// the old bank and the old definition, as the use was added under them.
void Runtime::moveSampleBank(DescriptionRecord& description, Bank* bank, const EventSpec& before) {
  Bank* previous = std::exchange(description.bank, bank);
  if (description.sampleUses == 0) return;
  reader_->addSampleUse(bank, *description.definition);
  reader_->dropSampleUse(previous, before);
  description.sampleState = FMOD_STUDIO_LOADING_STATE_LOADING;
}

// Searches in load order, so the bank loaded longest ago takes over. The bank being dropped must
// be skipped, since it is still in loadOrder_ at that point.
Bank* Runtime::otherListerOf(const EventDescription* event, const Bank* bank) const {
  for (Bank* other : loadOrder_) {
    if (other == bank) continue;
    const std::vector<EventDescription*>& listed = banks.find(other)->events;
    if (std::find(listed.begin(), listed.end(), event) != listed.end()) return other;
  }
  return nullptr;
}

void Runtime::unloadBank(Bank* bank) {
  BankRecord* record = banks.find(bank);
  if (!record) return;
  // A repeated unload is ignored while the first still waits in the queue.
  if (record->unloadQueued) return;
  // A bank still loading is unloaded behind its load; one unloaded from
  // inside the update's callbacks goes through the queue too, first of all.
  const bool loadQueued = record->loadingState == FMOD_STUDIO_LOADING_STATE_LOADING;
  // The second argument asks for the front of the queue when the bank is loaded, and for a place
  // behind its load when it is not. If the reader does not take the request, the bank is dropped
  // right here.
  if ((loadQueued || delivering_) && reader_->queueUnload(bank, !loadQueued)) {
    record->unloadQueued = true;
    return;
  }
  dropBank(bank);
}

// Removes the bank and whatever no other bank lists. An event still listed elsewhere keeps its
// handle, instances and definition; one losing its last listing takes its instances with it.
void Runtime::dropBank(Bank* bank) {
  BankRecord* record = banks.find(bank);
  if (!record) return;
  for (EventDescription* event : record->events) {
    DescriptionRecord& description = *descriptions.find(event);
    if (--description.listings > 0) {
      // Another bank lists it: it stays, without this bank's uses.
      if (record->sampleDataWanted) dropSampleUse(description);
      if (description.bank == bank) {
        if (Bank* other = otherListerOf(event, bank)) moveSampleBank(description, other, *description.definition);
      }
      continue;
    }
    // Collected first and destroyed afterwards, so that the instance table is not changed while
    // forEach walks it.
    std::vector<EventInstance*> doomed;
    instances.forEach([&](EventInstance* handle, InstanceRecord& instance) {
      if (instance.description == event) doomed.push_back(handle);
    });
    for (EventInstance* handle : doomed) destroyInstance(handle);
    // With the instances gone, uses left over come from the bank's own sample data request, and
    // the reader has to be told before the record disappears.
    if (description.sampleUses > 0) reader_->dropSampleUse(description.bank, *description.definition);
    // The id is read from the record, so the map entry must go before the description is removed.
    eventsById_.erase(description.definition->id);
    descriptions.remove(event);
  }
  auto unlist = [](auto& table, auto& byId, auto& listed) {
    for (auto* handle : listed) {
      MixerRecord* mixer = table.find(handle);
      if (mixer && --mixer->listings == 0) {
        byId.erase(mixer->id);
        table.remove(handle);
      }
    }
  };
  unlist(buses, busesById_, record->buses);
  unlist(vcas, vcasById_, record->vcas);
  removeFrom(loadOrder_, bank);
  reader_->unloaded(bank);
  banks.remove(bank);
}

// A bank counts as one use of each event it lists, however often it is asked. The flag remembers
// the request for merge, dropBank and the release. The handle must be live, as it is not checked.
void Runtime::requestBankSampleData(Bank* bank) {
  BankRecord& record = *banks.find(bank);
  if (record.sampleDataWanted) return;
  record.sampleDataWanted = true;
  for (EventDescription* event : record.events) addSampleUse(*descriptions.find(event));
}

void Runtime::releaseBankSampleData(Bank* bank) {
  BankRecord& record = *banks.find(bank);
  if (!record.sampleDataWanted) return;
  record.sampleDataWanted = false;
  for (EventDescription* event : record.events) dropSampleUse(*descriptions.find(event));
}

// ---- lookups

std::optional<FMOD_GUID> Runtime::idOfPath(const char* pathOrId) const {
  if (!pathOrId) return std::nullopt;
  if (pathOrId[0] == '{') {
    FMOD_GUID id;
    if (parseID(pathOrId, &id) != FMOD_OK) return std::nullopt;
    return id;
  }
  if (std::strcmp(pathOrId, "bus:/") == 0) {
    for (const auto& [id, bus] : busesById_) {
      if (buses.find(bus)->master) return id;
    }
  }
  const std::string key = lowerAscii(pathOrId);
  for (Bank* bank : loadOrder_) {
    const BankRecord& record = *banks.find(bank);
    auto found = record.idsByLowerPath.find(key);
    if (found != record.idsByLowerPath.end()) return found->second;
  }
  return std::nullopt;
}

// The pointer leads into a bank's record, so it is good only while that bank stays loaded.
const std::string* Runtime::pathOfId(const FMOD_GUID& id) const {
  for (Bank* bank : loadOrder_) {
    const BankRecord& record = *banks.find(bank);
    auto found = record.pathsById.find(id);
    if (found != record.pathsById.end()) return &found->second;
  }
  return nullptr;
}

EventDescription* Runtime::eventById(const FMOD_GUID& id) const {
  auto found = eventsById_.find(id);
  return found != eventsById_.end() ? found->second : nullptr;
}

Bus* Runtime::busById(const FMOD_GUID& id) const {
  auto found = busesById_.find(id);
  return found != busesById_.end() ? found->second : nullptr;
}

VCA* Runtime::vcaById(const FMOD_GUID& id) const {
  auto found = vcasById_.find(id);
  return found != vcasById_.end() ? found->second : nullptr;
}

// ---- sample data and instances

void Runtime::addSampleUse(DescriptionRecord& description) {
  if (description.sampleUses++ > 0) return;
  description.sampleState = FMOD_STUDIO_LOADING_STATE_LOADING;
  reader_->addSampleUse(description.bank, *description.definition);
}

void Runtime::dropSampleUse(DescriptionRecord& description) {
  if (description.sampleUses > 0 && --description.sampleUses == 0) {
    description.sampleState = FMOD_STUDIO_LOADING_STATE_UNLOADED;
    reader_->dropSampleUse(description.bank, *description.definition);
  }
}

// Each parameter starts with its current value and target at the default. The new instance takes a
// sample use at once, so loading begins before it is started. The description handle must be live.
FMOD_RESULT Runtime::createInstance(EventDescription* description, EventInstance** instance) {
  DescriptionRecord& event = *descriptions.find(description);
  InstanceRecord record;
  record.description = description;
  record.serial = nextSerial_;
  for (const ParameterSpec& parameter : event.definition->parameters) {
    record.parameters.push_back({parameter.defaultValue, parameter.defaultValue});
  }
  EventInstance* handle = instances.add(std::move(record));
  if (!handle) return FMOD_ERR_MEMORY;
  // Advanced only after the add succeeded, so a failed creation uses up no number in the labels.
  ++nextSerial_;
  ++event.instanceCount;
  addSampleUse(event);
  *instance = handle;
  noteMemory();
  return FMOD_OK;
}

// Callbacks still queued for the instance are left in place; deliverCallbacks skips them when the
// handle is no longer found.
void Runtime::destroyInstance(EventInstance* instance) {
  InstanceRecord* record = instances.find(instance);
  if (!record) return;
  DescriptionRecord& event = *descriptions.find(record->description);
  --event.instanceCount;
  dropSampleUse(event);
  instances.remove(instance);
}

void Runtime::queueCallback(EventInstance* instance, FMOD_STUDIO_EVENT_CALLBACK_TYPE type) {
  PendingCallback pending;
  pending.instance = instance;
  pending.type = type;
  callbacks_.push_back(std::move(pending));
}

// ---- update

void Runtime::setClock(std::function<double()> secondsNow) {
  clock_ = std::move(secondsNow);
  // Read at once, so the first update measures from here. Without a clock, elapsed time is 0 and
  // timelines stand still.
  if (clock_) lastClock_ = clock_();
}

double Runtime::takeElapsedMs() {
  if (!clock_) return 0.0;
  const double now = clock_();
  const double before = lastClock_;
  // Moved on even while the mixer is suspended, so suspended time is discarded and not caught up
  // later. A step from 12.0 to 12.016 seconds gives 16 ms, a gap of 5 seconds gives 1000 ms, and a
  // clock going backwards gives 0.
  lastClock_ = now;
  if (core.mixerSuspended_ || !std::isfinite(now - before)) return 0.0;
  return std::clamp((now - before) * 1000.0, 0.0, maxStepMs);
}

// Sample states are refreshed before the instances advance, so one whose samples have just become
// ready starts in this same update. Callbacks come last, when the walks over the tables are over,
// because user code may create or destroy objects.
FMOD_RESULT Runtime::update() {
  if (!initialized) return FMOD_ERR_STUDIO_UNINITIALIZED;
  const double elapsedMs = takeElapsedMs();

  core.finishOpening();
  reader_->pump();
  takeBankResults();
  reader_->flushSamples();
  descriptions.forEach([&](EventDescription*, DescriptionRecord& event) {
    if (event.sampleUses > 0) event.sampleState = reader_->sampleState(event.bank, *event.definition);
  });
  advanceInstances(elapsedMs);
  if (mixer_.running()) mixVoices(elapsedMs);
  deliverCallbacks();
  return FMOD_OK;
}

void Runtime::advanceInstances(double elapsedMs) {
  std::vector<TimelineEvent> passed;
  instances.forEach([&](EventInstance* handle, InstanceRecord& instance) {
    const DescriptionRecord& event = *descriptions.find(instance.description);
    const EventSpec& definition = *event.definition;
    for (size_t i = 0; i < instance.parameters.size(); ++i) {
      ParameterValue& value = instance.parameters[i];
      // The seek speed is in units per second: 40 over 16 ms moves the value by 0.64. The min and
      // max stop it at the target. This runs in each playback state, paused included.
      const double step = definition.parameters[i].seekSpeed * elapsedMs / 1000.0;
      if (value.current < value.target) value.current = static_cast<float>(std::min<double>(value.target, value.current + step));
      if (value.current > value.target) value.current = static_cast<float>(std::max<double>(value.target, value.current - step));
    }
    switch (instance.state) {
      case FMOD_STUDIO_PLAYBACK_STARTING:
        // Only loading holds the start back; any other state, an error included, lets it go on.
        // The timeline itself first moves in the next update.
        if (event.sampleState == FMOD_STUDIO_LOADING_STATE_LOADING) break;
        instance.state = FMOD_STUDIO_PLAYBACK_PLAYING;
        queueCallback(handle, instance.restarting ? FMOD_STUDIO_EVENT_CALLBACK_RESTARTED
                                                  : FMOD_STUDIO_EVENT_CALLBACK_STARTED);
        instance.restarting = false;
        break;
      case FMOD_STUDIO_PLAYBACK_PLAYING: {
        if (instance.paused) break;
        passed.clear();
        const TimelineOutcome outcome =
            advanceTimeline(definition, event.beatSections, instance.timeline, elapsedMs, passed);
        // Timeline events are queued before the stopped callback, so a marker passed in the last
        // step is delivered ahead of the stop.
        for (TimelineEvent& timelineEvent : passed) {
          PendingCallback pending;
          pending.instance = handle;
          pending.type = timelineEvent.type;
          pending.timelineEvent = std::move(timelineEvent);
          callbacks_.push_back(std::move(pending));
        }
        if (outcome == TimelineOutcome::sustaining) instance.state = FMOD_STUDIO_PLAYBACK_SUSTAINING;
        if (outcome == TimelineOutcome::ended) {
          instance.state = FMOD_STUDIO_PLAYBACK_STOPPED;
          queueCallback(handle, FMOD_STUDIO_EVENT_CALLBACK_STOPPED);
        }
        break;
      }
      case FMOD_STUDIO_PLAYBACK_STOPPING:
        if (instance.paused) break;
        // With a fade of 100 ms and updates of 40 ms the sum runs 40, 80, 120, so the instance
        // stops on the third. A fade of 0 stops on the first update that is not paused.
        instance.fadeElapsedMs += elapsedMs;
        if (instance.fadeElapsedMs >= definition.fadeOutMs) {
          instance.state = FMOD_STUDIO_PLAYBACK_STOPPED;
          queueCallback(handle, FMOD_STUDIO_EVENT_CALLBACK_STOPPED);
        }
        break;
      case FMOD_STUDIO_PLAYBACK_SUSTAINING:
      case FMOD_STUDIO_PLAYBACK_STOPPED:
        break;
    }
  });
}

void Runtime::deliverCallbacks() {
  if (delivering_) return;  // an update from inside a callback: the outer delivery goes on
  delivering_ = true;
  while (!callbacks_.empty()) {
    // Taken off the queue before the call, so callbacks queued by user code are appended and
    // delivered by this same loop. The instance is looked up at delivery, because an earlier
    // callback may have released it.
    PendingCallback pending = std::move(callbacks_.front());
    callbacks_.pop_front();
    const InstanceRecord* instance = instances.find(pending.instance);
    if (!instance || !instance->callback || !(instance->callbackMask & pending.type)) continue;
    void* parameters = nullptr;
    if (pending.type == FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_MARKER) {
      // Set only now, when the string has reached its final place; a pointer taken earlier could
      // dangle after the moves through the queue. The name is valid just for the duration of the
      // callback.
      pending.timelineEvent.marker.name = pending.timelineEvent.markerName.c_str();
      parameters = &pending.timelineEvent.marker;
    } else if (pending.type == FMOD_STUDIO_EVENT_CALLBACK_TIMELINE_BEAT) {
      parameters = &pending.timelineEvent.beat;
    }
    instance->callback(pending.type, pending.instance, parameters);
  }
  delivering_ = false;
}

// ---- labels

std::string Runtime::label(const Bank* handle) const {
  const BankRecord* record = banks.find(handle);
  return record ? record->path : "stale";
}

// Falls back to the formatted id when no loaded bank has a path for it. Instances add their serial
// to this label, as in "event:/door#3".
std::string Runtime::label(const EventDescription* handle) const {
  const DescriptionRecord* record = descriptions.find(handle);
  if (!record) return "stale";
  const std::string* path = pathOfId(record->definition->id);
  return path ? *path : formatID(record->definition->id);
}

std::string Runtime::label(const EventInstance* handle) const {
  const InstanceRecord* record = instances.find(handle);
  if (!record) return "stale";
  return label(record->description) + "#" + std::to_string(record->serial);
}

std::string Runtime::label(const Bus* handle) const {
  const MixerRecord* record = buses.find(handle);
  if (!record) return "stale";
  const std::string* path = pathOfId(record->id);
  return path ? *path : formatID(record->id);
}

std::string Runtime::label(const VCA* handle) const {
  const MixerRecord* record = vcas.find(handle);
  if (!record) return "stale";
  const std::string* path = pathOfId(record->id);
  return path ? *path : formatID(record->id);
}

// Called after construction, a merge and a new instance, the points where the tables have just
// grown.
void Runtime::noteMemory() {
  int64_t total = 0;
  for (const Runtime* runtime : liveRuntimes()) total += runtime->bytesInUse();
  highestBytes = std::max(highestBytes, total);
}

int64_t Runtime::highestBytesInUse() { return highestBytes; }

// Counts the fixed size of the records only; strings, vectors and definitions they hold are not
// included.
int64_t Runtime::bytesInUse() const {
  return static_cast<int64_t>(sizeof(Runtime) + banks.count() * sizeof(BankRecord) +
                              descriptions.count() * sizeof(DescriptionRecord) +
                              instances.count() * sizeof(InstanceRecord) +
                              (buses.count() + vcas.count()) * sizeof(MixerRecord));
}

}  // namespace FMOD::Studio::Kit

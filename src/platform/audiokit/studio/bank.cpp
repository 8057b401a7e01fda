/*
 * Answers questions about a bank and passes load and unload requests on to the runtime. A Bank
 * carries no state of its own: each method looks its record up through the runtime, and a failed
 * lookup means a stale handle. Checks then run in a fixed order, first the handle, then the
 * arguments, then the bank's state. Each result goes through the Call object made on entry, so an
 * early return has to do the same.
 */
#include "platform/audiokit/studio/bank.h"

#include <algorithm>

#include "platform/audiokit/studio/kit_call.h"
#include "platform/audiokit/studio/runtime.h"

namespace FMOD::Studio {

using Kit::Call;
using Kit::Runtime;

namespace {

template <typename Handle>
FMOD_RESULT copyList(const std::vector<Handle*>& list, Handle** array, int capacity, int* count) {
  // A null array is accepted with capacity 0 only; nothing is copied then and count becomes 0.
  if (capacity < 0 || (!array && capacity > 0)) return FMOD_ERR_INVALID_PARAM;
  // The smaller of room and list size: 10 handles with capacity 4 copy 4 and report 4, not 10. A
  // caller that needs the whole list asks for its size with the matching count method first.
  const int copied = std::min(capacity, static_cast<int>(list.size()));
  std::copy_n(list.begin(), copied, array);
  if (count) *count = copied;
  return FMOD_OK;
}

}  // namespace

bool Bank::isValid() const {
  Call call("Bank::isValid", this);
  const bool valid = Runtime::find(this) != nullptr;
  // The outcome goes out twice, as a result code through call and as a plain bool to the caller.
  call(valid ? FMOD_OK : FMOD_ERR_INVALID_HANDLE);
  return valid;
}

FMOD_RESULT Bank::getID(FMOD_GUID* id) const {
  Call call("Bank::getID", this);
  const Kit::BankRecord* bank = Runtime::find(this);
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  if (!id) return call(FMOD_ERR_INVALID_PARAM);
  // The ID is part of the bank's contents, so it is refused while the bank is still loading as
  // well as after a failed load.
  if (bank->loadingState != FMOD_STUDIO_LOADING_STATE_LOADED) return call(FMOD_ERR_STUDIO_NOT_LOADED);
  *id = bank->contents.id;
  return call(FMOD_OK);
}

FMOD_RESULT Bank::getLoadingState(FMOD_STUDIO_LOADING_STATE* state) const {
  Call call("Bank::getLoadingState", this);
  const Kit::BankRecord* bank = Runtime::find(this);
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  if (!state) return call(FMOD_ERR_INVALID_PARAM);
  *state = bank->loadingState;
  // The state is written even when the load failed; the value returned is then the load's own
  // error, not a sign that this query went wrong.
  return call(bank->loadingState == FMOD_STUDIO_LOADING_STATE_ERROR ? bank->loadResult : FMOD_OK);
}

FMOD_RESULT Bank::unload() {
  Call call("Bank::unload", this);
  Runtime* runtime = Runtime::of(this);
  // The bank is looked up before unloadBank runs, so a second unload of the same handle ends here
  // with the invalid handle error.
  if (!runtime || !runtime->banks.find(this)) return call(FMOD_ERR_INVALID_HANDLE);
  runtime->unloadBank(this);
  return call(FMOD_OK);
}

FMOD_RESULT Bank::loadSampleData() {
  Call call("Bank::loadSampleData", this);
  Runtime* runtime = Runtime::of(this);
  const Kit::BankRecord* bank = runtime ? runtime->banks.find(this) : nullptr;
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  // Only a failed bank is turned away. One that is still loading passes, and its request goes to
  // the runtime like that of a loaded bank.
  if (bank->loadingState == FMOD_STUDIO_LOADING_STATE_ERROR) return call(FMOD_ERR_STUDIO_NOT_LOADED);
  runtime->requestBankSampleData(this);
  return call(FMOD_OK);
}

FMOD_RESULT Bank::unloadSampleData() {
  Call call("Bank::unloadSampleData", this);
  Runtime* runtime = Runtime::of(this);
  const Kit::BankRecord* bank = runtime ? runtime->banks.find(this) : nullptr;
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  // An unload needs a request to undo, whether or not the samples have arrived yet.
  if (!bank->sampleDataWanted) return call(FMOD_ERR_STUDIO_NOT_LOADED);
  runtime->releaseBankSampleData(this);
  return call(FMOD_OK);
}

FMOD_RESULT Bank::getSampleLoadingState(FMOD_STUDIO_LOADING_STATE* state) const {
  Call call("Bank::getSampleLoadingState", this);
  const Kit::BankRecord* bank = Runtime::find(this);
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  if (!state) return call(FMOD_ERR_INVALID_PARAM);
  if (!bank->sampleDataWanted) {
    *state = FMOD_STUDIO_LOADING_STATE_UNLOADED;
  } else if (bank->loadingState != FMOD_STUDIO_LOADING_STATE_LOADED) {
    *state = FMOD_STUDIO_LOADING_STATE_LOADING;
  } else {
    // The events' states fold into one, with error before loading: events that are LOADED, LOADING
    // and ERROR give ERROR, and without the last one LOADING. A bank with no events leaves both
    // flags false and counts as LOADED.
    bool loading = false, failed = false;
    for (const EventDescription* event : bank->events) {
      const Kit::DescriptionRecord* record = Runtime::find(event);
      loading = loading || record->sampleState == FMOD_STUDIO_LOADING_STATE_LOADING;
      failed = failed || record->sampleState == FMOD_STUDIO_LOADING_STATE_ERROR;
    }
    *state = failed    ? FMOD_STUDIO_LOADING_STATE_ERROR
             : loading ? FMOD_STUDIO_LOADING_STATE_LOADING
                       : FMOD_STUDIO_LOADING_STATE_LOADED;
  }
  return call(FMOD_OK);
}

FMOD_RESULT Bank::getEventCount(int* count) const {
  Call call("Bank::getEventCount", this);
  const Kit::BankRecord* bank = Runtime::find(this);
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  if (!count) return call(FMOD_ERR_INVALID_PARAM);
  *count = static_cast<int>(bank->events.size());
  return call(FMOD_OK);
}

FMOD_RESULT Bank::getEventList(EventDescription** array, int capacity, int* count) const {
  Call call("Bank::getEventList", this, capacity);
  const Kit::BankRecord* bank = Runtime::find(this);
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  // copyList checks the array and capacity itself, and count may be null here, unlike in
  // getEventCount.
  return call(copyList(bank->events, array, capacity, count));
}

FMOD_RESULT Bank::getBusCount(int* count) const {
  Call call("Bank::getBusCount", this);
  const Kit::BankRecord* bank = Runtime::find(this);
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  if (!count) return call(FMOD_ERR_INVALID_PARAM);
  *count = static_cast<int>(bank->buses.size());
  return call(FMOD_OK);
}

FMOD_RESULT Bank::getBusList(Bus** array, int capacity, int* count) const {
  Call call("Bank::getBusList", this, capacity);
  const Kit::BankRecord* bank = Runtime::find(this);
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  return call(copyList(bank->buses, array, capacity, count));
}

FMOD_RESULT Bank::getVCACount(int* count) const {
  Call call("Bank::getVCACount", this);
  const Kit::BankRecord* bank = Runtime::find(this);
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  if (!count) return call(FMOD_ERR_INVALID_PARAM);
  *count = static_cast<int>(bank->vcas.size());
  return call(FMOD_OK);
}

FMOD_RESULT Bank::getVCAList(VCA** array, int capacity, int* count) const {
  Call call("Bank::getVCAList", this, capacity);
  const Kit::BankRecord* bank = Runtime::find(this);
  if (!bank) return call(FMOD_ERR_INVALID_HANDLE);
  return call(copyList(bank->vcas, array, capacity, count));
}

}  // namespace FMOD::Studio

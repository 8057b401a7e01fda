/*
 * Implements the public Studio System as a thin layer over Kit::Runtime, which holds the state and
 * does the work. Each method opens a Kit::Call under its name and passes its result back through
 * it, checking arguments and the initialized flag where the call needs them. create makes a
 * Runtime and hands out the System inside it; setAdvancedSettings and setMixOutput must come
 * before initialize, lookups and listener calls after it, and release ends both objects.
 */
#include "platform/audiokit/studio_system.h"

#include <cmath>
#include <cstdio>

#include "platform/audiokit/kit_call.h"
#include "platform/audiokit/runtime.h"

namespace FMOD::Studio {

namespace {

std::string hexText(unsigned int value) {
  char text[16];
  // The prefix, eight digits and the terminator take 11 bytes, so 16 are enough for a 32-bit
  // value.
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// Shared by getEvent, getBus and getVCA, which differ just in the byId member they pass. The
// handle is cleared before the initialised check, so a caller with valid pointers gets null on
// failure. A path with no id and an id that byId has no handle for both answer
// FMOD_ERR_EVENT_NOTFOUND, for buses and VCAs too.
template <typename Handle>
FMOD_RESULT findByPath(const Kit::Runtime& runtime, const char* pathOrId, Handle** out,
                       Handle* (Kit::Runtime::*byId)(const FMOD_GUID&) const) {
  if (!out || !pathOrId) return FMOD_ERR_INVALID_PARAM;
  *out = nullptr;
  if (!runtime.initialized) return FMOD_ERR_STUDIO_UNINITIALIZED;
  const std::optional<FMOD_GUID> id = runtime.idOfPath(pathOrId);
  Handle* handle = id ? (runtime.*byId)(*id) : nullptr;
  if (!handle) return FMOD_ERR_EVENT_NOTFOUND;
  *out = handle;
  return FMOD_OK;
}

}  // namespace

FMOD_RESULT System::create(System** system, unsigned int headerVersion) {
  Kit::Call call("Studio::System::create", hexText(headerVersion));
  if (!system) return call(FMOD_ERR_INVALID_PARAM);
  *system = nullptr;
  if (headerVersion != FMOD_VERSION) return call(FMOD_ERR_HEADER_MISMATCH);
  // The caller gets a pointer to a member of the new Runtime, so it must be freed through release,
  // never with delete.
  Kit::Runtime* runtime = new Kit::Runtime();
  *system = &runtime->studio;
  return call(FMOD_OK);
}

FMOD_RESULT System::initialize(int maxChannels, FMOD_STUDIO_INITFLAGS studioFlags, FMOD_INITFLAGS flags,
                               void* extraDriverData) {
  Kit::Call call("Studio::System::initialize", maxChannels, studioFlags, flags);
  (void)extraDriverData;
  if (runtime_.initialized) return call(FMOD_ERR_INITIALIZED);
  if (maxChannels < 1 || maxChannels > 4095) return call(FMOD_ERR_INVALID_PARAM);
  // Stored before the reader and mixer start, so both start with the flags in place. initialized
  // is set last: if either start fails, the system still counts as uninitialised.
  runtime_.studioFlags = studioFlags;
  if (FMOD_RESULT started = runtime_.startReader(); started != FMOD_OK) return call(started);
  if (FMOD_RESULT mixing = runtime_.startMixer(); mixing != FMOD_OK) return call(mixing);
  runtime_.initialized = true;
  return call(FMOD_OK);
}

FMOD_RESULT System::setAdvancedSettings(const FMOD_STUDIO_ADVANCEDSETTINGS* settings) {
  Kit::Call call("Studio::System::setAdvancedSettings");
  if (runtime_.initialized) return call(FMOD_ERR_INITIALIZED);
  if (!settings || settings->cbsize != static_cast<int>(sizeof(FMOD_STUDIO_ADVANCEDSETTINGS))) {
    return call(FMOD_ERR_INVALID_PARAM);
  }
  runtime_.setAdvancedSettings(*settings);
  return call(FMOD_OK);
}

FMOD_RESULT System::release() {
  Kit::Call call("Studio::System::release");
  if (runtime_.isDelivering()) return call(FMOD_ERR_UNSUPPORTED);  // not from inside a callback
  // This System is a member of the Runtime, so it dies here too; nothing after this line may touch
  // a member. call is a local and carries the result out.
  delete &runtime_;
  return call(FMOD_OK);
}

FMOD_RESULT System::update() {
  Kit::Call call("Studio::System::update");
  return call(runtime_.update());
}

FMOD_RESULT System::getCoreSystem(FMOD::System** coreSystem) const {
  Kit::Call call("Studio::System::getCoreSystem");
  if (!coreSystem) return call(FMOD_ERR_INVALID_PARAM);
  *coreSystem = &runtime_.core;
  return call(FMOD_OK);
}

FMOD_RESULT System::getEvent(const char* pathOrId, EventDescription** event) const {
  Kit::Call call("Studio::System::getEvent", pathOrId);
  return call(findByPath(runtime_, pathOrId, event, &Kit::Runtime::eventById));
}

FMOD_RESULT System::getBus(const char* pathOrId, Bus** bus) const {
  Kit::Call call("Studio::System::getBus", pathOrId);
  return call(findByPath(runtime_, pathOrId, bus, &Kit::Runtime::busById));
}

FMOD_RESULT System::getVCA(const char* pathOrId, VCA** vca) const {
  Kit::Call call("Studio::System::getVCA", pathOrId);
  return call(findByPath(runtime_, pathOrId, vca, &Kit::Runtime::vcaById));
}

FMOD_RESULT System::loadBankFile(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS flags, Bank** bank) {
  Kit::Call call("Studio::System::loadBankFile", filename, flags);
  return call(runtime_.loadBank(filename, flags, bank));
}

FMOD_RESULT System::setListenerAttributes(int listener, const FMOD_3D_ATTRIBUTES* attributes,
                                          const FMOD_VECTOR* attenuationPosition) {
  Kit::Call call("Studio::System::setListenerAttributes", listener, attributes, attenuationPosition);
  if (!runtime_.initialized) return call(FMOD_ERR_STUDIO_UNINITIALIZED);
  if (listener < 0 || listener >= runtime_.listenerCount() || !attributes) return call(FMOD_ERR_INVALID_PARAM);
  Kit::Listener& target = runtime_.listeners[static_cast<size_t>(listener)];
  target.attributes = *attributes;
  // Cleared first, so a call without an attenuation position drops the one from an earlier call.
  target.attenuationPosition.reset();
  if (attenuationPosition) target.attenuationPosition = *attenuationPosition;
  return call(FMOD_OK);
}

FMOD_RESULT System::getListenerAttributes(int listener, FMOD_3D_ATTRIBUTES* attributes,
                                          FMOD_VECTOR* attenuationPosition) const {
  Kit::Call call("Studio::System::getListenerAttributes", listener);
  if (!runtime_.initialized) return call(FMOD_ERR_STUDIO_UNINITIALIZED);
  if (listener < 0 || listener >= runtime_.listenerCount()) return call(FMOD_ERR_INVALID_PARAM);
  const Kit::Listener& source = runtime_.listeners[static_cast<size_t>(listener)];
  if (attributes) *attributes = source.attributes;
  // Without its own attenuation position, a listener reports the position in its attributes.
  if (attenuationPosition) *attenuationPosition = source.attenuationPosition.value_or(source.attributes.position);
  return call(FMOD_OK);
}

FMOD_RESULT System::setBankSource(BankSource* source) {
  Kit::Call call("Studio::System::setBankSource");
  // Unlike setMixOutput, this is accepted after initialize as well, so the source can be swapped
  // while the system runs.
  runtime_.setSource(source);
  return call(FMOD_OK);
}

FMOD_RESULT System::setMixOutput(FMOD::MixOutput* output) {
  Kit::Call call("Studio::System::setMixOutput");
  if (runtime_.initialized) return call(FMOD_ERR_INITIALIZED);
  runtime_.setMixOutput(output);
  return call(FMOD_OK);
}

FMOD_RESULT System::setClock(std::function<double()> secondsNow) {
  Kit::Call call("Studio::System::setClock");
  runtime_.setClock(std::move(secondsNow));
  return call(FMOD_OK);
}

}  // namespace FMOD::Studio

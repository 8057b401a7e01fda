/*
 * Answers queries about an event, creates its instances and holds or drops its sample data. Fixed
 * facts such as ID, length and parameters come from the record's definition, while instance count
 * and sample state come from the record itself. The handle holds neither, which is why even
 * methods that change the record are const. Work that reaches beyond the record, such as paths,
 * new instances and sample uses, goes through the runtime.
 */
#include "platform/audiokit/studio/event_description.h"

#include "platform/audiokit/studio/kit_call.h"
#include "platform/audiokit/studio/runtime.h"

namespace FMOD::Studio {

using Kit::Call;
using Kit::Runtime;

namespace {

// The name is borrowed from the definition, not copied, so the filled description must not be used
// after that definition is gone.
void describeParameter(const ParameterSpec& definition, FMOD_STUDIO_PARAMETER_DESCRIPTION* out) {
  out->name = definition.name.c_str();
  out->id = definition.id;
  out->minimum = definition.minimum;
  out->maximum = definition.maximum;
  out->defaultvalue = definition.defaultValue;
}

}  // namespace

bool EventDescription::isValid() const {
  Call call("EventDescription::isValid", this);
  const bool valid = Runtime::find(this) != nullptr;
  call(valid ? FMOD_OK : FMOD_ERR_INVALID_HANDLE);
  return valid;
}

FMOD_RESULT EventDescription::getID(FMOD_GUID* id) const {
  Call call("EventDescription::getID", this);
  const Kit::DescriptionRecord* event = Runtime::find(this);
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  if (!id) return call(FMOD_ERR_INVALID_PARAM);
  *id = event->definition->id;
  return call(FMOD_OK);
}

FMOD_RESULT EventDescription::getPath(char* path, int size, int* retrieved) const {
  Call call("EventDescription::getPath", this, size);
  Runtime* runtime = Runtime::of(this);
  // This needs the runtime itself for the path lookup below, so the record is found through it,
  // and a null runtime counts as a stale handle.
  const Kit::DescriptionRecord* event = runtime ? runtime->descriptions.find(this) : nullptr;
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  const std::string* known = runtime->pathOfId(event->definition->id);
  // The event exists but the runtime knows no path for its ID; the other queries still work on it.
  if (!known) return call(FMOD_ERR_EVENT_NOTFOUND);
  return call(Kit::copyPath(*known, path, size, retrieved));
}

FMOD_RESULT EventDescription::getLength(int* lengthMs) const {
  Call call("EventDescription::getLength", this);
  const Kit::DescriptionRecord* event = Runtime::find(this);
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  if (!lengthMs) return call(FMOD_ERR_INVALID_PARAM);
  *lengthMs = event->definition->lengthMs;
  return call(FMOD_OK);
}

FMOD_RESULT EventDescription::createInstance(EventInstance** instance) const {
  Call call("EventDescription::createInstance", this);
  // The output pointer is checked before the handle here, the reverse of the other methods, so
  // that it can be cleared at once. A caller with a stale handle therefore gets a null instance
  // along with the error.
  if (!instance) return call(FMOD_ERR_INVALID_PARAM);
  *instance = nullptr;
  Runtime* runtime = Runtime::of(this);
  if (!runtime || !runtime->descriptions.find(this)) return call(FMOD_ERR_INVALID_HANDLE);
  // Handles hold no state, so the const of this one means nothing to drop.
  return call(runtime->createInstance(const_cast<EventDescription*>(this), instance));
}

FMOD_RESULT EventDescription::getInstanceCount(int* count) const {
  Call call("EventDescription::getInstanceCount", this);
  const Kit::DescriptionRecord* event = Runtime::find(this);
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  if (!count) return call(FMOD_ERR_INVALID_PARAM);
  *count = event->instanceCount;
  return call(FMOD_OK);
}

FMOD_RESULT EventDescription::getParameterDescriptionCount(int* count) const {
  Call call("EventDescription::getParameterDescriptionCount", this);
  const Kit::DescriptionRecord* event = Runtime::find(this);
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  if (!count) return call(FMOD_ERR_INVALID_PARAM);
  *count = static_cast<int>(event->definition->parameters.size());
  return call(FMOD_OK);
}

FMOD_RESULT EventDescription::getParameterDescriptionByIndex(int index,
                                                             FMOD_STUDIO_PARAMETER_DESCRIPTION* parameter) const {
  Call call("EventDescription::getParameterDescriptionByIndex", this, index);
  const Kit::DescriptionRecord* event = Runtime::find(this);
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  const std::vector<ParameterSpec>& parameters = event->definition->parameters;
  // The negative test must come before the cast, which would turn -1 into a huge unsigned number.
  // With 3 parameters, indexes 0 to 2 pass and 3 fails; with none, every index fails.
  if (!parameter || index < 0 || static_cast<size_t>(index) >= parameters.size()) {
    return call(FMOD_ERR_INVALID_PARAM);
  }
  describeParameter(parameters[static_cast<size_t>(index)], parameter);
  return call(FMOD_OK);
}

FMOD_RESULT EventDescription::getParameterDescriptionByName(const char* name,
                                                            FMOD_STUDIO_PARAMETER_DESCRIPTION* parameter) const {
  Call call("EventDescription::getParameterDescriptionByName", this, name);
  const Kit::DescriptionRecord* event = Runtime::find(this);
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  if (!name || !parameter) return call(FMOD_ERR_INVALID_PARAM);
  // Both sides are lowered before comparing, so "Pitch" finds "pitch". The key is made once,
  // outside the loop, and the first match in definition order wins.
  const std::string key = Kit::lowerAscii(name);
  for (const ParameterSpec& definition : event->definition->parameters) {
    if (Kit::lowerAscii(definition.name) == key) {
      describeParameter(definition, parameter);
      return call(FMOD_OK);
    }
  }
  return call(FMOD_ERR_EVENT_NOTFOUND);
}

FMOD_RESULT EventDescription::loadSampleData() const {
  Call call("EventDescription::loadSampleData", this);
  Runtime* runtime = Runtime::of(this);
  Kit::DescriptionRecord* event = runtime ? runtime->descriptions.find(this) : nullptr;
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  // However often it is called, this handle's load counts as one use: the flag lets only the first
  // call add it, and repeats still return FMOD_OK. Two loads are thus undone by a single unload.
  if (!event->ownSampleLoad) {
    event->ownSampleLoad = true;
    runtime->addSampleUse(*event);
  }
  return call(FMOD_OK);
}

FMOD_RESULT EventDescription::unloadSampleData() const {
  Call call("EventDescription::unloadSampleData", this);
  Runtime* runtime = Runtime::of(this);
  Kit::DescriptionRecord* event = runtime ? runtime->descriptions.find(this) : nullptr;
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  // Without this check a second unload would drop a use that this method's counterpart never
  // added, upsetting the count for whoever else holds the samples.
  if (!event->ownSampleLoad) return call(FMOD_ERR_STUDIO_NOT_LOADED);
  event->ownSampleLoad = false;
  runtime->dropSampleUse(*event);
  return call(FMOD_OK);
}

FMOD_RESULT EventDescription::getSampleLoadingState(FMOD_STUDIO_LOADING_STATE* state) const {
  Call call("EventDescription::getSampleLoadingState", this);
  const Kit::DescriptionRecord* event = Runtime::find(this);
  if (!event) return call(FMOD_ERR_INVALID_HANDLE);
  if (!state) return call(FMOD_ERR_INVALID_PARAM);
  *state = event->sampleState;
  return call(FMOD_OK);
}

}  // namespace FMOD::Studio

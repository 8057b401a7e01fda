// Hand-written parts of the event-instance unit (event_instance.pkg): the
// members whose kit operation takes an enumeration or writes through an
// output. Each drops the kit's result; a getter returns the value left in
// its output, which starts as the script's number. Included only by the
// generated unit.
#pragma once

#include "platform/audiokit/studio/event_instance.h"

namespace Vesk::ScriptApi {

// Any mode the kit does not know is refused by the kit.
void stopInstance(FMOD::Studio::EventInstance* self, int mode);
float getInstanceVolume(FMOD::Studio::EventInstance* self, float start);
float getInstancePitch(FMOD::Studio::EventInstance* self, float start);
bool getInstancePaused(FMOD::Studio::EventInstance* self, bool start);

}  // namespace Vesk::ScriptApi

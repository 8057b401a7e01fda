/*
 * Keeps a pointer to the newest live recording, through which calls find where to go.
 */
#include "platform/audiokit/studio/call_recording.h"

namespace FMOD::Studio {

namespace {
CallRecording* running = nullptr;
}

CallRecording::CallRecording() { running = this; }

CallRecording::~CallRecording() {
  // A newer recording may have taken over; it must stay active.
  if (running == this) running = nullptr;
}

CallRecording* CallRecording::active() { return running; }

std::vector<std::string> CallRecording::texts(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const KitCall& call : calls_) {
    if (call.text.starts_with(prefix)) out.push_back(call.text);
  }
  return out;
}

}  // namespace FMOD::Studio

// A record of every kit call made while a CallRecording lives, for tests that
// check what their code asked of the kit. Each call is one text, the class and
// operation followed by its inputs, "EventInstance::setVolume(event:/ui/tap#3,
// 0.5)": an instance reads as its event's path (or GUID string) and its
// creation number, a bank as its file path, a stale handle as "stale", null as
// "null"; outputs are not shown. One recording at a time; main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/audiokit/result.h"

namespace FMOD::Studio {

struct KitCall {
  std::string text;
  FMOD_RESULT result = FMOD_OK;
};

class CallRecording {
 public:
  // Starts recording (replacing a recording that is running).
  CallRecording();
  ~CallRecording();
  CallRecording(const CallRecording&) = delete;
  CallRecording& operator=(const CallRecording&) = delete;

  // Borrowed; valid until the next kit call or clear().
  const std::vector<KitCall>& calls() const { return calls_; }
  // The texts of the calls whose text begins with prefix, in call order.
  std::vector<std::string> texts(std::string_view prefix = {}) const;
  void clear() { calls_.clear(); }

  // Adds one call; the kit's operations call it.
  void add(std::string text, FMOD_RESULT result) { calls_.push_back({std::move(text), result}); }
  // The running recording, or null.
  static CallRecording* active();

 private:
  std::vector<KitCall> calls_;
};

}  // namespace FMOD::Studio

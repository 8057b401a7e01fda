// One recorded kit call (private to the kit): made at the start of an
// operation with its name and inputs, handed the result at the end. The text
// is only built while a CallRecording runs.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "platform/audiokit/studio/call_recording.h"
#include "platform/audiokit/studio/runtime.h"

namespace FMOD::Studio::Kit {

class Call {
 public:
  template <typename... Args>
  explicit Call(const char* operation, const Args&... args) : recording_(CallRecording::active()) {
    if (!recording_) return;
    text_ = operation;
    text_ += '(';
    bool first = true;
    ((append(first, args)), ...);
    (void)first;
    text_ += ')';
  }

  FMOD_RESULT operator()(FMOD_RESULT result) {
    if (recording_ && recording_ == CallRecording::active()) recording_->add(std::move(text_), result);
    recording_ = nullptr;
    return result;
  }

 private:
  template <typename T>
  void append(bool& first, const T& value) {
    if (!first) text_ += ", ";
    first = false;
    text_ += format(value);
  }

  static std::string format(const char* text) { return text ? text : "null"; }
  static std::string format(const std::string& text) { return text; }
  static std::string format(bool value) { return value ? "true" : "false"; }
  static std::string format(int value) { return std::to_string(value); }
  static std::string format(unsigned int value) { return std::to_string(value); }
  static std::string format(float value) { return format(static_cast<double>(value)); }
  static std::string format(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
  }
  static std::string format(const FMOD_VECTOR& v) {
    // Appended piece by piece: GCC 12 misreads "(" + string&& as an
    // overlapping copy (-Wrestrict) once it is inlined.
    std::string text = "(";
    text += format(v.x);
    text += ' ';
    text += format(v.y);
    text += ' ';
    text += format(v.z);
    text += ')';
    return text;
  }
  static std::string format(const FMOD_3D_ATTRIBUTES* a) {
    if (!a) return "null";
    return format(a->position) + " " + format(a->velocity) + " " + format(a->forward) + " " + format(a->up);
  }
  static std::string format(const FMOD_VECTOR* v) { return v ? format(*v) : "null"; }
  static std::string format(const FMOD_STUDIO_PARAMETER_ID& id) {
    return std::to_string(id.data1) + ":" + std::to_string(id.data2);
  }
  template <typename Handle>
  static std::string format(Handle* handle)
    requires requires(const Runtime& r) { r.label(static_cast<const Handle*>(nullptr)); }
  {
    if (!handle) return "null";
    const Runtime* runtime = Runtime::of(handle);
    return runtime ? runtime->label(handle) : "stale";
  }

  CallRecording* recording_;
  std::string text_;
};

}  // namespace FMOD::Studio::Kit

// A mixer bus and a VCA of the loaded banks. A bus or VCA listed by several
// banks is one object; its handle is valid while any of them stays loaded.
// The mixer scales the events that play into a bus by the volumes of its
// path up to the master bus and of the VCAs on it.
#pragma once

#include "platform/audiokit/result.h"
#include "platform/audiokit/studio_types.h"

namespace FMOD::Studio {

class Bus {
 public:
  Bus() = default;
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  bool isValid() const;
  FMOD_RESULT getID(FMOD_GUID* id) const;
  // As EventDescription::getPath.
  FMOD_RESULT getPath(char* path, int size, int* retrieved) const;
  FMOD_RESULT setVolume(float volume);
  FMOD_RESULT getVolume(float* volume, float* finalVolume = nullptr) const;
};

class VCA {
 public:
  VCA() = default;
  VCA(const VCA&) = delete;
  VCA& operator=(const VCA&) = delete;

  bool isValid() const;
  FMOD_RESULT getID(FMOD_GUID* id) const;
  FMOD_RESULT getPath(char* path, int size, int* retrieved) const;
  FMOD_RESULT setVolume(float volume);
  FMOD_RESULT getVolume(float* volume, float* finalVolume = nullptr) const;
};

}  // namespace FMOD::Studio

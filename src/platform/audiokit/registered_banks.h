// A bank source whose banks are described in code: each path given to add()
// reads as the contents registered for it; any other path is not found.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audiokit/bank_source.h"

namespace FMOD::Studio {

class RegisteredBanks : public BankSource {
 public:
  // Registers contents under the exact path; replaces an earlier entry.
  void add(const std::string& path, BankContents contents);
  void remove(const std::string& path);

  FMOD_RESULT readBank(const std::string& path, BankContents& contents) override;
  // The sound a waveform plays (borrowed: the caller keeps it alive while
  // the system may play it); null removes it.
  void setWaveSound(const FMOD_GUID& wave, FMOD::Sound* sound);
  FMOD::Sound* waveSound(const FMOD_GUID& wave) override;

 private:
  std::map<std::string, BankContents, std::less<>> banks_;
  std::map<FMOD_GUID, FMOD::Sound*> sounds_;
};

// A GUID made from a name, for contents described in code: the same name
// always gives the same GUID, different names practically never the same.
FMOD_GUID makeGuid(std::string_view name);

// An event and its path, for contents described in code.
struct NamedEvent {
  std::string path;
  EventSpec definition;
};

// An event whose GUID is made from its path.
NamedEvent eventNamed(const std::string& path, int lengthMs = 1000, bool looping = false);

// A bank (GUID made from its name) holding the events, with their paths in
// its own path table.
BankContents bankOf(const std::string& name, std::vector<NamedEvent> events);

// Adds a path (and the GUID made from it) to the bank's path table.
void addPath(BankContents& bank, const std::string& path);

}  // namespace FMOD::Studio

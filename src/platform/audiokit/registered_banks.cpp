/*
 * Serves banks that code describes. Contents are built with bankOf, eventNamed and addPath,
 * registered under a path with add, and handed out by readBank; the sounds for waveforms sit in a
 * separate map looked up by GUID. Since makeGuid depends on the name alone, a path listed in one
 * bank's table matches an event that another bank made from the same path.
 */
#include "platform/audiokit/registered_banks.h"

namespace FMOD::Studio {

void RegisteredBanks::add(const std::string& path, BankContents contents) {
  banks_.insert_or_assign(path, std::move(contents));
}

void RegisteredBanks::remove(const std::string& path) { banks_.erase(path); }

FMOD_RESULT RegisteredBanks::readBank(const std::string& path, BankContents& contents) {
  auto found = banks_.find(path);
  if (found == banks_.end()) return FMOD_ERR_FILE_NOTFOUND;
  // A copy, so the registered contents can be read again whatever the caller does with its own.
  contents = found->second;
  return FMOD_OK;
}

void RegisteredBanks::setWaveSound(const FMOD_GUID& wave, FMOD::Sound* sound) {
  if (sound) sounds_[wave] = sound;
  else sounds_.erase(wave);
}

FMOD::Sound* RegisteredBanks::waveSound(const FMOD_GUID& wave) {
  auto found = sounds_.find(wave);
  return found != sounds_.end() ? found->second : nullptr;
}

FMOD_GUID makeGuid(std::string_view name) {
  // Two 64-bit FNV-1a hashes of the name (the second seeded differently)
  // fill the 16 bytes.
  auto hash = [&](uint64_t seed) {
    uint64_t h = seed;
    for (unsigned char c : name) {
      h ^= c;
      h *= 0x100000001b3ull;
    }
    return h;
  };
  const uint64_t high = hash(0xcbf29ce484222325ull);
  const uint64_t low = hash(0x84222325cbf29ce4ull);
  FMOD_GUID id;
  id.Data1 = static_cast<uint32_t>(high >> 32);
  id.Data2 = static_cast<uint16_t>(high >> 16);
  id.Data3 = static_cast<uint16_t>(high);
  // The low hash goes in highest byte first: i = 0 shifts by 56, i = 7 by 0.
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<uint8_t>(low >> (8 * (7 - i)));
  return id;
}

NamedEvent eventNamed(const std::string& path, int lengthMs, bool looping) {
  NamedEvent event{path, {}};
  event.definition.id = makeGuid(path);
  event.definition.lengthMs = lengthMs;
  event.definition.looping = looping;
  return event;
}

BankContents bankOf(const std::string& name, std::vector<NamedEvent> events) {
  BankContents bank;
  bank.id = makeGuid(name);
  for (NamedEvent& event : events) {
    // The path entry takes the id while the definition is still whole; the next line moves from
    // it.
    bank.paths.push_back({event.path, event.definition.id});
    bank.events.push_back(std::move(event.definition));
  }
  return bank;
}

void addPath(BankContents& bank, const std::string& path) { bank.paths.push_back({path, makeGuid(path)}); }

}  // namespace FMOD::Studio

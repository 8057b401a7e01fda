// The demo bundle's sound banks, described here and written with the bank
// builder: "MasterBank.strings.bank" (the path table), "MasterBank.bank" (the
// buses, the interface sounds and the sounds of the meadow and the grove) and
// "Music.bank" (the music event, whose "Song" parameter picks the cue that
// sounds, and the four silent marker events the audio driver listens to).
// The sounds are synthesized (demo_sounds.h), 16-bit PCM samples in an
// embedded FSB5 block. The fields follow the kit's reading of them
// (soundbank/kit_contents.h).
#pragma once

#include "bank_builder.h"
#include "demo_sounds.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace DemoBanks {

// One wave instrument on an event's timeline.
struct DemoSound {
  DemoSounds::Sound sound = DemoSounds::Sound::tap;
  uint32_t positionMs = 0;
  uint32_t lengthMs = 0;  // 0: as long as the sample plays
  bool looping = false;
  std::string parameter;  // with a name: sounds only at that parameter's value
  float value = 0.0f;
  bool streams = false;  // its waveform is a stream (loading mode 2), not a sample (1)
};

struct DemoEvent {
  std::string path;
  std::string id;  // "{...}" for a fixed GUID; empty: made from the path
  uint32_t lengthMs = 1000;
  bool looping = false;
  // Without sounds, an event that plays a sample plays a generated tone over
  // its whole timeline.
  bool playsSample = true;
  std::vector<DemoSound> sounds;
  std::string bus;  // the group bus it plays into; empty: the master bus
  bool is3D = false;
  float minimumDistance = 1.0f;
  float maximumDistance = 20.0f;
  std::vector<std::pair<std::string, float>> parameters;  // name, maximum (minimum 0)
  std::vector<std::pair<std::string, uint32_t>> markers;  // name, position in ms
  std::vector<std::array<uint32_t, 4>> tempoMarkers;      // position, tempo bits, upper, lower
};

struct DemoBank {
  std::string file;  // the name under "sounds/"
  std::string name;  // "bank:/" path
  std::vector<std::string> groupBuses;
  std::vector<DemoEvent> events;
  // The FSB5 block of the events' samples, in place of the generated tones
  // (sample i for the i-th event that plays one).
  std::optional<BankWriter::Bytes> samples;
};

// The demo's banks, in the order the audio driver loads them.
std::vector<DemoBank> demoBankDescriptions();
// Each file name with its bytes.
std::vector<std::pair<std::string, BankWriter::Bytes>> demoBanks();
// One bank of the descriptions (the strings bank comes from all of them).
BankWriter::Bytes writeDemoBank(const DemoBank& bank);
BankWriter::Bytes writeStringsBank(const std::vector<DemoBank>& banks);

}  // namespace DemoBanks

// What the kit plays of a read bank model: its events (length, looping,
// sustain point, fade-out, parameters, markers and tempo markers, and the
// image of the event item, by which the kit merges a repeated GUID), its buses
// and VCAs, its path table, and the waves each event plays. The bank format
// leaves the meaning of most fields to the kit; this kit reads them so:
//
// - an event's value A is its timeline length in ms, bit 0 of value B makes
//   it loop, value E is its fade-out time in ms, value F is 1 + its sustain
//   point in ms (0: none), its first GUID list names its parameters and GUID
//   2 its timeline;
// - a timeline's named entries are its markers (name, position in ms in the
//   entry value), its quad entries its tempo markers (position in ms, tempo
//   as float bits, beats to a bar, beat unit), its first reference array the
//   instruments it places (instrument GUID, position in ms, length in ms);
// - a wave instrument plays the wave or loose wave of its wave GUID; multi
//   and scatterer instruments play the instruments of their playlists (the
//   kit mixes wave instruments and the wave-instrument entries of multi
//   instruments, in the playlist order: 0 sequential, 1 shuffle, 2 random);
// - an instrument's flags bit 0 makes its waveform loop, its float C is its
//   volume in decibels and its float D its pitch in semitones (held to two
//   octaves either way); when its GUID A names a parameter of its event, it
//   sounds only while that parameter has the value of its float A;
// - an event plays into the bus of its GUID 3 when a bus has it, else into
//   the master bus of its GUID 5; bit 0 of its value D makes it 3-D, with
//   value H and value I (float bits, when not 0) its minimum and maximum
//   distance; a bus sends to the bus of its route GUID, and a VCA scales the
//   buses its GUID list names;
// - a parameter's value X is the speed (units a second) at which its value
//   follows a new target.
#pragma once

#include "platform/audiokit/bank_source.h"
#include "soundbank/bank_model.h"

#include <map>
#include <vector>

namespace Vesk::SoundBank {

FMOD_GUID kitGuid(const Guid& guid);

// The waves (Wave or LooseWave items of the bank) each event plays, by event GUID.
using EventWaves = std::map<FMOD_GUID, std::vector<const ModelItem*>>;

// Fills contents and waves from the bank. 38 when memory runs out.
FMOD_RESULT describeBank(const BankModel& bank, FMOD::Studio::BankContents& contents, EventWaves& waves);

// Waves of files up to version 69 take the loading mode of the wave
// instrument that names them when their own is the default.
void applyInstrumentLoadingModes(BankModel& bank);

}  // namespace Vesk::SoundBank

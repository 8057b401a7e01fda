// The music's beat and marker notices: the game's receiver of the audio
// driver's marker callbacks. Three named markers become segment notices and
// the beats become bar and beat notices, both handed to the scripts as
// notifyObject("audio", event name, numbers..., nil...). These belong to the
// event manager's services; they live beside the audio driver, whose
// callback they fill.
#pragma once

#include "platform/audiokit/studio_types.h"

namespace Vesk {

// Hands onMusicTimeline to DriverAudio::setBeatCallback. The scene loader
// calls it once a scene's files are loaded.
void installMusicCallback();

// A kit event callback; always 0. Markers "The Cloud_fullchordchange" (162)
// and "The devil3" (188) give "onSegmentStart", "triangleVictory_end" (236)
// "onSegmentEnd"; a beat gives "onBeat" with its bar and beat counted in
// fours from bar 61, beat 1 (the first two beats there dropped).
FMOD_RESULT onMusicTimeline(FMOD_STUDIO_EVENT_CALLBACK_TYPE type, FMOD::Studio::EventInstance* event,
                            void* parameters);

}  // namespace Vesk

// The kit's sound-creation vocabulary: mode flags, sound types and formats,
// time units, channel orders and the extra-info record of createSound.
#pragma once

#include "platform/audiokit/core_types.h"
#include "platform/audiokit/file.h"

#include <cstdint>

using FMOD_MODE = uint32_t;
constexpr FMOD_MODE FMOD_DEFAULT = 0x0;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x2;
constexpr FMOD_MODE FMOD_CREATESTREAM = 0x80;
constexpr FMOD_MODE FMOD_CREATESAMPLE = 0x100;
constexpr FMOD_MODE FMOD_CREATECOMPRESSEDSAMPLE = 0x200;
constexpr FMOD_MODE FMOD_OPENMEMORY = 0x800;
constexpr FMOD_MODE FMOD_ACCURATETIME = 0x4000;
constexpr FMOD_MODE FMOD_MPEGSEARCH = 0x8000;
constexpr FMOD_MODE FMOD_NONBLOCKING = 0x10000;
constexpr FMOD_MODE FMOD_IGNORETAGS = 0x2000000;
constexpr FMOD_MODE FMOD_LOWMEM = 0x8000000;
constexpr FMOD_MODE FMOD_OPENMEMORY_POINT = 0x10000000;

enum FMOD_SOUND_TYPE : int {
  FMOD_SOUND_TYPE_UNKNOWN = 0,
  FMOD_SOUND_TYPE_FSB = 5,
  FMOD_SOUND_TYPE_VORBIS = 20,
};

enum FMOD_SOUND_FORMAT : int {
  FMOD_SOUND_FORMAT_NONE = 0,
  FMOD_SOUND_FORMAT_PCM16 = 2,
  FMOD_SOUND_FORMAT_PCMFLOAT = 5,
};

using FMOD_TIMEUNIT = uint32_t;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_MS = 1;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCM = 2;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCMBYTES = 4;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_RAWBYTES = 8;

enum FMOD_CHANNELORDER : int {
  FMOD_CHANNELORDER_DEFAULT = 0,
  FMOD_CHANNELORDER_WAVEFORMAT = 1,
  FMOD_CHANNELORDER_PROTOOLS = 2,
  FMOD_CHANNELORDER_ALLMONO = 3,
  FMOD_CHANNELORDER_ALLSTEREO = 4,
};

enum FMOD_OPENSTATE : int {
  FMOD_OPENSTATE_READY = 0,
  FMOD_OPENSTATE_LOADING = 1,
  FMOD_OPENSTATE_ERROR = 2,
  FMOD_OPENSTATE_PLAYING = 6,
};


// Settings of one createSound call; every field 0 means "not given".
struct FMOD_CREATESOUNDEXINFO {
  int cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
  uint32_t length = 0;      // bytes to read from fileoffset (memory: the block's size from fileoffset)
  uint32_t fileoffset = 0;  // where the sound's bytes start in the file
  int numsubsounds = 0;
  int* inclusionlist = nullptr;  // sub-sounds to expose, numsubsounds of them
  int inclusionlistnum = 0;
  const char* encryptionkey = nullptr;
  FMOD_SOUND_TYPE suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
  FMOD::FileOpenCallback fileuseropen = nullptr;
  FMOD::FileCloseCallback fileuserclose = nullptr;
  FMOD::FileReadCallback fileuserread = nullptr;
  FMOD::FileSeekCallback fileuserseek = nullptr;
  void* fileuserdata = nullptr;
  int filebuffersize = 0;
  uint32_t initialseekposition = 0;
  FMOD_TIMEUNIT initialseekpostype = 0;
  FMOD_GUID* fsbguid = nullptr;  // a 16-byte slot where the container's header hash is kept
};

// The kit's codec interface: a codec reads one container from a kit file,
// exposes its sub-sounds and their wave formats, and decodes their data.
// Codecs are registered with the system through a factory per sound type.
#pragma once

#include "platform/audiokit/file.h"
#include "platform/audiokit/sound_types.h"

#include <memory>
#include <string>
#include <vector>

namespace FMOD {

struct t_CodecWaveFormat {
  std::string name;
  FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
  int channels = 0;
  int frequency = 0;
  uint32_t lengthbytes = 0;
  uint32_t lengthpcm = 0;
  uint32_t pcmblocksize = 0;
  uint32_t loopstart = 0;
  uint32_t loopend = 0;
  FMOD_MODE mode = 0;
  uint32_t channelmask = 0;
  FMOD_CHANNELORDER channelorder = FMOD_CHANNELORDER_DEFAULT;
  float peakvolume = 0;
  // The file ends before the bytes the data need: reads give what there is
  // and end with FMOD_ERR_FILE_EOF early, so the data cannot be decoded whole.
  bool truncated = false;
};

struct t_SyncPoint {
  uint32_t offset = 0;  // PCM samples
  std::string name;     // empty for unnamed points
};

class Codec {
 public:
  virtual ~Codec() = default;
  // Reads the container at the file's start. exinfo is the kit's own copy.
  virtual FMOD_RESULT open(File& file, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO& exinfo) = 0;
  virtual int numSubSounds() const = 0;
  virtual FMOD_RESULT getWaveFormat(int index, t_CodecWaveFormat& out) = 0;
  // Called once per sub-sound as the kit creates it.
  virtual FMOD_RESULT soundCreate(int index, std::vector<t_SyncPoint>& syncPoints) = 0;
  // Positions the decoder of sub-sound index at a PCM sample.
  virtual FMOD_RESULT setPosition(int index, uint32_t pcm) = 0;
  // Decodes up to size bytes of the reported format at the position.
  virtual FMOD_RESULT read(void* buffer, uint32_t size, uint32_t* bytesRead) = 0;
  virtual FMOD_RESULT reset() = 0;
  // 0 when the opened data can be played in place from the memory they were
  // opened on (FMOD_OPENMEMORY_POINT with FMOD_CREATESAMPLE), else
  // FMOD_ERR_MEMORY_CANTPOINT.
  virtual FMOD_RESULT memoryPointTest() const { return FMOD_ERR_MEMORY_CANTPOINT; }
};

class CodecFactory {
 public:
  virtual ~CodecFactory() = default;
  virtual const char* name() const = 0;
  virtual FMOD_SOUND_TYPE type() const = 0;
  virtual std::unique_ptr<Codec> create() = 0;
};

}  // namespace FMOD

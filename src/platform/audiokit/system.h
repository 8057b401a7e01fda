// The kit's core system: registered codecs and createSound, and the settings
// a Studio system's core has: output format, 3-D settings, listener count,
// the mixer's suspension, the bytes read from the files it counts, and how
// large a sound may grow decoded. A Studio system owns one (reached with
// FMOD::Studio::System::getCoreSystem), which lives as long as that one; a
// system made on its own serves sound creation. A suspended mixer holds the
// Studio timelines still and mixes nothing. The format is fixed once the
// owning Studio system is initialised.
#pragma once

#include "platform/audiokit/codec.h"
#include "platform/audiokit/core_types.h"
#include "platform/audiokit/result.h"
#include "platform/audiokit/sound.h"
#include "platform/audiokit/stream_thread.h"

#include <atomic>
#include <memory>
#include <vector>

namespace FMOD {

namespace Studio::Kit {
class Runtime;
}

class System {
 public:
  static constexpr int maxListeners = 8;
  static constexpr unsigned int defaultDecodedSampleLimit = 256u << 20;

  System() = default;
  // Ends the stream thread; sounds still opening on it stay opening.
  ~System() { streamThread_->stop(); }
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Codecs are tried in registration order when no sound type is suggested.
  // Returns the factory, borrowed; it lives as long as the system.
  CodecFactory& registerCodec(std::unique_ptr<CodecFactory> factory);
  // The first registered factory of the type, or null. Borrowed; lives as
  // long as the system.
  CodecFactory* findCodec(FMOD_SOUND_TYPE type) const;

  // Opens name (a path; with FMOD_OPENMEMORY or FMOD_OPENMEMORY_POINT a
  // memory block; with exinfo's file callbacks a name for them) and reads it
  // with a codec. The sound is owned by the caller until Sound::release. It is
  // opened at once; with FMOD_NONBLOCKING it reads as opening
  // (Sound::getOpenState) until the owning Studio system's next update, as a
  // sound opened in the background would. A stream (FMOD_CREATESTREAM) made
  // with FMOD_NONBLOCKING is opened on the stream thread: the call only
  // copies what it is given, the memory of FMOD_OPENMEMORY too (that of
  // FMOD_OPENMEMORY_POINT and the file callbacks' user data stay borrowed,
  // and no header hash is written back to exinfo's fsbguid). A stream's reads count as stream bytes
  // (getFileUsage). FMOD_OPENMEMORY_POINT with
  // FMOD_CREATESAMPLE fails with the codec's memory-point test
  // (FMOD_ERR_MEMORY_CANTPOINT) unless its data play in place as stored.
  FMOD_RESULT createSound(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);

  // Bytes read so far from the files marked with each category (any may be null).
  FMOD_RESULT getFileUsage(long long* sampleBytesRead, long long* streamBytesRead, long long* otherBytesRead) const;
  // The counters a file's reads are marked with (File::countReadsAs).
  std::shared_ptr<FileUsage> fileUsage() const { return fileUsage_; }

  // FMOD_ERR_INITIALIZED once the owning Studio system is initialised.
  FMOD_RESULT setSoftwareFormat(int sampleRate, FMOD_SPEAKERMODE speakerMode, int numRawSpeakers);
  FMOD_RESULT getSoftwareFormat(int* sampleRate, FMOD_SPEAKERMODE* speakerMode, int* numRawSpeakers) const;
  FMOD_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
  FMOD_RESULT get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
  // 1 to maxListeners listeners.
  FMOD_RESULT set3DNumListeners(int numListeners);
  FMOD_RESULT get3DNumListeners(int* numListeners) const;
  FMOD_RESULT mixerSuspend();
  FMOD_RESULT mixerResume();
  // The most bytes the samples of one sound may take decoded (decodeSample):
  // a sound made afterwards that decodes to more is refused. Not 0; default
  // defaultDecodedSampleLimit (256 MB). A stream is never decoded whole, so
  // the limit does not hold it.
  FMOD_RESULT setDecodedSampleLimit(unsigned int bytes);
  FMOD_RESULT getDecodedSampleLimit(unsigned int* bytes) const;

  // The thread that opens non-blocking streams and fills the buffers of
  // playing ones; it also counts the frames those buffers hold.
  const std::shared_ptr<StreamThread>& streamThread() const { return streamThread_; }

 private:
  friend class Studio::Kit::Runtime;
  friend class Sound;  // its background open

  // Sounds made non-blocking finish opening with the next update.
  void finishOpening() { ++*updates_; }
  // Opens the file and reads it with a codec into made (whose shared part is there).
  FMOD_RESULT open(Sound& made, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info);
  FMOD_RESULT openInBackground(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info, Sound** sound);

  std::vector<std::unique_ptr<CodecFactory>> codecs_;
  std::shared_ptr<FileUsage> fileUsage_ = std::make_shared<FileUsage>();
  std::shared_ptr<std::atomic<uint32_t>> updates_ = std::make_shared<std::atomic<uint32_t>>(0);
  std::shared_ptr<StreamThread> streamThread_ = std::make_shared<StreamThread>();

  int sampleRate_ = 48000;
  FMOD_SPEAKERMODE speakerMode_ = FMOD_SPEAKERMODE_STEREO;
  int numRawSpeakers_ = 0;
  float dopplerScale_ = 1.0f;
  float distanceFactor_ = 1.0f;
  float rolloffScale_ = 1.0f;
  int numListeners_ = 1;
  bool mixerSuspended_ = false;
  std::atomic<unsigned int> decodedSampleLimit_{defaultDecodedSampleLimit};  // read by background opens too
};

// Bytes the kit's records take now and at most so far, over every system.
FMOD_RESULT Memory_GetStats(int* currentAllocated, int* maxAllocated, bool blocking = true);

}  // namespace FMOD

// Where the kit's mixer sends what it mixes: interleaved stereo float frames
// at 48 kHz, each sample already clipped to [-1, 1]. A Studio system is given
// one with setMixOutput before it is initialised; without one nothing is
// mixed.
#pragma once

namespace FMOD {

class MixOutput {
 public:
  static constexpr int sampleRate = 48000;
  static constexpr int channels = 2;

  virtual ~MixOutput() = default;
  // True: the kit mixes, inside each update, the frames of the time its
  // clock advanced (48 a millisecond), so that the same updates give the
  // same frames (a file). False: the mixer thread mixes whenever room()
  // reports space (a device).
  virtual bool clockDriven() const = 0;
  // Frames that a device output takes now without waiting; called on the
  // mixer thread.
  virtual int room() { return 0; }
  // Called on the mixer thread only; must neither block nor allocate.
  virtual void write(const float* frames, int count) = 0;
};

}  // namespace FMOD

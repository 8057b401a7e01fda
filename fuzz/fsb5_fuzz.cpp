// Opening FSB5 blocks, their sample formats, PCM reads and Vorbis decoding
// and seeking over arbitrary bytes; the seed stream's setup is in the table.
#include "fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundBankFixtures::readFsb(data, size, SoundBankFixtures::smallVorbisStream());
  return 0;
}

// The RIFF chunk stream and the sub-record readers over arbitrary bytes.
#include "fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundBankFixtures::readChunkStream(data, size);
  return 0;
}

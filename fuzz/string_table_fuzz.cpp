// The string table: reading "STDT" and every lookup over arbitrary bytes.
#include "fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundBankFixtures::readStringTable(data, size);
  return 0;
}

// Whole bank files: the "FEV " form, its version test and every chunk of its
// project, read from memory into a bank model.
#include "fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundBankFixtures::readWholeBank(data, size);
  return 0;
}

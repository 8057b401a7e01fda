// The model writer over arbitrary bytes: the first byte picks a list kind and
// the rest is that list chunk's contents (behind its form) in a version-142
// bank. Every item the list's reader takes is written, the image is read
// again as the only item of such a list and written again: the two images
// must be the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

// A chunk that writes exactly these bytes: id, size, contents.
BankWriter::Chunk chunkOf(const std::string& id, std::vector<uint8_t> contents) {
  BankWriter::Bytes body;
  body.data = std::move(contents);
  return BankWriter::Chunk::plain(id, body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<SoundBankTest::ListAccess>& lists = SoundBankTest::listAccess();
  const SoundBankTest::ListAccess& access = lists[data[0] % lists.size()];
  const std::string form = access.form;
  if (form == "WAVS") return 0;  // waves have no writer
  std::vector<uint8_t> contents(form.begin(), form.end());
  contents.insert(contents.end(), data + 1, data + size);
  const SoundBankTest::ListRead first = SoundBankTest::readListChunk(form, 142, chunkOf("LIST", contents));
  for (const Vesk::SoundBank::ModelItem* item : first.items) {
    const std::vector<uint8_t> image = SoundBankTest::writtenItem(*item);
    if (image.size() < 8) continue;
    const BankWriter::Chunk again = chunkOf(std::string(image.begin(), image.begin() + 4),
                                            std::vector<uint8_t>(image.begin() + 8, image.end()));
    const SoundBankTest::ListRead second = SoundBankTest::readItems(form, 142, {again});
    if (second.result != FMOD_OK || second.items.size() != 1) __builtin_trap();
    if (SoundBankTest::writtenItem(*second.items[0]) != image) __builtin_trap();
  }
  return 0;
}

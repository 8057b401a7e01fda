// The kit's file layer that the readers stand on: disk, memory, callback and
// windowed files with their end-of-file results.
#include "platform/audiokit/file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/host/fake/temporary_folder.h"

namespace {

// The byte at offset i is i + 1, so an expected value also tells the offset it came from: 4 lies
// at offset 3 and 10 at offset 9, the last.
const std::vector<uint8_t> kBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

struct Backed {
  const char* name;
  std::unique_ptr<FMOD::File> file;
};

// Reads the first 4 bytes, then 10 from position 8 (EOF after 2).
void expectReads(FMOD::File& file, const char* name) {
  // The file must hold the ten bytes of kBytes and stand at its start, since the first read is
  // made without a seek.
  uint8_t buffer[10] = {};
  uint32_t got = 0;
  uint32_t size = 0;
  ASSERT_EQ(file.getSize(&size), FMOD_OK) << name;
  EXPECT_EQ(size, 10u) << name;
  ASSERT_EQ(file.read(buffer, 4, &got), FMOD_OK) << name;
  EXPECT_EQ(got, 4u) << name;
  EXPECT_EQ(buffer[3], 4) << name;
  ASSERT_EQ(file.seek(8), FMOD_OK) << name;
  // A short read reports the end of the file and still delivers what was left: offsets 8 and 9, so
  // two bytes and a count of 2.
  EXPECT_EQ(file.read(buffer, 10, &got), FMOD_ERR_FILE_EOF) << name;
  EXPECT_EQ(got, 2u) << name;
  EXPECT_EQ(buffer[1], 10) << name;
  uint32_t position = 0;
  file.tell(&position);
  EXPECT_EQ(position, 10u) << name;
  // Seeking past the end succeeds; it is the next read that fails, with a count of 0.
  ASSERT_EQ(file.seek(100), FMOD_OK) << name;
  EXPECT_EQ(file.read(buffer, 1, &got), FMOD_ERR_FILE_EOF) << name;
  EXPECT_EQ(got, 0u) << name;
}

// Serves as both the user pointer and the open handle, since cbOpen hands the one back as the
// other. The test owns it and looks at closed after the file is gone.
struct CallbackState {
  uint32_t position = 0;
  int seeks = 0;
  bool closed = false;
};

FMOD_RESULT cbOpen(const char* name, uint32_t* size, void** handle, void* user) {
  // A refused name returns before the size and the handle are written.
  if (std::string(name) != "bank") return FMOD_ERR_FILE_NOTFOUND;
  *size = static_cast<uint32_t>(kBytes.size());
  *handle = user;
  return FMOD_OK;
}
FMOD_RESULT cbClose(void* handle, void*) {
  static_cast<CallbackState*>(handle)->closed = true;
  return FMOD_OK;
}
FMOD_RESULT cbRead(void* handle, void* buffer, uint32_t size, uint32_t* got, void*) {
  auto* s = static_cast<CallbackState*>(handle);
  // The position may lie past the end, where the unsigned subtraction would wrap to a huge count,
  // so that case gives 0. From position 8 a request for 10 gives min(10, 2) = 2.
  const uint32_t n = s->position < kBytes.size() ? std::min<uint32_t>(size, static_cast<uint32_t>(kBytes.size()) - s->position) : 0;
  std::memcpy(buffer, kBytes.data() + s->position, n);
  s->position += n;
  *got = n;
  // A read that stops exactly at the last byte is still a success; only one that falls short
  // reports the end.
  return n == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
}
FMOD_RESULT cbSeek(void* handle, uint32_t position, void*) {
  auto* s = static_cast<CallbackState*>(handle);
  // Stored without a range check, so a seek to 100 succeeds and cbRead deals with it.
  s->position = position;
  ++s->seeks;
  return FMOD_OK;
}

TEST(KitFile, EveryKindReadsSeeksAndEnds) {
  const Vesk::Platform::TemporaryFolder folder;
  const std::filesystem::path path = folder.pathOf("kit_file.bin");
  {
    // The inner block closes the stream, so the bytes are on disk before the file is opened for
    // reading.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kBytes.data()), static_cast<std::streamsize>(kBytes.size()));
  }
  std::unique_ptr<FMOD::File> disk;
  ASSERT_EQ(FMOD::openDiskFile(path.c_str(), disk), FMOD_OK);
  expectReads(*disk, "disk");
  // Closed before the removal, because some systems refuse to delete an open file. The path then
  // serves as the missing one.
  disk.reset();
  std::filesystem::remove(path);
  std::unique_ptr<FMOD::File> missing;
  EXPECT_EQ(FMOD::openDiskFile(path.c_str(), missing), FMOD_ERR_FILE_NOTFOUND);

  auto memory = FMOD::openMemoryFile(kBytes.data(), 10);
  expectReads(*memory, "memory");

  CallbackState state;
  FMOD::t_FileCallbacks callbacks{cbOpen, cbClose, cbRead, cbSeek, &state};
  std::unique_ptr<FMOD::File> user;
  EXPECT_EQ(FMOD::openCallbackFile("other", callbacks, user), FMOD_ERR_FILE_NOTFOUND);
  ASSERT_EQ(FMOD::openCallbackFile("bank", callbacks, user), FMOD_OK);
  expectReads(*user, "callbacks");
  // Dropping the file is what runs cbClose, so the flag can be checked only after this.
  user.reset();
  EXPECT_TRUE(state.closed);

  // Filler lies on both sides of the ten bytes. A window that ignored its offset would start with
  // 0xEE, and one that ignored its length would read three bytes from position 8 instead of two.
  std::vector<uint8_t> wider = {0xEE, 0xEE, 0xEE};
  wider.insert(wider.end(), kBytes.begin(), kBytes.end());
  wider.push_back(0xEE);
  auto window = FMOD::openFileWindow(FMOD::openMemoryFile(wider.data(), static_cast<uint32_t>(wider.size())), 3, 10);
  expectReads(*window, "window");
}

TEST(KitFile, PeekExposesMemoryInPlaceOnly) {
  auto memory = FMOD::openMemoryFile(kBytes.data(), 10);
  memory->seek(6);
  // Four bytes from offset 6 end exactly at the end of the data. The position stays at 6, so
  // asking for five passes the end.
  EXPECT_EQ(memory->peek(4), kBytes.data() + 6);
  EXPECT_EQ(memory->peek(5), nullptr) << "past the end";
  auto window = FMOD::openFileWindow(FMOD::openMemoryFile(kBytes.data(), 10), 2, 5);
  window->seek(1);
  // Position 1 in a window that starts at 2 is offset 3 of the memory. The window has four bytes
  // left there while the memory has seven, so the window's own end refuses the fifth.
  EXPECT_EQ(window->peek(4), kBytes.data() + 3);
  EXPECT_EQ(window->peek(5), nullptr) << "past the window";
  // Declared before the file so that it is destroyed after it, as closing the file writes to it.
  CallbackState state;
  std::unique_ptr<FMOD::File> user;
  ASSERT_EQ(FMOD::openCallbackFile("bank", {cbOpen, cbClose, cbRead, cbSeek, &state}, user), FMOD_OK);
  EXPECT_EQ(user->peek(1), nullptr);
}

// Values read through the file layer: little-endian as stored, swapped in a
// file marked big-endian; a value cut short by the end stays as read.
TEST(KitFile, ValueReadsSwapInABigEndianFile) {
  struct Case {
    bool bigEndian;
    uint32_t valueBytes;
    std::vector<uint8_t> expected;
  } cases[] = {
      {false, 2, {7, 8, 9, 10}},
      {true, 2, {8, 7, 10, 9}},
      {true, 4, {10, 9, 8, 7}},
      {false, 4, {7, 8, 9, 10}},
  };
  // Each case reads 7, 8, 9, 10 from offset 6. Swapping in twos gives 8, 7, 10, 9, and as one
  // value of four bytes the whole run is reversed.
  for (const Case& c : cases) {
    auto memory = FMOD::openMemoryFile(kBytes.data(), 10);
    memory->setBigEndian(c.bigEndian);
    memory->seek(6);
    std::vector<uint8_t> out(4);
    uint32_t got = 0;
    EXPECT_EQ(memory->readValues(out.data(), 4, c.valueBytes, &got), FMOD_OK);
    EXPECT_EQ(out, c.expected) << c.bigEndian << " " << c.valueBytes;
  }
  auto memory = FMOD::openMemoryFile(kBytes.data(), 10);
  memory->setBigEndian(true);
  memory->seek(7);
  uint8_t out[4] = {};
  uint32_t got = 0;
  // Three bytes are left from offset 7: 8 and 9 form a whole value and are swapped, while 10 has
  // no partner. The count covers the cut value too.
  EXPECT_EQ(memory->readValues(out, 4, 2, &got), FMOD_ERR_FILE_EOF);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(out[2], 10) << "the cut value is not swapped";
}

}  // namespace

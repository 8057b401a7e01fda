// A voice's stream on its own, over FSB5 blocks: started anywhere, again and
// again, its ring holds the frames the same wave decoded whole has there,
// across its loop. Released while it opens on the stream thread, or while it
// reads there, the release waits for the read under way, and no read comes
// after it. The release pool holds a stream until it has opened.
#include "soundbank/fixtures.h"
#include "soundbank/fsb_codec.h"
#include "soundbank/sound_release_pool.h"

#include "platform/audiokit/decoded_sample.h"
#include "platform/audiokit/stream.h"
#include "platform/audiokit/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace SoundBankTest {
namespace {

using namespace std::chrono_literals;

// The bytes of an FSB5 block behind file callbacks that take their time,
// can be held shut, and note a read that comes once the sound is released.
struct SlowFile {
  BankWriter::Bytes bytes;
  std::atomic<bool> shut{false};  // opens wait while set
  std::atomic<bool> released{false};
  std::atomic<int> reads{0};
  std::atomic<int> lateReads{0};
  std::atomic<int> opens{0}, closes{0};
};

struct Handle {
  SlowFile* file;
  uint32_t position = 0;
};

FMOD_RESULT slowOpen(const char*, uint32_t* size, void** handle, void* userData) {
  auto* file = static_cast<SlowFile*>(userData);
  while (file->shut) std::this_thread::sleep_for(100us);
  ++file->opens;
  *size = static_cast<uint32_t>(file->bytes.size());
  *handle = new Handle{file};
  return FMOD_OK;
}

FMOD_RESULT slowClose(void* handle, void*) {
  ++static_cast<Handle*>(handle)->file->closes;
  delete static_cast<Handle*>(handle);
  return FMOD_OK;
}

FMOD_RESULT slowRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void*) {
  auto* h = static_cast<Handle*>(handle);
  SlowFile& file = *h->file;
  ++file.reads;
  std::this_thread::sleep_for(200us);
  if (file.released) ++file.lateReads;
  const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(file.bytes.size()) - std::min<uint32_t>(h->position, static_cast<uint32_t>(file.bytes.size())));
  std::memcpy(buffer, file.bytes.data.data() + h->position, n);
  h->position += n;
  *bytesRead = n;
  return n == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

FMOD_RESULT slowSeek(void* handle, uint32_t position, void*) {
  static_cast<Handle*>(handle)->position = position;
  return FMOD_OK;
}

BankWriter::Bytes pcmBlock() {
  BankWriter::FsbSample sample;
  sample.rateIndex = 9;  // 48000 Hz
  sample.sampleCount = 48000;
  for (uint32_t i = 0; i < sample.sampleCount; ++i) sample.data.u16(static_cast<uint16_t>(i * 37));
  BankWriter::Fsb5 block;
  block.mode = 2;
  block.samples.push_back(sample);
  return block.write();
}

class KitStream : public ::testing::Test {
 protected:
  KitStream() {
    SoundBankFixtures::registerFsbCodecWithSetups(system, SoundBankFixtures::smallVorbisStream());
    file.bytes = pcmBlock();
  }

  FMOD::Sound* createStream() {
    FMOD_CREATESOUNDEXINFO info;
    info.fileuseropen = slowOpen;
    info.fileuserclose = slowClose;
    info.fileuserread = slowRead;
    info.fileuserseek = slowSeek;
    info.fileuserdata = &file;
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system.createSound("slow", FMOD_CREATESTREAM | FMOD_NONBLOCKING | FMOD_LOOP_NORMAL, &info, &sound), FMOD_OK);
    return sound;
  }

  static FMOD_OPENSTATE openState(FMOD::Sound* sound) {
    FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
    EXPECT_EQ(sound->getOpenState(&state), FMOD_OK);
    return state;
  }

  // Releasing marks the file so: any read after that is late.
  void release(FMOD::Sound* sound) {
    sound->release();
    file.released = true;
  }

  SlowFile file;
  FMOD::System system;
};

TEST_F(KitStream, AStreamReleasedWhileItOpensIsNotReadAgain) {
  for (auto wait : {0us, 50us, 300us, 1000us}) {
    SCOPED_TRACE(wait.count());
    file.released = false;
    FMOD::Sound* sound = createStream();
    std::this_thread::sleep_for(wait);
    release(sound);
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(file.lateReads, 0);
    EXPECT_EQ(file.opens, file.closes);
  }
}

TEST_F(KitStream, ThePoolHoldsAStreamUntilItHasOpened) {
  file.shut = true;
  FMOD::Sound* sound = createStream();
  EXPECT_EQ(openState(sound), FMOD_OPENSTATE_LOADING);
  int count = -1;
  EXPECT_EQ(sound->getNumSubSounds(&count), FMOD_ERR_NOTREADY);
  Vesk::SoundBank::SoundReleasePool pool;
  pool.add(sound);
  pool.releaseFinished(false);
  EXPECT_EQ(pool.size(), 1u);
  file.shut = false;
  while (openState(sound) == FMOD_OPENSTATE_LOADING) std::this_thread::sleep_for(100us);
  EXPECT_EQ(openState(sound), FMOD_OPENSTATE_READY);
  EXPECT_EQ(sound->getNumSubSounds(&count), FMOD_OK);
  EXPECT_EQ(count, 1);
  pool.releaseFinished(false);
  file.released = true;
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(file.opens, 1);
  EXPECT_EQ(file.closes, 1);
}

// Its open waits behind another on the stream thread, by when the caller
// has freed the block it was made from (ASan tells a read of it).
TEST_F(KitStream, AStreamOpenedFromMemoryInTheBackgroundReadsItsOwnCopy) {
  file.shut = true;
  FMOD::Sound* held = createStream();
  auto block = std::make_unique<BankWriter::Bytes>(pcmBlock());
  FMOD_CREATESOUNDEXINFO info;
  info.length = static_cast<uint32_t>(block->size());
  info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
  FMOD::Sound* sound = nullptr;
  ASSERT_EQ(system.createSound(reinterpret_cast<const char*>(block->data.data()),
                               FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_NONBLOCKING, &info, &sound),
            FMOD_OK);
  std::fill(block->data.begin(), block->data.end(), uint8_t{0});
  block.reset();
  file.shut = false;
  while (openState(sound) == FMOD_OPENSTATE_LOADING) std::this_thread::sleep_for(100us);
  EXPECT_EQ(openState(sound), FMOD_OPENSTATE_READY);
  int count = 0;
  EXPECT_EQ(sound->getNumSubSounds(&count), FMOD_OK);
  EXPECT_EQ(count, 1);
  sound->release();
  release(held);
}

TEST_F(KitStream, AStreamClosedWhilePlayingIsNotReadAgain) {
  for (int frames : {0, 100, 5000, 30000}) {
    SCOPED_TRACE(frames);
    file.released = false;
    FMOD::Sound* sound = createStream();
    auto buffer = std::make_shared<FMOD::StreamBuffer>(1, 48000, 48000, system.streamThread());
    FMOD::Sound* handedBack = nullptr;
    auto stream = std::make_unique<FMOD::Stream>(sound, buffer, system.streamThread(),
                                                 [&](FMOD::Sound* done) { handedBack = done; });
    buffer->start(0, true);
    if (frames > 0) {
      // The mixer's side reads on until it is that far in.
      for (uint64_t at = 0; at + 512 < static_cast<uint64_t>(frames); at += 512) {
        ASSERT_EQ(buffer->waitFor(at, at + 512), FMOD::StreamBuffer::Held::yes);
        EXPECT_EQ(openState(sound), FMOD_OPENSTATE_PLAYING);
      }
    }
    stream->close();
    EXPECT_EQ(handedBack, sound);
    release(handedBack);
    // The ring stays for the mixer, without frames past those written.
    const uint64_t written = buffer->written();
    EXPECT_EQ(buffer->holds(written + 1), FMOD::StreamBuffer::Held::never);
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(file.lateReads, 0);
    stream.reset();
    EXPECT_EQ(file.opens, file.closes);
  }
}

TEST_F(KitStream, AStreamStartedAnywhereHoldsTheWholeSamplesFrames) {
  static const BankWriter::VorbisStream vorbis = BankWriter::VorbisStream::encode(2, 44100, 50000);
  auto& codec = dynamic_cast<Vesk::SoundBank::FsbCodecFactory&>(*system.findCodec(FMOD_SOUND_TYPE_FSB));
  codec.vorbisSetups().setTable({SoundBankFixtures::setupEntryOf(vorbis)});
  // A Vorbis sample whose header claims 3000 frames more than its packets
  // give: its passes are as long as the packets make them.
  BankWriter::Fsb5 overclaimed;
  overclaimed.mode = 15;
  overclaimed.samples.push_back(vorbis.fsbSample(8));
  overclaimed.samples.back().sampleCount += 3000;
  for (const BankWriter::Bytes& block : {pcmBlock(), SoundBankFixtures::vorbisFsbBlock(vorbis), overclaimed.write()}) {
    FMOD_CREATESOUNDEXINFO info;
    info.length = static_cast<uint32_t>(block.size());
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    const char* bytes = reinterpret_cast<const char*>(block.data.data());
    FMOD::Sound* whole = nullptr;
    ASSERT_EQ(system.createSound(bytes, FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &info, &whole), FMOD_OK);
    FMOD::Sound* first = nullptr;
    ASSERT_EQ(whole->getSubSound(0, &first), FMOD_OK);
    const uint32_t claimed = FMOD::claimedFrames(first->waveFormat());
    const std::shared_ptr<const FMOD::DecodedSample> decoded = FMOD::decodeSample(*whole);
    whole->release();
    ASSERT_TRUE(decoded);
    const uint32_t length = decoded->frames();
    const int channels = decoded->channels;
    SCOPED_TRACE(std::to_string(channels) + " channel(s), " + std::to_string(claimed) + " frames claimed");
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system.createSound(bytes, FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_NONBLOCKING, &info, &sound), FMOD_OK);
    auto buffer = std::make_shared<FMOD::StreamBuffer>(channels, decoded->rate, claimed, system.streamThread());
    FMOD::Stream stream(sound, buffer, system.streamThread());
    std::vector<float> scratch(size_t{buffer->capacity()} * 2);
    // Each start reads on past the wave's end and its ring's, in reads of
    // 333 frames, which divide neither.
    for (uint64_t at : {uint64_t{0}, uint64_t{length} - 700, uint64_t{1234}, uint64_t{length} / 2 + 17, uint64_t{5}}) {
      SCOPED_TRACE(at);
      buffer->start(at, true);
      // A pass's frames count on from its first: the start's pass begins at 0.
      for (const uint64_t end = at + length + 3 * buffer->capacity(); at < end; at += 333) {
        ASSERT_EQ(buffer->waitFor(at, at + 332), FMOD::StreamBuffer::Held::yes);
        uint32_t readable = 0;
        const float* frames = buffer->framesAt(at, at + 332, scratch.data(), &readable);
        ASSERT_GE(readable, 333u);
        for (uint64_t i = 0; i < 333; ++i) {
          const size_t frame = static_cast<size_t>((at + i) % length);
          for (int c = 0; c < channels; ++c) {
            ASSERT_EQ(frames[i * channels + c], decoded->samples[frame * channels + c]) << "frame " << at + i;
          }
        }
      }
    }
    EXPECT_EQ(buffer->length(), length);
  }
}

}  // namespace
}  // namespace SoundBankTest

/*
 * Converts float frames to 16-bit little-endian samples and streams them into a WAV file. open()
 * writes a header for zero bytes as a placeholder, write() appends and counts frames, and close()
 * seeks back to write the header again with the real sizes. Write errors gather in failed_ and are
 * reported by close().
 */
#include "platform/audiokit/wav_file_output.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace FMOD {

namespace {

constexpr uint32_t headerBytes = 44;
constexpr uint32_t frameBytes = MixOutput::channels * 2;

void putU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void putU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The RIFF header of a PCM file of dataBytes (sizes capped at the format's 4 GB).
std::array<uint8_t, headerBytes> header(uint64_t dataBytes) {
  // The cap leaves room for the header, so 36 + data below cannot wrap: at most 4294967251 + 36 =
  // 4294967287.
  const uint32_t data = dataBytes > UINT32_MAX - headerBytes ? UINT32_MAX - headerBytes : static_cast<uint32_t>(dataBytes);
  std::array<uint8_t, headerBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  putU32(h.data() + 4, 36 + data);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  putU32(h.data() + 16, 16);
  putU16(h.data() + 20, 1);  // integer PCM
  putU16(h.data() + 22, MixOutput::channels);
  putU32(h.data() + 24, MixOutput::sampleRate);
  putU32(h.data() + 28, MixOutput::sampleRate * frameBytes);
  putU16(h.data() + 32, frameBytes);
  putU16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  putU32(h.data() + 40, data);
  return h;
}

}  // namespace

std::string WavFileOutput::open(const std::string& path) {
  close();
  path_ = path;
  frames_ = 0;
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return "\"" + path + "\" cannot be written: " + std::strerror(errno);
  // The buffer must be set before the first write to the stream, and has to outlive it; the
  // destructor's close() sees to that.
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  const auto empty = header(0);
  if (std::fwrite(empty.data(), 1, empty.size(), file_) != empty.size()) failed_ = true;
  return "";
}

void WavFileOutput::write(const float* frames, int count) {
  if (!file_ || count <= 0) return;
  const size_t samples = static_cast<size_t>(count) * channels;
  for (size_t done = 0; done < samples;) {
    // Two bytes per sample make 1024 samples a pass: 1000 stereo frames, 2000 samples, go out as
    // 1024 and then 976.
    const size_t n = std::min(samples - done, converted_.size() / 2);
    for (size_t i = 0; i < n; ++i) {
      // The unsigned cast keeps the bit pattern: -1.0 becomes -32767, 0x8001, stored as 01 80.
      const auto value = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(frames[done + i] * 32767.0f)));
      putU16(converted_.data() + i * 2, value);
    }
    if (std::fwrite(converted_.data(), 2, n, file_) != n) failed_ = true;
    done += n;
  }
  frames_ += static_cast<uint64_t>(count);
}

std::string WavFileOutput::close() {
  if (!file_) return "";
  const auto full = header(frames_ * frameBytes);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(full.data(), 1, full.size(), file_) != full.size()) {
    failed_ = true;
  }
  // Closing flushes what is still buffered, so a full disk may show only here.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return failed_ ? "\"" + path_ + "\" could not be written in full" : "";
}

}  // namespace FMOD

/*
 * Frames a save in one byte vector and takes it apart again. To write, beginWrite must come first,
 * since writeFrom patches header bytes that already have to exist; endWrite then hands out that
 * same vector. To read, assign fills it and readInto checks the header's numbers before the store
 * parses anything.
 */
#include "services/save_buffer.h"

#include "core/log.h"
#include "services/persistent_data.h"

namespace Vesk {

namespace {

constexpr uint8_t kMagic[4] = {'O', '&', 'V', 0};
constexpr std::size_t kOffsetAt = 4;
constexpr std::size_t kLengthAt = 8;

}  // namespace

void SaveBuffer::beginWrite() {
  bytes.clear();
  bytes.reserve(RESERVE_SIZE);
  bytes.insert(bytes.end(), kMagic, kMagic + sizeof kMagic);
  // Pads the four magic bytes to the full header with zeros, so the length reads 0 until writeFrom
  // fills it in.
  bytes.resize(kHeaderSize, 0);
}

void SaveBuffer::writeFrom(const PersistentData& store) {
  // Taken before serialize appends to the same vector: after beginWrite it is 12, so a 100-byte
  // payload gives offset 12 and length 100.
  const std::size_t start = bytes.size();
  store.serialize(bytes);
  writeWord(kOffsetAt, static_cast<uint32_t>(start));
  writeWord(kLengthAt, static_cast<uint32_t>(bytes.size() - start));
}

const std::vector<uint8_t>& SaveBuffer::endWrite() {
  if (bytes.size() > RESERVE_SIZE) {
    log(LOG_WARNING, "Size file size(%d bytes) exceeds RESERVE_SIZE(%d bytes)\n", static_cast<int>(bytes.size()),
        static_cast<int>(RESERVE_SIZE));
  }
  return bytes;
}

void SaveBuffer::assign(const uint8_t* data, std::size_t length) {
  bytes.assign(data, data + length);
}

SaveBuffer::ReadResult SaveBuffer::readInto(PersistentData& store, std::string& problem) const {
  if (bytes.size() < kHeaderSize) {
    problem = "shorter than its " + std::to_string(kHeaderSize) + "-byte header";
    return ReadResult::Unreadable;
  }
  const uint32_t offset = readWord(bytes.data(), kOffsetAt);
  const uint32_t length = readWord(bytes.data(), kLengthAt);
  if (!holdsItsPayload(bytes.data(), bytes.size())) {
    problem = "payload of " + std::to_string(length) + " bytes at " + std::to_string(offset) +
              " lies outside the file's " + std::to_string(bytes.size()) + " bytes";
    return ReadResult::Unreadable;
  }
  if (length != 0) {
    const uint8_t* payload = bytes.data() + offset;
    if (!store.deserialize(payload, payload + length, problem)) return ReadResult::Unreadable;
  }
  // A save writes the header and its payload, nothing else.
  if (bytes.size() != kHeaderSize + length) {
    // The store has already taken any entries by now. With 112 bytes and a length of 90, 100 bytes
    // follow the header.
    problem = "its header gives a payload of " + std::to_string(length) + " bytes, but " +
              std::to_string(bytes.size() - kHeaderSize) + " bytes follow the header";
    return ReadResult::Damaged;
  }
  return ReadResult::Whole;
}

bool SaveBuffer::holdsItsPayload(const uint8_t* data, std::size_t size) {
  if (size < kHeaderSize) return false;
  const uint32_t offset = readWord(data, kOffsetAt);
  const uint32_t length = readWord(data, kLengthAt);
  // Comparing with size - offset avoids a sum that could wrap, and testing offset <= size first
  // keeps the subtraction from wrapping. With 112 bytes and offset 100, length 12 passes and 13
  // fails.
  return length == 0 || (offset >= kHeaderSize && offset <= size && length <= size - offset);
}

void SaveBuffer::writeWord(std::size_t at, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t SaveBuffer::readWord(const uint8_t* data, std::size_t at) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(data[at + i]) << (8 * i);
  return value;
}

}  // namespace Vesk

// The framing of the save file "savedata.bin": a 12-byte header (the magic
// "O&V", a zero byte, the payload's offset and length as little-endian 32-bit
// numbers) before the save store's payload. Writing reserves RESERVE_SIZE
// bytes up front; a larger payload is written whole with a warning. Reading
// checks the payload's place against the bytes it has; the magic is not read,
// so a file whose first bytes are damaged still gives its entries. A file of
// another size than the header and payload a save writes is damaged, even
// when its entries read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vesk {

class PersistentData;

class SaveBuffer {
 public:
  static constexpr std::size_t RESERVE_SIZE = 0x80000;
  static constexpr std::size_t kHeaderSize = 12;

  // Empties the bytes and appends the header with offset and length 0.
  void beginWrite();
  // Appends the store's payload and records its offset and length.
  void writeFrom(const PersistentData& store);
  // The bytes to write to the file; valid until the next change of the buffer.
  const std::vector<uint8_t>& endWrite();

  // Copies a loaded file.
  void assign(const uint8_t* data, std::size_t length);

  enum class ReadResult {
    // Every entry read, from a file of exactly the header and its payload.
    Whole,
    // Read as the header says, but the file holds other bytes than the
    // header and its payload (a length of 0 with bytes behind the header).
    Damaged,
    // Nothing read: the bytes are shorter than the header, the payload lies
    // outside them, or the payload does not parse.
    Unreadable,
  };
  // Reads the payload into the store; a length of 0 reads nothing. Unless the
  // file is whole, problem says why.
  ReadResult readInto(PersistentData& store, std::string& problem) const;

  // Whether the bytes hold the header and, where it says, the whole of its
  // payload, whatever else they hold. A save's write cut short leaves bytes
  // that do not. The header's numbers are only compared with the size.
  static bool holdsItsPayload(const uint8_t* data, std::size_t size);

 private:
  void writeWord(std::size_t at, uint32_t value);
  static uint32_t readWord(const uint8_t* data, std::size_t at);

  std::vector<uint8_t> bytes;
};

}  // namespace Vesk

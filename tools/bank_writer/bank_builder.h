// Builders of bank items and whole banks on top of the bank writer: one
// record of field values per item kind, written at a chosen format version
// with the fields that version holds, and a BankBuilder that writes a whole
// ".bank" file with every chunk its version requires. Written from the bank
// layout, apart from the reader.
#pragma once

#include "bank_writer.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace BankBuilder {

using BankWriter::Bytes;
using BankWriter::Chunk;
using BankWriter::TestGuid;

// Record arrays of fixed-size elements, shared-length.
Bytes guidArray(const std::vector<TestGuid>& guids);
Bytes u32Array(const std::vector<uint32_t>& values);

struct Property {
  static Property of(uint32_t id) {
    Property p;
    p.id = id;
    return p;
  }
  uint32_t id = 0;
  uint16_t firstWord = 1;
  uint16_t secondWord = 0;
  TestGuid guid{};
  std::vector<TestGuid> firstList;
  std::vector<TestGuid> secondList;
};
// LIST "PRPS": "LCNT" and one "PROP" each; no "LCNT" when empty.
Chunk properties(const std::vector<Property>& list);

struct Routing {
  TestGuid route{};
  uint32_t mode = 0;
  uint32_t value = 0xFFFFFFFFu;
};

struct BusItem {
  TestGuid guid{};
  Routing routing;
  uint32_t flags = 0;
  uint32_t busMode = 0;
  std::vector<TestGuid> firstList, secondList;
  uint32_t stripA = 0, stripB = 0;
  std::vector<TestGuid> stripList;
  uint32_t valueA = 0x7FFFFFFFu, valueB = 0;
  std::vector<uint32_t> firstValues, secondValues;
  uint32_t valueC = 0xFFFFFFFFu;
  uint32_t portType = 0;
  std::vector<Property> props;
  // item/body: "IBUS"/"IBSB" and so on; master buses carry routing from 73.
  Chunk chunk(const std::string& item, const std::string& body, uint32_t v, bool routingRecord = true) const;
};

struct VcaItem {
  TestGuid guid{};
  std::vector<TestGuid> vcaList;
  uint32_t stripA = 0, stripB = 0;
  std::vector<TestGuid> stripList;
  std::vector<Property> props;
  Chunk chunk(uint32_t v) const;
};

struct EffectValue {
  uint32_t type = 0;
  uint32_t bits = 0;      // float bits or integer (types 0, 1)
  uint8_t boolean = 0;    // type 2
  Bytes data;             // type 3
  static EffectValue number(float f);
  static EffectValue integer(int32_t i);
};
// "PMEF": count, typed values, the flag byte from 110.
Chunk effectParameters(const std::vector<EffectValue>& values, uint8_t flag, uint32_t v);

struct BuiltinEffectItem {
  TestGuid guid{};
  uint32_t effectMode = 0;
  uint32_t dspType = 1;
  uint8_t flagA = 0;
  std::vector<EffectValue> values;
  uint8_t flag = 0;
  std::vector<Property> props;
  Chunk chunk(uint32_t v) const;
};

struct PluginEffectItem {
  TestGuid guid{};
  uint32_t effectMode = 0;
  std::string firstText, secondText;
  uint8_t flagA = 0;
  std::vector<EffectValue> values;
  uint8_t flag = 0;
  std::vector<Property> props;
  Chunk chunk(uint32_t v) const;
};

struct SendEffectItem {
  TestGuid guid{};
  uint32_t effectMode = 0;
  TestGuid sendGuid{};
  float sendValue = 0.0f;
  uint8_t flagA = 0;
  std::vector<Property> props;
  Chunk chunk(uint32_t v) const;
};

struct SidechainEffectItem {
  TestGuid guid{};
  uint8_t flag = 0;
  std::vector<TestGuid> firstList;
  uint32_t effectMode = 0;
  std::vector<TestGuid> secondList;
  uint32_t value = 0;
  std::vector<Property> props;
  Chunk chunk(uint32_t v) const;
};

struct EventItem {
  TestGuid guid{}, guid2{}, guid3{}, guid4{}, guid5{};
  uint32_t valueA = 0, valueB = 0;
  uint8_t byteC = 1;  // the inverted flag byte
  uint32_t valueD = 0;
  std::vector<TestGuid> firstList;
  std::vector<Bytes> obsolete;  // before 60
  std::vector<std::pair<std::string, uint32_t>> stringValues;
  std::vector<std::pair<std::string, std::string>> stringPairs;
  uint32_t valueE = 0, valueC = 0, valueF = 0, valueG = 0;
  std::vector<TestGuid> secondList;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<TestGuid> thirdList;
  uint32_t valueH = 0, valueI = 0;
  std::vector<Property> props;
  Chunk chunk(uint32_t v) const;
};

// A condition program: L, then the instruction bytes.
Bytes program(const Bytes& instructions);

struct TransitionItem {
  TestGuid guid{}, secondGuid{};
  uint32_t valueA = 0, valueB = 0;
  Bytes conditions = program({});  // the program (130 on) or the legacy bytes
  uint32_t kind = 0, kindValue = 0;
  float value = 100.0f;
  uint32_t flags = 0;                // u32 from 127; dropped u32 before
  std::vector<uint8_t> flagBytes;    // P, Q, R, S, T as the version holds them, before 127
  Bytes timeline;                    // the "TRTL" body; empty chunk when empty
  Chunk chunk(uint32_t v) const;
};

struct NamedEntry {
  TestGuid guid{};
  uint32_t value = 0;
  std::string name;
  uint32_t extra = 0;
};

struct TimelineItem {
  TestGuid guid{};
  std::vector<Bytes> firstRefs, secondRefs;  // {GUID, u32, u32} records
  std::vector<std::pair<uint32_t, Bytes>> valueEntries;  // value and program (132 on; values only before)
  std::vector<NamedEntry> named;
  std::vector<std::pair<TestGuid, std::array<uint32_t, 4>>> quads;
  std::vector<TransitionItem> transitions;
  bool transitionCount = true;  // write "LCNT" in "TRNS"
  std::vector<TestGuid> owners;
  Chunk chunk(uint32_t v) const;
};

struct ParameterItem {
  TestGuid guid{};
  uint32_t flags = 0;          // 112 on
  uint8_t byteA = 0, byteB = 0, byteC = 0;  // before 112
  uint32_t type = 0;
  std::string name;
  float minimum = 0, maximum = 1, defaultValue = 0, valueX = 0, valueY = 0;
  uint32_t valueZ = 0;
  std::vector<std::string> labels;
  std::vector<Property> props;
  Chunk chunk(uint32_t v) const;
};

struct LayoutItem {
  TestGuid guid{}, layoutGuid{};
  struct Entry {
    TestGuid guid{};
    float start = 0, endOrLength = 0;
    uint8_t flag = 0;
  };
  std::vector<Entry> entries;  // before 130
  std::vector<TestGuid> layoutList;  // 130 on
  uint32_t value = 0;
  std::vector<TestGuid> owners;
  Chunk chunk(uint32_t v) const;
};

struct ControllerItem {
  TestGuid guid{}, first{}, second{};
  uint32_t value = 0;
  Chunk chunk(uint32_t v) const;
};

struct CurvePointItem {
  uint32_t a = 0, b = 0;
  float shape = 0;
  uint32_t kind = 0;
};

struct CurveItem {
  TestGuid guid{}, curveGuid{};
  std::vector<CurvePointItem> points;
  Chunk chunk(uint32_t v) const;
};

struct MappingItem {
  TestGuid guid{};
  std::vector<std::pair<uint32_t, uint32_t>> points;
  Chunk chunk(uint32_t v) const;
};

struct InstrumentFields {
  TestGuid guidA{};
  uint32_t valueA = 0, valueB = 0, valueC = 0;
  uint32_t flags = 0;  // one byte before 130
  float floatA = 0, floatB = 0;
  uint32_t pair[2] = {};
  uint32_t kind = 0, kindValue = 0;
  TestGuid guidB{};
  float floatC = 0, floatD = 0;
  uint32_t valueD = 0;
  Routing routing;
  uint32_t valueE = 0, valueF = 0, valueG = 0, valueH = 0;
  Bytes condition = program({});
  std::vector<Property> props;
  // "INST" and "PRPS".
  std::vector<Chunk> chunks(uint32_t v) const;
};

struct PlaylistItem {
  uint32_t mode = 0, order = 0;
  std::vector<std::pair<TestGuid, uint32_t>> entries;
  uint8_t shuffled = 0;  // versions 101 to 103
  Chunk chunk(uint32_t v) const;
};

// Every instrument kind: the body after its GUID is given as bytes by the
// kind's helper below.
struct InstrumentItem {
  std::string item, body;  // "MUIT"/"MUIB" and so on
  TestGuid guid{};
  Bytes fields;
  std::optional<PlaylistItem> playlist;
  InstrumentFields instrument;
  Chunk chunk(uint32_t v) const;
};

struct ScatterFields {
  uint32_t a = 0, b = 0;
  uint32_t pair[2] = {};
  uint32_t c = 0;
  float d = 100.0f;
  uint32_t kind = 0, kindValue = 0;
  Bytes bytes(uint32_t v) const;
};

struct WaveItem {
  TestGuid guid{};
  uint32_t sndhIndex = 0, subSoundIndex = 0;
  uint32_t loadingMode = 3;
  Bytes extra;  // trailing record bytes of a newer layout
  Chunk chunk(uint32_t v) const;
};

struct LooseWaveItem {
  TestGuid guid{};
  std::string fileName;
  uint32_t loadingMode = 3;
  uint32_t value = 0;
  Chunk chunk(uint32_t v) const;
};

struct SnapshotItem {
  TestGuid guid{};
  uint32_t valueA = 0;
  struct Entry {
    uint32_t id = 0;
    TestGuid target{};
    uint32_t first = 0, second = 0;
  };
  std::vector<Entry> entries;
  uint8_t flag = 0;
  uint32_t mode = 5;
  float value = 100.0f;
  std::vector<Property> props;
  Chunk chunk(uint32_t v) const;
};

struct ModulatorItem {
  TestGuid guid{}, secondGuid{};
  uint32_t header = 0, type = 0, mode = 0;
  Bytes headerExtra;  // bytes after the header fields inside the 85-on record
  Bytes fields;       // the type's fields as the version holds them
  std::vector<Property> props;
  Chunk chunk(uint32_t v) const;
};

// A list chunk: "LCNT" with the count (unless told not to), then the items.
Chunk list(const std::string& form, const std::vector<Chunk>& items, bool count = true);

struct Bank {
  uint32_t version = 142;
  std::optional<uint32_t> compatible;
  TestGuid guid = BankWriter::guid(0xBA4C);
  uint64_t storedValue = 0;
  uint32_t storedWord = 0;
  uint32_t flags = 0;

  // Items per list, by list form ("IBSS", "EVTS", ...); a list absent here
  // is written empty.
  std::map<std::string, std::vector<Chunk>> lists;
  // FSB5 blocks placed after "PROJ"; "SNDH" is made to locate them.
  std::vector<Bytes> sampleBanks;
  std::optional<Bytes> stdt;  // the body; empty chunk when unset
  std::optional<Bytes> stbl;
  std::optional<Bytes> hash, del, mute, refi;  // bodies of the trailing chunks; empty when unset
  std::optional<TestGuid> platform;

  std::set<std::string> omit;                       // chunks of "PROJ" left out
  std::map<std::string, std::vector<Chunk>> before;  // extra chunks placed before a named child of "PROJ"
  std::vector<Chunk> beforeProject;                 // chunks between "FMT " and "PROJ"

  Bytes write() const;
  // The whole file with a sample bank's offsets patched in.
  std::vector<uint8_t> bytes() const { return write().data; }
};

}  // namespace BankBuilder

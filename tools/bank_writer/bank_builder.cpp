/*
 * Encodes descriptions of bank items as nested chunks for a given format version. An item's chunk
 * method writes fields in a fixed order and may add, drop or replace some by comparing the version
 * with a limit, so statement order is file layout. Shared helpers encode GUID arrays, routing and
 * strip records and property lists. Bank::write gathers finished chunks under "PROJ" in table
 * order and appends the sample data, running twice to fill in offsets when there is any. Items
 * reach it already encoded, so they must be built for the bank's own version.
 */
#include "bank_builder.h"

#include <cstring>
#include <stdexcept>

namespace BankBuilder {

using BankWriter::recordArray;

namespace {

std::vector<Bytes> guidRecords(const std::vector<TestGuid>& guids) {
  std::vector<Bytes> records;
  for (const TestGuid& g : guids) records.push_back(Bytes().guid(g));
  return records;
}

// Copies the representation instead of converting the value: 1.0f gives 0x3F800000, not 1. memcpy
// does this without breaking the aliasing rules.
uint32_t bitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

Bytes routingRecord(const Routing& r) { return Bytes().record(Bytes().guid(r.route).u32(r.mode).u32(r.value)); }

// The GUID list follows the record rather than lying in it, and exists from version 108; below
// that the list is dropped.
Bytes stripRecord(uint32_t a, uint32_t b, const std::vector<TestGuid>& list, uint32_t v) {
  Bytes out = Bytes().record(Bytes().u32(a).u32(b));
  if (v >= 108) out.raw(guidArray(list));
  return out;
}

}  // namespace

// The flag is true where the records are equally long, as GUIDs are; arrays of records that hold
// strings pass false.
Bytes guidArray(const std::vector<TestGuid>& guids) { return recordArray(guidRecords(guids), true); }

Bytes u32Array(const std::vector<uint32_t>& values) {
  std::vector<Bytes> records;
  for (uint32_t v : values) records.push_back(Bytes().u32(v));
  return recordArray(records, true);
}

// The count chunk is left out for an empty list, which gives a bare PRPS: two properties give
// LCNT, PROP, PROP, and none gives no children. list() below differs and can write a count of 0.
Chunk properties(const std::vector<Property>& list) {
  std::vector<Chunk> children;
  if (!list.empty()) children.push_back(Chunk::plain("LCNT", Bytes().u32(static_cast<uint32_t>(list.size()))));
  for (const Property& p : list) {
    Bytes body = Bytes().u32(p.id).u16(p.firstWord).u16(p.secondWord).guid(p.guid);
    body.raw(guidArray(p.firstList)).raw(guidArray(p.secondList));
    children.push_back(Chunk::plain("PROP", body));
  }
  return Chunk::list("PRPS", children);
}

// The caller names the outer list with item and the first child with body, so one layout serves
// differently named buses. Routing goes in the first child, after the GUID, and only on request.
Chunk BusItem::chunk(const std::string& item, const std::string& body, uint32_t v, bool routingRecordPresent) const {
  Bytes head = Bytes().guid(guid);
  if (routingRecordPresent) head.raw(routingRecord(routing));
  Bytes bus;
  // Below 140 a single byte holds just the lowest flag: 7 is written as 1, and 6 as 0.
  if (v >= 140) bus.u32(flags);
  else bus.u8(static_cast<uint8_t>(flags & 1u));
  bus.u32(busMode).raw(guidArray(firstList)).raw(guidArray(secondList)).raw(stripRecord(stripA, stripB, stripList, v));
  if (v >= 66) bus.u32(valueA).u32(valueB);
  if (v >= 91) bus.raw(u32Array(firstValues)).raw(u32Array(secondValues));
  if (v >= 111) bus.u32(valueC);
  if (v >= 140) bus.u32(portType);
  return Chunk::list(item, {Chunk::plain(body, head), Chunk::plain("BUS ", bus), properties(props)});
}

// Before 69 the body is the chunk itself and the properties are not written; from 69 the same body
// moves into a VCAB child beside them.
Chunk VcaItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid).raw(guidArray(vcaList)).raw(stripRecord(stripA, stripB, stripList, v));
  if (v < 69) return Chunk::plain("VCA ", body);
  return Chunk::list("VCA ", {Chunk::plain("VCAB", body), properties(props)});
}

EffectValue EffectValue::number(float f) {
  EffectValue value;
  value.type = 0;
  value.bits = bitsOf(f);
  return value;
}

EffectValue EffectValue::integer(int32_t i) {
  EffectValue value;
  value.type = 1;
  value.bits = static_cast<uint32_t>(i);
  return value;
}

// A type word precedes each payload and tells its form: 0 and 1 carry four bytes, 2 carries one,
// and other types carry a length and then that many raw bytes. The count at the front is of
// values, not bytes.
Chunk effectParameters(const std::vector<EffectValue>& values, uint8_t flag, uint32_t v) {
  Bytes body = Bytes().u32(static_cast<uint32_t>(values.size()));
  for (const EffectValue& value : values) {
    body.u32(value.type);
    if (value.type <= 1) body.u32(value.bits);
    else if (value.type == 2) body.u8(value.boolean);
    else body.count(static_cast<uint32_t>(value.data.size())).raw(value.data);
  }
  if (v >= 110) body.u8(flag);
  return Chunk::plain("PMEF", body);
}

// The mode ends at 90 and flagA starts at 61, so 60 has the mode alone, 90 has both and 91 has
// flagA alone.
Chunk BuiltinEffectItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid);
  if (v <= 90) body.u32(effectMode);
  body.u32(dspType);
  if (v >= 61) body.u8(flagA);
  return Chunk::list("BEFF", {Chunk::plain("BEFB", body), effectParameters(values, flag, v), properties(props)});
}

Chunk PluginEffectItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid);
  if (v <= 90) body.u32(effectMode);
  body.str(firstText);
  if (v >= 54) body.str(secondText);
  if (v >= 61) body.u8(flagA);
  return Chunk::list("PEFF", {Chunk::plain("PEFB", body), effectParameters(values, flag, v), properties(props)});
}

Chunk SendEffectItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid);
  if (v <= 90) body.u32(effectMode);
  body.guid(sendGuid).f32(sendValue);
  if (v >= 61) body.u8(flagA);
  return Chunk::list("SEFF", {Chunk::plain("SEFB", body), properties(props)});
}

// effectMode is present from 74 to 90 only. Up to 135 the body stands alone and props is not
// written; from 136 it is wrapped in a list with another id, SCFF, that keeps SCEF for the body.
Chunk SidechainEffectItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid).u8(flag).raw(guidArray(firstList));
  if (v >= 74 && v <= 90) body.u32(effectMode);
  if (v >= 83) body.raw(guidArray(secondList));
  if (v >= 136) body.u32(value);
  if (v < 136) return Chunk::plain("SCEF", body);
  return Chunk::list("SCFF", {Chunk::plain("SCEF", body), properties(props)});
}

Chunk EventItem::chunk(uint32_t v) const {
  Bytes body;
  for (const TestGuid& g : {guid, guid2, guid3, guid4, guid5}) body.guid(g);
  body.u32(valueA).u32(valueB).u8(byteC).u32(valueD).raw(guidArray(firstList));
  if (v < 60) body.raw(recordArray(obsolete, false));
  std::vector<Bytes> values, pairsOfStrings;
  for (const auto& [text, value] : stringValues) values.push_back(Bytes().str(text).u32(value));
  for (const auto& [a, b] : stringPairs) pairsOfStrings.push_back(Bytes().str(a).str(b));
  body.raw(recordArray(values, false)).raw(recordArray(pairsOfStrings, false));
  if (v >= 48) body.u32(valueE);
  if (v >= 52) body.u32(valueC);
  if (v >= 78) body.u32(valueF);
  if (v >= 97) body.u32(valueG);
  if (v >= 107) body.raw(guidArray(secondList));
  if (v >= 118) {
    std::vector<Bytes> records;
    for (const auto& [a, b] : pairs) records.push_back(Bytes().u32(a).u32(b));
    body.raw(recordArray(records, true));
  }
  if (v >= 131) body.raw(guidArray(thirdList));
  if (v >= 137) body.u32(valueH).u32(valueI);
  // Below 49 the event is one plain chunk without properties; from 49 the id EVNT names a list and
  // the body becomes EVTB.
  if (v < 49) return Chunk::plain("EVNT", body);
  return Chunk::list("EVNT", {Chunk::plain("EVTB", body), properties(props)});
}

Bytes program(const Bytes& instructions) { return Bytes().u32(static_cast<uint32_t>(instructions.size())).raw(instructions); }

// conditions and timeline are inserted as given, so they must already be encoded, with whatever
// lengths they need.
Chunk TransitionItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid).guid(secondGuid).u32(valueA).u32(valueB).raw(conditions);
  body.u32(kind).u32(kindValue).f32(value);
  if (v >= 127) {
    body.u32(flags);
  } else {
    body.u32(flags);
    for (uint8_t b : flagBytes) body.u8(b);
  }
  return Chunk::list("TRAN", {Chunk::plain("TRNB", body), Chunk::plain("TRTL", timeline)});
}

Chunk TimelineItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid);
  if (v <= 108) body.guid(BankWriter::guid(0xD0D0));
  body.raw(recordArray(firstRefs, true)).raw(recordArray(secondRefs, true));
  // From 132 an entry carries its code beside the value, and the records may vary in length; below
  // that just the values are written and the codes are dropped.
  if (v >= 132) {
    std::vector<Bytes> records;
    for (const auto& [value, code] : valueEntries) records.push_back(Bytes().u32(value).raw(code));
    body.raw(recordArray(records, false));
  } else {
    std::vector<uint32_t> values;
    for (const auto& entry : valueEntries) values.push_back(entry.first);
    body.raw(u32Array(values));
  }
  std::vector<Bytes> namedRecords, quadRecords;
  for (const NamedEntry& e : named) {
    Bytes record = Bytes().guid(e.guid).u32(e.value).str(e.name);
    if (v >= 121) record.u32(e.extra);
    namedRecords.push_back(record);
  }
  for (const auto& [g, values] : quads) quadRecords.push_back(Bytes().guid(g).u32(values[0]).u32(values[1]).u32(values[2]).u32(values[3]));
  body.raw(recordArray(namedRecords, false)).raw(recordArray(quadRecords, true));
  std::vector<Chunk> trans;
  // The count needs both the switch and at least one transition; an empty TRNS has no LCNT even
  // with the switch on.
  if (transitionCount && !transitions.empty()) trans.push_back(Chunk::plain("LCNT", Bytes().u32(static_cast<uint32_t>(transitions.size()))));
  for (const TransitionItem& t : transitions) trans.push_back(t.chunk(v));
  return Chunk::list("TMLN", {Chunk::plain("TLNB", body), Chunk::list("TRNS", trans), Chunk::plain("CTRO", guidArray(owners))});
}

// From 112 the 32-bit flags stand in for three separate bytes. Below that, byteA takes their
// place, byteB follows the floats, and byteC follows valueZ from 82 to 111.
Chunk ParameterItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid);
  if (v >= 112) body.u32(flags);
  else body.u8(byteA);
  body.u32(type).str(name).f32(minimum).f32(maximum).f32(defaultValue).f32(valueX).f32(valueY);
  if (v < 112) body.u8(byteB);
  if (v <= 95) body.raw(recordArray({Bytes().u32(0xDEAD), Bytes().u32(0xBEEF).u32(1)}, false));
  if (v >= 82) body.u32(valueZ);
  if (v >= 82 && v <= 111) body.u8(byteC);
  if (v >= 139) {
    std::vector<Bytes> records;
    for (const std::string& label : labels) records.push_back(Bytes().str(label));
    body.raw(recordArray(records, false));
  }
  return Chunk::list("PARM", {Chunk::plain("PRMB", body), properties(props)});
}

// Below 130 the layout holds its entries itself; from 130 it lists the GUIDs of layoutList
// instead, and entries is not written.
Chunk LayoutItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid).guid(layoutGuid);
  if (v <= 108) body.guid(BankWriter::guid(0xD0D0));
  if (v < 130) {
    std::vector<Bytes> records;
    for (const Entry& e : entries) {
      Bytes record = Bytes().guid(e.guid).f32(e.start).f32(e.endOrLength);
      if (v >= 106) record.u8(e.flag);
      records.push_back(record);
    }
    body.raw(recordArray(records, true));
  } else {
    body.raw(guidArray(layoutList));
  }
  if (v >= 113) body.u32(value);
  return Chunk::list("PMLO", {Chunk::plain("PMLB", body), Chunk::plain("CTRO", guidArray(owners))});
}

Chunk ControllerItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid).guid(first);
  if (v < 90) body.guid(BankWriter::guid(0xD0D0));
  return Chunk::plain("CTRL", body.guid(second).u32(value));
}

Chunk CurveItem::chunk(uint32_t) const {
  std::vector<Bytes> records;
  for (const CurvePointItem& p : points) records.push_back(Bytes().u32(p.a).u32(p.b).f32(p.shape).u32(p.kind));
  return Chunk::plain("CURV", Bytes().guid(guid).guid(curveGuid).raw(recordArray(records, true)));
}

Chunk MappingItem::chunk(uint32_t) const {
  std::vector<Bytes> records;
  for (const auto& [a, b] : points) records.push_back(Bytes().u32(a).u32(b));
  return Chunk::plain("MAP ", Bytes().guid(guid).raw(recordArray(records, true)));
}

// Returns two sibling chunks without a list around them, for InstrumentItem to place in its own
// list.
std::vector<Chunk> InstrumentFields::chunks(uint32_t v) const {
  Bytes body = Bytes().guid(guidA).u32(valueA).u32(valueB).u32(valueC);
  if (v >= 130) body.u32(flags);
  else body.u8(static_cast<uint8_t>(flags & 1u));
  body.f32(floatA).f32(floatB).u32(pair[0]).u32(pair[1]).u32(kind).u32(kindValue).guid(guidB);
  body.f32(floatC).f32(floatD).u32(valueD).raw(routingRecord(routing));
  if (v >= 53) body.u32(valueE);
  if (v >= 71) body.u32(valueF);
  if (v >= 72) body.u32(valueG);
  if (v >= 80) body.u32(valueH);
  if (v >= 130) body.raw(condition);
  return {Chunk::plain("INST", body), properties(props)};
}

Chunk PlaylistItem::chunk(uint32_t v) const {
  std::vector<Bytes> records;
  for (const auto& [g, value] : entries) records.push_back(Bytes().guid(g).u32(value));
  Bytes body = Bytes().u32(mode).u32(order).raw(recordArray(records, true));
  if (v >= 101 && v <= 103) body.u8(shuffled);
  return Chunk::plain("PLST", body);
}

// Child order is the item's own body, the playlist if there is one, then INST and PRPS. fields is
// copied in raw, so it must have been encoded for the same version v.
Chunk InstrumentItem::chunk(uint32_t v) const {
  std::vector<Chunk> children{Chunk::plain(body, Bytes().guid(guid).raw(fields))};
  if (playlist) children.push_back(playlist->chunk(v));
  for (Chunk& c : instrument.chunks(v)) children.push_back(std::move(c));
  return Chunk::list(item, children);
}

Bytes ScatterFields::bytes(uint32_t v) const {
  Bytes out = Bytes().u32(a).u32(b).u32(pair[0]).u32(pair[1]);
  if (v <= 103) out.u32(0x1111).u32(0x2222);
  if (v >= 57) out.u32(c);
  if (v >= 94) out.f32(d);
  if (v >= 133) out.u32(kind).u32(kindValue);
  return out;
}

Chunk WaveItem::chunk(uint32_t v) const {
  Bytes record = Bytes().u32(sndhIndex).u32(subSoundIndex);
  if (v >= 70) record.u32(loadingMode);
  record.raw(extra);
  return Chunk::plain("WAV ", Bytes().guid(guid).record(record));
}

Chunk LooseWaveItem::chunk(uint32_t v) const {
  Bytes body = Bytes().guid(guid).str(fileName);
  if (v >= 70) body.u32(loadingMode);
  if (v >= 99) body.u32(value);
  return Chunk::plain("LWAV", body);
}

Chunk SnapshotItem::chunk(uint32_t v) const {
  std::vector<Bytes> records;
  for (const Entry& e : entries) records.push_back(Bytes().u32(e.id).guid(e.target).u32(e.first).u32(e.second));
  Bytes body = Bytes().guid(guid).u32(valueA).raw(recordArray(records, true)).u8(flag).u32(mode);
  if (v >= 51) body.f32(value);
  return Chunk::list("SNAP", {Chunk::plain("SNAB", body), properties(props)});
}

// Version 85 changes what the record encloses: before it, the record holds fields and the header
// words stand outside; from it, the record holds the header, with mode and headerExtra added, and
// fields follows. Properties are written from 85.
Chunk ModulatorItem::chunk(uint32_t v) const {
  if (v < 85) {
    return Chunk::plain("MODU", Bytes().guid(guid).guid(secondGuid).u32(header).u32(type).record(fields));
  }
  Bytes head = Bytes().guid(guid).guid(secondGuid).u32(header).u32(type).u32(mode).raw(headerExtra);
  return Chunk::list("MODU", {Chunk::plain("MODB", Bytes().record(head).raw(fields)), properties(props)});
}

// With count set, LCNT is written even for no items, as a 0.
Chunk list(const std::string& form, const std::vector<Chunk>& items, bool count) {
  std::vector<Chunk> children;
  if (count) children.push_back(Chunk::plain("LCNT", Bytes().u32(static_cast<uint32_t>(items.size()))));
  children.insert(children.end(), items.begin(), items.end());
  return Chunk::list(form, children);
}

namespace {

// A row is present in version v when from <= v and, if below is set, v < below. SUBS has below 60,
// so 59 has it and 60 does not.
struct Row {
  const char* id;
  bool isList;
  uint32_t from;      // present from this version
  uint32_t below = 0;  // present only below this version (0: no upper gate)
};

// The children of "PROJ" in reading order.
constexpr Row kRows[] = {
    {"BNKI", false, 0}, {"IBSS", true, 0},   {"GBSS", true, 0},   {"RBSS", true, 0},   {"PRTS", true, 140},
    {"MBSS", true, 0},  {"BEFX", true, 0},   {"PEFX", true, 0},   {"SEFX", true, 0},   {"SCFX", true, 0},
    {"VCAS", true, 0},  {"EVTS", true, 0},   {"TLNS", true, 0},   {"PMLS", true, 0},   {"PRMS", true, 0},
    {"CTRS", true, 0},  {"CRVS", true, 0},   {"MPGS", true, 0},   {"MUIS", true, 0},   {"SPIS", true, 0},
    {"PRIS", true, 0},  {"EVIS", true, 0},   {"WAIS", true, 0},   {"EFIS", true, 0},   {"CMDS", true, 119},
    {"SLNS", true, 129}, {"SUBS", true, 0, 60}, {"LWVS", true, 81}, {"WAVS", true, 0},  {"SNAS", true, 0},
    {"MODS", true, 0},  {"SNDH", false, 0},  {"STDT", false, 0},  {"STBL", false, 45}, {"HASH", false, 89},
    {"DEL ", false, 93}, {"MUTE", false, 95}, {"REFI", false, 98}, {"PLAT", false, 120},
};

}  // namespace

Bytes Bank::write() const {
  const uint32_t v = version;
  auto project = [&](const std::vector<std::pair<uint32_t, uint32_t>>& sndh) {
    std::vector<Chunk> children;
    for (const Row& row : kRows) {
      // Without the test for 0, a row with no upper gate would be skipped in all versions, since v
      // >= 0 holds.
      if (v < row.from || (row.below != 0 && v >= row.below)) continue;
      const std::string id = row.id;
      // Extra chunks are placed ahead of the row even if the row itself is omitted, but not if the
      // version lacks the row.
      if (auto extra = before.find(id); extra != before.end()) {
        children.insert(children.end(), extra->second.begin(), extra->second.end());
      }
      if (omit.count(id)) continue;
      if (row.isList) {
        auto items = lists.find(id);
        children.push_back(list(id, items != lists.end() ? items->second : std::vector<Chunk>{}));
        continue;
      }
      Bytes body;
      if (id == "BNKI") {
        body.guid(guid);
        if (v >= 55) body.u64(storedValue);
        if (v >= 65) body.u32(storedWord);
        if (v >= 77) body.u32(flags);
      } else if (id == "SNDH") {
        std::vector<Bytes> records;
        for (const auto& [offset, size] : sndh) records.push_back(Bytes().u32(offset).u32(size));
        if (!records.empty()) body = recordArray(records, true);
      } else if (id == "STDT") {
        body = stdt.value_or(Bytes());
      } else if (id == "STBL") {
        body = stbl.value_or(Bytes());
      } else if (id == "HASH") {
        body = hash.value_or(Bytes());
      } else if (id == "DEL ") {
        body = del.value_or(Bytes());
      } else if (id == "MUTE") {
        body = mute.value_or(Bytes());
      } else if (id == "REFI") {
        body = refi.value_or(Bytes());
      } else if (id == "PLAT" && platform) {
        body.guid(*platform);
      }
      // An unset optional still gives a chunk, with an empty body; omit is the way to leave one
      // out.
      children.push_back(Chunk::plain(id, body));
    }
    std::vector<Chunk> top = beforeProject;
    top.push_back(Chunk::list("PROJ", children));
    Bytes samples;
    // The blocks are joined with no gap, which the offset sums below depend on.
    for (const Bytes& block : sampleBanks) samples.raw(block);
    // This chunk must stay last: the offsets are counted back from the end of the file.
    if (!sampleBanks.empty()) top.push_back(Chunk::plain("SND ", samples));
    return BankWriter::bankFile(v, top, compatible);
  };

  // The offsets are absolute: write once to find where the blocks land (the
  // sizes do not depend on the offsets), then again with them.
  std::vector<std::pair<uint32_t, uint32_t>> sndh;
  for (const Bytes& block : sampleBanks) sndh.emplace_back(0, static_cast<uint32_t>(block.size()));
  Bytes first = project(sndh);
  if (sampleBanks.empty()) return first;
  uint32_t total = 0;
  for (const Bytes& block : sampleBanks) total += static_cast<uint32_t>(block.size());
  // An odd total takes one pad byte after the data, so the even size is what ends the file.
  const uint32_t padded = total + (total & 1u);
  // For a first pass of 1000 bytes and blocks of 3 and 4, total is 7 and padded is 8: the blocks
  // start at 992 and 995 and end at 999, before the pad byte.
  uint32_t offset = static_cast<uint32_t>(first.size()) - padded;
  for (auto& entry : sndh) {
    entry.first = offset;
    offset += entry.second;
  }
  return project(sndh);
}

}  // namespace BankBuilder

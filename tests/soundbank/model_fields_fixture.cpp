/*
 * Turns a model item into a flat list of printed values, each with its path and whether it equals
 * the same value in a freshly made item. listFields picks the concrete class from the item's type,
 * and listAs runs a Walker over it, whose field and walk methods call each other down through
 * records, lists and arrays until a value becomes one entry. The fields functions decide which
 * members are listed and in which order, so a new member stays out until its function names it.
 * The walker's two paths are shared by all steps, and each step must undo just what it appended.
 */
#include "model_fields_fixture.h"

#include "soundbank/bank_model.h"

#include <bit>
#include <cstdio>
#include <list>
#include <memory>
#include <stdexcept>

namespace SoundBankTest {

namespace {

using namespace Vesk::SoundBank;

// Fixed width, so 1 prints as 0x00000001. The text takes 11 characters with its terminating zero
// and fits the buffer.
std::string hex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// Walks the fields of a record and of the same record fresh, side by side.
class Walker {
 public:
  // Enters one member: adds its name to both paths, walks the value, then cuts the paths back to
  // the lengths saved on entry. A nested record calls field again and restores its own part, so
  // siblings start from the same prefix. Only the first name goes without a dot: strip, then
  // strip.guids.
  template <typename T>
  void field(const char* name, const T& value, const T& fresh) {
    const size_t pathLength = path_.size(), fieldLength = field_.size();
    const std::string step = path_.empty() ? name : std::string(".") + name;
    path_ += step;
    field_ += step;
    walk(value, fresh);
    path_.resize(pathLength);
    field_.resize(fieldLength);
  }

  // Entries in the order the walk meets them. Two items of one class whose lists are equally long
  // give the same paths at the same positions, so they can be compared index by index.
  std::vector<ListedField> listed;

 private:
  void leaf(std::string value, bool atDefault) { listed.push_back({path_, field_, std::move(value), atDefault}); }

  // std::to_string takes a uint8_t as an int, so 65 prints as 65 and not as a letter. A scalar
  // type without an overload of its own, such as bool, goes to the record template below and needs
  // a fields function there.
  void walk(uint8_t value, uint8_t fresh) { leaf(std::to_string(value), value == fresh); }
  void walk(uint16_t value, uint16_t fresh) { leaf(std::to_string(value), value == fresh); }
  void walk(uint32_t value, uint32_t fresh) { leaf(std::to_string(value), value == fresh); }
  void walk(int32_t value, int32_t fresh) { leaf(std::to_string(value), value == fresh); }
  // By its bits, so that every float (a NaN too) equals itself.
  void walk(float value, float fresh) {
    // The bits also tell 0.0 from -0.0, which are equal as floats: they print as 0x00000000 and
    // 0x80000000.
    leaf(hex(std::bit_cast<uint32_t>(value)), std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(fresh));
  }
  // A GUID is one entry. The dashes keep its numbers apart, so bytes 1 and 12 do not print like 11
  // and 2.
  void walk(const Guid& value, const Guid& fresh) {
    std::string text = hex(value.data1) + "-" + std::to_string(value.data2) + "-" + std::to_string(value.data3);
    for (uint8_t byte : value.data4) text += "-" + std::to_string(byte);
    leaf(text, value == fresh);
  }
  void walk(const std::string& value, const std::string& fresh) { leaf('"' + value + '"', value == fresh); }
  // Byte blocks (condition programs, effect data) are one field each.
  void walk(const std::vector<uint8_t>& value, const std::vector<uint8_t>& fresh) {
    // Being no template, this overload wins over the one for vectors of E, which would list a size
    // and every byte. The bytes 1 and 2 print as "bytes 1 2".
    std::string text = "bytes";
    for (uint8_t byte : value) text += " " + std::to_string(byte);
    leaf(text, value == fresh);
  }
  void walk(const std::shared_ptr<const std::vector<uint8_t>>& value,
            const std::shared_ptr<const std::vector<uint8_t>>& fresh) {
    // Compares the blocks, not the pointers, so items read separately can match. A null pointer
    // prints "none" and an empty block "bytes", so the two differ in value, yet an empty block
    // counts as default beside a null fresh one.
    if (value) walk(*value, fresh ? *fresh : std::vector<uint8_t>{});
    else leaf("none", !fresh);
  }
  template <typename E>
  void walk(const std::vector<E>& value, const std::vector<E>& fresh) {
    elements(value, fresh.size());
  }
  template <typename E>
  void walk(const std::list<E>& value, const std::list<E>& fresh) {
    elements(value, fresh.size());
  }
  // A fixed array is so many fields, each with its own index.
  template <typename E, size_t N>
  void walk(const E (&value)[N], const E (&fresh)[N]) {
    // No size entry, since N is part of the type. The index goes into field_ too, so setting slot
    // 0 does not hide that slot 1 is still at its default.
    for (size_t i = 0; i < N; ++i) {
      const std::string index = "[" + std::to_string(i) + "]";
      path_ += index;
      field_ += index;
      walk(value[i], fresh[i]);
      path_.resize(path_.size() - index.size());
      field_.resize(field_.size() - index.size());
    }
  }
  // A list: its size, then each element beside a fresh element.
  template <typename Range>
  void elements(const Range& value, size_t freshSize) {
    // The size is an entry under the list's own path. Two GUIDs in strip.guids give three entries:
    // strip.guids with "size 2", then strip.guids[0] and strip.guids[1]. An empty list gives the
    // size alone.
    leaf("size " + std::to_string(value.size()), value.size() == freshSize);
    const typename Range::value_type fresh{};
    size_t i = 0;
    for (const auto& element : value) {
      const std::string index = "[" + std::to_string(i++) + "]";
      path_ += index;
      // Elements share one field name: properties[0] and properties[1] both become properties[],
      // so a caller grouping by field sees it set once any element sets it. The cut below takes
      // off these two characters, while path_ loses the length of its index, three for [7] and
      // four for [12].
      field_ += "[]";
      walk(element, fresh);
      path_.resize(path_.size() - index.size());
      field_.resize(field_.size() - 2);
    }
  }
  // A record lists its own fields (found through the walker's namespace).
  template <typename Record>
  void walk(const Record& value, const Record& fresh) {
    // The fields functions stand after this class, so the name is looked up by argument when the
    // template is instantiated. Their LISTED lines call field again, which gives nested records
    // their longer paths.
    fields(*this, value, fresh);
  }

  // Where the walk is now; both are empty between two members of the item itself. They differ only
  // inside lists, in the brackets.
  std::string path_;
  std::string field_;
};

// Each record's fields: x is the record, d the same record fresh.
#define LISTED(member) w.field(#member, x.member, d.member)

// LISTED relies on the names w, x and d. LISTED(first) becomes w.field("first", x.first, d.first),
// so the member's spelling is also its name in the path.
void fields(Walker& w, const UInt32Pair& x, const UInt32Pair& d) {
  LISTED(first);
  LISTED(second);
}

void fields(Walker& w, const KindValue& x, const KindValue& d) {
  LISTED(kind);
  LISTED(value);
}

void fields(Walker& w, const RoutingRecord& x, const RoutingRecord& d) {
  LISTED(route);
  LISTED(mode);
  LISTED(value);
}

void fields(Walker& w, const PropertyRecord& x, const PropertyRecord& d) {
  LISTED(id);
  LISTED(firstWord);
  LISTED(secondWord);
  LISTED(guid);
  LISTED(firstList);
  LISTED(secondList);
  LISTED(present);
}

void fields(Walker& w, const StripRecord& x, const StripRecord& d) {
  LISTED(valueA);
  LISTED(valueB);
  LISTED(guids);
}

// Serves five bus types. The type itself is not listed; listFields makes the fresh bus with the
// item's own type, so any default that depends on it is compared with its like.
void fields(Walker& w, const Bus& x, const Bus& d) {
  LISTED(guid);
  LISTED(routing);
  LISTED(flags);
  LISTED(busMode);
  LISTED(firstList);
  LISTED(secondList);
  LISTED(strip);
  LISTED(valueA);
  LISTED(valueB);
  LISTED(firstValues);
  LISTED(secondValues);
  LISTED(valueC);
  LISTED(portType);
  LISTED(properties);
}

void fields(Walker& w, const Vca& x, const Vca& d) {
  LISTED(guid);
  LISTED(vcaList);
  LISTED(strip);
  LISTED(properties);
}

// The type does not choose what is listed: the other four members follow each time, so a change in
// any of them shows whatever the type says.
void fields(Walker& w, const EffectValue& x, const EffectValue& d) {
  LISTED(type);
  LISTED(number);
  LISTED(integer);
  LISTED(boolean);
  LISTED(data);
}

void fields(Walker& w, const EffectParameters& x, const EffectParameters& d) {
  LISTED(values);
  LISTED(flag);
  LISTED(properties);
}

// Not listed, in the four effect kinds: effectMode, which only files up to
// version 90 hold.
void fields(Walker& w, const BuiltinEffect& x, const BuiltinEffect& d) {
  LISTED(guid);
  LISTED(dspType);
  LISTED(flagA);
  LISTED(parameters);
}

void fields(Walker& w, const PluginEffect& x, const PluginEffect& d) {
  LISTED(guid);
  LISTED(firstText);
  LISTED(secondText);
  LISTED(flagA);
  LISTED(parameters);
}

void fields(Walker& w, const SendEffect& x, const SendEffect& d) {
  LISTED(guid);
  LISTED(sendGuid);
  LISTED(sendValue);
  LISTED(flagA);
  LISTED(properties);
}

void fields(Walker& w, const SidechainEffect& x, const SidechainEffect& d) {
  LISTED(guid);
  LISTED(sidechainFlag);
  LISTED(firstList);
  LISTED(secondList);
  LISTED(sidechainValue);
  LISTED(properties);
}

void fields(Walker& w, const StringValueEntry& x, const StringValueEntry& d) {
  LISTED(text);
  LISTED(value);
}

void fields(Walker& w, const StringPairEntry& x, const StringPairEntry& d) {
  LISTED(first);
  LISTED(second);
}

void fields(Walker& w, const Event& x, const Event& d) {
  LISTED(guid);
  LISTED(guid2);
  LISTED(guid3);
  LISTED(guid4);
  LISTED(guid5);
  LISTED(valueA);
  LISTED(valueB);
  LISTED(valueC);
  LISTED(valueD);
  LISTED(firstList);
  LISTED(stringValues);
  LISTED(stringPairs);
  LISTED(valueE);
  LISTED(valueF);
  LISTED(valueG);
  LISTED(secondList);
  LISTED(pairs);
  LISTED(thirdList);
  LISTED(valueH);
  LISTED(valueI);
  LISTED(properties);
}

void fields(Walker& w, const ConditionProgram& x, const ConditionProgram& d) { LISTED(bytes); }

void fields(Walker& w, const TimelineCondition& x, const TimelineCondition& d) {
  LISTED(value);
  LISTED(program);
}

void fields(Walker& w, const GuidRef& x, const GuidRef& d) {
  LISTED(guid);
  LISTED(firstValue);
  LISTED(secondValue);
}

void fields(Walker& w, const GuidPair& x, const GuidPair& d) {
  LISTED(first);
  LISTED(second);
}

void fields(Walker& w, const NamedTimelineEntry& x, const NamedTimelineEntry& d) {
  LISTED(guid);
  LISTED(value);
  LISTED(name);
  LISTED(extra);
}

void fields(Walker& w, const QuadTimelineEntry& x, const QuadTimelineEntry& d) {
  LISTED(guid);
  LISTED(values);
}

void fields(Walker& w, const TransitionTimeline& x, const TransitionTimeline& d) {
  LISTED(firstValue);
  LISTED(pairs1);
  LISTED(refs1);
  LISTED(refs2);
  LISTED(secondValue);
  LISTED(thirdValue);
  LISTED(pairs2);
  LISTED(pairs3);
  LISTED(timelineGuid);
  LISTED(pairs4);
}

void fields(Walker& w, const Transition& x, const Transition& d) {
  LISTED(guid);
  LISTED(secondGuid);
  LISTED(valueA);
  LISTED(valueB);
  LISTED(conditions);
  LISTED(kindValue);
  LISTED(value);
  LISTED(flags);
  LISTED(timeline);
}

void fields(Walker& w, const Timeline& x, const Timeline& d) {
  LISTED(guid);
  LISTED(firstRefs);
  LISTED(secondRefs);
  LISTED(valueEntries);
  LISTED(namedEntries);
  LISTED(quadEntries);
  LISTED(transitions);
  LISTED(owners);
}

void fields(Walker& w, const Parameter& x, const Parameter& d) {
  LISTED(guid);
  LISTED(flags);
  LISTED(parameterType);
  LISTED(name);
  LISTED(minimum);
  LISTED(maximum);
  LISTED(defaultValue);
  LISTED(valueX);
  LISTED(valueY);
  LISTED(valueZ);
  LISTED(labels);
  LISTED(properties);
}

// Not listed: entries, which only files before version 130 hold (their GUIDs
// go into the layout list, which is listed).
void fields(Walker& w, const ParameterLayout& x, const ParameterLayout& d) {
  LISTED(guid);
  LISTED(layoutGuid);
  LISTED(layoutList);
  LISTED(layoutValue);
  LISTED(owners);
}

void fields(Walker& w, const Controller& x, const Controller& d) {
  LISTED(guid);
  LISTED(firstGuid);
  LISTED(secondGuid);
  LISTED(value);
}

void fields(Walker& w, const CurvePoint& x, const CurvePoint& d) {
  LISTED(valueA);
  LISTED(valueB);
  LISTED(shape);
  LISTED(shapeKind);
  LISTED(c1);
  LISTED(c2);
}

void fields(Walker& w, const Curve& x, const Curve& d) {
  LISTED(guid);
  LISTED(curveGuid);
  LISTED(points);
}

void fields(Walker& w, const Mapping& x, const Mapping& d) {
  LISTED(guid);
  LISTED(points);
}

void fields(Walker& w, const InstrumentFields& x, const InstrumentFields& d) {
  LISTED(guidA);
  LISTED(valueA);
  LISTED(valueB);
  LISTED(valueC);
  LISTED(flags);
  LISTED(floatA);
  LISTED(floatB);
  LISTED(pair);
  LISTED(kindValue);
  LISTED(guidB);
  LISTED(floatC);
  LISTED(floatD);
  LISTED(valueD);
  LISTED(routing);
  LISTED(valueE);
  LISTED(valueF);
  LISTED(valueG);
  LISTED(valueH);
  LISTED(condition);
}

// What every instrument kind holds, around the fields of its kind.
template <typename Kind>
void instrumentFields(Walker& w, const Instrument& x, const Instrument& d, const Kind& ownFields) {
  LISTED(guid);
  // x and d are plain Instrument here, so the members of the kind are out of reach and come in
  // through the callback, whose lambda still sees the derived x and d. This position sets where
  // they stand in the listing.
  ownFields();
  LISTED(instrument);
  LISTED(properties);
}

void fields(Walker& w, const PlaylistEntry& x, const PlaylistEntry& d) {
  LISTED(guid);
  LISTED(value);
}

void fields(Walker& w, const Playlist& x, const Playlist& d) {
  LISTED(mode);
  LISTED(order);
  LISTED(entries);
}

void fields(Walker& w, const MultiInstrument& x, const MultiInstrument& d) {
  instrumentFields(w, x, d, [&] { LISTED(playlist); });
}

void fields(Walker& w, const ScattererInstrument& x, const ScattererInstrument& d) {
  instrumentFields(w, x, d, [&] {
    LISTED(scatterA);
    LISTED(scatterB);
    LISTED(scatterPair);
    LISTED(scatterC);
    LISTED(scatterD);
    LISTED(scatterKind);
    LISTED(playlist);
  });
}

void fields(Walker& w, const ProgrammerInstrument& x, const ProgrammerInstrument& d) {
  instrumentFields(w, x, d, [&] { LISTED(text); });
}

void fields(Walker& w, const EventInstrumentEntry& x, const EventInstrumentEntry& d) {
  LISTED(propertyId);
  LISTED(target);
  LISTED(value);
}

void fields(Walker& w, const EventInstrument& x, const EventInstrument& d) {
  instrumentFields(w, x, d, [&] {
    LISTED(eventGuid);
    LISTED(eventValue);
    LISTED(entries);
  });
}

// Not listed: loadingMode, which only files up to version 69 hold.
void fields(Walker& w, const WaveInstrument& x, const WaveInstrument& d) {
  instrumentFields(w, x, d, [&] { LISTED(waveGuid); });
}

void fields(Walker& w, const EffectInstrument& x, const EffectInstrument& d) {
  instrumentFields(w, x, d, [&] { LISTED(effectGuid); });
}

void fields(Walker& w, const CommandInstrument& x, const CommandInstrument& d) {
  instrumentFields(w, x, d, [&] {
    LISTED(commandA);
    LISTED(commandGuid);
    LISTED(commandB);
  });
}

void fields(Walker& w, const SilenceInstrument& x, const SilenceInstrument& d) {
  instrumentFields(w, x, d, [&] { LISTED(silenceValue); });
}

void fields(Walker& w, const LooseWave& x, const LooseWave& d) {
  LISTED(guid);
  LISTED(fileName);
  LISTED(loadingMode);
  LISTED(value);
}

void fields(Walker& w, const SnapshotEntry& x, const SnapshotEntry& d) {
  LISTED(propertyId);
  LISTED(target);
  LISTED(firstValue);
  LISTED(secondValue);
}

void fields(Walker& w, const Snapshot& x, const Snapshot& d) {
  LISTED(guid);
  LISTED(valueA);
  LISTED(entries);
  LISTED(flag);
  LISTED(mode);
  LISTED(value);
  LISTED(properties);
}

void fields(Walker& w, const ShapePair& x, const ShapePair& d) {
  LISTED(k);
  LISTED(c);
}

// What every modulator type holds, around the fields of its type (the type
// itself is the kind, fixed when the model is made).
template <typename Type>
void modulatorFields(Walker& w, const Modulator& x, const Modulator& d, const Type& ownFields) {
  LISTED(guid);
  LISTED(secondGuid);
  LISTED(headerValue);
  LISTED(mode);
  ownFields();
  LISTED(properties);
}

void fields(Walker& w, const Type0Modulator& x, const Type0Modulator& d) {
  modulatorFields(w, x, d, [&] {
    LISTED(a);
    LISTED(b);
    LISTED(c);
    // This becomes w.field("d", x.d, d.d), where the first d of d.d is the fresh record and the
    // second its member.
    LISTED(d);
    LISTED(e);
    LISTED(f);
    LISTED(g);
    LISTED(h);
    LISTED(i);
    LISTED(j);
    LISTED(k);
    LISTED(derived);
  });
}

// Not listed: a and b, which only files before version 85 hold.
void fields(Walker& w, const Type1Modulator& x, const Type1Modulator& d) {
  modulatorFields(w, x, d, [&] { LISTED(c); });
}

// Not listed: a and b (files before 85) and e (files before 83).
void fields(Walker& w, const Type2Modulator& x, const Type2Modulator& d) {
  modulatorFields(w, x, d, [&] {
    LISTED(h);
    LISTED(c);
    LISTED(d);
    LISTED(f);
    LISTED(g);
    LISTED(i);
  });
}

void fields(Walker& w, const Type3Modulator& x, const Type3Modulator& d) {
  modulatorFields(w, x, d, [&] {
    LISTED(a);
    LISTED(b);
    LISTED(c);
    LISTED(d);
    LISTED(e);
    LISTED(f);
  });
}

#undef LISTED

// Item must be the class the item really is, because static_cast checks nothing; the switch in
// listFields sees to that. Each call makes a new walker, so the paths start empty and the list
// holds this item alone.
template <typename Item>
std::vector<ListedField> listAs(const ModelItem& item, const Item& fresh) {
  Walker walker;
  fields(walker, static_cast<const Item&>(item), fresh);
  return walker.listed;
}

}  // namespace

// Each case names the class that belongs to the type, and the fresh instance gives the defaults
// that atDefault is measured against. A new item kind needs a case here and a fields function.
std::vector<ListedField> listFields(const ModelItem& item) {
  switch (item.type) {
    case kInputBusType:
    case kGroupBusType:
    case kReturnBusType:
    case kPortType:
    case kMasterBusType: return listAs(item, Bus(item.type));
    case kVcaType: return listAs(item, Vca());
    case kBuiltinEffectType: return listAs(item, BuiltinEffect());
    case kPluginEffectType: return listAs(item, PluginEffect());
    case kSendEffectType: return listAs(item, SendEffect());
    case kSidechainEffectType: return listAs(item, SidechainEffect());
    case kEventType: return listAs(item, Event());
    case kTimelineType: return listAs(item, Timeline());
    case kParameterLayoutType: return listAs(item, ParameterLayout());
    case kParameterType: return listAs(item, Parameter());
    case kControllerType: return listAs(item, Controller());
    case kCurveType: return listAs(item, Curve());
    case kMappingType: return listAs(item, Mapping());
    case kMultiInstrumentType: return listAs(item, MultiInstrument());
    case kScattererInstrumentType: return listAs(item, ScattererInstrument());
    case kProgrammerInstrumentType: return listAs(item, ProgrammerInstrument());
    case kEventInstrumentType: return listAs(item, EventInstrument());
    case kWaveInstrumentType: return listAs(item, WaveInstrument());
    case kEffectInstrumentType: return listAs(item, EffectInstrument());
    case kCommandInstrumentType: return listAs(item, CommandInstrument());
    case kSilenceInstrumentType: return listAs(item, SilenceInstrument());
    case kLooseWaveType: return listAs(item, LooseWave());
    case kSnapshotType: return listAs(item, Snapshot());
    case kModulatorType:
      // All four modulator classes have one model type, so a second number chooses among them. The
      // cast to their common base is enough to read it.
      switch (static_cast<const Modulator&>(item).modulatorType) {
        case 0: return listAs(item, Type0Modulator());
        case 1: return listAs(item, Type1Modulator());
        case 2: return listAs(item, Type2Modulator());
        case 3: return listAs(item, Type3Modulator());
        default: break;
      }
      break;
    default: break;
  }
  // Reached by types with no case, and by modulators outside 0 to 3, for which both switches are
  // left by break.
  throw std::logic_error("no field list for model type " + std::to_string(item.type));
}

}  // namespace SoundBankTest

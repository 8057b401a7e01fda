/*
 * Loads the project's item lists into the bank model's arrays, leaving each array sorted by GUID
 * and free of duplicates when it succeeds. One generic routine finds the list, bounds the
 * allocation by the bytes left, reads the items through a callback and restores the order if the
 * file broke it. Two wrappers supply the callback, one for items made with their defaults and one
 * for buses, which need their form; waves and modulators pass callbacks of their own. The public
 * functions only bind an array, a list id and a reader. When a read fails, the items read before
 * it stay in the array.
 */
#include "soundbank/model_lists.h"

#include "soundbank/try_result.h"

#include <algorithm>

namespace Vesk::SoundBank::Serialization {

namespace {

// Turns a failed allocation into a result code, so that no exception leaves the list readers. It
// needs a default constructor, which is why buses, made with a type number, are not made here.
template <typename Item>
FMOD_RESULT makeItem(std::shared_ptr<Item>& out) {
  try {
    out = std::make_shared<Item>();
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

// Reads one list into array: readItem(reader, out item) makes and reads one
// item, leaving it null to skip it.
template <typename Item, typename ReadItem>
FMOD_RESULT readList(RiffReader& reader, ModelArray<Item>& array, uint32_t listId, ReadItem readItem) {
  RiffChunk list;
  SOUNDBANK_TRY(reader.findChunk(list, ChunkKind::List, listId));
  uint32_t count = 0;
  // The result is kept instead of being returned at once because a list without a count chunk is
  // valid: it is closed and counts as empty. Other errors are passed on, as is a missing list.
  const FMOD_RESULT counted = reader.readCountChunk(count);
  if (counted == FMOD_ERR_FILE_NOTFOUND) return reader.closeChunk(list);
  SOUNDBANK_TRY(counted);
  // The array is sized once, but never beyond what the bytes left could hold
  // (every item takes at least a chunk header): a count larger than the items
  // present fails at the first missing one.
  const RiffFile& file = reader.file();
  // The test keeps the unsigned subtraction from wrapping when the position is at or past the
  // limit. With limit 1000 and position 200 there is room for 800 / 8 = 100 items, so a count of
  // 4000000 reserves 100 and a count of 30 reserves 30.
  const uint64_t room = file.limit() > file.tell() ? (file.limit() - file.tell()) / 8 : 0;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, room));
  if (array.capacity() < wanted) {
    try {
      array.reserve(wanted);
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
  }
  // Items are appended and sorted once at the end when they came out of
  // order: inserting each in place would be quadratic on a hostile file. A
  // duplicate GUID found then fails the list (28) as an insertion would have,
  // also when a read error followed it.
  bool inOrder = true;
  // An error ends the loop but is held until after the sort and the duplicate check, which have to
  // run on the items already read.
  FMOD_RESULT read = FMOD_OK;
  for (uint32_t i = 0; i < count && read == FMOD_OK; ++i) {
    std::shared_ptr<Item> item;
    read = readItem(item);
    // An item left null uses up one of the counted places without entering the array.
    if (read != FMOD_OK || !item) continue;
    // The test is strict, so a GUID equal to the last one also leaves the ordered path and is
    // caught after the sort. For GUIDs in the order 1, 2, 5, 3, 4 the first three are inserted
    // here, 3 clears inOrder, and 3 and 4 are pushed at the end. The flag is not set again, since
    // back() is then no longer sure to be the largest.
    if (inOrder && (array.empty() || compareModelOrder(array.back()->guid, item->guid) < 0)) {
      read = insertSortedByGuid(array, std::move(item));
      continue;
    }
    inOrder = false;
    try {
      array.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
      read = FMOD_ERR_MEMORY;
    }
  }
  // An array filled only through the ordered path is strictly increasing, so it needs neither the
  // sort nor the duplicate check.
  if (!inOrder) {
    const auto before = [](const std::shared_ptr<Item>& a, const std::shared_ptr<Item>& b) {
      return compareModelOrder(a->guid, b->guid) < 0;
    };
    std::stable_sort(array.begin(), array.end(), before);
    const auto same = [](const std::shared_ptr<Item>& a, const std::shared_ptr<Item>& b) {
      return compareModelOrder(a->guid, b->guid) == 0;
    };
    // Sorting puts equal GUIDs side by side, so one pass over neighbours finds any duplicate. This
    // result takes precedence over a read error held in read.
    if (std::adjacent_find(array.begin(), array.end(), same) != array.end()) return FMOD_ERR_INTERNAL;
  }
  SOUNDBANK_TRY(read);
  return reader.closeChunk(list);
}

// The common case: the item made with its defaults, then read by read(item).
template <typename Item, typename Read>
FMOD_RESULT readSimpleList(RiffReader& reader, ModelArray<Item>& array, const char (&listId)[5], Read read) {
  // The item type is deduced from the array, so the reader must accept that type to compile. The
  // list id is not checked against either; a wrong one shows only at run time.
  return readList(reader, array, fourCC(listId), [&](std::shared_ptr<Item>& item) {
    SOUNDBANK_TRY(makeItem(item));
    return read(*item, reader);
  });
}

FMOD_RESULT readBusList(RiffReader& reader, ModelArray<Bus>& array, const char (&listId)[5], const BusForm& form,
                        bool hasRouting, uint8_t* masterFlag) {
  return readList(reader, array, fourCC(listId), [&](std::shared_ptr<Bus>& item) {
    try {
      // The type number comes from the form, and writeModelItem later picks the form again from
      // that number, so the two have to agree.
      item = std::make_shared<Bus>(form.type);
    } catch (const std::bad_alloc&) {
      return FMOD_ERR_MEMORY;
    }
    SOUNDBANK_TRY(readBus(*item, reader, form, hasRouting));
    // The flag is only ever set here, so one master bus with bit 0 is enough, whatever the others
    // hold: flags 5 set it, flags 4 leave it alone.
    if (masterFlag && (item->flags & 1u)) *masterFlag = 1;
    return FMOD_OK;
  });
}

}  // namespace

FMOD_RESULT readInputBusList(RiffReader& reader, BankModel& bank) {
  return readBusList(reader, bank.inputBuses, "IBSS", kInputBusForm, true, nullptr);
}
FMOD_RESULT readGroupBusList(RiffReader& reader, BankModel& bank) {
  return readBusList(reader, bank.groupBuses, "GBSS", kGroupBusForm, true, nullptr);
}
FMOD_RESULT readReturnBusList(RiffReader& reader, BankModel& bank) {
  return readBusList(reader, bank.returnBuses, "RBSS", kReturnBusForm, true, nullptr);
}
FMOD_RESULT readPortList(RiffReader& reader, BankModel& bank) {
  return readBusList(reader, bank.ports, "PRTS", kPortForm, true, nullptr);
}
FMOD_RESULT readMasterBusList(RiffReader& reader, BankModel& bank) {
  // hasRouting depends on the format version only for master buses: it is false at version 72 and
  // true from 73 on, while the other bus lists pass true for every version.
  return readBusList(reader, bank.masterBuses, "MBSS", kMasterBusForm, reader.version() >= 73, &bank.masterBusFlag);
}
FMOD_RESULT readBuiltinEffectList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.builtinEffects, "BEFX", readBuiltinEffect);
}
FMOD_RESULT readPluginEffectList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.pluginEffects, "PEFX", readPluginEffect);
}
FMOD_RESULT readSendEffectList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.sendEffects, "SEFX", readSendEffect);
}
FMOD_RESULT readSidechainEffectList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.sidechainEffects, "SCFX", readSidechainEffect);
}
FMOD_RESULT readVcaList(RiffReader& reader, BankModel& bank) { return readSimpleList(reader, bank.vcas, "VCAS", readVca); }
FMOD_RESULT readEventList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.events, "EVTS", readEvent);
}
FMOD_RESULT readTimelineList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.timelines, "TLNS", readTimeline);
}
FMOD_RESULT readParameterLayoutList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.parameterLayouts, "PMLS", readParameterLayout);
}
FMOD_RESULT readParameterList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.parameters, "PRMS", readParameter);
}
FMOD_RESULT readControllerList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.controllers, "CTRS", readController);
}
FMOD_RESULT readCurveList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.curves, "CRVS", readCurve);
}
FMOD_RESULT readMappingList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.mappings, "MPGS", readMapping);
}
FMOD_RESULT readMultiInstrumentList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.multiInstruments, "MUIS", readMultiInstrument);
}
FMOD_RESULT readScattererInstrumentList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.scattererInstruments, "SPIS", readScattererInstrument);
}
FMOD_RESULT readProgrammerInstrumentList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.programmerInstruments, "PRIS", readProgrammerInstrument);
}
FMOD_RESULT readEventInstrumentList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.eventInstruments, "EVIS", readEventInstrument);
}
FMOD_RESULT readWaveInstrumentList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.waveInstruments, "WAIS", readWaveInstrument);
}
FMOD_RESULT readEffectInstrumentList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.effectInstruments, "EFIS", readEffectInstrument);
}
FMOD_RESULT readCommandInstrumentList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.commandInstruments, "CMDS", readCommandInstrument);
}
FMOD_RESULT readSilenceInstrumentList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.silenceInstruments, "SLNS", readSilenceInstrument);
}
FMOD_RESULT readLooseWaveList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.looseWaves, "LWVS", readLooseWave);
}
FMOD_RESULT readWaveList(RiffReader& reader, BankModel& bank) {
  // The reader gets the bank's address as well, which the plain callback has no place for, so the
  // bank has to stay where it is for as long as its waves reach back to it.
  return readSimpleList(reader, bank.waves, "WAVS",
                        [&](Wave& wave, RiffReader& r) { return readWave(wave, r, &bank); });
}
FMOD_RESULT readSnapshotList(RiffReader& reader, BankModel& bank) {
  return readSimpleList(reader, bank.snapshots, "SNAS", readSnapshot);
}
FMOD_RESULT readModulatorList(RiffReader& reader, BankModel& bank) {
  // The reader makes the item itself, since it may have to leave it null. A list that counts 5
  // modulators, one of an unknown body type, therefore fills only 4 places and still succeeds.
  return readList(reader, bank.modulators, fourCC("MODS"),
                  [&](std::shared_ptr<Modulator>& item) { return readModulator(reader, item); });
}

}  // namespace Vesk::SoundBank::Serialization

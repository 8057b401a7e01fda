// Reading items through their list readers, and their images: the suites of
// the item kinds, the lists and the comparisons share these.
#pragma once

#include "bank_builder.h"
#include "reader_fixture.h"
#include "soundbank/bank_model.h"
#include "soundbank/model_image.h"
#include "soundbank/model_lists.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SoundBankTest {

using Vesk::SoundBank::BankModel;
using Vesk::SoundBank::ModelItem;

// The reader and the bank-model array of one list chunk.
struct ListAccess {
  const char* form;
  FMOD_RESULT (*read)(RiffReader&, BankModel&);
  // Gives the typed array as pointers to the common base, in array order, so that tests can treat
  // the kinds alike.
  std::function<std::vector<const ModelItem*>(const BankModel&)> items;
};

// Binds to a member of BankModel and not to a bank, so one stored function serves the bank of each
// read. The pointers are borrowed: they hold as long as the bank passed in keeps its items.
template <typename Item>
std::function<std::vector<const ModelItem*>(const BankModel&)> itemsOf(
    Vesk::SoundBank::ModelArray<Item> BankModel::*array) {
  return [array](const BankModel& bank) {
    std::vector<const ModelItem*> out;
    for (const auto& item : bank.*array) out.push_back(item.get());
    return out;
  };
}

inline const std::vector<ListAccess>& listAccess() {
  using namespace Vesk::SoundBank::Serialization;
  // Built on the first call and then kept, so references to its rows stay valid. Each row pairs a
  // reader with the array that reader fills; with the wrong array a read into a fresh bank would
  // succeed and show no items.
  static const std::vector<ListAccess> lists = {
      {"IBSS", readInputBusList, itemsOf(&BankModel::inputBuses)},
      {"GBSS", readGroupBusList, itemsOf(&BankModel::groupBuses)},
      {"RBSS", readReturnBusList, itemsOf(&BankModel::returnBuses)},
      {"PRTS", readPortList, itemsOf(&BankModel::ports)},
      {"MBSS", readMasterBusList, itemsOf(&BankModel::masterBuses)},
      {"BEFX", readBuiltinEffectList, itemsOf(&BankModel::builtinEffects)},
      {"PEFX", readPluginEffectList, itemsOf(&BankModel::pluginEffects)},
      {"SEFX", readSendEffectList, itemsOf(&BankModel::sendEffects)},
      {"SCFX", readSidechainEffectList, itemsOf(&BankModel::sidechainEffects)},
      {"VCAS", readVcaList, itemsOf(&BankModel::vcas)},
      {"EVTS", readEventList, itemsOf(&BankModel::events)},
      {"TLNS", readTimelineList, itemsOf(&BankModel::timelines)},
      {"PMLS", readParameterLayoutList, itemsOf(&BankModel::parameterLayouts)},
      {"PRMS", readParameterList, itemsOf(&BankModel::parameters)},
      {"CTRS", readControllerList, itemsOf(&BankModel::controllers)},
      {"CRVS", readCurveList, itemsOf(&BankModel::curves)},
      {"MPGS", readMappingList, itemsOf(&BankModel::mappings)},
      {"MUIS", readMultiInstrumentList, itemsOf(&BankModel::multiInstruments)},
      {"SPIS", readScattererInstrumentList, itemsOf(&BankModel::scattererInstruments)},
      {"PRIS", readProgrammerInstrumentList, itemsOf(&BankModel::programmerInstruments)},
      {"EVIS", readEventInstrumentList, itemsOf(&BankModel::eventInstruments)},
      {"WAIS", readWaveInstrumentList, itemsOf(&BankModel::waveInstruments)},
      {"EFIS", readEffectInstrumentList, itemsOf(&BankModel::effectInstruments)},
      {"CMDS", readCommandInstrumentList, itemsOf(&BankModel::commandInstruments)},
      {"SLNS", readSilenceInstrumentList, itemsOf(&BankModel::silenceInstruments)},
      {"LWVS", readLooseWaveList, itemsOf(&BankModel::looseWaves)},
      {"WAVS", readWaveList, itemsOf(&BankModel::waves)},
      {"SNAS", readSnapshotList, itemsOf(&BankModel::snapshots)},
      {"MODS", readModulatorList, itemsOf(&BankModel::modulators)},
  };
  return lists;
}

inline const ListAccess& accessOf(const std::string& form) {
  for (const ListAccess& access : listAccess()) {
    if (form == access.form) return access;
  }
  // A misspelt form stops the test here instead of passing for a list with no items.
  throw std::logic_error("no list " + form);
}

// A version-v bank whose only chunk after "FMT " is the list chunk, read by
// the list's reader into a fresh bank model.
struct ListRead {
  FMOD_RESULT result = FMOD_ERR_INTERNAL;
  // The items below are borrowed from this bank, so the ListRead has to outlive their use. Held by
  // pointer, the bank stays where it is when the ListRead is moved.
  std::unique_ptr<BankModel> bank = std::make_unique<BankModel>();
  std::vector<const ModelItem*> items;
  uint64_t orderingSteps = 0;  // taken by the list reader
  template <typename Item>
  const Item& item(size_t i = 0) const {
    // at throws for an index past the end, but the cast is unchecked: Item has to be the class
    // that belongs to the list read.
    return static_cast<const Item&>(*items.at(i));
  }
};

inline ListRead readListChunk(const std::string& form, uint32_t version, const BankWriter::Chunk& listChunk) {
  const ListAccess& access = accessOf(form);
  MemoryReader reader(BankWriter::bankFile(version, {listChunk}));
  ListRead out;
  out.result = reader->openRiff(fourCC("FEV "));
  // Set up just before the reader runs and asked right after it, so building and opening the file
  // stay out of the count.
  const OrderingSteps steps;
  if (out.result == FMOD_OK) out.result = access.read(*reader, *out.bank);
  out.orderingSteps = steps.taken();
  // Done after a failed read too, so check result before relying on the number of items.
  out.items = access.items(*out.bank);
  return out;
}

// The list of form holding the items, with its count.
inline ListRead readItems(const std::string& form, uint32_t version, const std::vector<BankWriter::Chunk>& items) {
  return readListChunk(form, version, BankBuilder::list(form, items));
}

// The bytes an item writer writes for item (the image after its header).
inline std::vector<uint8_t> writtenItem(const ModelItem& item) {
  Vesk::SoundBank::MemorySink sink;
  Vesk::SoundBank::RiffWriter writer(sink);
  RiffChunk riff;
  // A failed write gives an empty image, which does not match the bytes of a real item.
  if (writer.beginRiff(riff, fourCC("FEV ")) != FMOD_OK) return {};
  if (Vesk::SoundBank::writeModelItem(writer, item) != FMOD_OK) return {};
  const auto& bytes = sink.bytes();
  // The first 28 bytes come before the item, so this number has to follow any change in what is
  // written ahead of it. The end is the sink's position, not the size of its buffer.
  return {bytes.begin() + 28, bytes.begin() + static_cast<std::ptrdiff_t>(sink.tell())};
}

}  // namespace SoundBankTest

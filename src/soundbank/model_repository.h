// The kit's items across its loaded banks: one entry per item kind and GUID.
// A bank read again may list an item that is loaded already; the two are
// compared through their images, and the loaded one stays when they are
// equal, else the new one takes over its handle. Users hold handles
// {slot, generation}, never items, so a replaced item is never used after
// it is dropped. Kit update only.
#pragma once

#include "soundbank/bank_model.h"
#include "soundbank/model_image.h"

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vesk::SoundBank {

struct ItemHandle {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0: null
  friend bool operator==(const ItemHandle&, const ItemHandle&) = default;
};

class ModelRepository {
 public:
  // Merges every item of the bank (waves, which have no writer, are listed
  // as they are). A failed comparison is returned and leaves the repository
  // as it was before the call; the bank is then not merged.
  FMOD_RESULT merge(const BankModel& bank);
  // The bank is gone: its listings end, and an item nobody lists leaves. A
  // bank that is not merged changes nothing.
  void remove(const BankModel& bank);
  bool holds(const BankModel& bank) const { return banks_.count(&bank) != 0; }

  // The handle of a loaded item, or a null handle.
  ItemHandle find(uint16_t type, const Guid& guid) const;
  // The item a handle names now, or null for a stale one. Borrowed; valid
  // until the next merge or remove.
  const ModelItem* resolve(const ItemHandle& handle) const;
  size_t size() const { return byKey_.size(); }

 private:
  struct Slot {
    uint32_t generation = 1;
    std::shared_ptr<const ModelItem> item;
    int listings = 0;
  };
  // What merging one item changed, so that a failed merge can be undone.
  struct Change {
    enum class Kind { none, added, listed };  // none: it failed before changing anything
    Kind kind = Kind::none;
    uint32_t slot = 0;
    bool slotFromFree = false;                  // added: the slot came from free_
    std::shared_ptr<const ModelItem> replaced;  // listed: the item it took over from
  };
  using Key = std::pair<uint16_t, std::array<uint8_t, 16>>;
  static Key keyOf(uint16_t type, const Guid& guid);
  FMOD_RESULT mergeItem(const std::shared_ptr<const ModelItem>& item, Change& change);
  void undo(const Change& change);
  void removeItem(const ModelItem& item);

  std::set<const BankModel*> banks_;  // the banks merged
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::map<Key, uint32_t> byKey_;
  ModelImageComparer comparer_;
};

// Calls visit(shared item) for every item of every array of the bank.
template <typename Visit>
void forEachItem(const BankModel& bank, Visit visit) {
  auto each = [&](const auto& array) {
    for (const auto& item : array) visit(std::shared_ptr<const ModelItem>(item));
  };
  each(bank.inputBuses), each(bank.groupBuses), each(bank.returnBuses), each(bank.masterBuses), each(bank.ports);
  each(bank.builtinEffects), each(bank.pluginEffects), each(bank.sendEffects), each(bank.sidechainEffects);
  each(bank.vcas), each(bank.timelines), each(bank.eventInstruments), each(bank.waveInstruments);
  each(bank.effectInstruments), each(bank.commandInstruments), each(bank.silenceInstruments);
  each(bank.looseWaves), each(bank.waves), each(bank.multiInstruments), each(bank.scattererInstruments);
  each(bank.programmerInstruments), each(bank.controllers), each(bank.modulators), each(bank.events);
  each(bank.parameters), each(bank.parameterLayouts), each(bank.curves), each(bank.mappings), each(bank.snapshots);
}

}  // namespace Vesk::SoundBank

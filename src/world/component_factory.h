// Component types by name: a table of entries, each pairing the type name an
// entity file writes with a creator of one class. The first registration of a
// name wins; a later one is refused and frees its creator. Lookups are a
// linear scan with an exact, case-sensitive comparison (a few dozen entries,
// used only while entity files load). The game state fills the entity
// manager's table when it is entered, in the fixed order of the game's types,
// each type registered where its class is defined.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vesk {

class Component;

template <typename Base>
class Factory {
 public:
  class CreatorInterface {
   public:
    virtual ~CreatorInterface() = default;
    // A new object, owned by the caller.
    virtual std::unique_ptr<Base> create() const = 0;
  };

  // Makes T with its default constructor.
  template <typename T>
  class Creator final : public CreatorInterface {
   public:
    std::unique_ptr<Base> create() const override { return std::make_unique<T>(); }
  };

  Factory(std::string typeName, std::unique_ptr<CreatorInterface> typeCreator)
      : name(std::move(typeName)), creator(std::move(typeCreator)) {}

  const std::string& getName() const { return name; }
  std::unique_ptr<Base> create() const { return creator ? creator->create() : nullptr; }

 private:
  std::string name;
  std::unique_ptr<CreatorInterface> creator;
};

template <typename Base>
using FactoryTable = std::vector<std::unique_ptr<Factory<Base>>>;
using ComponentFactoryTable = FactoryTable<Component>;

// Appends the entry and returns 1, or destroys it and returns 0 when an entry
// of that name exists already (or the entry is null).
template <typename Base>
int32_t registerCreator(FactoryTable<Base>& table, std::unique_ptr<Factory<Base>> entry) {
  if (!entry) return 0;
  for (const auto& existing : table) {
    if (existing->getName() == entry->getName()) return 0;
  }
  table.push_back(std::move(entry));
  return 1;
}

// Registers T, made with its default constructor, under the type name.
template <typename T, typename Base = Component>
int32_t registerType(FactoryTable<Base>& table, std::string_view name) {
  using Entry = Factory<Base>;
  return registerCreator(table, std::make_unique<Entry>(
                                    std::string(name), std::make_unique<typename Entry::template Creator<T>>()));
}

// A new object from the first entry of exactly that name; null when none.
template <typename Base>
std::unique_ptr<Base> createFromTable(const FactoryTable<Base>& table, std::string_view name) {
  for (const auto& entry : table) {
    if (entry->getName() == name) return entry->create();
  }
  return nullptr;
}

}  // namespace Vesk

// A named creator that makes an object from one argument: the cutscene
// manager's element creators by XML tag ("Move", "Wait", ...), each making an
// element of one kind for the action being read.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace Vesk {

template <typename Base, typename Argument>
class Factory1 {
 public:
  class CreatorInterface {
   public:
    virtual ~CreatorInterface() = default;
    // A new object, owned by the caller.
    virtual std::unique_ptr<Base> create(Argument argument) = 0;
  };

  // Makes T from the argument.
  template <typename T>
  class Creator final : public CreatorInterface {
   public:
    std::unique_ptr<Base> create(Argument argument) override { return std::make_unique<T>(argument); }
  };

  Factory1(std::string tag, std::unique_ptr<CreatorInterface> tagCreator)
      : name(std::move(tag)), creator(std::move(tagCreator)) {}

  const std::string& getName() const { return name; }
  // Null when the entry has no creator.
  std::unique_ptr<Base> create(Argument argument) const { return creator ? creator->create(argument) : nullptr; }

 private:
  std::string name;
  std::unique_ptr<CreatorInterface> creator;
};

}  // namespace Vesk

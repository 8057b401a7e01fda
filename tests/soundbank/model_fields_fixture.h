// Every field of a model item listed by its path, for the tests that compare
// two items field by field and that check a fixture gives every field a value
// of its own. A member that only older files hold, and that the model writer
// therefore has no place for, is named in a comment beside its kind instead.
#pragma once

#include "soundbank/model_item.h"

#include <string>
#include <vector>

namespace SoundBankTest {

struct ListedField {
  std::string path;   // with indices: "strip.guids[0]"
  std::string field;  // the same field in every element: "strip.guids[]"
  std::string value;  // printed; a list gives its size
  bool atDefault;     // holds what a fresh item, or a fresh element of its list, holds
  friend bool operator==(const ListedField&, const ListedField&) = default;
};

// The fields of an item of any kind that has a writer, in member order;
// throws std::logic_error for a wave, which has none.
std::vector<ListedField> listFields(const Vesk::SoundBank::ModelItem& item);

}  // namespace SoundBankTest

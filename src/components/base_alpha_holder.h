// What the follow-alpha component needs of the game's visual-effects
// component, which the engine cannot name: its base alpha, read and written
// directly. That component answers its entity's question "onGetVisualHelper"
// with its address as a BaseAlphaHolder (Event::answer of a BaseAlphaHolder*);
// an answer of any other type is not taken.
#pragma once

namespace Vesk {

class BaseAlphaHolder {
 public:
  virtual float getBaseAlpha() const = 0;
  // Stores the base alpha; exactly 0 also applies alpha 0 at once.
  virtual void setBaseAlpha(float value) = 0;

 protected:
  ~BaseAlphaHolder() = default;
};

}  // namespace Vesk

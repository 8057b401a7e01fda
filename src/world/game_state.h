// A state on the engine's stack, updated every frame from the top of the
// stack down; a blocking state stops the update of the states below it.
// Each state made takes the next id of a process-wide counter and is named
// "GameState: <id in lower-case hex>".
#pragma once

#include <array>
#include <cstdint>

namespace Vesk {

class GameState {
 public:
  GameState();
  virtual ~GameState() = default;
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  // dt: the frame's scaled step in seconds.
  virtual void update(float /*dt*/) {}
  // Called by Engine::pushState before the state is stored.
  virtual void enter() = 0;
  // States are never removed; nothing calls it.
  virtual void exit() = 0;
  virtual bool isBlocking() { return false; }

  int32_t getId() const { return id; }
  // Valid as long as the state.
  const char* getName() const { return name.data(); }

 private:
  static inline int32_t nextId = 0;

  int32_t id;
  std::array<char, 24> name{};
};

}  // namespace Vesk

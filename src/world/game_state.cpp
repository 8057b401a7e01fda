/*
 * Numbers each new state from the shared counter and formats its name.
 */
#include "world/game_state.h"

#include <cstdio>

namespace Vesk {

GameState::GameState() : id(nextId++) {
  std::snprintf(name.data(), name.size(), "GameState: %x", static_cast<unsigned>(id));
}

}  // namespace Vesk

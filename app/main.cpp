// Placeholder until the host and drivers land.
#include "engine/log.h"

int main() {
  Vesk::log(Vesk::LOG_DEBUG, "orren-vale: smoke run\n");
  return 0;
}

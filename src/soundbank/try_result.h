// Returns the result of a reader or writer step from the enclosing function
// when it is not 0: the first failure abandons the read or the write. Each
// use names its own result, so steps may nest (a lambda inside a step).
#pragma once

#define SOUNDBANK_TRY_NAME_(line) tried_##line
#define SOUNDBANK_TRY_AT_(expr, name)                        \
  do {                                                       \
    if (const FMOD_RESULT name = (expr); name != FMOD_OK) return name; \
  } while (0)
#define SOUNDBANK_TRY_WITH_(expr, counter) SOUNDBANK_TRY_AT_(expr, SOUNDBANK_TRY_NAME_(counter))
#define SOUNDBANK_TRY(expr) SOUNDBANK_TRY_WITH_(expr, __COUNTER__)

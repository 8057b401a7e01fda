// GUID strings of the kit (private): "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}",
// Data1, Data2, Data3, then the 8 bytes of Data4 in order. Reading is
// FMOD::Studio::parseID (studio_system.h).
#pragma once

#include <string>

#include "platform/audiokit/core_types.h"

namespace FMOD::Studio::Kit {

// Lower-case hex digits.
std::string formatID(const FMOD_GUID& id);

}  // namespace FMOD::Studio::Kit

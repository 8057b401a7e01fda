// Plain records and flag values of the audio kit's core side: vectors, 3-D
// attributes, GUIDs, the kit's version and the core initialisation flags.
#pragma once

#include <compare>
#include <cstdint>

// Version of this kit's interface, checked by FMOD::Studio::System::create.
constexpr unsigned int FMOD_VERSION = 0x00020216;

struct FMOD_VECTOR {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct FMOD_3D_ATTRIBUTES {
  FMOD_VECTOR position;
  FMOD_VECTOR velocity;
  FMOD_VECTOR forward;
  FMOD_VECTOR up;
};

// A GUID as the kit names its objects: u32, u16, u16 and 8 bytes.
struct FMOD_GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  friend bool operator==(const FMOD_GUID&, const FMOD_GUID&) = default;
  friend auto operator<=>(const FMOD_GUID&, const FMOD_GUID&) = default;
};

using FMOD_INITFLAGS = unsigned int;
constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;

enum FMOD_SPEAKERMODE : int {
  FMOD_SPEAKERMODE_DEFAULT = 0,
  FMOD_SPEAKERMODE_RAW = 1,
  FMOD_SPEAKERMODE_MONO = 2,
  FMOD_SPEAKERMODE_STEREO = 3,
  FMOD_SPEAKERMODE_QUAD = 4,
  FMOD_SPEAKERMODE_SURROUND = 5,
  FMOD_SPEAKERMODE_5POINT1 = 6,
  FMOD_SPEAKERMODE_7POINT1 = 7,
};

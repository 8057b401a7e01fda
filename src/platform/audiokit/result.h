// The audio kit's numeric results. Every kit call and every reader that the
// kit runs returns one of these; 0 is success. FMOD_ErrorString gives the
// text of a result.
#pragma once

enum FMOD_RESULT : int {
  FMOD_OK = 0,
  FMOD_ERR_FILE_BAD = 13,
  FMOD_ERR_FILE_EOF = 16,
  FMOD_ERR_FILE_ENDOFDATA = 17,
  FMOD_ERR_FILE_NOTFOUND = 18,
  FMOD_ERR_FORMAT = 19,
  FMOD_ERR_HEADER_MISMATCH = 20,
  FMOD_ERR_INITIALIZED = 27,
  FMOD_ERR_INTERNAL = 28,
  FMOD_ERR_INVALID_FLOAT = 29,
  FMOD_ERR_INVALID_HANDLE = 30,
  FMOD_ERR_INVALID_PARAM = 31,
  FMOD_ERR_MEMORY = 38,
  FMOD_ERR_MEMORY_CANTPOINT = 39,
  FMOD_ERR_NOTREADY = 46,
  FMOD_ERR_PLUGIN_MISSING = 54,
  FMOD_ERR_TRUNCATED = 65,
  FMOD_ERR_UNSUPPORTED = 68,
  FMOD_ERR_VERSION = 69,
  FMOD_ERR_EVENT_ALREADY_LOADED = 70,
  FMOD_ERR_EVENT_NOTFOUND = 74,
  FMOD_ERR_STUDIO_UNINITIALIZED = 75,
  FMOD_ERR_STUDIO_NOT_LOADED = 76,
};

// Static text of a result; "Unknown error." for a value the kit does not
// produce (anything above 81 among them). Never null; lives for the whole run.
const char* FMOD_ErrorString(FMOD_RESULT result);

/*
 * Turns a result code into readable English by searching one constant table, with a fixed fallback
 * for codes that have no row. What it returns is a string literal, so callers do not free it and
 * need no lock.
 */
#include "platform/audiokit/result.h"

namespace {

struct ResultText {
  FMOD_RESULT result;
  const char* text;
};

// One row for each enumerator of FMOD_RESULT. A new enumerator compiles without a row here, but
// its text is then the fallback.
constexpr ResultText resultTexts[] = {
    {FMOD_OK, "No errors."},
    {FMOD_ERR_FILE_BAD, "Error loading file."},
    {FMOD_ERR_FILE_EOF, "End of file reached while trying to read data."},
    {FMOD_ERR_FILE_ENDOFDATA, "End of current chunk reached while trying to read data."},
    {FMOD_ERR_FILE_NOTFOUND, "File not found."},
    {FMOD_ERR_FORMAT, "Unsupported file or audio format."},
    {FMOD_ERR_HEADER_MISMATCH, "The caller was built against another version of the audio kit."},
    {FMOD_ERR_INITIALIZED, "The system is already initialised."},
    {FMOD_ERR_INTERNAL, "An error occurred that wasn't supposed to.  Contact support."},
    {FMOD_ERR_INVALID_FLOAT, "A value that must be a finite number is not."},
    {FMOD_ERR_INVALID_HANDLE, "An invalid object handle was used."},
    {FMOD_ERR_INVALID_PARAM, "An invalid parameter was passed to this function."},
    {FMOD_ERR_MEMORY, "Not enough memory or resources."},
    {FMOD_ERR_MEMORY_CANTPOINT, "This sample cannot be played in place from memory."},
    {FMOD_ERR_NOTREADY, "Operation could not be performed because specified sound/DSP connection is not ready."},
    {FMOD_ERR_PLUGIN_MISSING, "A requested output, dsp unit type or codec was not available."},
    {FMOD_ERR_TRUNCATED, "The result did not fit its buffer and was cut short."},
    {FMOD_ERR_UNSUPPORTED, "The operation is not supported here."},
    {FMOD_ERR_VERSION, "The version number of this file format is not supported."},
    {FMOD_ERR_EVENT_ALREADY_LOADED, "The specified bank has already been loaded."},
    {FMOD_ERR_EVENT_NOTFOUND, "The requested event, parameter, bus or vca could not be found."},
    {FMOD_ERR_STUDIO_UNINITIALIZED, "The Studio system has not been initialised yet."},
    {FMOD_ERR_STUDIO_NOT_LOADED, "The requested data is not loaded."},
};

}  // namespace

// Scans the rows and stops at the first match, so their order does not matter while each code
// appears once. The codes have gaps (20 is followed by 27), so a value cannot serve as an index
// into the table: 19 finds the format text, 21 matches no row and gets the fallback.
const char* FMOD_ErrorString(FMOD_RESULT result) {
  for (const ResultText& entry : resultTexts) {
    if (entry.result == result) return entry.text;
  }
  return "Unknown error.";
}

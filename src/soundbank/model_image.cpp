/*
 * Turns a model item into the bytes its writer produces, so that two items can be compared without
 * a field-by-field test for each kind. The item's type number picks the writer, and the output
 * goes into a MemorySink behind a common header. Building a single image uses a sink of its own
 * and copies the result out, while the comparer keeps two sinks as members and refills them on
 * each comparison. A writer's error goes back to the caller before any result is set.
 */
#include "soundbank/model_image.h"

#include "soundbank/bank_model.h"
#include "soundbank/try_result.h"

#include <cstring>

namespace Vesk::SoundBank {

namespace {

// The cast is not checked at run time: it relies on the type number naming the item's real class,
// so an item made with another kind's number would be read as the wrong struct.
template <typename Item>
const Item& as(const ModelItem& item) {
  return static_cast<const Item&>(item);
}

// Zero-fills the sink, then writes the header and the item into it.
FMOD_RESULT writeImage(MemorySink& sink, const ModelItem& item) {
  // The comparer passes the same two sinks each time, so the bytes of an earlier, perhaps longer,
  // image have to go before the new one is written.
  sink.clear();
  RiffWriter writer(sink);
  RiffChunk riff;
  SOUNDBANK_TRY(writer.beginRiff(riff, fourCC("FEV ")));
  return writeModelItem(writer, item);
}

}  // namespace

FMOD_RESULT writeModelItem(RiffWriter& writer, const ModelItem& item) {
  using namespace Serialization;
  // The five bus kinds share one struct and one writer and differ only in the form passed. Waves,
  // the unassigned 26 and the bank model's own 27 end in the default case, so a caller has to keep
  // waves away, as mergeItem does.
  switch (item.type) {
    case kInputBusType: return writeBus(writer, as<Bus>(item), kInputBusForm);
    case kGroupBusType: return writeBus(writer, as<Bus>(item), kGroupBusForm);
    case kReturnBusType: return writeBus(writer, as<Bus>(item), kReturnBusForm);
    case kPortType: return writeBus(writer, as<Bus>(item), kPortForm);
    case kMasterBusType: return writeBus(writer, as<Bus>(item), kMasterBusForm);
    case kVcaType: return writeVca(writer, as<Vca>(item));
    case kBuiltinEffectType: return writeBuiltinEffect(writer, as<BuiltinEffect>(item));
    case kPluginEffectType: return writePluginEffect(writer, as<PluginEffect>(item));
    case kSendEffectType: return writeSendEffect(writer, as<SendEffect>(item));
    case kSidechainEffectType: return writeSidechainEffect(writer, as<SidechainEffect>(item));
    case kEventType: return writeEvent(writer, as<Event>(item));
    case kTimelineType: return writeTimeline(writer, as<Timeline>(item));
    case kParameterLayoutType: return writeParameterLayout(writer, as<ParameterLayout>(item));
    case kParameterType: return writeParameter(writer, as<Parameter>(item));
    case kControllerType: return writeController(writer, as<Controller>(item));
    case kCurveType: return writeCurve(writer, as<Curve>(item));
    case kMappingType: return writeMapping(writer, as<Mapping>(item));
    case kMultiInstrumentType: return writeMultiInstrument(writer, as<MultiInstrument>(item));
    case kScattererInstrumentType: return writeScattererInstrument(writer, as<ScattererInstrument>(item));
    case kProgrammerInstrumentType: return writeProgrammerInstrument(writer, as<ProgrammerInstrument>(item));
    case kEventInstrumentType: return writeEventInstrument(writer, as<EventInstrument>(item));
    case kWaveInstrumentType: return writeWaveInstrument(writer, as<WaveInstrument>(item));
    case kEffectInstrumentType: return writeEffectInstrument(writer, as<EffectInstrument>(item));
    case kCommandInstrumentType: return writeCommandInstrument(writer, as<CommandInstrument>(item));
    case kSilenceInstrumentType: return writeSilenceInstrument(writer, as<SilenceInstrument>(item));
    case kLooseWaveType: return writeLooseWave(writer, as<LooseWave>(item));
    case kSnapshotType: return writeSnapshot(writer, as<Snapshot>(item));
    case kModulatorType: return writeModulator(writer, &as<Modulator>(item));
    default: return FMOD_ERR_UNSUPPORTED;
  }
}

FMOD_RESULT buildModelImage(const ModelItem& item, std::vector<uint8_t>& out) {
  MemorySink sink;
  SOUNDBANK_TRY(writeImage(sink, item));
  try {
    // The image ends at the write position, not at the end of the sink's byte buffer, so tell()
    // gives the length to copy.
    out.assign(sink.bytes().begin(), sink.bytes().begin() + static_cast<std::ptrdiff_t>(sink.tell()));
  } catch (const std::bad_alloc&) {
    return FMOD_ERR_MEMORY;
  }
  return FMOD_OK;
}

FMOD_RESULT ModelImageComparer::compare(const ModelItem& loaded, const ModelItem& fresh, bool* equal) {
  // Kinds are compared first because an image is only meaningful against one of the same kind: an
  // input bus (0) and a group bus (1) are refused although both are Bus items.
  if (loaded.type != fresh.type) return FMOD_ERR_INVALID_PARAM;
  SOUNDBANK_TRY(writeImage(loaded_, loaded));
  SOUNDBANK_TRY(writeImage(fresh_, fresh));
  // Lengths are compared before bytes, so memcmp runs only when both buffers hold that many:
  // images of 120 and 124 bytes are unequal without a byte being read.
  const uint64_t length = loaded_.tell();
  *equal = length == fresh_.tell() && std::memcmp(loaded_.bytes().data(), fresh_.bytes().data(), length) == 0;
  return FMOD_OK;
}

// The loaded side is written first, so after a comparison that failed on the fresh side this still
// returns the loaded image of that call.
std::vector<uint8_t> ModelImageComparer::lastImage() const {
  const auto& bytes = loaded_.bytes();
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(loaded_.tell())};
}

}  // namespace Vesk::SoundBank

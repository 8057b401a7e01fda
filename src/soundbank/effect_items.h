// The effect side of a bank's model: built-in, plug-in, send and sidechain
// effects, and the typed DSP parameter values ("PMEF") of built-in and
// plug-in effects.
#pragma once

#include "soundbank/model_item.h"
#include "soundbank/properties.h"

namespace Vesk::SoundBank {

enum EffectValueType : uint32_t { kFloatValue = 0, kIntegerValue = 1, kBooleanValue = 2, kDataValue = 3 };

// One DSP parameter value. A data block is shared by reference count and
// absent when empty.
struct EffectValue {
  uint32_t type = kFloatValue;
  float number = 0.0f;
  int32_t integer = 0;
  uint8_t boolean = 0;
  std::shared_ptr<const std::vector<uint8_t>> data;
};

// The "PMEF" block and the properties that follow it.
struct EffectParameters {
  std::vector<EffectValue> values;  // one per DSP parameter index
  uint8_t flag = 0;                 // from version 110
  PropertyList properties;
};

struct BuiltinEffect : ModelItem {
  BuiltinEffect() : ModelItem(kBuiltinEffectType) {}
  uint32_t effectMode = 0;  // legacy enum, files up to version 90
  uint32_t dspType = 0;     // the kit's built-in DSP type, 0 to 36
  uint8_t flagA = 0;        // from 61
  EffectParameters parameters;
};

struct PluginEffect : ModelItem {
  PluginEffect() : ModelItem(kPluginEffectType) {}
  uint32_t effectMode = 0;  // up to 90
  std::string firstText;
  std::string secondText;   // from 54
  uint8_t flagA = 0;        // from 61
  EffectParameters parameters;
};

struct SendEffect : ModelItem {
  SendEffect() : ModelItem(kSendEffectType) {}
  uint32_t effectMode = 0;  // up to 90
  Guid sendGuid;
  float sendValue = 0.0f;
  uint8_t flagA = 0;  // from 61
  PropertyList properties;
};

struct SidechainEffect : ModelItem {
  SidechainEffect() : ModelItem(kSidechainEffectType) {}
  uint8_t sidechainFlag = 0;
  std::vector<Guid> firstList;
  uint32_t effectMode = 0;        // versions 74 to 90
  std::vector<Guid> secondList;   // from 83
  uint32_t sidechainValue = 0;    // from 136
  PropertyList properties;        // from 136
};

// The pan DSP, whose parameter block older files store in a fixed legacy form.
constexpr uint32_t kPanDspType = 27;

namespace Serialization {
FMOD_RESULT readEffectParameters(EffectParameters& parameters, RiffReader& reader);
FMOD_RESULT readEffectParameter(EffectValue& value, RiffReader& reader);
// The general reader, then the conversion of the legacy pan block.
FMOD_RESULT readPanEffectParameters(EffectParameters& parameters, RiffReader& reader);
FMOD_RESULT writeEffectParameters(RiffWriter& writer, const EffectParameters& parameters);
FMOD_RESULT writeEffectParameter(RiffWriter& writer, const EffectValue& value);

FMOD_RESULT readBuiltinEffect(BuiltinEffect& effect, RiffReader& reader);
FMOD_RESULT readPluginEffect(PluginEffect& effect, RiffReader& reader);
FMOD_RESULT readSendEffect(SendEffect& effect, RiffReader& reader);
FMOD_RESULT readSidechainEffect(SidechainEffect& effect, RiffReader& reader);
FMOD_RESULT writeBuiltinEffect(RiffWriter& writer, const BuiltinEffect& effect);
FMOD_RESULT writePluginEffect(RiffWriter& writer, const PluginEffect& effect);
FMOD_RESULT writeSendEffect(RiffWriter& writer, const SendEffect& effect);
FMOD_RESULT writeSidechainEffect(RiffWriter& writer, const SidechainEffect& effect);
}  // namespace Serialization

}  // namespace Vesk::SoundBank

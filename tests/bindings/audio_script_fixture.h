// The engine's script fixture with the audio driver over a bundle of banks
// described in code (the music event, an interface sound and an effect, and
// their buses), made before the Lua state so that its unit registers as at a
// scene load. The global "a" is the driver.
#pragma once

#include "drivers/audio_driver.h"
#include "platform/audiokit/studio/registered_banks.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/file_system.h"
#include "services/lua_manager.h"
#include "cutscene/script_fixture.h"

class AudioScriptTest : public EngineScriptTest {
 protected:
  AudioScriptTest() {
    using namespace FMOD::Studio;
    host.setBundleFolder(root.pathOf("bundle"));
    NamedEvent music = eventNamed("event:/music/Music", 600000, true);
    music.definition.parameters = {{"Song", {1, 1}, 0.0f, 47.0f, 0.0f, 0.0f}};
    BankContents master = bankOf("master", {music, eventNamed("event:/ui/tap", 200),
                                            eventNamed("event:/forest/birds", 60000)});
    master.buses = {{makeGuid("bus:/"), true}, {makeGuid("bus:/SFX"), false}};
    addPath(master, "bus:/");
    addPath(master, "bus:/SFX");
    root.write("bundle/sounds/MasterBank.bank", "");
    banks.add(root.pathOf("bundle/sounds/MasterBank.bank"), master);

    Vesk::DriverFileSystem::initialise();
    Vesk::DriverAudio::setBankSource(&banks);
    Vesk::DriverAudio::initialise();
    Vesk::LuaManager::getSingleton()->resetState();
    EXPECT_EQ(run("a = Vesk.DriverAudio:getSingleton()"), "");
  }
  ~AudioScriptTest() override {
    Vesk::DriverAudio::shutdown();
    Vesk::DriverAudio::setBankSource(nullptr);
    Vesk::DriverFileSystem::shutdown();
  }

  Vesk::DriverAudio& audio() const { return *Vesk::DriverAudio::getSingleton(); }

  Vesk::Platform::TemporaryFolder root;
  FMOD::Studio::RegisteredBanks banks;
};

struct ScriptCase {
  const char* code;
  const char* expected;
};

// The engine script fixture with a file-system driver over a bundle folder of
// its own, for units whose objects read bundle files (configuration, string
// tables). Objects made after the fixture register their units into the next
// state that newState() makes, as at a scene load.
#pragma once

#include <string>

#include "platform/host/fake/temporary_folder.h"
#include "services/file_system.h"
#include "services/lua_manager.h"
#include "cutscene/script_fixture.h"

struct Case {
  const char* code;
  const char* expected;
};

class BundleScriptTest : public EngineScriptTest {
 protected:
  BundleScriptTest() {
    root.makeFolder("bundle");
    host.setBundleFolder(root.pathOf("bundle"));
    testing::internal::CaptureStdout();
    Vesk::DriverFileSystem::initialise();
    testing::internal::GetCapturedStdout();
  }
  ~BundleScriptTest() override { Vesk::DriverFileSystem::shutdown(); }

  void bundleFile(const std::string& name, const std::string& contents) { root.write("bundle/" + name, contents); }
  void newState() { Vesk::LuaManager::getSingleton()->resetState(); }

  template <size_t N>
  void expectAll(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.expected) << c.code;
  }

  Vesk::Platform::TemporaryFolder root;
};

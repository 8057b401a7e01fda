// A file-system driver over a bundle folder made fresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/printed.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "services/file_system.h"

class BundleTest : public testing::Test {
 protected:
  void SetUp() override {
    host.setBundleFolder(root.pathOf("bundle"));
    host.setDocumentsFolder(root.pathOf("documents"));
    root.makeFolder("bundle");
    root.makeFolder("documents");
    // The driver starts only after the host names both folders and both exist on disk.
    printed([] { Vesk::DriverFileSystem::initialise(); });
    files = Vesk::DriverFileSystem::getSingleton();
  }
  void TearDown() override { Vesk::DriverFileSystem::shutdown(); }

  void bundleFile(const std::string& name, const std::string& contents) {
    root.write("bundle/" + name, contents);
  }

  // These members are destroyed in reverse order: installed goes first, then the host it was built
  // from, and the temporary folder last. Keep installed declared after host, which its initialiser
  // uses.
  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::ScopedHost installed{host};
  Vesk::DriverFileSystem* files = nullptr;
};

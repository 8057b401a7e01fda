// The configuration file over the bundle of a BundleTest.
#pragma once

#include <string>

#include "services/config_file.h"
#include "bundle_fixture.h"

class Config : public BundleTest {
 protected:
  // A fresh configuration over config.txt holding the text.
  Vesk::ConfigFile withText(const std::string& text) {
    files->releaseAll();
    bundleFile("config.txt", text);
    return Vesk::ConfigFile("config.txt", true);
  }
};

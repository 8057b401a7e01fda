// Saves the environment variables a test changes and puts them back after it,
// and gives each test a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/fake/temporary_folder.h"

class EnvironmentTest : public testing::Test {
 protected:
  void TearDown() override {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

  // Sets a variable for this test; a null value unsets it.
  void setVariable(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value != nullptr) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
  }

  Vesk::Platform::TemporaryFolder temporary;
  const std::filesystem::path folder{temporary.path()};

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

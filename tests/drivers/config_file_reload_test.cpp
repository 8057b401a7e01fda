// The configuration file under a running time manager, whose clock the
// platform driver installs.
#include <gtest/gtest.h>

#include "drivers/platform_driver.h"
#include "services/config_file.h"
#include "services/config_fixture.h"
#include "services/time_manager.h"

namespace {

using Vesk::ConfigFile;

// Storing a default sets the changed flag; reading a present key does not.
// The reload period is +infinity: with a time manager running, a getter
// never reads the changed file again.
TEST_F(Config, DefaultsSetTheChangedFlagAndTheFileIsNeverDueForReload) {
  Vesk::DriverPlatform::initialise();
  ASSERT_EQ(Vesk::TimeManager::initialise(), 0);
  ConfigFile config = withText("scene intro\n");
  EXPECT_FALSE(config.hasChanged());
  EXPECT_EQ(config.get("scene", "titlescreen"), "intro");
  EXPECT_FALSE(config.hasChanged());

  bundleFile("config.txt", "scene other\n");
  files->releaseAll();
  for (int step = 1; step <= 20; ++step) {
    host.setNow(step * 0.4);
    Vesk::TimeManager::getSingleton()->update();
  }
  ASSERT_GT(Vesk::TimeManager::getSingleton()->getAbsoluteTimeInSeconds(), 7.0f);
  EXPECT_EQ(config.get("scene", "titlescreen"), "intro");
  EXPECT_FALSE(config.hasChanged());
  EXPECT_TRUE(config.get("editor", true));
  EXPECT_TRUE(config.hasChanged());
  Vesk::TimeManager::shutdown();
  Vesk::DriverPlatform::shutdown();
}

}  // namespace

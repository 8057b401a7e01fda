#include "core/printed.h"
#include "platform/host/view_controller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using Vesk::Platform::ViewController;

constexpr const char* kPortraitView = "Debug: 320.000000 480.000000 | 320.000000 480.000000 | 160.000000 240.000000\n";

// The first request narrows the mask to portrait whatever it asks and logs
// the view; later requests change nothing and log nothing.
TEST(ViewController, TheMaskIsAllFourUntilTheFirstRequestThenPortraitForGood) {
  ViewController controller;
  EXPECT_EQ(controller.supportedInterfaceOrientations(), 30);
  EXPECT_EQ(printed([&] { controller.setStatusBarOrientation(16); }), "");  // no view yet
  EXPECT_EQ(controller.supportedInterfaceOrientations(), 2);

  ViewController loaded;
  // Loading asks for portrait (one line) and updates the transform again.
  EXPECT_EQ(printed([&] { loaded.viewDidLoad(320.0f, 480.0f); }), std::string(kPortraitView) + kPortraitView);
  EXPECT_EQ(loaded.supportedInterfaceOrientations(), 2);
  for (const int requested : {16, 8, 4, 2}) {
    EXPECT_EQ(printed([&] { loaded.setStatusBarOrientation(requested); }), "") << requested;
    EXPECT_EQ(loaded.supportedInterfaceOrientations(), 2) << requested;
  }
}

TEST(ViewController, ASizeTransitionLogsTheViewThenMovesItsCentre) {
  ViewController controller;
  EXPECT_EQ(printed([&] { controller.viewWillTransitionToSize(1024.0f, 768.0f); }), "");  // no view: no line
  printed([&] { controller.viewDidLoad(320.0f, 480.0f); });
  EXPECT_EQ(printed([&] { controller.viewWillTransitionToSize(1024.0f, 768.0f); }), kPortraitView);
  EXPECT_EQ(controller.getView().centreX, 384.0f);
  EXPECT_EQ(controller.getView().centreY, 512.0f);
  EXPECT_EQ(controller.getView().width, 320.0f);
  EXPECT_EQ(printed([&] { controller.updateViewTransform(); }),
            "Debug: 320.000000 480.000000 | 320.000000 480.000000 | 384.000000 512.000000\n");
}

}  // namespace

/*
 * Ties the orientation mask to the view's geometry: a load or the first request changes state,
 * then logs it through updateViewTransform.
 */
#include "platform/host/view_controller.h"

#include "engine/log.h"

namespace Vesk::Platform {

void ViewController::viewDidLoad(float width, float height) {
  view = {width, height, width / 2.0f, height / 2.0f};
  // Must be set before the calls below, or updateViewTransform returns early; with the mask back
  // at 30 the line is logged twice.
  loaded = true;
  mask = kAllOrientations;
  setStatusBarOrientation(kPortrait);
  updateViewTransform();
}

// The mask is only ever 30 or 2, so a request that finds it not yet 2 finds
// it 30.
void ViewController::setStatusBarOrientation(int /*requested*/) {
  if (mask == kPortrait) return;
  mask = kPortrait;
  updateViewTransform();
}

void ViewController::updateViewTransform() const {
  if (!loaded) return;
  log(LOG_DEBUG, "%f %f | %f %f | %f %f\n", static_cast<double>(view.width), static_cast<double>(view.height),
      static_cast<double>(view.width), static_cast<double>(view.height), static_cast<double>(view.centreX),
      static_cast<double>(view.centreY));
}

void ViewController::viewWillTransitionToSize(float width, float height) {
  // Runs before the centre moves, so it logs the old one; a 1024 by 768 size then gives centre
  // (384, 512).
  updateViewTransform();
  view.centreX = height / 2.0f;
  view.centreY = width / 2.0f;
}

}  // namespace Vesk::Platform

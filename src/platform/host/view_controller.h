// The shell's root view controller: the process's supported-orientation mask
// and the full-screen view it holds. The game stays in portrait: the mask is
// 30 (all four orientations) until the first orientation request and 2
// (portrait) from then on, whatever a request asks. The view never turns
// with the window here, so updateViewTransform leaves its transform as the
// identity and logs the view's frame, bounds and centre. Main thread only.
#pragma once

namespace Vesk::Platform {

class ViewController {
 public:
  static constexpr int kPortrait = 2;
  static constexpr int kAllOrientations = 30;

  // The full-screen view, in points; its centre is the frame's middle.
  struct View {
    float width = 0.0f;
    float height = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
  };

  // The view of this size is loaded: the mask becomes 30, then the first
  // request asks for portrait and the transform is updated once more.
  void viewDidLoad(float width, float height);
  int supportedInterfaceOrientations() const { return mask; }
  // The first request sets the mask to 2 and updates the transform; later
  // ones change nothing.
  void setStatusBarOrientation(int requested);
  // Nothing without a view; else the line "%f %f | %f %f | %f %f" (frame
  // width and height, bounds width and height, centre x and y) at debug level.
  void updateViewTransform() const;
  // The window takes the size: the transform is updated, then the view's
  // centre moves to (half the height, half the width).
  void viewWillTransitionToSize(float width, float height);

  // The view as it stands; all zero before viewDidLoad.
  const View& getView() const { return view; }

 private:
  int mask = kAllOrientations;
  bool loaded = false;
  View view;
};

}  // namespace Vesk::Platform

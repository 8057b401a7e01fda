// An input sink that writes every call as one line, for the input-file and
// SDL2 suites: "touches 1:began@10,20 2:stationary@5,6" (identity, phase,
// position; tap counts other than 1 as "x2"), "cancel", "accel 0,0,-1",
// "text abc", "backspace", "return", "resign", "active", "interruption begin",
// "interruption end", "memory warning".
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/host/input_sink.h"

class InputRecorder final : public Vesk::Platform::InputSink {
 public:
  void touchesChanged(std::span<const Vesk::Platform::Touch> touches) override {
    std::string line = "touches";
    for (const Vesk::Platform::Touch& t : touches) {
      line += " " + std::to_string(t.identity) + ":" + phaseName(t.phase) + "@" + number(t.x) + "," + number(t.y);
      if (t.tapCount != 1) line += "x" + std::to_string(t.tapCount);
    }
    lines.push_back(line);
  }
  void touchesCancelled() override { lines.push_back("cancel"); }
  void acceleration(const Vesk::Vector3& g) override {
    lines.push_back("accel " + number(g.x) + "," + number(g.y) + "," + number(g.z));
  }
  void textTyped(const std::string& text) override { lines.push_back("text " + text); }
  void backspacePressed() override { lines.push_back("backspace"); }
  void returnPressed() override { lines.push_back("return"); }
  void resignActive() override { lines.push_back("resign"); }
  void becomeActive() override { lines.push_back("active"); }
  void audioInterruption(bool began) override { lines.push_back(began ? "interruption begin" : "interruption end"); }
  void memoryWarning() override { lines.push_back("memory warning"); }

  // The lines so far, then forgets them.
  std::vector<std::string> take() {
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
  }

  std::vector<std::string> lines;

 private:
  static std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
  }
  static const char* phaseName(Vesk::Platform::TouchPhase phase) {
    switch (phase) {
      case Vesk::Platform::TouchPhase::Began: return "began";
      case Vesk::Platform::TouchPhase::Moved: return "moved";
      case Vesk::Platform::TouchPhase::Stationary: return "stationary";
      case Vesk::Platform::TouchPhase::Ended: return "ended";
      case Vesk::Platform::TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
  }
};

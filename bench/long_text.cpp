// Text work of a frame that shows a name of two million characters, on real
// Mesa GLES 1.1 headless (llvmpipe without a GPU) at 320 x 480: the overlay
// pass queues the line and flushes it, the line starting on the screen,
// centred on it (as the title's "Welcome back" line is) or ending on it; and
// the picture of a text field holding three megabytes of typed text. Only the
// glyphs in the view are copied and drawn, so each stays under a millisecond.
// Prints the time per frame and the glyphs drawn per frame, the best of five
// runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "best_of.h"
#include "components/text_field_component.h"
#include "core/log.h"
#include "drivers/font_glyphs.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/graphics_driver.h"
#include "drivers/platform_driver.h"
#include "platform/gl/egl/egl_headless.h"
#include "platform/host/fake/fake_host.h"
#include "platform/host/fake/temporary_folder.h"
#include "platform/host/text_field.h"
#include "services/file_system.h"

namespace {

using Vesk::DriverGraphics;
using Vesk::DriverGraphics2d;
using Vesk::Vector3;

constexpr std::size_t kNameLength = 2000000;
constexpr float kAdvance = 6.0f;

// The drivers over a headless view and a font of one 4 x 4 glyph advancing 6
// on the default texture, made once for the whole program.
class Stage {
 public:
  static Stage& get() {
    static Stage stage;
    return stage;
  }

  DriverGraphics* graphics = nullptr;
  DriverGraphics2d* drawing = nullptr;
  Vesk::t_FontGlyphs font;

 private:
  Stage() : view(320, 480), installedHost(host), installedView(view) {
    host.setBundleFolder(root.path());
    host.setDocumentsFolder(root.path());
    Vesk::DriverFileSystem::initialise();
    Vesk::DriverPlatform::initialise();
    if (DriverGraphics::initialise() != 0) {
      Vesk::log(Vesk::LOG_ERROR, "long_text: no GL context\n");
      return;
    }
    DriverGraphics2d::initialise();
    graphics = DriverGraphics::getSingleton();
    drawing = DriverGraphics2d::getSingleton();
    font.texture = drawing->getDefaultTexture();
    font.glyphs['A'] = Vesk::t_Glyph{0.0f, 1.0f, 4.0f, 4.0f, 0.0f, 0.0f, kAdvance};
    drawing->registerFont(font);
  }

  Vesk::Platform::TemporaryFolder root;
  Vesk::Platform::FakeHost host;
  Vesk::Platform::EglHeadlessView view;
  Vesk::Platform::ScopedHost installedHost;
  Vesk::Platform::ScopedGlView installedView;
};

void textFrame(Stage& stage, const std::wstring& name, float x) {
  stage.drawing->beginOverlay(Vector3(1.0f));
  const Vesk::Colour white(255, 255, 255, 255);
  stage.drawing->queueText(stage.font, name.c_str(), Vector3(x, 240.0f, 0.0f), Vector3(1.0f), white, Vector3(0.0f),
                           0.0f);
  stage.drawing->flushRenderQueue();
  stage.drawing->endOverlay();
}

// range(0): where the line starts, in tenths of its length left of the
// screen's centre (0 on the screen, 5 centred, 10 ending there).
void NameLine(benchmark::State& state) {
  Stage& stage = Stage::get();
  if (stage.drawing == nullptr) {
    state.SkipWithError("no GL context");
    return;
  }
  const std::wstring name(kNameLength, L'A');
  const float length = kAdvance * static_cast<float>(kNameLength);
  const float x = 160.0f - length * static_cast<float>(state.range(0)) / 10.0f;
  stage.graphics->beginFrame(Vector3(1.0f));
  textFrame(stage, name, x);  // the first frame warms the caches and the driver
  const uint64_t before = stage.drawing->getGlyphsDrawn();
  for (auto _ : state) textFrame(stage, name, x);
  stage.graphics->endFrame();
  state.counters["glyphs_per_frame"] = static_cast<double>(stage.drawing->getGlyphsDrawn() - before) /
                                       static_cast<double>(state.iterations());
  state.SetLabel("2,000,000 characters, starting " + std::to_string(state.range(0) * 10) +
                 " % of it left of the centre");
}

BENCHMARK(NameLine)->Arg(0)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->Apply(VeskBench::bestOfFive);

Vector3 fiveWide(const std::wstring& text) { return Vector3(5.0f * static_cast<float>(text.size()), 10.0f, 0.0f); }

void TypedFieldPicture(benchmark::State& state) {
  Vesk::Platform::TextField field({10.0f, 20.0f, 200.0f, 24.0f});
  field.setText(std::string(3000000, 'b'));
  field.becomeFirstResponder();
  for (auto _ : state) benchmark::DoNotOptimize(Vesk::pictureField(field, fiveWide, 1.0f));
  field.resignFirstResponder();
  state.SetLabel("3,000,000 typed characters");
}

BENCHMARK(TypedFieldPicture)->Unit(benchmark::kMicrosecond)->Apply(VeskBench::bestOfFive);

}  // namespace

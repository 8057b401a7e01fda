/*
 * Keeps the installed view in one process-wide pointer; nested scopes must end in reverse order to
 * restore it.
 */
#include "platform/gl/gl_context.h"

namespace Vesk::Platform {

namespace {
GlView* installedView = nullptr;
}

GlView* glView() { return installedView; }

ScopedGlView::ScopedGlView(GlView& installed) : previous(installedView) { installedView = &installed; }

ScopedGlView::~ScopedGlView() { installedView = previous; }

}  // namespace Vesk::Platform

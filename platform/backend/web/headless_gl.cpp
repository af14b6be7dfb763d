// The web build's HeadlessGlContext: the browser's EGL draws only on a page's canvas and has no offscreen
// surfaces, so headless pictures (--screenshot) are the native build's. The headless runner under node
// plays and traces the same; asked for pictures, it stops with this reason, as where EGL is missing.
// Its EGL handles stay unused here.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-private-field"
#include "platform/backend/headless/egl_context.h"
#pragma clang diagnostic pop

namespace platform {

std::unique_ptr<HeadlessGlContext> HeadlessGlContext::Create(std::string& error) {
    error = "the web build takes no headless pictures (the browser's EGL has no offscreen surfaces)";
    return nullptr;
}

HeadlessGlContext::~HeadlessGlContext() = default;

bool HeadlessGlContext::MakeCurrent() { return false; }

}  // namespace platform

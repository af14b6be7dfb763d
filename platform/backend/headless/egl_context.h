// HeadlessGlContext: an OpenGL ES 3.0 context without a window, for tests and headless pictures. It
// uses EGL's surfaceless platform (Mesa), or a tiny pbuffer on the default display where that is
// missing, and is current on the creating thread for its whole life. Draw into a RenderTarget: there
// is no default framebuffer to see. Several may live at once (they share EGL's one display, which the
// last to close terminates).
//
// Unless MESA_GLES_VERSION_OVERRIDE is already set, Create() caps Mesa at ES 3.0, so a call that WebGL2
// would lack fails here too.
#pragma once

#include <memory>
#include <string>

namespace platform {

class HeadlessGlContext {
public:
    // Null with `error` set when no context can be made (no EGL, no GL ES 3 driver).
    static std::unique_ptr<HeadlessGlContext> Create(std::string& error);
    ~HeadlessGlContext();
    HeadlessGlContext(const HeadlessGlContext&) = delete;
    HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

    // Makes it current again on this thread (after another context was).
    bool MakeCurrent();
    const std::string& description() const { return description_; }

private:
    HeadlessGlContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    std::string description_;
};

}  // namespace platform

/*
 * Creates an OpenGL ES 3.0 context without a window, for rendering where there may be no desktop.
 * Creation opens a display, counts itself as a user of it, picks a configuration, makes the
 * context and binds it to the calling thread, undoing the earlier steps if a later one fails. A
 * tiny off-screen surface is made only when the display cannot bind a context without one. The
 * destructor unwinds in reverse and gives up the display last.
 */
#include "platform/backend/headless/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace platform {

namespace {

// Matches whole names in a space-separated list: a hit counts only with the list's start or a
// space before it and a space or the end after it, so a name that is merely part of a longer one
// is passed over. A null list, which EGL returns when it has no client extensions to report,
// counts as empty.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

EGLDisplay OpenDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
        }
    }
    // Reached when the surfaceless platform is not offered or does not initialize; the default
    // display is then the last resort.
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

// EGL hands every caller the same display for the same platform, and eglTerminate ends it for all of
// them: a second context (a lost one's replacement) must not take the first one's display away when it
// closes. Each context holds the display open once; the last to close terminates it.
std::map<EGLDisplay, int>& DisplayUsers() {
    static std::map<EGLDisplay, int> users;
    return users;
}
void Release(EGLDisplay display) {
    auto it = DisplayUsers().find(display);
    // With two users the count drops to 1 and the display stays open; the next release reaches 0,
    // erases the entry and terminates it.
    if (it != DisplayUsers().end() && --it->second > 0) return;
    if (it != DisplayUsers().end()) DisplayUsers().erase(it);
    eglTerminate(display);
}

}  // namespace

std::unique_ptr<HeadlessGlContext> HeadlessGlContext::Create(std::string& error) {
    // The final 0 keeps a value already set in the environment. It comes before the display is
    // opened so that Mesa can find it when it starts up.
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY) {
        error = fmt::format("no EGL display could be opened (EGL error 0x{:x})", eglGetError());
        return nullptr;
    }
    // A new entry starts at zero, so the first context makes it 1. Counting before the steps that
    // can fail lets `fail` release exactly one use.
    ++DisplayUsers()[display];
    auto fail = [&](const char* what) {
        // The message is built before Release, because terminating the display would replace the
        // error code.
        error = fmt::format("{} (EGL error 0x{:x})", what, eglGetError());
        Release(display);
        return nullptr;
    };
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("EGL has no OpenGL ES");
    const bool surfaceless = HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    // A surface type of 0 asks for no surface support at all, so configurations without pbuffers
    // qualify when none is needed.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                       surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return fail("no EGL configuration offers OpenGL ES 3");
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return fail("no OpenGL ES 3.0 context could be made");
    EGLSurface surface = EGL_NO_SURFACE;
    if (!surfaceless) {
        const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbuffer);
        if (surface == EGL_NO_SURFACE) {
            eglDestroyContext(display, context);
            return fail("no pbuffer surface could be made");
        }
    }
    // In the surfaceless case both surfaces are EGL_NO_SURFACE, which EGL accepts with a real
    // context only because of the extension checked above.
    if (!eglMakeCurrent(display, surface, surface, context)) {
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        return fail("the OpenGL ES context could not be made current");
    }
    std::unique_ptr<HeadlessGlContext> out(new HeadlessGlContext());
    out->display_ = display;
    out->context_ = context;
    out->surface_ = surface;
    const char* vendor = eglQueryString(display, EGL_VENDOR);
    out->description_ = fmt::format("EGL {} ({}{})", eglQueryString(display, EGL_VERSION), vendor ? vendor : "?",
                                    surfaceless ? ", surfaceless" : ", pbuffer");
    return out;
}

// Needed when several contexts are alive, since Create leaves the newest one current on its
// thread.
bool HeadlessGlContext::MakeCurrent() {
    return eglMakeCurrent(display_, static_cast<EGLSurface>(surface_), static_cast<EGLSurface>(surface_),
                          static_cast<EGLContext>(context_));
}

HeadlessGlContext::~HeadlessGlContext() {
    // Unbinding comes first because EGL puts off destroying a surface or context that is still
    // current. Release comes last, as the destroy calls need an initialized display.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display_, static_cast<EGLSurface>(surface_));
    eglDestroyContext(display_, static_cast<EGLContext>(context_));
    Release(display_);
}

}  // namespace platform

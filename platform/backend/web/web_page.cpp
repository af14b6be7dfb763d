/*
 * Ties the game to its page: a WebGL2 context on the canvas, a canvas buffer that follows the
 * page's size, browser events turned into Input events, and a frame step run by the browser. The
 * event callbacks are plain functions that find their WebCanvas through the data pointer, so the
 * canvas must stay at one address while registered, and its destructor takes them off again. Touch
 * and mouse share one static pointer state, which lets either shut the other out. Fit() supplies
 * the pixel ratio that pointer positions are scaled by. A lost context can be noticed by event or
 * by polling, and both ways meet in ContextEvent.
 */
#include "platform/backend/web/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/backend/web/web_js.h"
#include "platform/input/input.h"

namespace platform::backend {

namespace {

// A CSS selector, used for the context, the size and the pointer callbacks alike, so the page's
// canvas element must have this id.
constexpr const char* kCanvas = "#canvas";

// Compares with the browser's key names, in which the space bar is a single space. An unlisted key
// gives no value, and OnKey then leaves it to the browser.
std::optional<Key> KeyOf(const char* key) {
    static const struct {
        const char* name;
        Key key;
    } kKeys[] = {{"ArrowUp", Key::Up},       {"ArrowDown", Key::Down}, {"ArrowLeft", Key::Left},
                 {"ArrowRight", Key::Right}, {"Escape", Key::Escape},  {" ", Key::Space}};
    for (const auto& k : kKeys)
        if (std::strcmp(k.name, key) == 0) return k.key;
    return std::nullopt;
}

// The one finger we follow, the browser's identifier of it, or none.
struct Pointer {
    bool fingerDown = false;
    // Means something only while fingerDown is true.
    long finger = 0;
    bool mouseDown = false;
    // The position last sent to Input, used to end a touch when the closing event has no position
    // worth using.
    glm::vec2 last{0.0f};
};
Pointer& ThePointer() {
    static Pointer pointer;
    return pointer;
}

// Events come in CSS pixels and the picture is in buffer pixels: at a ratio of 2, (100, 50)
// becomes (200, 100).
glm::vec2 ToBuffer(const WebCanvas& canvas, long x, long y) {
    const float r = static_cast<float>(canvas.pixelRatio());
    return {static_cast<float>(x) * r, static_cast<float>(y) * r};
}

// Pointer positions go to Input through here, which keeps `last` in step with what Input has seen.
void PushTouch(InputEvent::Kind kind, glm::vec2 at) {
    ThePointer().last = at;
    Input::Push({kind, at});
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* data) {
    using K = InputEvent::Kind;
    const auto& canvas = *static_cast<const WebCanvas*>(data);
    Pointer& p = ThePointer();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The browser lists the fingers that are still down along with those the event is about;
        // only the latter carry news.
        if (!t.isChanged) continue;
        const glm::vec2 at = ToBuffer(canvas, t.targetX, t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // Touch 0 is taken, so this finger is passed over. Its later moves and its end fail
            // the identifier test below and are ignored as well.
            if (p.fingerDown || p.mouseDown) continue;
            p.fingerDown = true;
            p.finger = t.identifier;
            PushTouch(K::TouchDown, at);
        } else if (p.fingerDown && t.identifier == p.finger) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                PushTouch(K::TouchMove, at);
            } else {  // end or cancel: the finger is gone either way
                p.fingerDown = false;
                // A cancelled touch ends where it was last seen, as its own event is no real
                // release at a point.
                PushTouch(K::TouchUp, type == EMSCRIPTEN_EVENT_TOUCHEND ? at : p.last);
            }
        }
    }
    return EM_TRUE;  // no scrolling, no pinch zoom, no mouse events made up from the touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* data) {
    using K = InputEvent::Kind;
    const auto& canvas = *static_cast<const WebCanvas*>(data);
    Pointer& p = ThePointer();
    // A finger holds touch 0, so the mouse must neither move nor end it.
    if (p.fingerDown) return EM_FALSE;
    const glm::vec2 at = ToBuffer(canvas, e->targetX, e->targetY);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0 || p.mouseDown) return EM_FALSE;
            p.mouseDown = true;
            PushTouch(K::TouchDown, at);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            // Moves without a press are hovering, which Input is not told about.
            if (!p.mouseDown) return EM_FALSE;
            PushTouch(K::TouchMove, at);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            // Only the release of a press that was accepted counts, so TouchDown and TouchUp stay
            // paired.
            if (e->button != 0 || !p.mouseDown) return EM_FALSE;
            p.mouseDown = false;
            PushTouch(K::TouchUp, at);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSELEAVE:  // released outside the canvas: we would never hear of it
            if (!p.mouseDown) return EM_FALSE;
            p.mouseDown = false;
            PushTouch(K::TouchUp, p.last);
            return EM_TRUE;
        default:
            return EM_FALSE;
    }
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    auto key = KeyOf(e->key);
    if (!key) return EM_FALSE;  // the browser keeps its own keys (reload, tab, ...)
    // A repeat is not sent to Input but still counts as handled below, so a held arrow key does
    // not scroll the page.
    if (!e->repeat) {
        InputEvent ev{type == EMSCRIPTEN_EVENT_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp};
        ev.key = *key;
        Input::Push(ev);
    }
    return EM_TRUE;  // arrows and space would scroll the page
}

EM_BOOL OnContextEvent(int type, const void*, void* data) {
    auto& canvas = *static_cast<WebCanvas*>(data);
    // Registered for loss and restoration only, so whatever is not a loss is a restoration.
    canvas.ContextEvent(type == EMSCRIPTEN_EVENT_WEBGLCONTEXTLOST);
    return EM_TRUE;  // for a loss: the browser gives a context back only to a page that asked for it
}

// Kept in a static because RunMainLoop returns at once while the browser goes on calling the step.
std::function<bool()>& TheStep() {
    static std::function<bool()> step;
    return step;
}

void StepOnce(void*) {
    auto& step = TheStep();
    // An empty step or one that returns false ends the loop. The step is cleared only after it has
    // returned, which also frees what it captured.
    if (!step || !step()) {
        emscripten_cancel_main_loop();
        step = nullptr;
    }
}

}  // namespace

WebCanvas::~WebCanvas() {
    // The callbacks hold a pointer to this object, so they must be gone before it is. A null
    // callback removes the one registered.
    if (listening_) {
        emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, nullptr);
        emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, nullptr);
        emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, nullptr);
        emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, nullptr);
        emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, nullptr);
        emscripten_set_mousemove_callback(kCanvas, nullptr, EM_FALSE, nullptr);
        emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, nullptr);
        emscripten_set_mouseleave_callback(kCanvas, nullptr, EM_FALSE, nullptr);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    }
    if (lost_) {
        emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, nullptr);
        emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    }
    // Destroyed after the loss callbacks are off, so that nothing about this context can reach a
    // half-destroyed object.
    if (context_) emscripten_webgl_destroy_context(context_);
}

bool WebCanvas::Open() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // WebGL2 is the browser's counterpart of OpenGL ES 3.0, the version the desktop window asks
    // for.
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // Without alpha the canvas is opaque, so alpha values left in the picture do not let the page
    // show through.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;  // the native picture has none either
    attributes.premultipliedAlpha = EM_TRUE;
    // The buffer's content is not kept once shown, so a frame must draw the whole picture rather
    // than add to the last one.
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    attributes.failIfMajorPerformanceCaveat = EM_FALSE;  // software WebGL still plays
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
    // Valid handles are positive; zero and negative values report a failure.
    if (context <= 0) {
        error_ = "it has no WebGL2";
        return false;
    }
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(context);
        error_ = "its WebGL2 context could not be used";
        return false;
    }
    // Stored only once the context is usable; one that could not be made current has already been
    // destroyed above, so the destructor does not meet it.
    context_ = context;
    return true;
}

// Returns true only when the buffer size changed. With a ratio of 1.5, a canvas of 411 x 800 CSS
// pixels gets a buffer of 617 x 1200, as 616.5 rounds up. A canvas with no size on the page still
// gets 1 x 1.
bool WebCanvas::Fit() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    const glm::ivec2 size{std::max(1, static_cast<int>(std::lround(cssWidth * ratio))),
                          std::max(1, static_cast<int>(std::lround(cssHeight * ratio)))};
    // Stored before the early return, since pointer positions need the current ratio even when the
    // size stays the same.
    ratio_ = ratio;
    // Setting a canvas's size clears it, even to the same value, so an unchanged size is left
    // alone.
    if (size == size_) return false;
    size_ = size;
    emscripten_set_canvas_element_size(kCanvas, size.x, size.y);
    return true;
}

void WebCanvas::Listen() {
    if (listening_) return;
    listening_ = true;
    emscripten_set_touchstart_callback(kCanvas, this, EM_FALSE, &OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_FALSE, &OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_FALSE, &OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_FALSE, &OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_FALSE, &OnMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_FALSE, &OnMouse);
    emscripten_set_mouseup_callback(kCanvas, this, EM_FALSE, &OnMouse);
    emscripten_set_mouseleave_callback(kCanvas, this, EM_FALSE, &OnMouse);
    // Keys are taken from the window because a canvas does not normally have the keyboard focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &OnKey);
}

void WebCanvas::OnContextLoss(std::function<void()> lost, std::function<void()> restored) {
    const bool first = !lost_;
    lost_ = std::move(lost);
    restored_ = std::move(restored);
    // The callbacks look the handlers up in this object, so replacing stored ones needs no new
    // registration.
    if (!first) return;
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE, &OnContextEvent);
    emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_FALSE, &OnContextEvent);
}

void WebCanvas::ContextEvent(bool lost) {
    if (lost) {
        // CheckContext and the browser's event can both report the same loss; contextGone_ lets
        // only the first one call the handler.
        if (!contextGone_ && lost_) lost_();
        contextGone_ = true;
        return;
    }
    // A restoration with no loss on record is ignored, so restored_ follows a loss that was seen.
    if (!contextGone_) return;
    contextGone_ = false;
    flipcrowd_gl_restored(context_);
    // Made current again before the handler runs, so that its GL calls go to this context.
    emscripten_webgl_make_context_current(context_);
    if (restored_) restored_();
}

// Asks the browser directly, which can find a loss before its event has been delivered. The later
// event then changes nothing.
void WebCanvas::CheckContext() {
    if (!contextGone_ && context_ && emscripten_is_webgl_context_lost(context_)) ContextEvent(true);
}

WebClock::WebClock() : last_(emscripten_get_now()) {}

double WebClock::Tick() {
    const double now = emscripten_get_now();
    // emscripten_get_now() counts milliseconds, so a difference of 16 becomes 0.016 seconds.
    const double seconds = (now - last_) / 1000.0;
    last_ = now;
    // A clock that stepped back gives a frame of no length instead of a negative one.
    return std::max(0.0, seconds);
}

void RunMainLoop(std::function<bool()> step) {
    // Stored before the loop is set up, because StepOnce takes an empty step as the end.
    TheStep() = std::move(step);
    // 0 fps: the browser's animation frames; no simulated infinite loop, so the caller returns normally.
    emscripten_set_main_loop_arg(&StepOnce, nullptr, 0, EM_FALSE);
}

void PageReady() { flipcrowd_page_ready(); }
// The pointer is good only while the string lives, so the page's side has to read the text during
// the call.
void PageError(const std::string& message) { flipcrowd_page_error(message.c_str()); }
bool PageTraceWanted() { return flipcrowd_page_trace_wanted() != 0; }
void PageTrace(const std::string& line) { flipcrowd_page_trace(line.c_str()); }
void ConsoleLog(const std::string& line) { flipcrowd_console_log(line.c_str()); }

}  // namespace platform::backend

// The browser page the web build plays in: its canvas with a WebGL2 context, the finger, mouse and keys,
// the browser's frame callback, the real clock, and the page's own parts (loading cover, messages, trace).
//
// Contract:
// - WebCanvas::Open() makes a WebGL2 context on the page's <canvas id="canvas"> (depth, no alpha, no
//   multisampling) and makes it current, so platform/render draws its GL ES 3.0 calls on it; the default
//   framebuffer (0) is the picture. False with error() set when the browser gives no WebGL2.
// - Fit() sizes the canvas's drawing buffer to its size on the page times the device pixel ratio (capped at
//   kMaxPixelRatio) and returns true when that size changed (and on the first call). size() is the buffer's.
// - Listen() hands the canvas's events to Input, in buffer pixels from the top left (Input's window pixels):
//   the first finger down is touch 0 (down, moves, up; a cancel lifts it) until it lifts, fingers beyond it
//   are ignored; the left mouse button is touch 0 while no finger is down; the arrow keys, Escape and Space
//   are keys (repeats dropped). Touches are kept from the browser (no scroll, zoom or emulated mouse).
//   Call it once, after the engine's Input exists.
// - OnContextLoss(lost, restored): the browser may take the WebGL context away (a GPU reset, memory
//   pressure, a test's WEBGL_lose_context) with every GL object in it. `lost` is called when it goes, and
//   the page asks to have it back; `restored` once it is back and current again, with the GL layer's
//   extensions turned on anew. Whoever drew must make its objects again. Call it once. The browser tells
//   of a loss only some time after it, so CheckContext() (before each frame's drawing) tells of it at
//   once when the context is already gone, and nothing is drawn into a lost context.
// - RunMainLoop(step) returns at once; the browser then calls step once per animation frame until it
//   returns false. One loop at a time.
// - WebClock is the real clock for a Loop (performance.now()).
// - The page functions talk to platform/backend/web/page/page.js: PageReady() takes the loading cover down,
//   PageError() shows a message over the page, PageTrace() hands one trace line to the page's listeners
//   (window.flipcrowd.listen; the page keeps none itself), PageTraceWanted() says whether anyone listens,
//   so that nobody listening costs no text; ConsoleLog() writes a line to the browser's console.
// Main thread only (the page has no other).
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "platform/runtime/loop.h"

namespace platform::backend {

class WebCanvas {
public:
    // Phones reach 3 or more; beyond 2 the extra pixels cost fill rate and show little on a small screen.
    static constexpr double kMaxPixelRatio = 2.0;

    WebCanvas() = default;
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    bool Open();
    bool Fit();
    void Listen();
    void OnContextLoss(std::function<void()> lost, std::function<void()> restored);
    void CheckContext();
    // What the browser's context events call (lost or given back); not for the rest of the game.
    void ContextEvent(bool lost);

    glm::ivec2 size() const { return size_; }
    // CSS pixels of the page to buffer pixels (the ratio Fit() last used).
    double pixelRatio() const { return ratio_; }
    const std::string& error() const { return error_; }

private:
    int context_ = 0;
    glm::ivec2 size_{0, 0};
    double ratio_ = 1.0;
    bool listening_ = false;
    std::function<void()> lost_, restored_;
    bool contextGone_ = false;
    std::string error_;
};

class WebClock final : public FrameClock {
public:
    WebClock();
    double Tick() override;
    bool IsVirtual() const override { return false; }

private:
    double last_;
};

void RunMainLoop(std::function<bool()> step);

void PageReady();
void PageError(const std::string& message);
bool PageTraceWanted();
void PageTrace(const std::string& line);
void ConsoleLog(const std::string& line);

}  // namespace platform::backend

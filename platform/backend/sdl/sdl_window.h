// SdlWindow and SdlClock: the desktop's window, its events and the real clock, through SDL.
//
// Contract:
// - Open(title, width, height, settings) starts SDL's video and events and opens a resizable window of
//   that size. With settings.gl it asks for an OpenGL ES 3.0 context (through EGL, which also works
//   under Xvfb), current on this thread, swapping with vsync when settings.vsync (tests turn it off);
//   when no such context can be had it opens a plain window instead and hasGl() is false (glError()
//   says why). On failure it returns false, leaves SDL shut down, and error() says why ("no window is
//   possible here (...)" when SDL cannot start, "cannot open a window (...)").
// - The picture keeps the aspect of the size it was opened at: PictureRect() is the largest rectangle
//   of that aspect centred in the window (x, y from the bottom left, width, height), bars around it.
// - PumpEvents() hands every pending event on to Input in picture pixels (window pixels less the bars):
//   touch 0 is the left mouse button (down, moves while held, up) or the first finger on a touch screen
//   (down, moves, up); while one of them is down the other is ignored, as are further fingers, and so
//   are the mouse events SDL makes up from touches (and the touches it makes up from the mouse), so a
//   finger is never counted twice. The arrow keys, Escape and Space are keys (repeats dropped); each
//   Escape press is also counted for backPresses(), each F3 press for readoutToggles(). A size change sets Input's screen to the new picture
//   size. It returns false once the window has been asked to close.
// - PresentPicture(framebuffer, width, height) copies a picture drawn into our own framebuffer into the
//   picture rectangle, fills the bars, and shows it (GL ES 3.0 calls only). Present(colour) fills the
//   window with one colour where there is no GL. SetFrameGraph(milliseconds) has every picture shown
//   after it carry a small graph in its top left corner, a bar a frame, with a line at 16.7 ms (green
//   bars under it, amber up to 33 ms, red beyond); an empty list takes it away. Without either it waits 16 ms, so a loop does not spin.
// - SetTitle changes the title only when it differs.
// - The destructor ends the context, closes the window and shuts SDL down. Main thread only; one window
//   at a time.
// - SdlClock is the real clock for a Loop: each Tick() is the time since the previous one (since it was
//   made, for the first), from SDL's performance counter.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/runtime/loop.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform::backend {

struct WindowSettings {
    bool gl = true;
    bool vsync = true;
};

// The largest rectangle of `aspect` (width / height) centred in a window of this size: x, y from the
// bottom left, width, height; at least one pixel each way.
glm::ivec4 FitPicture(glm::ivec2 window, float aspect);

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool Open(const std::string& title, int width, int height, WindowSettings settings = {});
    bool PumpEvents();
    // Escape presses the last PumpEvents() saw (the app's back action, platform/services/app.h).
    int backPresses() const { return backPresses_; }
    // F3 presses the last PumpEvents() saw (the frame-time readout's switch).
    int readoutToggles() const { return readoutToggles_; }
    void SetFrameGraph(std::vector<float> milliseconds) { frameGraph_ = std::move(milliseconds); }
    void PresentPicture(unsigned framebuffer, int width, int height);
    void Present(Color colour);
    void SetTitle(const std::string& title);

    int width() const { return width_; }
    int height() const { return height_; }
    bool hasGl() const { return context_ != nullptr; }
    const std::string& glError() const { return glError_; }
    glm::ivec4 PictureRect() const { return FitPicture({width_, height_}, aspect_); }
    // A point in window pixels (y down) as a point of the picture (y down).
    glm::vec2 ToPicture(glm::vec2 windowPixels) const;
    const std::string& error() const { return error_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool sdlStarted_ = false;
    int width_ = 0, height_ = 0;
    float aspect_ = 9.0f / 16.0f;
    // What holds touch 0 now: nothing, the mouse's left button, or the finger with this id.
    enum class Pointer { None, Mouse, Finger } pointer_ = Pointer::None;
    int64_t finger_ = 0;
    int backPresses_ = 0;
    int readoutToggles_ = 0;
    std::vector<float> frameGraph_;
    void DrawFrameGraph(const glm::ivec4& picture);
    std::string title_, error_, glError_;
};

class SdlClock final : public FrameClock {
public:
    SdlClock();
    double Tick() override;
    bool IsVirtual() const override { return false; }

private:
    uint64_t last_;
};

}  // namespace platform::backend

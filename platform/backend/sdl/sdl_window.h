// SdlWindow and SdlClock: the desktop's window, its events and the real clock, through SDL.
//
// Contract:
// - Open(title, width, height) starts SDL's video and events and opens a resizable window, with a
//   vsync'd renderer when one can be had. On failure it returns false, leaves SDL shut down, and error()
//   says why ("no window is possible here (...)" when SDL cannot start, "cannot open a window (...)").
// - PumpEvents() hands every pending event on to Input: the left mouse button is touch 0 (down, moves
//   while held, up), the arrow keys, Escape and Space are keys (repeats dropped), and a size change
//   becomes Input::SetScreenSize. It returns false once the window has been asked to close.
// - Present(colour) fills the window with one colour (until the 3D renderer arrives); without a renderer
//   it waits 16 ms instead, so the loop does not spin. SetTitle changes the title only when it differs.
// - The destructor closes the window and shuts SDL down. Main thread only; one window at a time.
// - SdlClock is the real clock for a Loop: each Tick() is the time since the previous one (since it was
//   made, for the first), from SDL's performance counter.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/color.h"
#include "platform/runtime/loop.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform::backend {

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool Open(const std::string& title, int width, int height);
    bool PumpEvents();
    void Present(Color colour);
    void SetTitle(const std::string& title);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& error() const { return error_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool sdlStarted_ = false;
    int width_ = 0, height_ = 0;
    std::string title_, error_;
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

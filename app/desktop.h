// The window app: a GameSession played in an SDL window on the real clock, with the hooks a test
// uses to drive and watch it.
#pragma once

#include <functional>

#include "app/options.h"

namespace app {

// What a test hooks into a window run: called before each frame's events are pumped (to push SDL
// events) and after each frame (to look at the game). Both are told the number of the frame, from 0.
struct DesktopHooks {
    std::function<void(long frame)> beforeFrame;
    std::function<void(long frame)> afterFrame;
    // The loop's pace (FramePacer): at most 60 frames a second; 0 runs as fast as it can (tests).
    double maxFps = 60.0;
};

// Plays in a window on the real clock: the mouse's left button or the first finger is the finger,
// arrow keys are swipes. Escape is the back action: the game's (platform::Application::SetBackHandler)
// when it installed one; otherwise Escape during a run stops game time (a click goes on), and Escape on
// a paused game or any other screen quits, as the window's close button does. The loop runs at the
// display's pace or at most 60 frames a second; F3 shows and hides a graph of the frames' work in the
// picture's corner, with its mean in the title. Returns the exit status,
// or nothing when no window could be opened (the caller then falls back to a headless run).
std::optional<int> RunDesktop(const Options& options, const DesktopHooks& hooks = {});

}  // namespace app

#pragma once

#include "app/options.h"

namespace app {

// Plays in a window on the real clock: the mouse is the finger, arrow keys are swipes. Returns the exit
// status, or nothing when no window could be opened (the caller then falls back to a headless run).
std::optional<int> RunDesktop(const Options& options);

}  // namespace app

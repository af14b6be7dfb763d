// The browser build's entry: the page's saves folder and the run the browser's frames drive.
#pragma once

#include "app/options.h"

namespace app {

// Where the page keeps its saves when --data-dir is not given: an IndexedDB-backed folder.
inline constexpr const char* kWebDataDir = "/data";

// Plays in the browser page on the real clock: the canvas is the screen, the first finger (or the mouse)
// is the finger, arrow keys are swipes, saves live in IndexedDB. It returns at once with status 0 once the
// play is set up (the browser's animation frames drive it from then on), or 1 when the page cannot show
// the game (no WebGL2), after putting a message on the page.
int RunWeb(const Options& options);

// The scale the page draws the world at (the interface is always at full size). The page lowers it while
// frames take too long and raises it again when they are quick (platform/render/dynamic_resolution.h);
// HoldWorldScale(s) fixes it at s (1: full size) until HoldWorldScale(0) hands it back to the page. For
// measurements (app/web_measure.cpp).
void HoldWorldScale(float scale);
float WorldScale();

}  // namespace app

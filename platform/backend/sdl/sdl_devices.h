// The desktop's devices behind the services: links through SDL_OpenURL, haptics as game-controller rumble.
//
// Contract: InstallSdlDevices() points Application's link opener and Haptics' device at SDL. It never
// initialises SDL itself: rumble reaches only controllers the app opened, and SDL_OpenURL works without
// SDL_Init. Safe to call more than once. Main thread only.
#pragma once

namespace platform::backend {

void InstallSdlDevices();

}  // namespace platform::backend

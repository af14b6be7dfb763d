/*
 * Supplies the two functions that link opening and haptics call on the desktop, and registers
 * them. Neither keeps state: controllers are looked up again for every pulse, so plugging one in
 * or out needs no handling here.
 */
#include "platform/backend/sdl/sdl_devices.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"

namespace platform::backend {

namespace {

bool OpenWithSdl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::ErrorF("Application: could not open {}: {}", url, SDL_GetError());
        return false;
    }
    return true;
}

// Out-of-range strengths are clamped before scaling, as the cast could not hold them: 0.5 gives
// 32767, 2.0 gives 65535.
Uint16 Strength(float f) { return static_cast<Uint16>(std::clamp(f, 0.0f, 1.0f) * 65535.0f); }

void Rumble(const Haptics::RumblePulse& pulse) {
    // The app opens controllers when it wants them; haptics only uses what is already there.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        // The loop index is just a place in the device list; finding an opened controller takes
        // its instance id.
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (!controller) continue;  // present but not opened by the app
        SDL_GameControllerRumble(controller, Strength(pulse.lowFrequency), Strength(pulse.highFrequency),
                                 static_cast<Uint32>(std::max(pulse.milliseconds, 0)));
    }
}

}  // namespace

void InstallSdlDevices() {
    Application::SetUrlOpener(&OpenWithSdl);
    Haptics::SetDevice(&Rumble);
}

}  // namespace platform::backend

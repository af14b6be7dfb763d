/*
 * Plays a haptic kind in three steps: record it, tell the listeners, then rumble the open game
 * controllers. The record, listeners, pulses and backend switch share one process-wide state
 * without a lock. Web builds compile out the SDL part, so there Play only records and notifies.
 */
#include "platform/haptics.h"

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace platform {

namespace {

struct HapticsState {
    std::vector<int> played;
    // Held by shared_ptr so that copying the list in Play copies pointers, and a listener that
    // removes itself stays alive until its call returns.
    std::vector<std::pair<int, std::shared_ptr<std::function<void(int)>>>> listeners;
    int nextId = 1;
    bool backendEnabled = true;
    std::map<int, Haptics::RumblePulse> pulses;
};

HapticsState& State() {
    static HapticsState state;
    return state;
}

#ifndef __EMSCRIPTEN__
// Clamps first, since converting an out-of-range float to Uint16 is undefined; 0.5 gives 32767.5,
// cut to 32767.
Uint16 Strength(float f) { return static_cast<Uint16>(std::clamp(f, 0.0f, 1.0f) * 65535.0f); }

void Rumble(const Haptics::RumblePulse& pulse) {
    // The app opens controllers when it wants them; haptics only uses what is already there.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (!controller) continue;  // present but not opened by the app
        SDL_GameControllerRumble(controller, Strength(pulse.lowFrequency), Strength(pulse.highFrequency),
                                 static_cast<Uint32>(std::max(pulse.milliseconds, 0)));
    }
}
#endif

}  // namespace

void Haptics::Play(int kind) {
    auto& s = State();
    // Dropping the older half at once keeps the record bounded without shifting it on every call.
    if (s.played.size() >= 2 * kMaxRecorded) s.played.erase(s.played.begin(), s.played.end() - kMaxRecorded + 1);
    // After a trim this brings the record to exactly kMaxRecorded: with a limit of 4, 8 entries
    // are cut to the newest 3 and this adds the fourth.
    s.played.push_back(kind);
    if (!s.listeners.empty()) {
        // Iterates over a copy because a listener may add or remove listeners, which would
        // invalidate iterators into the live list.
        auto current = s.listeners;
        for (auto& entry : current) (*entry.second)(kind);
    }
    // Checked last, so switching the backend off stops only the rumble.
    if (!s.backendEnabled) return;
#ifndef __EMSCRIPTEN__
    // A kind without a pulse of its own gets the default RumblePulse.
    auto it = s.pulses.find(kind);
    Rumble(it == s.pulses.end() ? RumblePulse{} : it->second);
#endif
}

int Haptics::AddListener(std::function<void(int kind)> listener) {
    auto& s = State();
    int id = s.nextId++;
    s.listeners.emplace_back(id, std::make_shared<std::function<void(int)>>(std::move(listener)));
    return id;
}

void Haptics::RemoveListener(int id) {
    std::erase_if(State().listeners, [id](auto& entry) { return entry.first == id; });
}

const std::vector<int>& Haptics::Played() {
    auto& s = State();
    // Callers see at most kMaxRecorded entries even between trims.
    if (s.played.size() > kMaxRecorded) s.played.erase(s.played.begin(), s.played.end() - kMaxRecorded);
    // This is the live record: a later Play or ClearPlayed changes it, so copy it to keep a
    // snapshot.
    return s.played;
}

void Haptics::ClearPlayed() { State().played.clear(); }

void Haptics::SetBackendEnabled(bool enabled) { State().backendEnabled = enabled; }
bool Haptics::BackendEnabled() { return State().backendEnabled; }

void Haptics::SetRumblePulse(int kind, RumblePulse pulse) { State().pulses[kind] = pulse; }

}  // namespace platform

// Haptics: play a feedback kind on the device.
//
// Contract:
// - Kinds are the game's own numbers; the platform gives them no meaning beyond an optional rumble pulse
//   per kind (SetRumblePulse; kinds without one use a short default pulse).
// - Play(kind) records the kind (Played(), the most recent kMaxRecorded calls), tells every listener, then,
//   if the backend is enabled, hands the kind's pulse to the device the app installed (SetDevice; the
//   desktop backend rumbles each open game controller). Recording and listeners happen whether or not the
//   backend is enabled or a device is installed.
// - Main thread only. Listeners may add or remove listeners.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace platform {

class Haptics {
public:
    static constexpr std::size_t kMaxRecorded = 4096;

    struct RumblePulse {
        float lowFrequency = 0.35f;  // 0..1 strength of each motor
        float highFrequency = 0.35f;
        int milliseconds = 40;
    };

    static void Play(int kind);

    static int AddListener(std::function<void(int kind)> listener);
    static void RemoveListener(int id);

    static const std::vector<int>& Played();
    static void ClearPlayed();

    static void SetBackendEnabled(bool enabled);
    static bool BackendEnabled();
    static void SetRumblePulse(int kind, RumblePulse pulse);

    // What plays a pulse on this machine; installed by a backend (platform/backend/), null plays nothing.
    using Device = void (*)(const RumblePulse& pulse);
    static void SetDevice(Device device);
};

}  // namespace platform

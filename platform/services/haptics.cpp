#include "platform/services/haptics.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <utility>

namespace platform {

namespace {

struct HapticsState {
    std::vector<int> played;
    std::vector<std::pair<int, std::shared_ptr<std::function<void(int)>>>> listeners;
    int nextId = 1;
    bool backendEnabled = true;
    std::map<int, Haptics::RumblePulse> pulses;
    Haptics::Device device = nullptr;
};

HapticsState& State() {
    static HapticsState state;
    return state;
}

// The record's room is made when the program starts, not at the first haptic of a level (a coin).
const bool kRecordRoom = [] {
    State().played.reserve(2 * Haptics::kMaxRecorded);
    return true;
}();

}  // namespace

void Haptics::Play(int kind) {
    auto& s = State();
    // Dropping the older half at once keeps the record bounded without shifting it on every call.
    if (s.played.size() >= 2 * kMaxRecorded) s.played.erase(s.played.begin(), s.played.end() - kMaxRecorded + 1);
    s.played.push_back(kind);
    if (!s.listeners.empty()) {
        // The listeners as they are now (one may add or remove listeners); a few are held without a
        // list, so a haptic in play allocates nothing.
        constexpr std::size_t kHeld = 8;
        const std::size_t count = s.listeners.size();
        if (count <= kHeld) {
            std::array<std::shared_ptr<std::function<void(int)>>, kHeld> held;
            for (std::size_t i = 0; i < count; ++i) held[i] = s.listeners[i].second;
            for (std::size_t i = 0; i < count; ++i) (*held[i])(kind);
        } else {
            auto current = s.listeners;
            for (auto& entry : current) (*entry.second)(kind);
        }
    }
    if (!s.backendEnabled || !s.device) return;
    auto it = s.pulses.find(kind);
    s.device(it == s.pulses.end() ? RumblePulse{} : it->second);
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
    // The reference is to the live record, so later calls to Play or ClearPlayed change what the
    // caller sees.
    return s.played;
}

void Haptics::ClearPlayed() { State().played.clear(); }

void Haptics::SetBackendEnabled(bool enabled) { State().backendEnabled = enabled; }
bool Haptics::BackendEnabled() { return State().backendEnabled; }

void Haptics::SetDevice(Device device) { State().device = device; }

void Haptics::SetRumblePulse(int kind, RumblePulse pulse) { State().pulses[kind] = pulse; }

}  // namespace platform

// The random player the soak plays with (and `solve` measures a level's difficulty by): before each frame it
// picks what a restless finger would do with what is on the screen, from its own seeded random numbers, so
// the same seed gives the same input in any run that shows the same screens.
#pragma once

#include <glm/vec2.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/input_script.h"
#include "app/replay.h"
#include "platform/input/input.h"
#include "platform/runtime/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"

namespace app {

// One number per run, spread over the whole range even for neighbouring seeds and runs.
inline uint32_t RunSeed(uint32_t seed, long run) {
    uint64_t z = (static_cast<uint64_t>(seed) << 32 | static_cast<uint32_t>(run)) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

// The player: picks, before each frame, what a restless finger would do with what is on the screen.
class RandomPlayer {
public:
    // With a guide (a level's winning script) the player follows it on the game clock, so that a pause
    // holds it back too, and only taps and button presses come on top, once the run has begun: such runs
    // reach the finish, the bonus tiles and the level-complete screen, which random swiping never does.
    RandomPlayer(uint32_t seed, const std::vector<ScriptCommand>* guide) : rng_(seed ^ 0x5eed5eedu), guide_(guide) {}

    // The input of frame `frame`, in order, into `out`.
    void Frame(long frame, std::vector<ReplayEvent>& out, bool running) {
        if (guide_) {
            const double now = platform::Engine::Current().time() + 1e-9;
            for (; nextGuide_ < guide_->size() && (*guide_)[nextGuide_].time <= now; ++nextGuide_) {
                const ScriptCommand& c = (*guide_)[nextGuide_];
                if (c.kind == ScriptCommand::Kind::Button) {
                    ReplayEvent e;
                    e.frame = frame;
                    e.kind = ReplayEvent::Kind::Button;
                    e.object = c.argument;
                    e.line = c.line;
                    out.push_back(e);
                }
                for (const ScriptInput& input :
                     InputEventsFor(c, platform::Input::screenWidth(), platform::Input::screenHeight())) {
                    ReplayEvent e;
                    e.frame = frame + input.frame;
                    e.input = input.event;
                    Schedule(e);
                }
            }
        }
        while (!pending_.empty() && pending_.front().frame <= frame) {
            ReplayEvent e = pending_.front();
            e.frame = frame;
            out.push_back(e);
            pending_.pop_front();
        }
        // With time stopped (a menu, a tutorial step) the player acts at once rather than wait it out.
        const bool stopped = platform::Engine::Current().timeScale() == 0.0f;
        if (guide_) {
            if (!running || !pending_.empty() || !Chance(stopped ? 1.0 / 10.0 : 1.0 / 90.0)) return;
            if (Chance(0.3) || !PressButton(frame, out)) Tap(frame, 2);
            return;
        }
        if (!pending_.empty() || !Chance(stopped ? 1.0 / 10.0 : 1.0 / 20.0)) return;  // about three a second
        const double pick = Uniform(0.0, 1.0);
        if (pick < 0.50) {
            Swipe(frame);
        } else if (pick < 0.65) {
            Tap(frame);
        } else if (pick < 0.75) {
            KeyPress(frame);
        } else if (!PressButton(frame, out)) {
            Swipe(frame);
        }
    }

private:
    bool Chance(double p) { return Uniform(0.0, 1.0) < p; }
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    int Whole(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    float Width() const { return static_cast<float>(platform::Input::screenWidth()); }
    float Height() const { return static_cast<float>(platform::Input::screenHeight()); }

    void Touch(long frame, platform::InputEvent::Kind kind, glm::vec2 at) {
        ReplayEvent e;
        e.frame = frame;
        e.input.kind = kind;
        e.input.position = at;
        Schedule(e);
    }
    // Into the waiting events, after every one due in the same frame or earlier.
    void Schedule(const ReplayEvent& e) {
        auto at = std::upper_bound(pending_.begin(), pending_.end(), e.frame,
                                   [](long f, const ReplayEvent& p) { return f < p.frame; });
        pending_.insert(at, e);
    }
    glm::vec2 Anywhere() {
        return {static_cast<float>(Uniform(0.0, Width())), static_cast<float>(Uniform(0.0, Height()))};
    }
    void Swipe(long frame) {
        // Mostly straight up or down (what the runner listens to), the rest any way at all.
        double angle = Chance(0.6) ? (Chance(0.5) ? 0.5 : 1.5) * M_PI : Uniform(0.0, 2.0 * M_PI);
        const float length = static_cast<float>(Uniform(0.05, 0.45)) * Width();
        const glm::vec2 dir(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        const glm::vec2 from(static_cast<float>(Uniform(0.1, 0.9)) * Width(),
                             static_cast<float>(Uniform(0.15, 0.85)) * Height());
        const int moves = Whole(1, Chance(0.15) ? 12 : 4);
        Touch(frame, platform::InputEvent::Kind::TouchDown, from);
        for (int i = 1; i <= moves; ++i)
            Touch(frame + i, platform::InputEvent::Kind::TouchMove, from + dir * (length * i / moves));
        Touch(frame + moves + Whole(0, 2), platform::InputEvent::Kind::TouchUp, from + dir * length);
    }
    void Tap(long frame, int longest = 6) {
        const glm::vec2 at = Anywhere();
        Touch(frame, platform::InputEvent::Kind::TouchDown, at);
        Touch(frame + Whole(0, longest), platform::InputEvent::Kind::TouchUp, at);
    }
    void KeyPress(long frame) {
        constexpr platform::Key keys[] = {platform::Key::Up, platform::Key::Down, platform::Key::Left,
                                          platform::Key::Right};
        ReplayEvent e;
        e.frame = frame;
        e.input.kind = platform::InputEvent::Kind::KeyDown;
        e.input.key = keys[Whole(0, 3)];
        Schedule(e);
        e.frame = frame + Whole(1, 5);
        e.input.kind = platform::InputEvent::Kind::KeyUp;
        Schedule(e);
    }
    // A press of a button a finger could press now: start, pause and resume, purchases, continue, retry.
    bool PressButton(long frame, std::vector<ReplayEvent>& out) {
        std::vector<platform::Button*> pressable;
        for (platform::Button* button :
             platform::Engine::Current().ActiveScene().FindObjectsOfType<platform::Button>(false))
            if (WhyNotPressable(*button).empty()) pressable.push_back(button);
        if (pressable.empty()) return false;
        std::vector<double> weights;
        for (platform::Button* button : pressable) weights.push_back(Weight(button->gameObject()->name));
        const size_t chosen = std::discrete_distribution<size_t>(weights.begin(), weights.end())(rng_);
        // A rare button stays rare when it is the only one on the screen.
        if (weights[chosen] < 1.0 && !Chance(weights[chosen])) return true;
        ReplayEvent e;
        e.frame = frame;
        e.kind = ReplayEvent::Kind::Button;
        e.object = pressable[chosen]->gameObject()->name;
        out.push_back(e);
        return true;
    }
    // Every button stays pressable, but the ones that lead on through a level come up more often than
    // the menu's and its backdrop's, or the runs would spend their time paused.
    static double Weight(const std::string& name) {
        static const std::pair<const char*, double> weights[] = {
            {"MenuButton", 0.15}, {"ResetButton", 0.15}, {"YesButton", 0.5},      {"Dim", 0.2},
            {"RateUs", 0.2},      {"Follow", 0.2},       {"Privacy", 0.2},        {"ResumeButton", 3.0},
            {"NoButton", 3.0},    {"RetryButton", 3.0},  {"ContinueButton", 3.0}, {"StartScreen", 3.0}};
        for (auto& [n, w] : weights)
            if (name == n) return w;
        return 1.0;
    }

    std::mt19937 rng_;
    const std::vector<ScriptCommand>* guide_;
    size_t nextGuide_ = 0;
    std::deque<ReplayEvent> pending_;  // in frame order
};

}  // namespace app

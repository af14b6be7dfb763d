// VirtualClock: frame lengths made up by the program, for headless runs and tests, so the same input
// gives the same frames, the same fixed steps and the same background-load frames on any machine.
//
// Contract: every Tick() is one frame of `frameSeconds`. frameStart() is the unscaled time at which
// the next frame begins (0 before the first), a product of the frame count, so it never drifts; input
// due by then belongs to that frame. IsVirtual() is true, which puts the engine's background loads on
// fixed frames when a Loop runs on this clock.
#pragma once

#include "platform/runtime/loop.h"

namespace platform::backend {

class VirtualClock final : public FrameClock {
public:
    explicit VirtualClock(double frameSeconds) : frameSeconds_(frameSeconds > 0 ? frameSeconds : 1.0 / 60) {}

    double Tick() override {
        ++frames_;
        return frameSeconds_;
    }
    bool IsVirtual() const override { return true; }

    double frameSeconds() const { return frameSeconds_; }
    long frames() const { return frames_; }
    double frameStart() const { return static_cast<double>(frames_) * frameSeconds_; }

private:
    double frameSeconds_;
    long frames_ = 0;
};

}  // namespace platform::backend

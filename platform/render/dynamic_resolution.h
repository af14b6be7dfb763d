// DynamicResolution: picks the scale the world is drawn at (RenderSystem::SetWorldScale) from how long
// frames take, so a busy phone keeps its frame rate with a softer 3D picture. The interface is no
// business of it: that is always drawn at the output's full size.
//
// Contract:
// - Frame(seconds) takes each frame's real length (the time between the browser's frames) and returns
//   true when scale() changed. scale() starts at 1 and moves one `step` at a time within [minimum, 1].
// - The frame lengths are smoothed; one step down once the smoothed length has stayed above
//   `slowSeconds` for `slowHold`, one step up once it has stayed at or below `fastSeconds` for the
//   raise wait. Between the two nothing moves. The raise wait starts at `raiseHold`; a raise undone
//   within `trialSeconds` doubles it (up to `longestRaiseHold`), one that lasts sets it back, so a
//   scale the machine cannot hold is tried ever more rarely instead of flickering.
// - After a change, `settleSeconds` of frames are not counted (they still show the old scale) and the
//   smoothing starts afresh. A frame longer than `hitchSeconds` (a scene load, a tab in the background)
//   is not counted at all; others count (in the smoothing and in the holds) at most as twice
//   `slowSeconds`, so one stall moves nothing.
// - Arithmetic only: no clock of its own, no GL.
#pragma once

namespace platform {

class DynamicResolution {
public:
    struct Settings {
        double slowSeconds = 1.0 / 56.0;
        double fastSeconds = 1.0 / 58.5;
        double slowHold = 0.5;
        double raiseHold = 2.0;
        double longestRaiseHold = 16.0;
        double trialSeconds = 3.0;
        double settleSeconds = 0.3;
        double hitchSeconds = 0.25;
        double smoothing = 0.1;  // the weight of each new frame in the smoothed length
        float step = 0.125f;
        float minimum = 0.5f;
    };

    DynamicResolution() : DynamicResolution(Settings{}) {}
    explicit DynamicResolution(const Settings& settings);

    bool Frame(double seconds);
    float scale() const { return scale_; }
    // The smoothed frame length (0 until a frame has counted since the last change).
    double smoothedSeconds() const { return smoothed_; }
    // How long the next raise waits for fast frames.
    double raiseWait() const { return raiseWait_; }

private:
    void Change(float scale);

    Settings settings_;
    float scale_ = 1.0f;
    double smoothed_ = 0.0;
    double slowFor_ = 0.0, fastFor_ = 0.0;
    double settleLeft_ = 0.0;
    double raiseWait_;
    double sinceRaise_ = -1.0;  // counted seconds since the last raise, while it is on trial; -1: none on trial
};

}  // namespace platform

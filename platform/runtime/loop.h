// Loop: the app's frame as one step, for whoever owns the main loop: the desktop's `while`, a browser's
// main-loop callback (which cannot block), the headless runner and tests.
//
// Contract:
// - Step() runs one frame: the before-frame hook (pump window events, feed scripted input), then the
//   clock's Tick(), then Engine::Frame with that length, then the after-frame hook (present, titles).
//   It returns whether the loop goes on; once it has ended, Step() does nothing and returns false.
// - The before-frame hook returns false to end the loop at once, without that frame (a script's quit);
//   Stop() ends it after the frame under way (a window's close button), or before the next one when
//   called between frames.
// - The clock decides what "background" means: on a virtual clock (IsVirtual) background scene loads
//   arrive at a fixed frame, so a run gives the same trace on every machine; on the real clock they
//   arrive whenever the reading is done (see Engine::SetClockKind). The Loop tells the engine.
// - Main thread only; the Loop holds references to the engine and clock, which must outlive it.
#pragma once

#include <functional>

#include "platform/runtime/engine.h"

namespace platform {

// Where frame lengths come from.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    // The length in seconds of the frame about to run: the time since the previous Tick (since the
    // clock was made, for the first).
    virtual double Tick() = 0;
    // True when the program makes time up (the same on every machine), false for the wall clock.
    virtual bool IsVirtual() const = 0;
};

class Loop {
public:
    Loop(Engine& engine, FrameClock& clock);

    void SetBeforeFrame(std::function<bool()> hook) { before_ = std::move(hook); }
    void SetAfterFrame(std::function<void()> hook) { after_ = std::move(hook); }

    bool Step();
    void Stop() { stopping_ = true; }
    bool running() const { return !ended_; }
    long framesRun() const { return frames_; }

private:
    Engine& engine_;
    FrameClock& clock_;
    std::function<bool()> before_;
    std::function<void()> after_;
    bool stopping_ = false;
    bool ended_ = false;
    long frames_ = 0;
};

}  // namespace platform

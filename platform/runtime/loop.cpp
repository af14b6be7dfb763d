/*
 * Advances the app by one frame per call, with two flags carrying a stop request through to the
 * final false.
 */
#include "platform/runtime/loop.h"

namespace platform {

Loop::Loop(Engine& engine, FrameClock& clock) : engine_(engine), clock_(clock) {
    engine_.SetClockKind(clock_.IsVirtual() ? ClockKind::Virtual : ClockKind::Real);
}

bool Loop::Step() {
    if (ended_ || stopping_) {
        ended_ = true;
        return false;
    }
    if (before_ && !before_()) {
        ended_ = true;
        return false;
    }
    engine_.Frame(clock_.Tick());
    ++frames_;
    if (after_) after_();
    // A Stop() made during this frame makes this same call return false.
    if (stopping_) ended_ = true;
    return !ended_;
}

}  // namespace platform

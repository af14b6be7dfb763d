/*
 * Picks a render scale from frame lengths with two timers and a dead band between them. Frame
 * drops unusable lengths, advances the trial of the last raise, sits out the settling time, then
 * smooths the length and feeds the slow and fast timers. A full timer calls Change, which clears
 * both and the smoothing.
 */
#include "platform/render/dynamic_resolution.h"

#include <algorithm>

namespace platform {

DynamicResolution::DynamicResolution(const Settings& settings) : settings_(settings) {
    settings_.minimum = std::clamp(settings_.minimum, 0.01f, 1.0f);
    settings_.step = std::max(settings_.step, 0.001f);
    raiseWait_ = settings_.raiseHold;
}

void DynamicResolution::Change(float scale) {
    scale_ = std::clamp(scale, settings_.minimum, 1.0f);
    smoothed_ = 0.0;
    slowFor_ = fastFor_ = 0.0;
    settleLeft_ = settings_.settleSeconds;
}

bool DynamicResolution::Frame(double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative lengths.
    if (!(seconds > 0.0) || seconds > settings_.hitchSeconds) return false;
    if (sinceRaise_ >= 0.0) {
        sinceRaise_ += seconds;
        if (sinceRaise_ >= settings_.trialSeconds) {  // the raise held: the machine can take it
            sinceRaise_ = -1.0;
            raiseWait_ = settings_.raiseHold;
        }
    }
    if (settleLeft_ > 0.0) {
        settleLeft_ -= seconds;
        return false;
    }
    // With the defaults a 0.2 s stall counts as 0.036 s, far short of the 0.5 s slowHold.
    const double counted = std::min(seconds, 2.0 * settings_.slowSeconds);
    // Afresh from between the two thresholds, so the first frame counted, a stall perhaps, decides nothing.
    if (!(smoothed_ > 0.0)) smoothed_ = 0.5 * (settings_.slowSeconds + settings_.fastSeconds);
    smoothed_ += settings_.smoothing * (counted - smoothed_);

    slowFor_ = smoothed_ > settings_.slowSeconds ? slowFor_ + counted : 0.0;
    fastFor_ = smoothed_ <= settings_.fastSeconds ? fastFor_ + counted : 0.0;
    if (slowFor_ >= settings_.slowHold && scale_ > settings_.minimum) {
        // Failed raises stretch the wait 2, 4, 8, 16 s with the defaults.
        if (sinceRaise_ >= 0.0) raiseWait_ = std::min(2.0 * raiseWait_, settings_.longestRaiseHold);
        sinceRaise_ = -1.0;
        Change(scale_ - settings_.step);
        return true;
    }
    if (fastFor_ >= raiseWait_ && scale_ < 1.0f) {
        sinceRaise_ = 0.0;
        Change(scale_ + settings_.step);
        return true;
    }
    return false;
}

}  // namespace platform

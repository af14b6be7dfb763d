#include "app/frame_pacer.h"

#include <algorithm>
#include <numeric>

namespace app {

double FramePacer::Wait(double now) {
    if (lastStart_) {
        work_.push_back(std::max(0.0, now - *lastStart_));
        if (work_.size() > kKept) work_.pop_front();
    }
    double wait = 0.0;
    if (next_ && *next_ > now) {
        // A clock that jumped back is never waited out for longer than a frame.
        wait = std::min(*next_ - now, interval_);
        next_ = now + wait + interval_;
    } else {
        next_ = now + interval_;
    }
    lastStart_ = now + wait;
    return wait;
}

double FramePacer::meanWork() const {
    if (work_.empty()) return 0.0;
    return std::accumulate(work_.begin(), work_.end(), 0.0) / static_cast<double>(work_.size());
}

}  // namespace app

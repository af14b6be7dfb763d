// FramePacer: holds the window's loop to at most 60 frames a second. Where the swap waits for the
// display (vsync), frames already come at the display's pace and it seldom waits; where it does not (no
// vsync, a driver that ignores it, a display faster than 60 Hz), it waits out the rest of each frame's
// sixtieth of a second instead of drawing hundreds of frames a second on every core it can get. A frame
// that runs late is not caught up: the next one starts at once and the pace goes on from there.
//
// It also keeps the length of the last frames (the work, without the wait) for the F3 readout.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

namespace app {

class FramePacer {
public:
    static constexpr size_t kKept = 120;

    // At most `fps` frames a second; 0 or less never waits (the readout still counts).
    explicit FramePacer(double fps = 60.0) : interval_(fps > 0.0 ? 1.0 / fps : 0.0) {}

    // After a frame was shown, at `now` (seconds of a steady clock): the seconds to wait before the next.
    double Wait(double now);
    // The work of the last frames (shown to shown, less the wait), oldest first, in seconds.
    const std::deque<double>& work() const { return work_; }
    // Their mean, 0 before the second frame.
    double meanWork() const;
    double interval() const { return interval_; }

private:
    double interval_;
    std::optional<double> next_;       // when the next frame is due to start
    std::optional<double> lastStart_;  // when the last one started
    std::deque<double> work_;
};

}  // namespace app

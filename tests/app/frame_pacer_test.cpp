// The window loop's pace, on a made-up clock: frames that take little work are held to a sixtieth of a
// second each, frames paced by the display already are hardly held, late frames are not caught up, and
// the readout keeps the work of the last frames.
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

// `frames` frames of `work` seconds each, the pacer's waits honoured; the time the last one ended.
double Play(app::FramePacer& pacer, int frames, double work, double start = 100.0) {
    double now = start;
    for (int i = 0; i < frames; ++i) {
        now += work;
        now += pacer.Wait(now);
    }
    return now;
}

TEST(FramePacer, QuickFramesAreHeldToSixtyASecond) {
    app::FramePacer pacer;
    const double end = Play(pacer, 121, 0.002);
    EXPECT_NEAR(end - 100.0, 0.002 + 120.0 / 60.0, 1e-6) << "after the first, each frame starts 1/60 s on";
    ASSERT_EQ(pacer.work().size(), app::FramePacer::kKept);
    EXPECT_NEAR(pacer.meanWork(), 0.002, 1e-9) << "the readout counts the work, not the wait";
}

TEST(FramePacer, FramesThatAlreadyTakeTheirTimeAreNotHeldAndLateOnesAreNotCaughtUp) {
    app::FramePacer pacer;
    double now = 0.0, waited = 0.0;
    // A display at 60 Hz whose swap waits: every frame ends a sixtieth after the last.
    for (int i = 0; i < 60; ++i) {
        now += 1.0 / 60.0;
        waited += pacer.Wait(now);
    }
    EXPECT_LT(waited, 1e-6);
    // One frame of 0.1 s, then quick ones: the next starts at once and the pace goes on from there.
    now += 0.1;
    EXPECT_EQ(pacer.Wait(now), 0.0);
    now += 0.001;
    EXPECT_NEAR(pacer.Wait(now), 1.0 / 60.0 - 0.001, 1e-9);
}

TEST(FramePacer, AFastDisplayIsHeldToSixtyAndNoPaceNeverWaits) {
    app::FramePacer pacer;
    const double end = Play(pacer, 61, 1.0 / 144.0, 0.0);
    EXPECT_NEAR(end, 1.0 / 144.0 + 1.0, 1e-6);
    app::FramePacer unpaced(0.0);
    EXPECT_NEAR(Play(unpaced, 10, 0.001, 0.0), 0.01, 1e-9);
    EXPECT_NEAR(unpaced.meanWork(), 0.001, 1e-9);
}

}  // namespace

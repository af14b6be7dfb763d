// The page's choice of the world's resolution from frame lengths, on scripted series of frames: it
// lowers when frames are slow, raises when they are quick again, never goes below half, and does not
// move on noise (a stall, a spike, jitter) nor flicker between a scale the machine cannot hold and the
// one below it.
#include "platform/render/dynamic_resolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace platform {
namespace {

constexpr double kVsync = 1.0 / 60.0;

struct Change {
    double at;
    float scale;
};

// Plays `seconds` of frames whose length the model gives for the scale in use and the time; returns
// every change, with the time it came.
std::vector<Change> Play(DynamicResolution& d, double seconds, const std::function<double(float, double)>& frame) {
    std::vector<Change> changes;
    for (double t = 0.0; t < seconds;) {
        const double length = frame(d.scale(), t);
        t += length;
        if (d.Frame(length)) changes.push_back({t, d.scale()});
    }
    return changes;
}

// A machine whose frames take `fixed` plus `perPixel` times the share of the world's pixels drawn, at a
// display that shows at most 60 frames a second.
std::function<double(float, double)> Machine(double fixed, double perPixel) {
    return [=](float scale, double) { return std::max(kVsync, fixed + perPixel * scale * scale); };
}

TEST(DynamicResolution, LowersOneStepAtATimeWhileSlowAndNeverBelowHalf) {
    DynamicResolution d;
    const auto changes = Play(d, 30.0, [](float, double) { return 1.0 / 20.0; });  // slow at any scale
    ASSERT_EQ(changes.size(), 4u);
    float expected = 1.0f;
    for (const Change& c : changes) {
        expected -= 0.125f;
        EXPECT_EQ(c.scale, expected) << "at " << c.at << " s";
    }
    EXPECT_EQ(d.scale(), 0.5f);
    EXPECT_LT(changes.back().at, 5.0) << "from full to half in a few seconds";
}

TEST(DynamicResolution, SettlesAtTheLargestScaleThatKeepsTheFrameRateAndRisesWhenTheLoadGoes) {
    // 8 ms a frame besides the world, 22 ms for the world at full size: 5/8 is the largest scale at
    // 60 frames a second (8 + 22 x 0.39 = 16.6 ms); 6/8 takes 20.4 ms.
    DynamicResolution d;
    const auto busy = Machine(0.008, 0.022);
    Play(d, 60.0, busy);
    EXPECT_EQ(d.scale(), 0.625f);
    // The load goes: every scale keeps up, and it climbs back to full size, one step at a time.
    const auto changes = Play(d, 45.0, Machine(0.004, 0.010));
    ASSERT_EQ(changes.size(), 3u);
    for (size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(changes[i].scale, 0.75f + 0.125f * static_cast<float>(i));
    EXPECT_EQ(d.scale(), 1.0f);
    EXPECT_FALSE(Play(d, 30.0, Machine(0.004, 0.010)).size()) << "and stays there";
}

// What a busy page shows without changing anything: frames that miss the display now and then, a stall
// of a scene load or a tab in the background, a frame rate jittering around 60.
TEST(DynamicResolution, NoiseMovesNothing) {
    struct Case {
        const char* what;
        std::function<double(float, double)> frame;
        bool quick;  // mostly at the display's rate: a lowered scale rises on it
    };
    const Case cases[] = {
        {"one missed frame in 20", [n = 0](float, double) mutable { return ++n % 20 ? kVsync : 2 * kVsync; }, false},
        {"a burst of three missed frames every 2 s",
         [n = 0](float, double) mutable { return ++n % 120 < 3 ? 2 * kVsync : kVsync; }, false},
        {"between the two thresholds: 57 frames a second", [](float, double) { return 1.0 / 57.0; }, false},
        {"a 2 s stall every 10 s", [n = 0](float, double) mutable { return ++n % 600 ? kVsync : 2.0; }, true},
        {"a 200 ms frame every 3 s", [n = 0](float, double) mutable { return ++n % 180 ? kVsync : 0.2; }, true},
        {"jitter of 2 ms either way",
         [n = 0](float, double) mutable { return kVsync + 0.002 * std::sin(static_cast<double>(++n) * 2.1); }, true},
    };
    // At full size; and at a lowered scale, where what is not quick raises nothing (nor lowers further).
    for (const bool lowered : {false, true})
        for (const Case& c : cases) {
            if (lowered && c.quick) continue;
            DynamicResolution d;
            if (lowered)
                while (!d.Frame(1.0 / 30.0)) {
                }
            const float start = d.scale();
            ASSERT_EQ(start, lowered ? 0.875f : 1.0f);
            auto frame = c.frame;  // each run from the case's first frame
            EXPECT_TRUE(Play(d, 60.0, frame).empty()) << c.what << (lowered ? ", lowered" : "");
            EXPECT_EQ(d.scale(), start) << c.what << (lowered ? ", lowered" : "");
        }
}

// Full size misses (40 frames a second), 7/8 holds 60: each try of full size is undone, and the wait
// before the next try doubles up to its longest, so the page spends nearly all its time at 7/8.
TEST(DynamicResolution, AScaleTheMachineCannotHoldIsTriedEverMoreRarely) {
    DynamicResolution d;
    const auto frame = [](float scale, double) { return scale > 0.9f ? 1.0 / 40.0 : kVsync; };
    double atTop = 0.0, total = 0.0;
    std::vector<double> raises;
    for (double t = 0.0; t < 110.0;) {
        const double length = frame(d.scale(), t);
        t += length;
        total += length;
        if (d.scale() == 1.0f) atTop += length;
        if (d.Frame(length) && d.scale() == 1.0f) raises.push_back(t);
    }
    ASSERT_GE(raises.size(), 5u);
    EXPECT_LE(raises.size(), 9u) << "tries in 110 s";
    for (size_t i = 2; i < 4; ++i)
        EXPECT_GT(raises[i] - raises[i - 1], 1.5 * (raises[i - 1] - raises[i - 2])) << "try " << i;
    for (size_t i = 4; i < raises.size(); ++i) EXPECT_GT(raises[i] - raises[i - 1], 16.0) << "try " << i;
    EXPECT_LT(atTop / total, 0.08) << "of the time at the scale that misses";
    EXPECT_EQ(d.scale(), 0.875f);
    EXPECT_EQ(d.raiseWait(), 16.0);

    // Once full size holds again (the load went), a raise that lasts sets the wait back.
    Play(d, 60.0, [](float, double) { return kVsync; });
    EXPECT_EQ(d.scale(), 1.0f);
    EXPECT_EQ(d.raiseWait(), 2.0);
}

}  // namespace
}  // namespace platform

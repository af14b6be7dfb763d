// The virtual clock: game time, the fixed step, the time scale and unscaled time.
#include "platform/runtime/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace platform {
namespace {

// Writes down what the clock reads inside each callback.
struct ClockProbe : Component {
    // Values are copied inside the callback because the clock reads differently in a fixed step
    // and in the rest of the frame.
    struct Reading {
        double time;
        float deltaTime;
        bool inFixedStep;
        long frame;
    };
    std::vector<Reading> fixed, update, late;
    void FixedUpdate() override { fixed.push_back(Read()); }
    void Update() override { update.push_back(Read()); }
    void LateUpdate() override { late.push_back(Read()); }
    static Reading Read() {
        Engine& e = Engine::Current();
        return {e.time(), Time::deltaTime(), e.inFixedStep(), Time::frameCount()};
    }
};

class TimeTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;
    Engine engine;
    // The initializer uses the engine, so this member must stay declared after it.
    ClockProbe* probe = engine.ActiveScene().CreateObject("Clock")->AddComponent<ClockProbe>();

    void Run(int frames, double seconds = kFrame) {
        for (int i = 0; i < frames; ++i) engine.Frame(seconds);
    }
};

TEST_F(TimeTest, SixtyFramesAreOneSecondAndFiftyFixedSteps) {
    std::vector<long> stepsPerFrame;
    for (int i = 0; i < 60; ++i) {
        long before = engine.fixedStepCount();
        engine.Frame(kFrame);
        // After k frames floor(5k / 6) steps have run: 0 after one frame, 1 after two, 5 after six
        // and still 5 after seven. That puts the empty frame first in each group of six.
        stepsPerFrame.push_back(engine.fixedStepCount() - before);
    }
    EXPECT_EQ(engine.frameCount(), 60);
    EXPECT_EQ(engine.fixedStepCount(), 50);
    EXPECT_NEAR(engine.time(), 1.0, 1e-9);
    EXPECT_NEAR(engine.unscaledTime(), 1.0, 1e-9);
    EXPECT_NEAR(engine.fixedTime(), 1.0, 1e-9);
    // Five steps in every six frames, the same way every time.
    for (size_t i = 0; i < stepsPerFrame.size(); ++i)
        EXPECT_EQ(stepsPerFrame[i], i % 6 == 0 ? 0 : 1) << "frame " << i + 1;

    ASSERT_EQ(probe->fixed.size(), 50u);
    for (size_t i = 0; i < probe->fixed.size(); ++i) {
        // Inside a step the clock reads that step's time and length.
        EXPECT_NEAR(probe->fixed[i].time, 0.02 * static_cast<double>(i + 1), 1e-9);
        EXPECT_FLOAT_EQ(probe->fixed[i].deltaTime, 0.02f);
        EXPECT_TRUE(probe->fixed[i].inFixedStep);
    }
    ASSERT_EQ(probe->update.size(), 60u);
    for (size_t i = 0; i < probe->update.size(); ++i) {
        // Time moves on before Update, so the first frame already reads 1/60 and not 0.
        EXPECT_NEAR(probe->update[i].time, static_cast<double>(i + 1) / 60, 1e-9);
        EXPECT_FLOAT_EQ(probe->update[i].deltaTime, 1.0f / 60);
        EXPECT_FALSE(probe->update[i].inFixedStep);
        // Compared exactly, since Update and LateUpdate of one frame must read the same time.
        EXPECT_EQ(probe->late[i].time, probe->update[i].time);
    }
    EXPECT_FLOAT_EQ(Time::time(), 1.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 1.0f);
}

TEST_F(TimeTest, TimeScaleStretchesGameTimeOnly) {
    struct Case {
        float scale;
        int frames;
        long fixedSteps;
        double gameTime;
    };
    // Game time is frames / 60 * scale, and the steps are the whole 0.02s in it: 3.0 for one frame
    // gives 0.05, so two steps. At 0.01, 119 frames fall short of a step and 120 just reach it,
    // although 0.01f is a hair below 0.01.
    const Case table[] = {
        {1.0f, 60, 50, 1.0}, {0.0f, 120, 0, 0.0}, {0.01f, 119, 0, 0.0198333}, {0.01f, 120, 1, 0.02},
        {0.5f, 60, 25, 0.5}, {2.0f, 30, 50, 1.0}, {0.25f, 24, 5, 0.1},        {3.0f, 1, 2, 0.05},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << ", " << c.frames << " frames");
        // The Time calls below act on this engine and not on the fixture's, so it must exist
        // before the scale is set.
        Engine fresh;
        Time::SetTimeScale(c.scale);
        for (int i = 0; i < c.frames; ++i) fresh.Frame(kFrame);
        EXPECT_EQ(fresh.fixedStepCount(), c.fixedSteps);
        EXPECT_NEAR(fresh.time(), c.gameTime, 1e-6);
        EXPECT_FLOAT_EQ(Time::deltaTime(), c.scale / 60.0f);
        EXPECT_FLOAT_EQ(Time::timeScale(), c.scale);
        // Unscaled time ignores the scale.
        EXPECT_NEAR(fresh.unscaledTime(), c.frames / 60.0, 1e-9);
        EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 60);
    }
}

TEST_F(TimeTest, ScaleZeroRunsNoFixedStepAndNoGameTimeButStillUpdates) {
    // Six frames make 0.1 seconds, exactly five steps, so almost nothing is left over when the
    // pause begins.
    Run(6);
    probe->fixed.clear();
    probe->update.clear();
    const double frozen = engine.time();

    Time::SetTimeScale(0.0f);
    Run(300);
    EXPECT_TRUE(probe->fixed.empty());
    ASSERT_EQ(probe->update.size(), 300u);
    for (auto& r : probe->update) {
        // Exact equality: a frame at scale zero must add nothing at all, or 300 of them would
        // drift.
        EXPECT_EQ(r.time, frozen);
        EXPECT_EQ(r.deltaTime, 0.0f);
    }
    EXPECT_NEAR(engine.unscaledTime(), 306.0 / 60, 1e-9);

    // Coming back owes nothing for the pause: no burst of catch-up steps.
    Time::SetTimeScale(1.0f);
    engine.Frame(kFrame);
    // The pause lasted 5 unscaled seconds, which would be 250 steps if it were owed.
    EXPECT_LE(probe->fixed.size(), 1u);
    EXPECT_NEAR(engine.time(), frozen + kFrame, 1e-9);
}

TEST_F(TimeTest, LongFramesAreCappedAndBadValuesClamped) {
    engine.Frame(5.0);  // a stalled machine
    // Game time takes at most 1/3 of a second from the frame, which holds 16 whole steps (16.67),
    // while unscaled time takes all 5 seconds.
    EXPECT_NEAR(engine.time(), 1.0 / 3, 1e-9);
    EXPECT_EQ(engine.fixedStepCount(), 16);
    EXPECT_NEAR(engine.unscaledTime(), 5.0, 1e-9);

    engine.SetMaximumDeltaTime(1.0);
    engine.Frame(5.0);
    EXPECT_NEAR(engine.time(), 1.0 / 3 + 1.0, 1e-9);
    // The remainder carries over: 1.3333 / 0.02 = 66.67, so 50 more steps run.
    EXPECT_EQ(engine.fixedStepCount(), 66);

    const double t = engine.time();
    // A negative frame length counts as zero for both game time and unscaled time.
    engine.Frame(-1.0);
    EXPECT_EQ(engine.time(), t);
    EXPECT_EQ(engine.unscaledTime(), 10.0);
    Time::SetTimeScale(-2.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    engine.Frame(kFrame);
    EXPECT_EQ(engine.time(), t);
}

// The headless runner plays for long stretches at a fixed virtual rate: the number of fixed steps after
// k frames must be exactly what k frames of 1/fps hold, for the whole run, or replays drift apart.
TEST(VirtualClock, FixedStepsStayExactOverAnHour) {
    for (int fps : {24, 30, 50, 60, 75, 90, 120, 144, 165, 240}) {
        SCOPED_TRACE(::testing::Message() << fps << " frames per second");
        Engine engine;
        const double frame = 1.0 / fps;
        const long frames = 3600L * fps;
        // Only the first wrong frame is kept, so a drift gives one failure per rate instead of one
        // for each later frame.
        long firstWrong = -1;
        for (long k = 1; k <= frames; ++k) {
            engine.Frame(frame);
            // Integer division gives the exact count to compare with: at 144 frames per second, k
            // = 2 gives 100 / 144 = 0 and k = 3 gives 150 / 144 = 1. Most of these frame lengths
            // have no exact binary form, so rounding errors must not move a step to a neighbouring
            // frame.
            if (firstWrong < 0 && engine.fixedStepCount() != k * 50 / fps) firstWrong = k;
        }
        EXPECT_EQ(firstWrong, -1) << "steps " << engine.fixedStepCount();
        EXPECT_EQ(engine.fixedStepCount(), 3600L * 50);
        EXPECT_NEAR(engine.time(), 3600.0, 1e-6);
    }
}

}  // namespace
}  // namespace platform

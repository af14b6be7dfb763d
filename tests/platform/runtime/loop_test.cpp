// The frame as one step: what Loop::Step runs and in which order, how a loop ends, and which clock it
// tells the engine it runs on.
#include "platform/runtime/loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/virtual_clock.h"

namespace platform {
namespace {

struct FrameNoter : Component {
    std::vector<std::string>* notes = nullptr;
    void Update() override { notes->push_back("frame " + std::to_string(Engine::Current().frameCount())); }
};

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override { engine.ActiveScene().CreateObject("N")->AddComponent<FrameNoter>()->notes = &notes; }
    Engine engine;
    std::vector<std::string> notes;
};

TEST_F(LoopTest, EachStepIsTheHookBeforeTheFrameAndTheHookAfter) {
    backend::VirtualClock clock(0.25);
    Loop loop(engine, clock);
    loop.SetBeforeFrame([&] {
        notes.push_back("before at " + std::to_string(clock.frameStart()));
        return true;
    });
    loop.SetAfterFrame([&] { notes.push_back("after"); });
    EXPECT_TRUE(loop.Step());
    EXPECT_TRUE(loop.Step());
    EXPECT_EQ(notes, (std::vector<std::string>{"before at 0.000000", "frame 1", "after", "before at 0.250000",
                                               "frame 2", "after"}));
    EXPECT_DOUBLE_EQ(engine.unscaledTime(), 0.5);
    EXPECT_EQ(loop.framesRun(), 2);
}

TEST_F(LoopTest, ALoopEndsBeforeOrAfterAFrameAndStaysEnded) {
    struct Case {
        const char* name;
        int endAt;        // the step in which the loop is ended
        bool fromBefore;  // the hook before the frame refuses it, or the hook after it stops the loop
        long frames;      // frames run in all
    };
    const Case table[] = {{"refused before the frame", 3, true, 2}, {"stopped after the frame", 3, false, 3}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        backend::VirtualClock clock(1.0 / 60);
        Loop loop(fresh, clock);
        int step = 0;
        loop.SetBeforeFrame([&] { return !(c.fromBefore && step == c.endAt); });
        loop.SetAfterFrame([&] {
            if (!c.fromBefore && step == c.endAt) loop.Stop();
        });
        bool going = true;
        while (going) {
            ++step;
            going = loop.Step();
            ASSERT_LE(step, 10);
        }
        EXPECT_EQ(step, c.endAt);
        EXPECT_EQ(fresh.frameCount(), c.frames);
        EXPECT_FALSE(loop.running());
        EXPECT_FALSE(loop.Step());
        EXPECT_EQ(fresh.frameCount(), c.frames);
    }
    // Stopped between frames: the next step runs nothing.
    backend::VirtualClock clock(1.0 / 60);
    Loop loop(engine, clock);
    loop.Step();
    loop.Stop();
    EXPECT_FALSE(loop.Step());
    EXPECT_EQ(engine.frameCount(), 1);
}

TEST_F(LoopTest, TheLoopTellsTheEngineWhichClockItRunsOn) {
    struct WallClock : FrameClock {
        double Tick() override { return 1.0 / 60; }
        bool IsVirtual() const override { return false; }
    } wall;
    EXPECT_EQ(engine.clockKind(), ClockKind::Virtual);  // an engine driven by hand, as tests do
    Loop real(engine, wall);
    EXPECT_EQ(engine.clockKind(), ClockKind::Real);
    backend::VirtualClock clock(1.0 / 60);
    Loop virtualLoop(engine, clock);
    EXPECT_EQ(engine.clockKind(), ClockKind::Virtual);
}

}  // namespace
}  // namespace platform

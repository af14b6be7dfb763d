// Engine systems: the written order, what each hook is told about its frame, lookups, and systems added
// or removed while the systems of a phase run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/runtime/engine.h"

namespace platform {
namespace {

// Exercises the engine's list of systems through probes that write to one shared call log. Probe
// hooks and destructors append a labelled line, and the fixture's Take and Only hand the log over
// and empty it, so a test sees what was written since its last read. The log is a function static
// that outlives each engine, because probes still write to it while their engine is being
// destroyed.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Notes each hook under its label; `onDraw` runs extra work inside its Draw.
class Probe : public EngineSystem {
public:
    explicit Probe(std::string label) : label_(std::move(label)) {}
    ~Probe() override { Calls().push_back(label_ + ".destroyed"); }
    void FixedStep(const FrameInfo& f) override { Note("FixedStep", f); }
    void SampleInput(const FrameInfo& f) override { Note("SampleInput", f); }
    void Animate(const FrameInfo& f) override { Note("Animate", f); }
    void Draw(const FrameInfo& f) override {
        Note("Draw", f);
        // Calling an empty std::function throws, so a probe without extra work skips it. The note
        // comes first, so the draw is logged before the list of systems is changed.
        if (onDraw) onDraw();
    }
    std::function<void()> onDraw;
    // Holds copies from all four hooks in call order, so an index depends on how many fixed steps
    // ran before it.
    std::vector<FrameInfo> seen;

private:
    void Note(const char* hook, const FrameInfo& f) {
        Calls().push_back(label_ + "." + hook);
        seen.push_back(f);
    }
    std::string label_;
};

// Distinct types, since an engine holds one system of each.
struct InputProbe : Probe {
    InputProbe() : Probe("input") {}
};
struct PhysicsProbe : Probe {
    PhysicsProbe() : Probe("physics") {}
};
struct DrawProbe : Probe {
    DrawProbe() : Probe("draw") {}
};
struct CanvasProbe : Probe {
    CanvasProbe() : Probe("canvas") {}
};

class SystemsTest : public ::testing::Test {
protected:
    // The previous test's engine is destroyed after that test's body, and its probes log their
    // destruction then. Those lines must go before the next test starts.
    void SetUp() override { Calls().clear(); }
    std::vector<std::string> Take() { return std::exchange(Calls(), {}); }
    // Keeps the lines that end in the hook's name and drops the rest for good, since Take empties
    // the log. The length check keeps the start position from wrapping: "draw.Draw" with "Draw"
    // compares from 9 - 4 = 5.
    std::vector<std::string> Only(const std::string& hook) {
        std::vector<std::string> out;
        for (auto& c : Take())
            if (c.size() > hook.size() && c.compare(c.size() - hook.size(), hook.size(), hook) == 0) out.push_back(c);
        return out;
    }
    Engine engine;
};

TEST_F(SystemsTest, RunInTheWrittenOrderWhateverOrderTheyWereAdded) {
    engine.AddSystem(std::make_unique<CanvasProbe>(), SystemOrder::Canvas);
    engine.AddSystem(std::make_unique<DrawProbe>(), SystemOrder::Drawing);
    engine.AddSystem(std::make_unique<InputProbe>(), SystemOrder::Input);
    engine.AddSystem(std::make_unique<PhysicsProbe>(), SystemOrder::Physics);
    // 0.02 is exactly one fixed step, so FixedStep appears once per system. Each phase goes
    // through all systems before the next phase begins.
    engine.Frame(0.02);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"input.FixedStep", "physics.FixedStep", "draw.FixedStep", "canvas.FixedStep",
                                        "input.SampleInput", "physics.SampleInput", "draw.SampleInput",
                                        "canvas.SampleInput", "input.Animate", "physics.Animate", "draw.Animate",
                                        "canvas.Animate", "input.Draw", "physics.Draw", "draw.Draw", "canvas.Draw"}));
}

TEST_F(SystemsTest, FindsASystemByItsTypeAndRefusesASecondOfTheSameType) {
    EXPECT_EQ(engine.System<DrawProbe>(), nullptr);
    DrawProbe& draw = engine.AddSystem(std::make_unique<DrawProbe>(), SystemOrder::Drawing);
    EXPECT_EQ(engine.System<DrawProbe>(), &draw);
    EXPECT_EQ(engine.System<CanvasProbe>(), nullptr);
    {
        LogCapture log;
        // The type decides, not the order asked for: the call returns the system already held, and
        // the new one is destroyed.
        DrawProbe& again = engine.AddSystem(std::make_unique<DrawProbe>(), SystemOrder::Canvas);
        EXPECT_EQ(&again, &draw);
        EXPECT_EQ(log.Count(LogLevel::Error, "already has a system"), 1);
    }
    // With no phase running, the system is destroyed at once, without waiting for a frame.
    engine.RemoveSystem(&draw);
    EXPECT_EQ(engine.System<DrawProbe>(), nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"draw.destroyed", "draw.destroyed"}));  // the refused one, then it
}

TEST_F(SystemsTest, EachHookIsToldItsFrame) {
    auto& probe = engine.AddSystem(std::make_unique<DrawProbe>(), SystemOrder::Drawing);
    engine.Frame(0.03);  // one fixed step (0.02), half a step over
    engine.SetTimeScale(0.5f);
    engine.Frame(0.02);  // 0.04 of game time: the second step, nothing over
    // Two frames, each with one fixed step and three per-frame hooks.
    ASSERT_EQ(probe.seen.size(), 8u);
    // A fixed step is told its own length and time, 0.02, not the frame's 0.03.
    const FrameInfo& fixed = probe.seen[0];
    EXPECT_EQ(fixed.frame, 1);
    EXPECT_FLOAT_EQ(fixed.deltaTime, 0.02f);
    EXPECT_DOUBLE_EQ(fixed.time, 0.02);
    EXPECT_FLOAT_EQ(fixed.alpha, 0.0f);
    // Entries 1 to 3 are SampleInput, Animate and Draw of the first frame. Alpha is the part of a
    // step left over: (0.03 - 0.02) / 0.02 = 0.5.
    for (int i = 1; i < 4; ++i) {
        const FrameInfo& f = probe.seen[i];
        EXPECT_EQ(f.frame, 1);
        EXPECT_FLOAT_EQ(f.deltaTime, 0.03f);
        EXPECT_FLOAT_EQ(f.unscaledDeltaTime, 0.03f);
        EXPECT_FLOAT_EQ(f.fixedDeltaTime, 0.02f);
        EXPECT_DOUBLE_EQ(f.time, 0.03);
        EXPECT_NEAR(f.alpha, 0.5f, 1e-5);
    }
    const FrameInfo& scaled = probe.seen.back();
    EXPECT_EQ(scaled.frame, 2);
    EXPECT_FLOAT_EQ(scaled.deltaTime, 0.01f);
    EXPECT_FLOAT_EQ(scaled.unscaledDeltaTime, 0.02f);
    EXPECT_NEAR(scaled.alpha, 0.0f, 1e-5);
}

TEST_F(SystemsTest, RemovingOrAddingDuringAPhaseSkipsNothing) {
    auto& input = engine.AddSystem(std::make_unique<InputProbe>(), SystemOrder::Input);
    engine.AddSystem(std::make_unique<PhysicsProbe>(), SystemOrder::Physics);
    engine.AddSystem(std::make_unique<DrawProbe>(), SystemOrder::Drawing);
    // The first system removes itself and the next one, and adds one: the rest of the phase still runs,
    // the removed ones are destroyed only after it, and the added one joins from the next phase.
    input.onDraw = [this, &input] {
        // Physics comes after input and has not drawn yet, so it misses its Draw in this very
        // phase.
        engine.RemoveSystem(engine.System<PhysicsProbe>());
        // The running lambda is stored in the probe being removed, so the probe must stay alive
        // until the phase is over.
        engine.RemoveSystem(&input);
        // Lookups follow a removal or an addition at once, even though destroying and joining
        // wait.
        EXPECT_EQ(engine.System<InputProbe>(), nullptr);
        engine.AddSystem(std::make_unique<CanvasProbe>(), SystemOrder::Canvas);
        EXPECT_NE(engine.System<CanvasProbe>(), nullptr);
    };
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Only("Draw"), (std::vector<std::string>{"input.Draw", "draw.Draw"}));
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Only("Draw"), (std::vector<std::string>{"draw.Draw", "canvas.Draw"}));
}

TEST_F(SystemsTest, TheEngineDestroysItsSystemsAfterTheScene) {
    struct Watcher : EngineSystem {
        // The count shows that the scene's objects still exist when the system hears of the
        // unloading.
        void SceneUnloading(Scene& scene) override {
            Calls().push_back("unloading " + std::to_string(scene.objectCount()));
        }
        ~Watcher() override { Calls().push_back("destroyed"); }
    };
    {
        // The inner scope ends this engine before the log is read.
        Engine own;
        own.AddSystem(std::make_unique<Watcher>(), SystemOrder::Sound);
        own.ActiveScene().CreateObject("A");
    }
    EXPECT_EQ(Take(), (std::vector<std::string>{"unloading 1", "destroyed"}));
}

}  // namespace
}  // namespace platform

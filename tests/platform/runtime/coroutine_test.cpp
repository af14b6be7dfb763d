// Timed routines and delayed calls: where in the frame each wait resumes, how waits follow the scaled
// clock, stopping, and how both end with the component that owns them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "support/run_folder.h"

namespace platform {
namespace {

// Every entry is "<frame>:<what>", so a test can check both the order and the frame.
using Events = std::vector<std::string>;

Events& Recorded() {
    static Events events;
    return events;
}

void Note(const std::string& what) {
    Engine* engine = Engine::CurrentOrNull();
    Recorded().push_back(std::to_string(engine ? engine->frameCount() : 0) + ":" + what);
}

// Frames in which `what` was recorded, in order.
std::vector<long> FramesOf(const std::string& what) {
    std::vector<long> frames;
    for (const std::string& e : Recorded()) {
        size_t colon = e.find(':');
        if (e.compare(colon + 1, std::string::npos, what) == 0) frames.push_back(std::stol(e.substr(0, colon)));
    }
    return frames;
}

int CountOf(const std::string& what) { return static_cast<int>(FramesOf(what).size()); }

// Routine frames still alive, by owner: a local of this type lives exactly as long as its routine.
std::map<std::string, int>& LiveFrames() {
    static std::map<std::string, int> live;
    return live;
}

struct FrameGuard {
    std::string owner;
    explicit FrameGuard(std::string o) : owner(std::move(o)) { ++LiveFrames()[owner]; }
    ~FrameGuard() { --LiveFrames()[owner]; }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
};

class Host : public Component {
public:
    std::function<void()> onUpdate, onLateUpdate;
    bool recordFrame = false;  // write FixedUpdate/Update/LateUpdate into the events

    void FixedUpdate() override {
        if (recordFrame) Note("FixedUpdate");
    }
    void Update() override {
        if (recordFrame) Note("Update");
        if (onUpdate) std::exchange(onUpdate, nullptr)();
    }
    void LateUpdate() override {
        if (recordFrame) Note("LateUpdate");
        if (onLateUpdate) std::exchange(onLateUpdate, nullptr)();
    }

    // Delayed-call targets.
    void Ping() { Note(name() + ".Ping"); }
    void Pong() {
        Note(name() + ".Pong");
        if (cancelPingFromPong) CancelInvoke(&Host::Ping);
    }
    void Rearm() {
        Note(name() + ".Rearm");
        Invoke(&Host::Rearm, 0.0f);
    }
    bool cancelPingFromPong = false;
};

class SystemRecorder : public EngineSystem {
public:
    void FixedStep(const FrameInfo&) override { Note("FixedStep"); }
    void Animate(const FrameInfo&) override { Note("Animate"); }
    void Draw(const FrameInfo&) override { Note("Draw"); }
};

// One await, noting its first step and its resumption.
Coroutine Once(detail::WaitAwaiter wait, std::string label) {
    FrameGuard guard(label);
    Note(label + ".first");
    co_await wait;
    Note(label);
}

// Resumptions of a routine whose host was gone or switched off: the fixture checks there are none.
int& DeadHostResumes() {
    static int count = 0;
    return count;
}

// The same await over and over, noting each resumption.
Coroutine Loop(detail::WaitAwaiter wait, std::string label, Ref<Component> host) {
    FrameGuard guard(label);
    for (;;) {
        co_await wait;
        if (!host || !host->isActiveAndEnabled()) ++DeadHostResumes();
        Note(label);
    }
}

class CoroutineTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;
    Engine engine;
    Scene& scene = engine.ActiveScene();

    void SetUp() override {
        Recorded().clear();
        LiveFrames().clear();
        DeadHostResumes() = 0;
    }
    void TearDown() override { EXPECT_EQ(DeadHostResumes(), 0) << "a routine resumed on a host that was not live"; }

    Host* MakeHost(const std::string& name, GameObject* parent = nullptr) {
        return scene.CreateObject(name, parent ? parent->transform() : nullptr)->AddComponent<Host>();
    }
    void Run(int frames, double seconds = kFrame) {
        for (int i = 0; i < frames; ++i) engine.Frame(seconds);
    }
};

// ---------------------------------------------------------------------------------------------------
// Starting

TEST_F(CoroutineTest, FirstStepRunsInsideStartCoroutine) {
    Host* h = MakeHost("H");
    CoroutineId id = h->StartCoroutine(Once(NextFrame(), "r"));
    EXPECT_TRUE(id);
    EXPECT_EQ(Recorded(), (Events{"0:r.first"}));
    EXPECT_EQ(engine.routineCount(), 1u);

    // A routine that never awaits is over, and freed, before StartCoroutine returns.
    auto finishes = []() -> Coroutine {
        FrameGuard guard("quick");
        Note("quick");
        co_return;
    };
    h->StartCoroutine(finishes());
    EXPECT_EQ(CountOf("quick"), 1);
    EXPECT_EQ(LiveFrames()["quick"], 0);
    EXPECT_EQ(engine.routineCount(), 1u);

    engine.Frame(kFrame);
    EXPECT_EQ(FramesOf("r"), (std::vector<long>{1}));
    EXPECT_EQ(LiveFrames()["r"], 0);
    EXPECT_EQ(engine.routineCount(), 0u);
}

// A routine may await only what the engine resumes; anything else is refused when it is compiled.
template <class A>
concept RoutineMayAwait = requires(Coroutine::promise_type& promise, A&& awaitable) {
    promise.await_transform(std::forward<A>(awaitable));
};
static_assert(RoutineMayAwait<detail::WaitAwaiter>);
static_assert(RoutineMayAwait<const detail::WaitAwaiter&>);
static_assert(!RoutineMayAwait<coro::suspend_always>);  // would suspend with nothing to resume it
static_assert(!RoutineMayAwait<coro::suspend_never>);
static_assert(!RoutineMayAwait<int>);

// Compiles `body` (after the coroutine header) with the project's compiler; true when it compiled clean.
bool CompilesClean(const std::string& body) {
    testsupport::RunFolder run("nodiscard");
    const auto source = run.Write("snippet.cpp", "#include \"platform/core/coroutine.h\"\n" + body + "\n");
    return testsupport::RunProgram(FLIPCROWD_CXX,
                                   {"-std=c++20", "-fsyntax-only", "-Werror=unused-result",
                                    std::string("-I") + FLIPCROWD_SOURCE_DIR, source.string()},
                                   run / "out.txt", run / "err.txt")
        .Ok();
}

TEST(CoroutineContract, ARoutineMadeAndDroppedIsAWarning) {
    const std::string routine = "platform::Coroutine Wait() { co_await platform::NextFrame(); }\n";
    EXPECT_TRUE(CompilesClean(routine + "void Keep() { platform::Coroutine kept = Wait(); (void)kept; }"));
    EXPECT_FALSE(CompilesClean(routine + "void Drop() { Wait(); }"));
}

TEST_F(CoroutineTest, ARoutineThatIsNotStartedOrCannotStartNeverRuns) {
    auto token = std::make_shared<int>(0);
    auto holds = [](std::shared_ptr<int> t) -> Coroutine {
        Note("ran");
        co_await NextFrame();
        (void)t;
    };
    { Coroutine unused = holds(token); }
    EXPECT_EQ(token.use_count(), 1);  // its frame (holding the copy) was freed

    // A switched-off host cannot run routines: the attempt is an error and the routine is dropped.
    Host* off = MakeHost("Off");
    off->gameObject()->SetActive(false);
    Host* disabled = MakeHost("Disabled");
    disabled->SetEnabled(false);
    LogCapture log;
    EXPECT_FALSE(off->StartCoroutine(holds(token)));
    EXPECT_FALSE(disabled->StartCoroutine(holds(token)));
    EXPECT_EQ(log.Count(LogLevel::Error, "StartCoroutine"), 2);
    EXPECT_EQ(token.use_count(), 1);
    Run(3);
    EXPECT_EQ(CountOf("ran"), 0);
    EXPECT_EQ(engine.routineCount(), 0u);
}

// ---------------------------------------------------------------------------------------------------
// Where each wait resumes

TEST_F(CoroutineTest, EachWaitResumesInItsPlaceInTheFrame) {
    // At 60 frames a second frame 1 holds no fixed step; frames 2 and 3 hold one each.
    const Events frames = {"1:Update", "1:Animate", "1:LateUpdate", "1:Draw", "2:FixedUpdate", "2:FixedStep",
                           "2:Update", "2:Animate", "2:LateUpdate", "2:Draw", "3:FixedUpdate", "3:FixedStep",
                           "3:Update", "3:Animate", "3:LateUpdate", "3:Draw"};
    struct Case {
        const char* name;
        bool startInLateUpdate;  // else in Update, both in frame 1
        detail::WaitAwaiter wait;
        const char* resumesAfter;
    };
    const Case table[] = {
        {"NextFrame", false, NextFrame(), "2:Update"},
        {"NextFrame from LateUpdate", true, NextFrame(), "2:Update"},
        {"WaitForSeconds, one frame exactly", false, WaitForSeconds(1.0 / 60), "2:Update"},
        {"WaitForSeconds, just over one frame", false, WaitForSeconds(1.0 / 60 + 1e-4), "3:Update"},
        {"WaitForSeconds from LateUpdate", true, WaitForSeconds(1.0 / 60), "2:Update"},
        {"WaitForFixedUpdate", false, WaitForFixedUpdate(), "2:FixedStep"},
        {"WaitForFixedUpdate from LateUpdate", true, WaitForFixedUpdate(), "2:FixedStep"},
        {"WaitForEndOfFrame", false, WaitForEndOfFrame(), "1:Draw"},
        {"WaitForEndOfFrame from LateUpdate", true, WaitForEndOfFrame(), "1:Draw"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        fresh.AddSystem(std::make_unique<SystemRecorder>(), SystemOrder::Drawing);
        Recorded().clear();
        Host* h = fresh.ActiveScene().CreateObject("H")->AddComponent<Host>();
        h->recordFrame = true;
        auto start = [h, &c] { h->StartCoroutine(Once(c.wait, "resumed")); };
        (c.startInLateUpdate ? h->onLateUpdate : h->onUpdate) = start;

        Events expected = frames;
        auto after = [&expected](const std::string& anchor, const std::string& entry) {
            expected.insert(std::find(expected.begin(), expected.end(), anchor) + 1, entry);
        };
        after(c.startInLateUpdate ? "1:LateUpdate" : "1:Update", "1:resumed.first");
        after(c.resumesAfter, c.resumesAfter[0] + std::string(":resumed"));

        for (int i = 0; i < 3; ++i) fresh.Frame(kFrame);
        EXPECT_EQ(Recorded(), expected);
        EXPECT_EQ(fresh.routineCount(), 0u);
    }
}

TEST_F(CoroutineTest, AWaitInALoopResumesOncePerSlot) {
    Host* h = MakeHost("H");
    h->StartCoroutine(Loop(NextFrame(), "next", h));
    h->StartCoroutine(Loop(WaitForEndOfFrame(), "end", h));
    h->StartCoroutine(Loop(WaitForFixedUpdate(), "fixed", h));
    h->StartCoroutine(Loop(WaitForSeconds(0.01), "seconds", h));

    // Frames of 1/60 s hold zero or one fixed step; frames of 0.05 s two or three.
    std::map<long, long> stepsInFrame;
    for (int i = 0; i < 70; ++i) {
        const long before = engine.fixedStepCount();
        engine.Frame(i < 60 ? kFrame : 0.05);
        stepsInFrame[engine.frameCount()] = engine.fixedStepCount() - before;
    }
    EXPECT_EQ(engine.fixedStepCount(), 50 + 25);
    EXPECT_EQ(CountOf("next"), 70);
    EXPECT_EQ(CountOf("end"), 70);
    EXPECT_EQ(CountOf("seconds"), 70);
    std::map<long, long> fixedResumes;
    for (long f : FramesOf("fixed")) ++fixedResumes[f];
    for (auto [frame, steps] : stepsInFrame) EXPECT_EQ(fixedResumes[frame], steps) << "frame " << frame;

    // Frozen time: no fixed steps and no seconds pass, but frames still come and end.
    Recorded().clear();
    Time::SetTimeScale(0.0f);
    Run(100);
    EXPECT_EQ(CountOf("next"), 100);
    EXPECT_EQ(CountOf("end"), 100);
    EXPECT_EQ(CountOf("fixed"), 0);
    EXPECT_EQ(CountOf("seconds"), 0);
}

TEST(CoroutineTime, WaitForSecondsCountsScaledGameTime) {
    struct Case {
        float scale;
        double seconds;
        long frame;  // the frame it resumes in (60 frames a second), or 0 for never
    };
    // A wait of nothing ends in the next routine slot, even with time stopped.
    const Case table[] = {
        {1.0f, 0.5, 30}, {0.5f, 0.5, 60}, {2.0f, 0.5, 15}, {0.25f, 0.1, 24}, {1.0f, 2.5 / 60, 3},
        {1.0f, 0.0, 1},  {1.0f, -1.0, 1}, {0.0f, 0.1, 0},  {0.0f, 0.0, 1},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << ", " << c.seconds << " s");
        Recorded().clear();
        Engine engine;
        Time::SetTimeScale(c.scale);
        Host* h = engine.ActiveScene().CreateObject("H")->AddComponent<Host>();
        for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);  // the wait starts at a later time
        Recorded().clear();
        h->StartCoroutine(Once(WaitForSeconds(c.seconds), "done"));
        for (int i = 0; i < 600; ++i) engine.Frame(1.0 / 60);
        EXPECT_EQ(FramesOf("done"), c.frame ? std::vector<long>{10 + c.frame} : std::vector<long>{});
    }
}

TEST_F(CoroutineTest, WaitForSecondsFollowsTimeScaleChangesDuringTheWait) {
    Host* h = MakeHost("H");
    h->StartCoroutine(Once(WaitForSeconds(1.0), "done"));
    Run(30);  // half of it at full speed
    Time::SetTimeScale(0.0f);
    Run(100);  // paused
    EXPECT_EQ(CountOf("done"), 0);
    Time::SetTimeScale(0.5f);
    Run(59);
    EXPECT_EQ(CountOf("done"), 0);
    Run(1);  // the other half at half speed: 60 frames
    EXPECT_EQ(FramesOf("done"), (std::vector<long>{190}));
    EXPECT_NEAR(engine.unscaledTime(), 190.0 / 60, 1e-9);
}

// ---------------------------------------------------------------------------------------------------
// Routines started by routines

TEST_F(CoroutineTest, RoutinesStartedByARoutineRunTheirFirstStepAtOnceAndWaitTheirTurn) {
    Host* h = MakeHost("H");
    auto outer = [](Host* host) -> Coroutine {
        co_await NextFrame();
        Note("outer");
        host->StartCoroutine(Once(NextFrame(), "inner.next"));
        host->StartCoroutine(Once(WaitForEndOfFrame(), "inner.end"));
        // Enough new routines to move the engine's list of them while this one is running.
        for (int i = 0; i < 100; ++i) host->StartCoroutine(Once(NextFrame(), "many"));
        Note("outer.after");
        co_await NextFrame();
        Note("outer.again");
    };
    h->StartCoroutine(outer(h));
    Run(2);
    EXPECT_EQ(FramesOf("outer"), (std::vector<long>{1}));
    EXPECT_EQ(FramesOf("inner.next.first"), (std::vector<long>{1}));
    EXPECT_EQ(FramesOf("inner.next"), (std::vector<long>{2}));  // not again in the pass that started it
    EXPECT_EQ(FramesOf("inner.end"), (std::vector<long>{1}));
    EXPECT_EQ(CountOf("many.first"), 100);
    EXPECT_EQ(FramesOf("many"), std::vector<long>(100, 2));
    EXPECT_EQ(FramesOf("outer.again"), (std::vector<long>{2}));
    EXPECT_EQ(engine.routineCount(), 0u);
    EXPECT_EQ(LiveFrames()["many"], 0);
}

// ---------------------------------------------------------------------------------------------------
// Stopping

TEST_F(CoroutineTest, StopCoroutineEndsThatRoutineOnly) {
    Host* h = MakeHost("H");
    Host* other = MakeHost("Other");
    CoroutineId a = h->StartCoroutine(Loop(NextFrame(), "a", h));
    CoroutineId b = h->StartCoroutine(Loop(WaitForSeconds(0.05), "b", h));
    h->StartCoroutine(Loop(NextFrame(), "c", h));
    CoroutineId finished = h->StartCoroutine(Once(WaitForEndOfFrame(), "d"));
    other->StartCoroutine(Loop(NextFrame(), "o", other));
    Run(6);
    ASSERT_EQ(CountOf("a"), 6);
    ASSERT_EQ(CountOf("b"), 2);

    h->StopCoroutine(a);
    EXPECT_EQ(LiveFrames()["a"], 0);  // freed at once, not at the next frame
    h->StopCoroutine(b);
    h->StopCoroutine(a);         // twice is harmless
    h->StopCoroutine(finished);  // so is an id that already ran out
    h->StopCoroutine({});
    EXPECT_EQ(engine.routineCount(), 2u);
    Recorded().clear();
    Run(6);
    EXPECT_EQ(CountOf("a"), 0);
    EXPECT_EQ(CountOf("b"), 0);
    EXPECT_EQ(CountOf("c"), 6);
    EXPECT_EQ(CountOf("o"), 6);
    EXPECT_EQ(LiveFrames()["c"], 1);
}

TEST_F(CoroutineTest, StopAllCoroutinesEndsEveryRoutineOfThatComponentOnly) {
    Host* h = MakeHost("H");
    auto* second = h->gameObject()->AddComponent<Host>();  // same object, other component
    Host* other = MakeHost("Other");
    h->StartCoroutine(Loop(NextFrame(), "h.next", h));
    h->StartCoroutine(Loop(WaitForFixedUpdate(), "h.fixed", h));
    h->StartCoroutine(Loop(WaitForEndOfFrame(), "h.end", h));
    h->StartCoroutine(Loop(WaitForSeconds(0.1), "h.seconds", h));
    second->StartCoroutine(Loop(NextFrame(), "second", second));
    other->StartCoroutine(Loop(NextFrame(), "other", other));
    Run(3);

    h->StopAllCoroutines();
    for (const char* label : {"h.next", "h.fixed", "h.end", "h.seconds"}) EXPECT_EQ(LiveFrames()[label], 0) << label;
    Recorded().clear();
    Run(10);
    EXPECT_EQ(CountOf("h.next") + CountOf("h.fixed") + CountOf("h.end") + CountOf("h.seconds"), 0);
    EXPECT_EQ(CountOf("second"), 10);
    EXPECT_EQ(CountOf("other"), 10);

    // The component itself carries on and can start new routines.
    h->StartCoroutine(Loop(NextFrame(), "h.again", h));
    Run(2);
    EXPECT_EQ(CountOf("h.again"), 2);
}

TEST_F(CoroutineTest, RoutineStoppedWhileWaitingInTheSamePassDoesNotResume) {
    // The first routine stops the second, which is due in the very pass that is running.
    Host* h = MakeHost("H");
    CoroutineId victim;
    auto stopper = [](Host* host, CoroutineId* id) -> Coroutine {
        co_await NextFrame();
        host->StopCoroutine(*id);
        Note("stopped");
    };
    h->StartCoroutine(stopper(h, &victim));
    victim = h->StartCoroutine(Once(NextFrame(), "victim"));
    Run(3);
    EXPECT_EQ(FramesOf("stopped"), (std::vector<long>{1}));
    EXPECT_EQ(CountOf("victim"), 0);
    EXPECT_EQ(LiveFrames()["victim"], 0);
    EXPECT_EQ(engine.routineCount(), 0u);
}

// ---------------------------------------------------------------------------------------------------
// Routines end with their host

TEST_F(CoroutineTest, RoutinesEndWhenTheirHostIsDestroyedOrSwitchedOff) {
    struct Case {
        const char* name;
        std::function<void(Host*)> end;
        bool atOnce;  // else at the end of the next frame, as every Destroy
        bool canComeBack;
    };
    const Case table[] = {
        {"object destroyed", [](Host* h) { Destroy(h->gameObject()); }, false, false},
        {"component destroyed", [](Host* h) { Destroy(h); }, false, false},
        {"parent destroyed", [](Host* h) { Destroy(h->transform()->parent()->gameObject()); }, false, false},
        {"object destroyed at once", [](Host* h) { Engine::Current().DestroyImmediate(h->gameObject()); }, true, false},
        {"object switched off", [](Host* h) { h->gameObject()->SetActive(false); }, true, true},
        {"parent switched off", [](Host* h) { h->transform()->parent()->gameObject()->SetActive(false); }, true, true},
        {"component disabled", [](Host* h) { h->SetEnabled(false); }, true, true},
    };
    Host* bystander = MakeHost("Bystander");
    bystander->StartCoroutine(Loop(NextFrame(), "bystander", bystander));
    const char* kinds[] = {"next", "seconds", "fixed", "end"};
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        GameObject* parent = scene.CreateObject("Parent");
        Host* h = MakeHost("Victim", parent);
        Ref<Host> ref = h;
        h->StartCoroutine(Loop(NextFrame(), "next", h));
        h->StartCoroutine(Loop(WaitForSeconds(0.01), "seconds", h));
        h->StartCoroutine(Loop(WaitForFixedUpdate(), "fixed", h));
        h->StartCoroutine(Loop(WaitForEndOfFrame(), "end", h));
        Run(2);
        for (const char* k : kinds) ASSERT_GT(CountOf(k), 0) << k;

        c.end(h);
        if (c.atOnce) {
            for (const char* k : kinds) EXPECT_EQ(LiveFrames()[k], 0) << k;
            Recorded().clear();
        } else {
            Run(1);  // the host is still there during this frame; gone at its end
            EXPECT_FALSE(ref);
            for (const char* k : kinds) EXPECT_EQ(LiveFrames()[k], 0) << k;
            Recorded().clear();
        }
        Run(10);
        EXPECT_EQ(CountOf("bystander"), 10);
        for (const char* k : kinds) EXPECT_EQ(CountOf(k), 0) << k;

        // Switched back on, the host carries on without them: they are gone for good.
        if (c.canComeBack) {
            parent->SetActive(true);
            h->gameObject()->SetActive(true);
            h->SetEnabled(true);
            ASSERT_TRUE(h->isActiveAndEnabled());
            Run(10);
            for (const char* k : kinds) EXPECT_EQ(CountOf(k), 0) << k;
            Destroy(parent);
            Run(1);
        }
        EXPECT_EQ(engine.routineCount(), 1u);
        Recorded().clear();
    }
}

TEST_F(CoroutineTest, RoutineThatEndsItsOwnHostStopsAtItsNextWait) {
    struct Case {
        const char* name;
        std::function<void(Host*)> end;
        bool atOnce;  // else the host lasts until the end of the frame, as every Destroy
    };
    const Case table[] = {
        {"switches its object off", [](Host* h) { h->gameObject()->SetActive(false); }, true},
        {"disables its component", [](Host* h) { h->SetEnabled(false); }, true},
        {"destroys its object", [](Host* h) { Destroy(h->gameObject()); }, false},
        {"destroys its object at once", [](Host* h) { Engine::Current().DestroyImmediate(h->gameObject()); }, true},
        {"stops all its host's routines", [](Host* h) { h->StopAllCoroutines(); }, true},
    };
    auto routine = [](Host* host, const std::function<void(Host*)>* end) -> Coroutine {
        FrameGuard guard("self");
        co_await NextFrame();
        (*end)(host);
        Note("after");  // the step that ended the host still runs to its end
        co_await NextFrame();
        Note("never");
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Recorded().clear();
        Host* h = MakeHost("H");
        h->StartCoroutine(routine(h, &c.end));
        h->StartCoroutine(Loop(WaitForEndOfFrame(), "sibling", h));  // due later in the same frame
        Run(3);
        const long ended = engine.frameCount() - 2;
        EXPECT_EQ(FramesOf("after"), (std::vector<long>{ended}));
        EXPECT_EQ(CountOf("never"), 0);
        EXPECT_EQ(FramesOf("sibling"), c.atOnce ? std::vector<long>{} : std::vector<long>{ended});
        EXPECT_EQ(LiveFrames()["self"], 0);
        EXPECT_EQ(LiveFrames()["sibling"], 0);
        EXPECT_EQ(engine.routineCount(), 0u);
        if (scene.Find("H")) Destroy(scene.Find("H"));
        Run(1);
    }
}

TEST_F(CoroutineTest, RoutineThatThrowsEndsThereAndIsReported) {
    Host* h = MakeHost("H");
    auto throws = []() -> Coroutine {
        FrameGuard guard("throws");
        co_await NextFrame();
        throw std::runtime_error("broken");
    };
    LogCapture log;
    h->StartCoroutine(throws());
    h->StartCoroutine(Loop(NextFrame(), "fine", h));
    Run(3);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(LiveFrames()["throws"], 0);
    EXPECT_EQ(CountOf("fine"), 3);
    EXPECT_EQ(engine.routineCount(), 1u);
}

// ---------------------------------------------------------------------------------------------------
// Delayed calls

TEST(InvokeTime, DelayedCallRunsOnceAfterItsDelayInScaledTime) {
    struct Case {
        float scale;
        float seconds;
        long frame;  // the frame it runs in (60 frames a second), or 0 for never
    };
    const Case table[] = {
        {1.0f, 0.5f, 30}, {0.5f, 0.5f, 60}, {2.0f, 0.25f, 8}, {1.0f, 0.0f, 1},
        {1.0f, -1.0f, 1}, {0.0f, 0.25f, 0}, {0.0f, 0.0f, 1},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << ", " << c.seconds << " s");
        Recorded().clear();
        Engine engine;
        Time::SetTimeScale(c.scale);
        Host* h = engine.ActiveScene().CreateObject("H")->AddComponent<Host>();
        h->recordFrame = true;
        for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);
        Recorded().clear();
        h->Invoke(&Host::Ping, c.seconds);
        EXPECT_TRUE(h->IsInvoking(&Host::Ping));
        for (int i = 0; i < 600; ++i) engine.Frame(1.0 / 60);
        const std::vector<long> ran = FramesOf("H.Ping");
        ASSERT_EQ(ran, c.frame ? std::vector<long>{10 + c.frame} : std::vector<long>{});
        EXPECT_EQ(h->IsInvoking(&Host::Ping), c.frame == 0);
        if (!c.frame) continue;
        // In the frame's routine slot: after Update, before LateUpdate.
        const Events& e = Recorded();
        const std::string at = std::to_string(ran[0]) + ":";
        auto pos = [&](const std::string& what) { return std::find(e.begin(), e.end(), at + what) - e.begin(); };
        EXPECT_LT(pos("Update"), pos("H.Ping"));
        EXPECT_LT(pos("H.Ping"), pos("LateUpdate"));
    }
}

TEST_F(CoroutineTest, DelayedCallsEndWhenTheirHostIsDestroyedButNotWhenSwitchedOff) {
    struct Case {
        const char* name;
        std::function<void(Host*)> end;
        int runs;
    };
    const Case table[] = {
        {"object destroyed", [](Host* h) { Destroy(h->gameObject()); }, 0},
        {"component destroyed", [](Host* h) { Destroy(h); }, 0},
        {"parent destroyed", [](Host* h) { Destroy(h->transform()->parent()->gameObject()); }, 0},
        {"object destroyed at once", [](Host* h) { Engine::Current().DestroyImmediate(h->gameObject()); }, 0},
        {"object destroyed later, but before the call", [](Host* h) { Destroy(h->gameObject(), 0.1f); }, 0},
        // Only destruction cancels a delayed call: a switched-off component still gets it.
        {"object switched off", [](Host* h) { h->gameObject()->SetActive(false); }, 1},
        {"component disabled", [](Host* h) { h->SetEnabled(false); }, 1},
    };
    Host* bystander = MakeHost("Bystander");
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Recorded().clear();
        Ref<GameObject> parent = scene.CreateObject("Parent");
        Host* h = MakeHost("Victim", parent.Get());
        h->Invoke(&Host::Ping, 0.25f);
        bystander->Invoke(&Host::Ping, 0.25f);
        Run(1);
        c.end(h);
        Run(30);
        EXPECT_EQ(CountOf("Victim.Ping"), c.runs);
        EXPECT_EQ(CountOf("Bystander.Ping"), 1);
        Destroy(parent.Get());
        Run(1);
    }
}

TEST_F(CoroutineTest, CancelInvokeEndsTheNamedCallsOfThatComponentOnly) {
    Host* h = MakeHost("H");
    Host* other = MakeHost("Other");
    h->Invoke(&Host::Ping, 0.1f);
    h->Invoke(&Host::Ping, 0.3f);
    h->Invoke(&Host::Pong, 0.2f);
    other->Invoke(&Host::Ping, 0.1f);

    h->CancelInvoke(&Host::Ping);
    EXPECT_FALSE(h->IsInvoking(&Host::Ping));
    EXPECT_TRUE(h->IsInvoking(&Host::Pong));
    EXPECT_TRUE(other->IsInvoking(&Host::Ping));
    Run(30);
    EXPECT_EQ(CountOf("H.Ping"), 0);
    EXPECT_EQ(CountOf("H.Pong"), 1);
    EXPECT_EQ(CountOf("Other.Ping"), 1);

    // Without a name: every call of the component, and the same method queued twice runs twice.
    Recorded().clear();
    h->Invoke(&Host::Ping, 0.1f);
    h->Invoke(&Host::Pong, 0.1f);
    other->Invoke(&Host::Ping, 0.1f);
    other->Invoke(&Host::Ping, 0.2f);
    h->CancelInvoke();
    EXPECT_FALSE(h->IsInvoking(&Host::Ping));
    EXPECT_FALSE(h->IsInvoking(&Host::Pong));
    Run(30);
    EXPECT_EQ(CountOf("H.Ping") + CountOf("H.Pong"), 0);
    EXPECT_EQ(CountOf("Other.Ping"), 2);
    EXPECT_FALSE(other->IsInvoking(&Host::Ping));
}

TEST_F(CoroutineTest, DelayedCallsChangedFromInsideADelayedCall) {
    // Cancelled by a call due in the same pass, just before it.
    Host* h = MakeHost("H");
    h->cancelPingFromPong = true;
    h->Invoke(&Host::Pong, 0.1f);
    h->Invoke(&Host::Ping, 0.1f);
    Run(10);
    EXPECT_EQ(CountOf("H.Pong"), 1);
    EXPECT_EQ(CountOf("H.Ping"), 0);

    // A call that queues itself again with no delay runs once a frame, never twice in one.
    Recorded().clear();
    h->Invoke(&Host::Rearm, 0.0f);
    Run(10);
    std::vector<long> frames = FramesOf("H.Rearm");
    EXPECT_EQ(frames.size(), 10u);
    EXPECT_EQ(std::adjacent_find(frames.begin(), frames.end()), frames.end());
    h->CancelInvoke(&Host::Rearm);
    Run(3);
    EXPECT_EQ(CountOf("H.Rearm"), 10);
}

// A delay written as a float literal (0.1f is 0.100000001...) must come due on the frame it names, not one
// frame late because of the float's last bit.
TEST_F(CoroutineTest, DelaysWrittenAsFloatsComeDueOnTheFrameTheyName) {
    for (float delay : {0.1f, 0.2f, 0.3f, 0.7f, 1.1f, 2.3f}) {
        SCOPED_TRACE(::testing::Message() << std::setprecision(3) << delay << " s");
        Recorded().clear();
        Host* h = MakeHost("H");
        Ref<GameObject> doomed = scene.CreateObject("Doomed");
        const long start = engine.frameCount();
        const long expected = start + std::lround(delay * 60.0);
        h->Invoke(&Host::Ping, delay);
        h->StartCoroutine(Once(WaitForSeconds(delay), "waited"));
        Destroy(doomed.Get(), delay);
        while (engine.frameCount() < expected - 1) engine.Frame(kFrame);
        EXPECT_TRUE(doomed);
        engine.Frame(kFrame);
        EXPECT_EQ(FramesOf("H.Ping"), (std::vector<long>{expected}));
        EXPECT_EQ(FramesOf("waited"), (std::vector<long>{expected}));
        EXPECT_FALSE(doomed);
        Destroy(h->gameObject());
        engine.Frame(kFrame);
    }
}

}  // namespace
}  // namespace platform

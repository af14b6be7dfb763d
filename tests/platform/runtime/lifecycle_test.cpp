// Lifecycle order: a recorder component writes each callback it gets into one shared list, and each test
// compares that list with the order the engine promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/runtime/engine.h"
#include "platform/scene/component_type.h"
#include "support/allocation_count.h"

namespace platform {
namespace {

using Events = std::vector<std::string>;

Events& Recorded() {
    static Events events;
    return events;
}

// What has been recorded since the last call.
Events Take() { return std::exchange(Recorded(), {}); }

int Count(const Events& events, const std::string& entry) {
    return static_cast<int>(std::count(events.begin(), events.end(), entry));
}

// Index of the first entry ending with `suffix`, or -1.
int FirstEndingWith(const Events& events, const std::string& suffix) {
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].size() >= suffix.size() &&
            events[i].compare(events[i].size() - suffix.size(), suffix.size(), suffix) == 0)
            return static_cast<int>(i);
    return -1;
}

int LastEndingWith(const Events& events, const std::string& suffix) {
    for (size_t i = events.size(); i-- > 0;)
        if (events[i].size() >= suffix.size() &&
            events[i].compare(events[i].size() - suffix.size(), suffix.size(), suffix) == 0)
            return static_cast<int>(i);
    return -1;
}

enum Callback { kAwake, kOnEnable, kStart, kFixedUpdate, kUpdate, kLateUpdate, kOnDisable, kOnDestroy, kCallbacks };
const char* const kCallbackNames[kCallbacks] = {"Awake",  "OnEnable",   "Start",     "FixedUpdate",
                                                "Update", "LateUpdate", "OnDisable", "OnDestroy"};

class Recorder : public Component {
public:
    // Extra work for a callback, run after it is recorded.
    std::function<void()> on[kCallbacks];

    void Awake() override { Note(kAwake); }
    void OnEnable() override { Note(kOnEnable); }
    void Start() override { Note(kStart); }
    void FixedUpdate() override { Note(kFixedUpdate); }
    void Update() override { Note(kUpdate); }
    void LateUpdate() override { Note(kLateUpdate); }
    void OnDisable() override { Note(kOnDisable); }
    void OnDestroy() override { Note(kOnDestroy); }
    void Ping() { Recorded().push_back(Label() + ".Ping"); }

protected:
    virtual std::string Label() const { return name(); }

private:
    void Note(Callback c) {
        Recorded().push_back(Label() + "." + kCallbackNames[c]);
        if (on[c]) {
            auto work = on[c];  // the work may destroy this component
            work();
        }
    }
};

// A second recorder on the same object, told apart by its label.
class SecondRecorder : public Recorder {
protected:
    std::string Label() const override { return name() + "#2"; }
};

class LifecycleTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;
    Engine engine;
    Scene& scene = engine.ActiveScene();

    void SetUp() override { Recorded().clear(); }

    Recorder* Make(const std::string& name, GameObject* parent = nullptr) {
        auto* go = scene.CreateObject(name, parent ? parent->transform() : nullptr);
        return go->AddComponent<Recorder>();
    }
    Recorder* MakeInactive(const std::string& name, GameObject* parent = nullptr) {
        auto* go = scene.CreateInactiveObject(name, parent ? parent->transform() : nullptr);
        return go->AddComponent<Recorder>();
    }
};

TEST_F(LifecycleTest, CallbacksFollowTheFrameOrder) {
    Recorder* a = Make("A");
    EXPECT_EQ(Take(), (Events{"A.Awake", "A.OnEnable"}));

    engine.Frame(kFrame);  // 1/60 s holds no fixed step yet
    EXPECT_EQ(Take(), (Events{"A.Start", "A.Update", "A.LateUpdate"}));
    engine.Frame(kFrame);
    EXPECT_EQ(Take(), (Events{"A.FixedUpdate", "A.Update", "A.LateUpdate"}));

    engine.Destroy(a->gameObject());
    EXPECT_TRUE(Take().empty());
    engine.Frame(kFrame);
    EXPECT_EQ(Take(), (Events{"A.FixedUpdate", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy"}));
    engine.Frame(kFrame);
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, StartComesBeforeTheFirstFixedUpdate) {
    Make("A");
    Take();
    engine.Frame(0.04);
    EXPECT_EQ(Take(), (Events{"A.Start", "A.FixedUpdate", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, ActivationRunsDownTheHierarchy) {
    Recorder* p = Make("P");
    p->gameObject()->AddComponent<SecondRecorder>();
    Recorder* c = Make("C", p->gameObject());
    Make("G", c->gameObject());
    EXPECT_EQ(Take(), (Events{"P.Awake", "P.OnEnable", "P#2.Awake", "P#2.OnEnable", "C.Awake", "C.OnEnable", "G.Awake",
                              "G.OnEnable"}));

    // Parents before children, components in order; Awake does not come again.
    p->gameObject()->SetActive(false);
    EXPECT_EQ(Take(), (Events{"P.OnDisable", "P#2.OnDisable", "C.OnDisable", "G.OnDisable"}));
    EXPECT_FALSE(c->gameObject()->activeInHierarchy());
    EXPECT_TRUE(c->gameObject()->activeSelf());
    p->gameObject()->SetActive(true);
    EXPECT_EQ(Take(), (Events{"P.OnEnable", "P#2.OnEnable", "C.OnEnable", "G.OnEnable"}));

    // A child switched off itself stays off while its parent comes and goes.
    c->gameObject()->SetActive(false);
    EXPECT_EQ(Take(), (Events{"C.OnDisable", "G.OnDisable"}));
    p->gameObject()->SetActive(false);
    p->gameObject()->SetActive(true);
    EXPECT_EQ(Take(), (Events{"P.OnDisable", "P#2.OnDisable", "P.OnEnable", "P#2.OnEnable"}));
    EXPECT_FALSE(c->gameObject()->activeInHierarchy());
    c->gameObject()->SetActive(true);
    EXPECT_EQ(Take(), (Events{"C.OnEnable", "G.OnEnable"}));

    // Moving under a switched-off parent counts as deactivation, and back out as activation.
    GameObject* off = scene.CreateInactiveObject("Off");
    c->transform()->SetParent(off->transform());
    EXPECT_EQ(Take(), (Events{"C.OnDisable", "G.OnDisable"}));
    c->transform()->SetParent(nullptr);
    EXPECT_EQ(Take(), (Events{"C.OnEnable", "G.OnEnable"}));
}

TEST_F(LifecycleTest, AwakeWaitsUntilTheObjectIsFirstActive) {
    Recorder* r = MakeInactive("R");
    Recorder* k = Make("K", r->gameObject());  // active itself, but under a switched-off parent
    EXPECT_TRUE(Take().empty());
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    EXPECT_TRUE(Take().empty());

    // The parent wakes first but already sees its subtree switched on: an Awake that gathers the active
    // children below it finds them.
    bool childSeenActive = false;
    r->on[kAwake] = [&] { childSeenActive = k->gameObject()->activeInHierarchy(); };
    r->gameObject()->SetActive(true);
    EXPECT_EQ(Take(), (Events{"R.Awake", "R.OnEnable", "K.Awake", "K.OnEnable"}));
    EXPECT_TRUE(childSeenActive);
    r->gameObject()->SetActive(false);
    r->gameObject()->SetActive(true);
    EXPECT_EQ(Take(), (Events{"R.OnDisable", "K.OnDisable", "R.OnEnable", "K.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameCallsAndStartsOnce) {
    Recorder* a = Make("A");
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    Take();

    a->SetEnabled(false);
    EXPECT_FALSE(a->isActiveAndEnabled());
    EXPECT_EQ(Take(), (Events{"A.OnDisable"}));
    for (int i = 0; i < 6; ++i) engine.Frame(kFrame);  // five fixed steps among them
    EXPECT_TRUE(Take().empty());

    a->SetEnabled(true);
    EXPECT_EQ(Take(), (Events{"A.OnEnable"}));
    engine.Frame(kFrame);
    Events e = Take();
    EXPECT_EQ(Count(e, "A.Update"), 1);
    EXPECT_EQ(Count(e, "A.Start"), 0);

    // Switching object and component on and off in any order never brings Start back.
    for (int i = 0; i < 3; ++i) {
        a->gameObject()->SetActive(false);
        a->SetEnabled(false);
        a->gameObject()->SetActive(true);
        a->SetEnabled(true);
        engine.Frame(kFrame);
    }
    EXPECT_EQ(Count(Take(), "A.Start"), 0);
}

TEST_F(LifecycleTest, ComponentSwitchedOffBeforeItsFirstFrameStartsWhenEnabled) {
    // Awake runs for a disabled component when its object wakes; OnEnable and Start wait for it.
    Recorder* a = MakeInactive("A");
    a->SetEnabled(false);
    a->gameObject()->SetActive(true);
    EXPECT_EQ(Take(), (Events{"A.Awake"}));
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    EXPECT_TRUE(Take().empty());

    a->SetEnabled(true);
    engine.Frame(kFrame);
    EXPECT_EQ(Take(), (Events{"A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));

    // Enabled and disabled again before any frame: no Start, no Update, and no Start owed later twice.
    Recorder* b = Make("B");
    b->SetEnabled(false);
    engine.Frame(kFrame);
    b->SetEnabled(true);
    b->SetEnabled(false);
    b->SetEnabled(true);
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    Events e = Take();
    EXPECT_EQ(Count(e, "B.Start"), 1);
    EXPECT_LT(FirstEndingWith(e, "B.Start"), FirstEndingWith(e, "B.Update"));
}

TEST_F(LifecycleTest, ChangesDuringAWalkWaitForTheNextOne) {
    Recorder* a = Make("A");
    Recorder* late = Make("Late");  // enabled after A, so it comes after A in the walk
    Recorder* off = Make("Off");
    off->SetEnabled(false);
    engine.Frame(kFrame);
    Take();

    Recorder* added = nullptr;
    a->on[kUpdate] = [&] {
        a->on[kUpdate] = nullptr;
        added = Make("New");      // a new object mid-walk
        off->SetEnabled(true);    // an old one enabled mid-walk
        late->SetEnabled(false);  // one later in the walk switched off mid-walk
    };
    engine.Frame(kFrame);
    Events first = Take();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Count(first, "New.Awake"), 1);
    EXPECT_EQ(Count(first, "New.Update"), 0);
    EXPECT_EQ(Count(first, "Off.Update"), 0);
    EXPECT_EQ(Count(first, "Late.Update"), 0);
    EXPECT_EQ(Count(first, "Late.LateUpdate"), 0);
    // They start in this frame, at the next point where pending Starts run, and never before Awake.
    EXPECT_LT(FirstEndingWith(first, "New.OnEnable"), FirstEndingWith(first, "New.Start"));

    engine.Frame(kFrame);
    Events second = Take();
    EXPECT_EQ(Count(second, "New.Update"), 1);
    EXPECT_EQ(Count(second, "Off.Update"), 1);
    EXPECT_EQ(Count(second, "New.Start"), 0);
    EXPECT_EQ(Count(second, "Late.Update"), 0);
}

TEST_F(LifecycleTest, HeldInactiveRootWakesEverythingBeforeAnyStart) {
    // A level built under a switched-off root, the way a scene file is loaded.
    Recorder* root = MakeInactive("Level");
    Recorder* first = Make("First", root->gameObject());
    GameObject* foundInAwake = nullptr;
    first->on[kAwake] = [&] { foundInAwake = scene.Find("Level/Second/Deep"); };
    Recorder* second = Make("Second", root->gameObject());
    Make("Deep", second->gameObject());
    second->gameObject()->AddComponent<SecondRecorder>();
    EXPECT_TRUE(Take().empty());

    root->gameObject()->SetActive(true);
    engine.Frame(kFrame);
    Events e = Take();
    EXPECT_EQ(foundInAwake, scene.Find("Deep"));  // everything of the level already existed
    EXPECT_EQ(Count(e, "Level.Start") + Count(e, "First.Start") + Count(e, "Second.Start") +
                  Count(e, "Second#2.Start") + Count(e, "Deep.Start"),
              5);
    int lastWake = std::max(LastEndingWith(e, ".Awake"), LastEndingWith(e, ".OnEnable"));
    EXPECT_LT(lastWake, FirstEndingWith(e, ".Start"));

    // The same when the release happens inside a frame, from another component's Update.
    Recorder* trigger = Make("Trigger");
    Recorder* bonus = MakeInactive("Bonus");
    Make("Tile", bonus->gameObject());
    engine.Frame(kFrame);
    Take();
    trigger->on[kUpdate] = [&] {
        trigger->on[kUpdate] = nullptr;
        bonus->gameObject()->SetActive(true);
    };
    engine.Frame(kFrame);
    e = Take();
    int lastBonusWake = std::max(LastEndingWith(e, "Tile.OnEnable"), LastEndingWith(e, "Bonus.OnEnable"));
    EXPECT_GE(lastBonusWake, 0);
    EXPECT_LT(lastBonusWake, std::min(FirstEndingWith(e, "Bonus.Start"), FirstEndingWith(e, "Tile.Start")));
    EXPECT_EQ(Count(e, "Tile.Update"), 0);  // the release happened mid-walk
}

TEST_F(LifecycleTest, HeldRootsAreReleasedWithTheStateTheyAskedFor) {
    Recorder* on = MakeInactive("On");
    Recorder* off = MakeInactive("Off");
    scene.HoldActivation(on->gameObject(), true);
    scene.HoldActivation(off->gameObject(), false);
    scene.ReleaseHeld();
    EXPECT_EQ(Take(), (Events{"On.Awake", "On.OnEnable"}));
    EXPECT_TRUE(on->gameObject()->activeSelf());
    EXPECT_FALSE(off->gameObject()->activeSelf());
    scene.ReleaseHeld();  // nothing is held twice
    EXPECT_TRUE(Take().empty());
}

// ---------------------------------------------------------------------------------------------------
// What a frame costs: callbacks a type does not override are never listed at all.

struct Silent : Component {};
struct UpdateOnly : Component {
    int updates = 0;
    void Update() override { ++updates; }
};
// An override that calls its base out of habit, where the base has no Update of its own.
struct PlainBase : Component {};
struct CallsItsBase : PlainBase {
    int updates = 0;
    void Update() override {
        PlainBase::Update();
        ++updates;
    }
};

TEST_F(LifecycleTest, CallbacksATypeDoesNotOverrideAreNeverListed) {
    for (int i = 0; i < 100; ++i) scene.CreateObject("S")->AddComponent<Silent>();
    EXPECT_EQ(engine.liveCallbackCount(), 0u);
    engine.Frame(kFrame);
    EXPECT_EQ(engine.liveCallbackCount(), 0u);

    auto* habit = scene.CreateObject("H")->AddComponent<CallsItsBase>();
    for (int i = 0; i < 5; ++i) engine.Frame(kFrame);
    EXPECT_EQ(habit->updates, 5);
    habit->gameObject()->SetActive(false);

    std::vector<UpdateOnly*> busy;
    for (int i = 0; i < 10; ++i) busy.push_back(scene.CreateObject("U")->AddComponent<UpdateOnly>());
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    EXPECT_EQ(engine.liveCallbackCount(), 10u);
    for (auto* u : busy) EXPECT_EQ(u->updates, 2);

    busy[3]->SetEnabled(false);
    busy[4]->gameObject()->SetActive(false);
    EXPECT_EQ(engine.liveCallbackCount(), 8u);
    engine.Frame(kFrame);
    EXPECT_EQ(busy[3]->updates, 2);
    EXPECT_EQ(busy[5]->updates, 3);
}

// Contact callbacks are in the same compile-time mask, so physics tells only the types that define them.
struct OnTrigger : Component {
    void OnTriggerEnter(Collider&) override {}
    void OnTriggerExit(Collider&) override {}
};
struct InheritsTrigger : OnTrigger {};
struct OnCollision : Component {
    void OnCollisionEnter(const Collision& c) override { Component::OnCollisionEnter(c); }
};
struct StaysAndUpdates : Component {
    void OnTriggerStay(Collider&) override {}
    void Update() override {}
};

TEST(ComponentTypeMask, TellsWhichCallbacksATypeDefines) {
    using C = ComponentType::Callback;
    const C all[] = {C::FixedUpdate, C::Update,      C::LateUpdate,    C::TriggerEnter,
                     C::TriggerStay, C::TriggerExit, C::CollisionEnter};
    struct Case {
        const char* name;
        const ComponentType& type;
        std::vector<C> defined;
    };
    const Case table[] = {
        {"none", ComponentTypeOf<Silent>(), {}},
        {"trigger enter and exit", ComponentTypeOf<OnTrigger>(), {C::TriggerEnter, C::TriggerExit}},
        {"inherited from a base", ComponentTypeOf<InheritsTrigger>(), {C::TriggerEnter, C::TriggerExit}},
        {"calls the base version", ComponentTypeOf<OnCollision>(), {C::CollisionEnter}},
        {"contact and frame callbacks together", ComponentTypeOf<StaysAndUpdates>(), {C::TriggerStay, C::Update}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        for (C callback : all) {
            bool expected = std::find(c.defined.begin(), c.defined.end(), callback) != c.defined.end();
            EXPECT_EQ(c.type.Overrides(callback), expected) << static_cast<unsigned>(callback);
        }
    }
    ComponentType unknown;  // a record made without its type hides nothing
    for (C callback : all) EXPECT_TRUE(unknown.Overrides(callback));
}

// ---------------------------------------------------------------------------------------------------
// The whole frame, with engine systems, routines and delayed calls in their places.

class SystemRecorder : public EngineSystem {
public:
    void FixedStep(const FrameInfo&) override { Recorded().push_back("system.FixedStep"); }
    void SampleInput(const FrameInfo&) override { Recorded().push_back("system.SampleInput"); }
    void Animate(const FrameInfo&) override { Recorded().push_back("system.Animate"); }
    void Draw(const FrameInfo&) override { Recorded().push_back("system.Draw"); }
};

Coroutine NoteAfter(detail::WaitAwaiter wait, std::string label) {
    co_await wait;
    Recorded().push_back(label);
}

TEST_F(LifecycleTest, OneFrameInOrder) {
    engine.AddSystem(std::make_unique<SystemRecorder>(), SystemOrder::Drawing);
    Recorder* a = Make("A");
    Recorder* doomed = Make("Doomed");
    doomed->SetEnabled(false);
    a->StartCoroutine(NoteAfter(WaitForEndOfFrame(), "routine.EndOfFrame"));
    a->StartCoroutine(NoteAfter(NextFrame(), "routine.NextFrame"));
    a->StartCoroutine(NoteAfter(WaitForFixedUpdate(), "routine.FixedUpdate"));
    a->StartCoroutine(NoteAfter(WaitForSeconds(0.01), "routine.Seconds"));
    a->Invoke(&Recorder::Ping, 0.01f);
    engine.Destroy(doomed->gameObject());
    Take();

    engine.Frame(0.02);
    EXPECT_EQ(Take(),
              (Events{"A.Start", "A.FixedUpdate", "system.FixedStep", "routine.FixedUpdate", "system.SampleInput",
                      "A.Update", "routine.NextFrame", "routine.Seconds", "A.Ping", "system.Animate", "A.LateUpdate",
                      "system.Draw", "routine.EndOfFrame", "Doomed.OnDestroy"}));
}

// ---------------------------------------------------------------------------------------------------
// Destruction

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    Recorder* a = Make("A");
    Recorder* p = Make("P");
    Make("C", p->gameObject());
    Ref<GameObject> pRef = p->gameObject();
    Ref<Recorder> childRef = scene.Find("C")->GetComponent<Recorder>();
    engine.Frame(kFrame);
    Take();
    const size_t objects = scene.objectCount();

    bool foundAfterDestroy = false;
    size_t recordersSeen = 0;
    a->on[kUpdate] = [&] {
        a->on[kUpdate] = nullptr;
        engine.Destroy(p->gameObject());
        engine.Destroy(p->gameObject());  // twice is the same as once
    };
    a->on[kLateUpdate] = [&] {
        a->on[kLateUpdate] = nullptr;
        foundAfterDestroy = scene.Find("P/C") != nullptr;
        recordersSeen = scene.FindObjectsOfType<Recorder>().size();
    };
    engine.Frame(kFrame);
    EXPECT_TRUE(foundAfterDestroy);
    EXPECT_EQ(recordersSeen, 3u);
    // Its callbacks for the frame still ran; then OnDisable down the subtree, then OnDestroy.
    EXPECT_EQ(Take(), (Events{"A.FixedUpdate", "P.FixedUpdate", "C.FixedUpdate", "A.Update", "P.Update", "C.Update",
                              "A.LateUpdate", "P.LateUpdate", "C.LateUpdate", "P.OnDisable", "C.OnDisable",
                              "P.OnDestroy", "C.OnDestroy"}));
    EXPECT_FALSE(pRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(scene.Find("P"), nullptr);
    EXPECT_EQ(scene.Find("C"), nullptr);
    EXPECT_EQ(scene.objectCount(), objects - 2);
    EXPECT_EQ(scene.roots().size(), 1u);
}

TEST_F(LifecycleTest, DestroyingAChildDetachesItOnly) {
    Recorder* p = Make("P");
    Make("A", p->gameObject());
    Recorder* b = Make("B", p->gameObject());
    Make("B1", b->gameObject());
    Make("C", p->gameObject());
    Take();
    engine.Destroy(b->gameObject());
    engine.Frame(kFrame);
    Events e = Take();
    EXPECT_EQ(Count(e, "B1.OnDestroy"), 1);
    EXPECT_EQ(Count(e, "P.OnDestroy"), 0);
    ASSERT_EQ(p->transform()->childCount(), 2);
    EXPECT_EQ(p->transform()->GetChild(0)->gameObject()->name, "A");
    EXPECT_EQ(p->transform()->GetChild(1)->gameObject()->name, "C");
}

TEST_F(LifecycleTest, DestroyOfASwitchedOffObjectSkipsWhatItNeverGot) {
    Recorder* slept = Make("WasAwake");
    slept->gameObject()->SetActive(false);
    Recorder* never = MakeInactive("NeverAwake");
    Take();
    engine.Destroy(slept->gameObject());
    engine.Destroy(never->gameObject());
    engine.Frame(kFrame);
    // OnDisable already ran when it was switched off; what never woke gets no callbacks at all.
    EXPECT_EQ(Take(), (Events{"WasAwake.OnDestroy"}));
    EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(LifecycleTest, DestroyAComponentAlone) {
    Recorder* a = Make("A");
    auto* second = a->gameObject()->AddComponent<SecondRecorder>();
    engine.Frame(kFrame);
    Take();
    engine.Destroy(second);
    engine.Frame(kFrame);
    Events e = Take();
    EXPECT_EQ(e.back(), "A#2.OnDestroy");
    EXPECT_EQ(e[e.size() - 2], "A#2.OnDisable");
    EXPECT_EQ(Count(e, "A.OnDisable"), 0);
    engine.Frame(kFrame);
    e = Take();
    EXPECT_EQ(Count(e, "A.Update"), 1);
    EXPECT_EQ(Count(e, "A#2.Update"), 0);
    EXPECT_EQ(a->gameObject()->components().size(), 2u);
}

TEST_F(LifecycleTest, DestroyAfterADelay) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    engine.Destroy(a->gameObject(), 0.5f);
    engine.Destroy(b, 0.25f);
    Ref<GameObject> aRef = a->gameObject();
    Ref<Recorder> bRef = b;
    for (int frame = 1; frame <= 29; ++frame) {
        engine.Frame(kFrame);
        ASSERT_TRUE(aRef) << "frame " << frame;
        ASSERT_EQ(static_cast<bool>(bRef), frame < 15) << "frame " << frame;
    }
    engine.Frame(kFrame);  // 0.5 s of game time exactly
    EXPECT_FALSE(aRef);
    EXPECT_NE(scene.Find("B"), nullptr);  // only its component went
}

TEST_F(LifecycleTest, DestroyedFromOnDestroyGoInTheSameFrame) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    Ref<GameObject> bRef = b->gameObject();
    a->on[kOnDestroy] = [&] { engine.Destroy(b->gameObject()); };
    engine.Destroy(a->gameObject());
    engine.Frame(kFrame);
    EXPECT_FALSE(bRef);
    Events e = Take();
    EXPECT_LT(FirstEndingWith(e, "A.OnDestroy"), FirstEndingWith(e, "B.OnDestroy"));
}

// OnDestroy sees a subtree that is already fixed: a child cannot be rescued from it, nor a new one born
// into it; either would leave an object freed under a live pointer or alive under a freed parent.
TEST_F(LifecycleTest, OnDestroyCannotReshapeTheDyingSubtree) {
    Recorder* parent = Make("Parent");
    Recorder* child = Make("Child", parent->gameObject());
    Ref<GameObject> childRef = child->gameObject();
    parent->on[kOnDestroy] = [&] {
        child->transform()->SetParent(nullptr);             // a rescue attempt
        scene.CreateObject("Debris", parent->transform());  // a birth into the dying subtree
    };
    LogCapture log;
    engine.Destroy(parent->gameObject());
    engine.Frame(kFrame);
    EXPECT_FALSE(childRef);
    ASSERT_EQ(scene.roots().size(), 1u);  // the debris, placed at the root; nothing dangling
    EXPECT_EQ(scene.roots()[0]->name, "Debris");
    EXPECT_EQ(scene.objectCount(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error, "being destroyed"), 2);
}

TEST_F(LifecycleTest, DestroyImmediateRunsTheCallbacksAtOnce) {
    Recorder* a = Make("A");
    Make("Child", a->gameObject());
    Take();
    engine.DestroyImmediate(a->gameObject());
    EXPECT_EQ(Take(), (Events{"A.OnDisable", "Child.OnDisable", "A.OnDestroy", "Child.OnDestroy"}));
    EXPECT_EQ(scene.objectCount(), 0u);
    engine.Frame(kFrame);
    EXPECT_TRUE(Take().empty());
}

// Counts its teardown without allocating (the recorder's strings would), and may take another object with it.
struct Quiet : Component {
    int* destroyed = nullptr;
    GameObject* takesWith = nullptr;
    void OnDestroy() override {
        ++*destroyed;
        if (takesWith) Engine::Current().DestroyImmediate(std::exchange(takesWith, nullptr));
    }
};

TEST_F(LifecycleTest, DestroyingAnObjectAllocatesNothingOnceWarm) {
    // A root with children and grandchildren; OnDestroy of one child destroys another object at once,
    // so the nested teardown is warmed (and counted) too.
    int destroyed = 0;
    auto make = [&](const char* name, GameObject* parent) {
        auto* go = scene.CreateObject(name, parent ? parent->transform() : nullptr);
        go->AddComponent<Quiet>()->destroyed = &destroyed;
        return go;
    };
    for (int round = 0; round < 2; ++round) {
        GameObject* root = make("Root", nullptr);
        for (int i = 0; i < 4; ++i) make("Grandchild", make("Child", root));
        root->transform()->GetChild(0)->GetComponent<Quiet>()->takesWith = make("Bystander", nullptr);
        engine.Frame(kFrame);
        destroyed = 0;
        testalloc::AllocationWatch watch;
        engine.DestroyImmediate(root);
        const long allocations = watch.Count();
        if (round == 1) {
            EXPECT_EQ(allocations, 0) << "a warm destroy allocated";
        }
        EXPECT_EQ(destroyed, 10);
        EXPECT_EQ(scene.objectCount(), 0u);
    }
}

TEST(EngineCurrent, IsTheNewestLiveEngineWhateverOrderEnginesEnd) {
    Engine* outer = Engine::CurrentOrNull();
    Recorded().clear();
    // Replacing an engine makes the new one before the old one ends.
    auto engine = std::make_unique<Engine>();
    engine->ActiveScene().CreateObject("Old")->AddComponent<Recorder>();
    engine = std::make_unique<Engine>();
    EXPECT_EQ(Engine::CurrentOrNull(), engine.get());
    EXPECT_EQ(Take(), (Events{"Old.Awake", "Old.OnEnable", "Old.OnDisable", "Old.OnDestroy"}));

    // Three alive; the middle one, then the newest, then the oldest end.
    auto a = std::make_unique<Engine>();
    auto b = std::make_unique<Engine>();
    Engine* older = engine.get();
    b->ActiveScene().CreateObject("B")->AddComponent<Recorder>();
    a.swap(b);  // `a` now holds the newest
    b.reset();  // the middle one
    EXPECT_EQ(Engine::CurrentOrNull(), a.get());
    a.reset();
    EXPECT_EQ(Engine::CurrentOrNull(), older);
    engine.reset();
    EXPECT_EQ(Engine::CurrentOrNull(), outer);
}

TEST(EngineTeardown, EveryAwakeComponentGetsOnDisableThenOnDestroy) {
    Recorded().clear();
    {
        Engine engine;
        Scene& scene = engine.ActiveScene();
        scene.CreateObject("A")->AddComponent<Recorder>();
        auto* b = scene.CreateObject("B");
        b->AddComponent<Recorder>();
        scene.CreateObject("B1", b->transform())->AddComponent<Recorder>();
        scene.CreateInactiveObject("Never")->AddComponent<Recorder>();
        engine.Frame(1.0 / 60);
        Take();
    }
    Events e = Take();
    EXPECT_EQ(e.size(), 6u);
    for (const char* n : {"A", "B", "B1"}) {
        EXPECT_LT(FirstEndingWith(e, std::string(n) + ".OnDisable"), FirstEndingWith(e, std::string(n) + ".OnDestroy"));
    }
    EXPECT_EQ(FirstEndingWith(e, "Never.OnDestroy"), -1);
}

}  // namespace
}  // namespace platform

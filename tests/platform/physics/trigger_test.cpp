// Trigger contacts: which pairs make them, enter / stay / exit step by step, who is told, and how
// switching off, deactivating and destroying end them, also from inside a callback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "physics_fixture.h"
#include "platform/core/coroutine.h"
#include "platform/physics/engine_link.h"
#include "platform/physics/physics_world.h"

namespace platform::physics_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using TriggerTest = PhysicsTest;

TEST_F(TriggerTest, EnterOnceThenStayEveryStepThenExit) {
    GameObject* gate = Box("Gate", {0, 0, 5}, {2, 2, 1}, true);
    GameObject* runner = Box("Runner", {0, 0, 0}, {1, 1, 1}, false);
    Body(runner, true);
    Step();
    EXPECT_THAT(TakeLog(), IsEmpty());

    // Moved by code into the gate: z 4.2 overlaps [4.5, 5.5] from 4.7 on.
    runner->transform()->SetPosition({0, 0, 4.2f});
    Step();
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Gate:enter:Runner", "Runner:enter:Gate"));
    Step(3);
    EXPECT_EQ(TakeLog().size(), 6u);  // stay, both sides, every step
    runner->transform()->SetPosition({0, 0, 6});
    Step();
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Gate:exit:Runner", "Runner:exit:Gate"));
    Step();
    EXPECT_THAT(TakeLog(), IsEmpty());
    (void)gate;
}

// Which pairs make trigger contacts: a trigger on one side and a body on one side, not one body twice.
TEST_F(TriggerTest, APairNeedsATriggerAndABody) {
    struct Case {
        bool aTrigger, aBody, bTrigger, bBody, contact;
    } cases[] = {
        {true, false, true, false, false},   // two triggers, no body
        {true, true, true, false, true},     // a body on the trigger side
        {true, false, false, true, true},    // a body on the solid side
        {false, true, false, false, false},  // two solids: a collision, never a trigger
        {true, true, false, true, true},     // bodies on both sides
    };
    for (const Case& c : cases) {
        Log().clear();
        GameObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, c.aTrigger);
        GameObject* b = Box("B", {0.5f, 0, 0}, {1, 1, 1}, c.bTrigger);
        if (c.aBody) Body(a, true);
        if (c.bBody) Body(b, true);
        Step();
        bool entered = std::count(Log().begin(), Log().end(), "A:enter:B") == 1;
        EXPECT_EQ(entered, c.contact) << c.aTrigger << c.aBody << c.bTrigger << c.bBody;
        engine.DestroyImmediate(a);
        engine.DestroyImmediate(b);
    }

    // Two colliders of one body never meet each other.
    Log().clear();
    GameObject* root = scene().CreateObject("Root");
    Body(root, true);
    Box("Left", {0, 0, 0}, {1, 1, 1}, true, root->transform());
    Box("Right", {0.5f, 0, 0}, {1, 1, 1}, true, root->transform());
    Step();
    EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(TriggerTest, TouchingFacesAreNoContact) {
    Box("Wall", {0, 0, 1}, {1, 1, 1}, true);
    GameObject* mover = Box("Mover", {0, 0, 0}, {1, 1, 1}, true);
    Body(mover, true);
    Step();
    EXPECT_THAT(TakeLog(), IsEmpty());
    mover->transform()->SetPosition({0, 0, 0.01f});
    Step();
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Wall:enter:Mover", "Mover:enter:Wall"));
}

// The runner's shape: the body on the root, the volume on a child. Each side is told once on the
// collider's own object and once on the body's object, never twice on one object.
TEST_F(TriggerTest, CallbacksReachTheColliderAndItsBodysObjectOnce) {
    GameObject* root = scene().CreateObject("Root");
    root->AddComponent<ContactLog>();
    Body(root, true);
    GameObject* middle = scene().CreateObject("Middle", root->transform());
    middle->AddComponent<ContactLog>();  // between them, neither collider nor body: not told
    Box("Volume", {0, 0, 0}, {1, 1, 1}, true, middle->transform());
    Box("Ally", {0, 0, 0.5f}, {1, 1, 1}, true);
    // A collider with its body on its own object is told once too.
    GameObject* boulder = Box("Boulder", {0, 0, -0.5f}, {1, 1, 1}, true);
    Body(boulder, true);
    Step();
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Volume:enter:Ally", "Root:enter:Ally", "Ally:enter:Volume",
                                                "Volume:enter:Boulder", "Root:enter:Boulder", "Boulder:enter:Volume"));
}

// The type's override mask is what lets delivery skip components that would do nothing.
TEST_F(TriggerTest, OnlyOverridingTypesAreListedForContactCallbacks) {
    struct EnterOnly : Component {
        void OnTriggerEnter(Collider&) override {}
    };
    struct Nothing : Component {};
    unsigned enterOnly = ComponentTypeOf<EnterOnly>().unusedCallbacks;
    unsigned nothing = ComponentTypeOf<Nothing>().unusedCallbacks;
    unsigned all = ComponentTypeOf<ContactLog>().unusedCallbacks;
    EXPECT_EQ(enterOnly & (8u | 16u | 32u | 64u), 16u | 32u | 64u);
    EXPECT_EQ(nothing & (8u | 16u | 32u | 64u), 8u | 16u | 32u | 64u);
    EXPECT_EQ(all & (8u | 16u | 32u | 64u), 0u);
}

// Every way a collider stops taking part ends its contacts with an exit, at once, to those still active.
TEST_F(TriggerTest, SwitchingOffDeactivatingOrDestroyingEndsContactsWithExit) {
    enum How { SwitchOff, Deactivate, DestroyBeforeStep, DestroyAtFrameEnd, DestroyParent };
    for (How how : {SwitchOff, Deactivate, DestroyBeforeStep, DestroyAtFrameEnd, DestroyParent}) {
        SCOPED_TRACE(how);
        Log().clear();
        Ref<GameObject> holder = scene().CreateObject("Holder");
        GameObject* coin = Box("Coin", {0, 0, 0}, {1, 1, 1}, true, holder->transform());
        GameObject* runner = Box("Runner", {0, 0, 0}, {1, 1, 1}, true);
        Body(runner, true);
        Step(2);
        ASSERT_THAT(TakeLog(), UnorderedElementsAre("Coin:enter:Runner", "Runner:enter:Coin", "Coin:stay:Runner",
                                                    "Runner:stay:Coin"));
        switch (how) {
            case SwitchOff:
                coin->GetComponent<BoxCollider>()->SetEnabled(false);
                // The coin's object is still active: its own scripts hear of it too.
                EXPECT_THAT(TakeLog(), UnorderedElementsAre("Coin:exit:Runner", "Runner:exit:Coin"));
                break;
            case Deactivate:
                coin->SetActive(false);
                EXPECT_THAT(TakeLog(), ElementsAre("Runner:exit:Coin"));
                break;
            case DestroyBeforeStep:
                // Removed only at the frame's end, but the next step already treats it as gone.
                platform::Destroy(coin);
                Step();
                EXPECT_THAT(TakeLog(), ElementsAre("Runner:exit:Coin"));
                break;
            case DestroyAtFrameEnd:
                // No step before the frame ends: the exit comes as the object goes.
                platform::Destroy(coin);
                engine.Frame(0.001);
                EXPECT_THAT(TakeLog(), ElementsAre("Runner:exit:Coin"));
                break;
            case DestroyParent:
                platform::Destroy(holder.Get());
                Step();
                EXPECT_THAT(TakeLog(), ElementsAre("Runner:exit:Coin"));
                break;
        }
        Step();
        EXPECT_THAT(TakeLog(), IsEmpty());
        EXPECT_EQ(CurrentPhysicsWorld().triggerContactCount(), 0u);
        if (how == SwitchOff) {
            coin->GetComponent<BoxCollider>()->SetEnabled(true);
            Step();
            EXPECT_THAT(TakeLog(), UnorderedElementsAre("Coin:enter:Runner", "Runner:enter:Coin"));
        }
        engine.DestroyImmediate(runner);
        if (holder) engine.DestroyImmediate(holder.Get());
    }
}

// A callback that destroys its own body: the body hears nothing more in that delivery, the others
// still get their enter, and the next step ends their contacts with it.
TEST_F(TriggerTest, ABodyDestroyedByACallbackIsNotToldLater) {
    GameObject* bullet = Box("Bullet", {0, 0, 0}, {1, 1, 1}, true);
    Body(bullet, true);
    Box("Wall", {0, 0, 0.3f}, {1, 1, 1}, true);  // lower handle index: delivered first
    Box("Crate", {0, 0, -0.3f}, {1, 1, 1}, true);
    bullet->GetComponent<ContactLog>()->onEnter = [&](Collider&) { platform::Destroy(bullet); };
    engine.Frame(0.04);  // two steps in one frame: the bullet is still there, waiting for the frame's end
    ASSERT_EQ(engine.fixedStepCount(), 2);
    std::vector<std::string> log = TakeLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("Bullet:", 0) == 0; }), 1)
        << testing::PrintToString(log);
    // Enters in the first step; the second knows the bullet is gone.
    EXPECT_THAT(log, testing::IsSupersetOf({"Wall:enter:Bullet", "Crate:enter:Bullet"}));
    EXPECT_THAT(std::vector<std::string>(log.end() - 2, log.end()),
                UnorderedElementsAre("Wall:exit:Bullet", "Crate:exit:Bullet"));
    EXPECT_EQ(log.size(), 5u);
    Step();
    EXPECT_THAT(TakeLog(), IsEmpty());
}

// The gate case: the runner switches the gate's collider off in its enter; the exit follows within the
// same delivery, after the enters already queued, and nothing more comes from the gate.
TEST_F(TriggerTest, ACallbackSwitchingTheOtherOffGetsItsExitInTheSameDelivery) {
    GameObject* gate = Box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    GameObject* runner = Box("Runner", {0, 0, 0}, {1, 1, 1}, true);
    Body(runner, true);
    runner->GetComponent<ContactLog>()->onEnter = [](Collider& other) {
        if (other.name() == "Gate") other.SetEnabled(false);
    };
    Step();
    std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 4u) << testing::PrintToString(log);
    EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 2),
                UnorderedElementsAre("Gate:enter:Runner", "Runner:enter:Gate"));
    EXPECT_THAT(std::vector<std::string>(log.begin() + 2, log.end()),
                UnorderedElementsAre("Gate:exit:Runner", "Runner:exit:Gate"));
    Step(2);
    EXPECT_THAT(TakeLog(), IsEmpty());
    (void)gate;
}

// A callback deactivating another body that is also in contact this step: that body is not told its
// own enter afterwards; its partner gets the enter and then the exit.
TEST_F(TriggerTest, ABodyDeactivatedInTheDeliveryHearsNoMore) {
    GameObject* mine = Box("Mine", {0, 0, 0}, {1, 1, 1}, true);
    GameObject* a = Box("A", {0, 0, 0.2f}, {1, 1, 1}, true);
    Body(a, true);
    GameObject* b = Box("B", {0, 0, -0.2f}, {1, 1, 1}, true);
    Body(b, true);
    a->GetComponent<ContactLog>()->onEnter = [&](Collider&) { b->SetActive(false); };
    b->GetComponent<ContactLog>()->onEnter = [&](Collider&) { a->SetActive(false); };
    Step();
    std::vector<std::string> log = TakeLog();
    // Whichever pair goes first, the other body is switched off by it and hears nothing.
    bool aFirst = std::find(log.begin(), log.end(), "A:enter:Mine") != log.end();
    const char* off = aFirst ? "B" : "A";
    for (const std::string& e : log) EXPECT_NE(e.rfind(std::string(off) + ":", 0), 0u) << e;
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("Mine:exit:") + off), 1);
    Step();
    // Which side hears first follows the handle indices, which depend on what earlier tests freed.
    EXPECT_THAT(TakeLog(), UnorderedElementsAre(std::string("Mine:stay:") + (aFirst ? "A" : "B"),
                                                std::string(aFirst ? "A" : "B") + ":stay:Mine"));
    (void)mine;
}

// Contacts are delivered after every FixedUpdate and before routines waiting for the fixed step.
TEST_F(TriggerTest, DeliveryHasItsPlaceInTheFixedStep) {
    struct Stepper : Component {
        void FixedUpdate() override { Log().push_back("FixedUpdate"); }
        void Start() override { StartCoroutine(Wait()); }
        Coroutine Wait() {
            for (;;) {
                co_await WaitForFixedUpdate();
                Log().push_back("AfterFixed");
            }
        }
    };
    GameObject* runner = Box("Runner", {0, 0, 0}, {1, 1, 1}, true);
    Body(runner, true);
    Box("Coin", {0, 0, 0}, {1, 1, 1}, true);
    scene().CreateObject("Clock")->AddComponent<Stepper>();
    Step();
    std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 4u) << testing::PrintToString(log);
    EXPECT_EQ(log.front(), "FixedUpdate");
    EXPECT_EQ(log.back(), "AfterFixed");
}

// The search along z finds exactly the pairs a test of every pair finds, among boxes of every size,
// turned about z, with bodies here and there, while they move.
TEST_F(TriggerTest, TheSearchFindsWhatEveryPairTestFinds) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> along(0, 60), across(-3, 3), extent(0.1f, 4), unit(0, 1);
    std::vector<GameObject*> objects;
    for (int i = 0; i < 300; ++i) {
        glm::vec3 size(extent(rng), extent(rng), unit(rng) < 0.05f ? 30.0f : extent(rng));
        GameObject* go = Box("O" + std::to_string(i), {across(rng), across(rng), along(rng)}, size, unit(rng) < 0.7f);
        go->transform()->SetEulerAngles({0, 0, unit(rng) < 0.3f ? 90.0f : 0.0f});
        if (unit(rng) < 0.3f) Body(go, true);
        objects.push_back(go);
    }
    for (int round = 0; round < 5; ++round) {
        for (GameObject* go : objects)
            if (go->GetComponent<Rigidbody>()) go->transform()->Translate({0, 0, 1.5f});
        Log().clear();
        Step();
        std::set<std::pair<std::string, std::string>> found, expected;
        for (const std::string& e : Log()) {
            if (e.find(":exit:") != std::string::npos) continue;
            size_t first = e.find(':'), second = e.rfind(':');
            std::string self = e.substr(0, first), other = e.substr(second + 1);
            if (self < other) found.insert({self, other});
        }
        for (size_t i = 0; i < objects.size(); ++i)
            for (size_t j = 0; j < objects.size(); ++j) {
                GameObject *a = objects[i], *b = objects[j];
                if (a->name >= b->name) continue;
                bool aBody = a->GetComponent<Rigidbody>(), bBody = b->GetComponent<Rigidbody>();
                bool trigger = a->GetComponent<BoxCollider>()->isTrigger() || b->GetComponent<BoxCollider>()->isTrigger();
                if (!trigger || !(aBody || bBody)) continue;
                if (a->GetComponent<BoxCollider>()->bounds().Intersects(b->GetComponent<BoxCollider>()->bounds()))
                    expected.insert({a->name, b->name});
            }
        EXPECT_EQ(found, expected) << "round " << round;
        EXPECT_FALSE(expected.empty());
    }
}

}  // namespace
}  // namespace platform::physics_test

// The world keeps an unmoving collider's box from step to step: every change its box is made from
// must still show in the next step, whether it comes from an ancestor, the collider's own settings,
// switching it off and on, or its layer (for queries).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace platform::physics_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class ChangeTest : public PhysicsTest {
public:
    using PhysicsTest::Step;

    // A coin at (0, 0, 10) under Level / Group, as level templates hold them, and a runner somewhere.
    void Build(int shape, glm::vec3 runnerAt) {
        level = scene().CreateObject("Level")->transform();
        group = scene().CreateObject("Group", level)->transform();
        other = scene().CreateObject("Other")->transform();
        other->SetPosition({10, 0, 0});
        GameObject* go = scene().CreateObject("Coin", group);
        go->transform()->SetPosition({0, 0, 10});
        go->AddComponent<ContactLog>();
        if (shape == 0) {
            collider = go->AddComponent<BoxCollider>();
        } else if (shape == 1) {
            collider = go->AddComponent<SphereCollider>();
        } else {
            auto* capsule = go->AddComponent<CapsuleCollider>();
            capsule->SetDirection(2);
            capsule->SetHeight(21);
            collider = capsule;
        }
        collider->SetTrigger(true);
        coin = go->transform();
        GameObject* runner = Box("Runner", runnerAt, {1, 1, 1}, true);
        Body(runner, true);
    }

    Transform *level = nullptr, *group = nullptr, *other = nullptr, *coin = nullptr;
    Collider* collider = nullptr;
};

TEST_F(ChangeTest, EveryChangeAnUnmovingBoxIsMadeFromShowsInTheNextStep) {
    struct Case {
        const char* what;
        int shape;  // 0 box, 1 sphere, 2 capsule along z, 21 long
        glm::vec3 runnerAt;
        std::function<void(ChangeTest&)> change;  // brings the coin onto the runner
    } cases[] = {
        {"grandparent moved",
         0,
         {10, 0, 10},
         [](ChangeTest& t) {
             t.level->SetPosition({10, 0, 0});
         }},
        {"parent moved",
         0,
         {10, 0, 10},
         [](ChangeTest& t) {
             t.group->SetLocalPosition({10, 0, 0});
         }},
        {"parent turned",
         0,
         {10, 0, 0},
         [](ChangeTest& t) {
             t.group->SetLocalEulerAngles({0, 90, 0});
         }},
        {"parent scaled",
         0,
         {0, 0, 20},
         [](ChangeTest& t) {
             t.group->SetLocalScale({1, 1, 2});
         }},
        {"moved under another parent", 0, {10, 0, 10}, [](ChangeTest& t) { t.coin->SetParent(t.other, false); }},
        {"parent moved under another", 0, {10, 0, 10}, [](ChangeTest& t) { t.group->SetParent(t.other, false); }},
        {"centre",
         0,
         {10, 0, 10},
         [](ChangeTest& t) {
             t.collider->SetCenter({10, 0, 0});
         }},
        {"box size",
         0,
         {10, 0, 10},
         [](ChangeTest& t) {
             static_cast<BoxCollider*>(t.collider)->SetSize({21, 1, 1});
         }},
        {"sphere radius",
         1,
         {10, 0, 10},
         [](ChangeTest& t) { static_cast<SphereCollider*>(t.collider)->SetRadius(10.5f); }},
        {"capsule direction",
         2,
         {10, 0, 10},
         [](ChangeTest& t) { static_cast<CapsuleCollider*>(t.collider)->SetDirection(0); }},
        {"capsule height",
         2,
         {0, 0, 30},
         [](ChangeTest& t) { static_cast<CapsuleCollider*>(t.collider)->SetHeight(41); }},
        {"switched off, moved, switched on",
         0,
         {10, 0, 10},
         [](ChangeTest& t) {
             t.collider->SetEnabled(false);
             t.Step();
             t.coin->SetPosition({10, 0, 10});
             t.Step();
             t.collider->SetEnabled(true);
         }},
        {"deactivated, moved, activated",
         0,
         {10, 0, 10},
         [](ChangeTest& t) {
             t.level->gameObject()->SetActive(false);
             t.Step();
             t.level->SetPosition({10, 0, 0});
             t.level->gameObject()->SetActive(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.shape, c.runnerAt);
        Step(3);
        ASSERT_THAT(TakeLog(), IsEmpty());
        c.change(*this);
        Step();
        EXPECT_THAT(TakeLog(), UnorderedElementsAre("Coin:enter:Runner", "Runner:enter:Coin"));
        Step();
        EXPECT_THAT(TakeLog(), UnorderedElementsAre("Coin:stay:Runner", "Runner:stay:Coin"));
        // The change after it counts too.
        coin->root()->SetPosition(coin->root()->position() + glm::vec3(0, 0, -1000));
        Step();
        EXPECT_THAT(TakeLog(), UnorderedElementsAre("Coin:exit:Runner", "Runner:exit:Coin"));
        engine.DestroyImmediate(level->gameObject());
        engine.DestroyImmediate(other->gameObject());
        engine.DestroyImmediate(scene().Find("Runner"));
        Step();
        Log().clear();
    }
}

// An unmoving object destroyed through an ancestor two levels up is gone from the next step.
TEST_F(ChangeTest, AGrandparentWaitingToBeDestroyedEndsTheContact) {
    Build(0, {0, 0, 10});
    Step(3);
    ASSERT_THAT(TakeLog(), UnorderedElementsAre("Coin:enter:Runner", "Runner:enter:Coin", "Coin:stay:Runner",
                                                "Runner:stay:Coin", "Coin:stay:Runner", "Runner:stay:Coin"));
    platform::Destroy(level->gameObject());
    Step();
    EXPECT_THAT(TakeLog(), ElementsAre("Runner:exit:Coin"));
}

// Layers are read every step, and a collider's settings at every query, however long it stood still.
TEST_F(ChangeTest, LayerAndSettingsOfAnUnmovingColliderReachQueries) {
    const LayerMask platforms = LayerMaskOf(8);
    GameObject* ground = Box("Ground", {0, 0, 0}, {4, 1, 4}, false);
    Step(5);
    auto names = [&](LayerMask mask) {
        std::vector<std::string> found;
        for (Collider* c : Physics::OverlapBox({0, 0, 0}, {0.1f, 0.1f, 0.1f}, mask)) found.push_back(c->name());
        return found;
    };
    EXPECT_THAT(names(platforms), IsEmpty());
    ground->SetLayer(8);
    EXPECT_THAT(names(platforms), IsEmpty());  // from the next step
    Step();
    EXPECT_THAT(names(platforms), ElementsAre("Ground"));
    Step(3);
    ground->SetLayer(0);
    Step();
    EXPECT_THAT(names(platforms), IsEmpty());
    EXPECT_THAT(names(LayerMask::Everything), ElementsAre("Ground"));

    // A new size is seen by the next query, without a step in between.
    ground->GetComponent<BoxCollider>()->SetSize({4, 1, 100});
    auto hits = Physics::BoxCastAll({0, 0, 60}, {0.1f, 0.1f, 0.1f}, {0, 0, -1});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 60 - 50 - 0.1f, 1e-4f);
}

}  // namespace
}  // namespace platform::physics_test

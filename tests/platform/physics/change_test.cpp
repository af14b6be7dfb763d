// The world keeps an unmoving collider's box from step to step and looks only at what changed: every
// change its box is made from must still show in the next step, whether it comes from an ancestor, the
// collider's own settings (through their setters), switching it off and on, or its layer (for
// queries); and a collider that stops moving keeps its contacts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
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

// The trigger flag, set both ways: two solids (a kinematic body among them) make no contact, a trigger
// does; a platform made solid under a falling member catches it, short or long.
TEST_F(ChangeTest, TheTriggerFlagSetThroughItsSetterShowsInTheNextStep) {
    GameObject* coin = Box("Coin", {0, 0, 10}, {1, 1, 1}, false);
    GameObject* runner = Box("Runner", {0, 0, 10}, {1, 1, 1}, false);
    Body(runner, true);
    Step(3);
    ASSERT_THAT(TakeLog(), IsEmpty());
    coin->GetComponent<BoxCollider>()->SetTrigger(true);
    Step();
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Coin:enter:Runner", "Runner:enter:Coin"));
    Step();
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Coin:stay:Runner", "Runner:stay:Coin"));
    coin->GetComponent<BoxCollider>()->SetTrigger(false);
    Step();
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Coin:exit:Runner", "Runner:exit:Coin"));

    // Platforms of 3 and 40 units that start as triggers: members fall through, then they turn solid.
    struct Drop {
        GameObject *platform, *member;
        glm::vec3 from;
    } drops[] = {{Box("Short", {20, 0, 20}, {4, 1, 3}, true), nullptr, {20, 3, 21}},
                 {Box("Long", {40, 0, 20}, {4, 1, 40}, true), nullptr, {40, 3, 38}}};
    for (Drop& d : drops) {
        d.member = Box(d.platform->name + "Member", d.from, {0.5f, 1, 0.5f}, false);
        Body(d.member, false);
    }
    Step(50);
    for (Drop& d : drops) {
        EXPECT_LT(d.member->transform()->position().y, -1.0f);  // through it
        d.member->transform()->SetPosition(d.from);
        d.member->GetComponent<Rigidbody>()->velocity = glm::vec3(0.0f);
        d.platform->GetComponent<BoxCollider>()->SetTrigger(false);
    }
    Log().clear();
    Step(60);
    for (Drop& d : drops) EXPECT_NEAR(d.member->transform()->position().y, 1.0f, 2e-3f);  // on the top face, 0.5
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("ShortMember:collision:Short", "Short:collision:ShortMember",
                                                "LongMember:collision:Long", "Long:collision:LongMember"));
}

// A body's collider that stops keeps staying in what it stands in, and leaves when it moves on; a
// collider without a body, moved by its parent onto a body standing still, enters, stays while both
// stand, and leaves and comes back as the parent moves it.
TEST_F(ChangeTest, CollidersThatStopAndStartAgainKeepTheirContacts) {
    for (float z : {5.0f, 10.0f, 15.0f}) Box("Coin" + std::to_string(static_cast<int>(z)), {0, 0, z}, {1, 1, 1}, true);
    GameObject* runner = Box("Runner", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
    Body(runner, true);
    // The runner's side of the log, without its stays in `standingIn`.
    auto runnerLog = [&](const std::string& standingIn = "") {
        std::vector<std::string> out;
        for (const std::string& e : TakeLog())
            if (e.starts_with("Runner:") && e != "Runner:stay:" + standingIn) out.push_back(e);
        return out;
    };
    auto run = [&](int steps, float by) {
        for (int i = 0; i < steps; ++i) {
            runner->transform()->Translate({0, 0, by});
            Step();
        }
        return runnerLog();
    };
    std::vector<std::string> log = run(20, 0.5f);  // to z 10: through the first coin and into the second
    EXPECT_EQ(std::count(log.begin(), log.end(), "Runner:enter:Coin5"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Runner:exit:Coin5"), 1);
    ASSERT_GE(log.size(), 2u);
    EXPECT_THAT(std::vector<std::string>(log.end() - 2, log.end()),
                ElementsAre("Runner:enter:Coin10", "Runner:stay:Coin10"));
    EXPECT_THAT(run(5, 0.0f), ElementsAre("Runner:stay:Coin10", "Runner:stay:Coin10", "Runner:stay:Coin10",
                                          "Runner:stay:Coin10", "Runner:stay:Coin10"));  // standing in it
    EXPECT_THAT(run(2, 0.5f), ElementsAre("Runner:stay:Coin10", "Runner:exit:Coin10"));  // on to 11: out of it
    log = run(8, 0.5f);                                                                    // on to 15
    EXPECT_THAT(log, ElementsAre("Runner:enter:Coin15", "Runner:stay:Coin15"));

    // Now the runner stands at 15 and a coin comes to it, carried by its group.
    Transform* group = scene().CreateObject("Group")->transform();
    group->SetPosition({0, 0, 20});
    Box("Carried", {0, 0, 20}, {1, 1, 1}, true, group);
    Step(2);
    EXPECT_THAT(runnerLog("Coin15"), IsEmpty());
    group->SetPosition({0, 0, 15});
    Step();
    EXPECT_THAT(runnerLog("Coin15"), ElementsAre("Runner:enter:Carried"));
    Step(3);
    EXPECT_THAT(runnerLog("Coin15"), ElementsAre("Runner:stay:Carried", "Runner:stay:Carried", "Runner:stay:Carried"));
    group->SetPosition({0, 0, 30});
    Step();
    EXPECT_THAT(runnerLog("Coin15"), ElementsAre("Runner:exit:Carried"));
    Step(3);
    EXPECT_THAT(runnerLog("Coin15"), IsEmpty());
    group->SetPosition({0, 0, 15.2f});
    Step();
    EXPECT_THAT(runnerLog("Coin15"), ElementsAre("Runner:enter:Carried"));
}

// Boxes far out along z, or too long to cut into pieces, and broken poses: the far and the long still
// meet what they overlap, the broken meet nothing.
TEST_F(ChangeTest, FarLongAndBrokenBoxesAreStillLookedAt) {
    Box("Far", {0, 0, 3.0e6f}, {1, 1, 1}, true);
    Body(Box("FarRunner", {0, 0, 3.0e6f + 0.5f}, {1, 1, 1}, true), true);
    Box("Floor", {0, 0, 0}, {4, 1, 10000}, true);
    Body(Box("Walker", {0, 0, 4990}, {1, 1, 1}, true), true);
    GameObject* broken = Box("Broken", {0, 0, 0}, {1, 1, 1}, true);
    Body(broken, true);
    broken->transform()->SetLocalScale(glm::vec3(std::numeric_limits<float>::quiet_NaN()));
    Step();
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Far:enter:FarRunner", "FarRunner:enter:Far", "Floor:enter:Walker",
                                                "Walker:enter:Floor"));
    // The long one moved by 20: the walker at its old end is left behind.
    scene().Find("Floor")->transform()->SetPosition({0, 0, -20});
    Step();
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Far:stay:FarRunner", "FarRunner:stay:Far", "Floor:exit:Walker",
                                                "Walker:exit:Floor"));
}

// Against a test of every pair: 240 boxes of every length (some longer than the pieces the world cuts
// boxes into, some far shorter), some on bodies, some under moving groups, changed at random every
// step (moved, resized, recentred, made triggers or solids, switched off and on, given a body or
// losing it, or left alone for a while), and the contacts after each step are exactly the
// overlapping pairs.
TEST_F(ChangeTest, TheContactsFollowEveryKindOfChange) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> along(0, 80), across(-3, 3), extent(0.05f, 3), unit(0, 1);
    std::vector<Transform*> groups;
    for (int g = 0; g < 4; ++g) groups.push_back(scene().CreateObject("G" + std::to_string(g))->transform());
    std::vector<GameObject*> objects;
    auto randomSize = [&] {
        float r = unit(rng);
        float z = r < 0.1f ? 30.0f * unit(rng) + 2 : r < 0.2f ? 0.01f : extent(rng);
        return glm::vec3(extent(rng), extent(rng), z);
    };
    for (int i = 0; i < 240; ++i) {
        Transform* parent = unit(rng) < 0.3f ? groups[static_cast<size_t>(i) % groups.size()] : nullptr;
        GameObject* go = Box("O" + std::to_string(i), {across(rng), across(rng), along(rng)}, randomSize(),
                             unit(rng) < 0.7f, parent);
        if (unit(rng) < 0.3f) Body(go, true);
        objects.push_back(go);
    }
    // A kinematic body added, or switched off or on; a body on a group carries every collider below it.
    auto toggleBody = [](GameObject* go) {
        if (auto* body = go->GetComponent<Rigidbody>())
            body->SetEnabled(!body->enabled());
        else
            go->AddComponent<Rigidbody>()->isKinematic = true;
    };
    auto bodyOf = [](GameObject* go) -> Rigidbody* {
        for (Transform* t = go->transform(); t; t = t->parent())
            if (auto* body = t->gameObject()->GetComponent<Rigidbody>(); body && body->enabled()) return body;
        return nullptr;
    };
    // What the log says is touching now.
    std::set<std::pair<std::string, std::string>> touching;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        for (GameObject* go : objects) {
            auto* box = go->GetComponent<BoxCollider>();
            const float r = unit(rng);
            if (r < 0.35f) {
                go->transform()->Translate({0, 0, unit(rng) < 0.2f ? -6.0f : 0.7f});
            } else if (r < 0.40f) {
                box->SetSize(randomSize());
            } else if (r < 0.43f) {
                box->SetCenter({0, 0, across(rng)});
            } else if (r < 0.46f) {
                box->SetTrigger(!box->isTrigger());
            } else if (r < 0.49f) {
                box->SetEnabled(!box->enabled());
            } else if (r < 0.52f) {
                toggleBody(go);
            }
        }
        if (round % 3 == 0) groups[static_cast<size_t>(round / 3) % groups.size()]->Translate({0, 0, 2.5f});
        if (round % 7 == 3) toggleBody(groups[static_cast<size_t>(round / 7) % groups.size()]->gameObject());
        Step();
        for (const std::string& e : TakeLog()) {
            size_t first = e.find(':'), second = e.rfind(':');
            std::string self = e.substr(0, first), what = e.substr(first + 1, second - first - 1),
                        other = e.substr(second + 1);
            if (self > other) continue;
            if (what == "exit")
                EXPECT_EQ(touching.erase({self, other}), 1u) << e;
            else if (what == "enter")
                EXPECT_TRUE(touching.insert({self, other}).second) << e;
            else
                EXPECT_TRUE(touching.count({self, other})) << e;
        }
        std::set<std::pair<std::string, std::string>> expected;
        for (GameObject* a : objects)
            for (GameObject* b : objects) {
                auto *ca = a->GetComponent<BoxCollider>(), *cb = b->GetComponent<BoxCollider>();
                if (a->name >= b->name || !ca->enabled() || !cb->enabled()) continue;
                Rigidbody *aBody = bodyOf(a), *bBody = bodyOf(b);
                if (!(ca->isTrigger() || cb->isTrigger()) || aBody == bBody) continue;
                if (ca->bounds().Intersects(cb->bounds())) expected.insert({a->name, b->name});
            }
        EXPECT_EQ(touching, expected);
        EXPECT_GT(expected.size(), 20u);
    }
}

// A layer set while its object is switched off is the one the collider joins with.
TEST_F(ChangeTest, ALayerSetWhileSwitchedOffIsReadOnJoining) {
    GameObject* ground = Box("Ground", {0, 0, 0}, {4, 1, 4}, false);
    Step();
    ground->SetActive(false);
    ground->SetLayer(8);
    ground->SetActive(true);
    Step();
    std::vector<Collider*> found = Physics::OverlapBox({0, 0, 0}, {0.1f, 0.1f, 0.1f}, LayerMaskOf(8));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->name(), "Ground");
}

}  // namespace
}  // namespace platform::physics_test

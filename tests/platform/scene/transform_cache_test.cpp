// The transform's cached world pose and its change counter: what a system comparing counts relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/runtime/engine.h"

namespace platform {
namespace {

constexpr float kEps = 1e-4f;

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = kEps) {
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(eps)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

::testing::AssertionResult NearMatrix(const glm::mat4& a, const glm::mat4& b, float eps = kEps) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(a[c][r] - b[c][r]) > eps)
                return ::testing::AssertionFailure()
                       << "entry [" << c << "][" << r << "]: " << a[c][r] << " vs " << b[c][r];
    return ::testing::AssertionSuccess();
}

// The world matrix worked out from the local values up the chain, with no cache involved.
glm::mat4 ChainMatrix(const Transform* t) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
                      glm::scale(glm::mat4(1.0f), t->localScale());
    return t->parent() ? ChainMatrix(t->parent()) * local : local;
}

// World rotation and scale as products up the chain (the scale ignores the shear a turned, unevenly
// scaled parent puts into the matrix, as lossyScale does).
glm::quat ChainRotation(const Transform* t) {
    return t->parent() ? ChainRotation(t->parent()) * t->localRotation() : t->localRotation();
}
glm::vec3 ChainScale(const Transform* t) {
    return t->parent() ? ChainScale(t->parent()) * t->localScale() : t->localScale();
}

class TransformCacheTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.ActiveScene();
};

TEST_F(TransformCacheTest, GrandchildSeesEveryAncestorChangeAtItsNextRead) {
    Transform* root = scene.CreateObject("Root")->transform();
    Transform* mid = scene.CreateObject("Mid", root)->transform();
    Transform* leaf = scene.CreateObject("Leaf", mid)->transform();
    mid->SetLocalPosition({0, 0, 1});
    leaf->SetLocalPosition({1, 0, 0});
    EXPECT_TRUE(Near(leaf->position(), {1, 0, 1}));  // now cached all the way up

    root->SetLocalPosition({0, 5, 0});
    EXPECT_TRUE(Near(leaf->position(), {1, 5, 1}));
    root->SetLocalEulerAngles({0, 90, 0});  // +x turns to -z, +z to +x
    EXPECT_TRUE(Near(leaf->position(), {1, 5, -1}));
    EXPECT_TRUE(Near(leaf->forward(), {1, 0, 0}));
    root->SetLocalScale(glm::vec3(2));
    EXPECT_TRUE(Near(leaf->lossyScale(), glm::vec3(2)));
    EXPECT_TRUE(Near(leaf->position(), {2, 5, -2}));
    // The inverse is cached as well and must follow too.
    EXPECT_TRUE(Near(leaf->InverseTransformPoint({2, 5, -2}), {0, 0, 0}));
    mid->SetLocalPosition({0, 0, 0});
    EXPECT_TRUE(Near(leaf->InverseTransformPoint({0, 5, -2}), {0, 0, 0}));
    EXPECT_TRUE(NearMatrix(leaf->localToWorldMatrix(), ChainMatrix(leaf)));
    EXPECT_TRUE(NearMatrix(leaf->worldToLocalMatrix(), glm::inverse(ChainMatrix(leaf))));
}

TEST_F(TransformCacheTest, ReparentingMovesTheCachedPoseWithTheNewChain) {
    Transform* a = scene.CreateObject("A")->transform();
    Transform* b = scene.CreateObject("B")->transform();
    Transform* child = scene.CreateObject("Child", a)->transform();
    Transform* grandchild = scene.CreateObject("Grandchild", child)->transform();
    a->SetLocalPosition({10, 0, 0});
    b->SetLocalPosition({0, 0, 20});
    grandchild->SetLocalPosition({0, 1, 0});
    EXPECT_TRUE(Near(grandchild->position(), {10, 1, 0}));

    child->SetParent(b, false);  // keeps local values: the subtree jumps to B
    EXPECT_TRUE(Near(grandchild->position(), {0, 1, 20}));
    a->SetLocalPosition({-5, 0, 0});  // the old parent no longer moves it
    EXPECT_TRUE(Near(grandchild->position(), {0, 1, 20}));
    b->SetLocalPosition({0, 0, 30});
    EXPECT_TRUE(Near(grandchild->position(), {0, 1, 30}));

    child->SetParent(a, true);  // keeps the world pose
    EXPECT_TRUE(Near(grandchild->position(), {0, 1, 30}));
    a->SetLocalPosition({-4, 0, 0});
    EXPECT_TRUE(Near(grandchild->position(), {1, 1, 30}));
    child->SetParent(nullptr, false);
    EXPECT_TRUE(Near(grandchild->position(), child->localPosition() + glm::vec3(0, 1, 0)));
}

// Which counters move after one action, from a hierarchy whose counts were all just read:
//   Root -> A -> A1, Root -> B
TEST_F(TransformCacheTest, CounterMovesOnAChangeOfSelfOrAnAncestorOnly) {
    struct Case {
        const char* what;
        std::function<void(std::map<std::string, Transform*>&)> act;
        std::vector<std::string> moved;
    };
    const std::vector<Case> cases = {
        {"root moves",
         [](auto& t) {
             t["Root"]->SetLocalPosition({1, 2, 3});
         },
         {"Root", "A", "A1", "B"}},
        {"A turns",
         [](auto& t) {
             t["A"]->SetLocalEulerAngles({0, 30, 0});
         },
         {"A", "A1"}},
        {"A1 grows", [](auto& t) { t["A1"]->SetLocalScale(glm::vec3(3)); }, {"A1"}},
        {"world position set on A",
         [](auto& t) {
             t["A"]->SetPosition({4, 0, 0});
         },
         {"A", "A1"}},
        {"world position and rotation set on A at once",
         [](auto& t) {
             t["A"]->SetPositionAndRotation({4, 0, 0}, EulerToQuat({0, 45, 0}));
         },
         {"A", "A1"}},
        {"the world pose A already has",
         [](auto& t) { t["A"]->SetPositionAndRotation(t["A"]->localPosition(), t["A"]->localRotation()); },
         {}},
        {"B moves under A keeping its pose", [](auto& t) { t["B"]->SetParent(t["A"], true); }, {"B"}},
        {"A1 moves to the root", [](auto& t) { t["A1"]->SetParent(nullptr, false); }, {"A1"}},
        {"A moves twice unread",
         [](auto& t) {
             t["A"]->SetLocalPosition({1, 0, 0});
             t["Root"]->SetLocalPosition({0, 1, 0});
         },
         {"Root", "A", "A1", "B"}},
        {"a value it already has",
         [](auto& t) {
             t["A"]->SetLocalPosition(t["A"]->localPosition());
             t["A"]->SetLocalRotation(t["A"]->localRotation());
             t["Root"]->SetLocalScale(t["Root"]->localScale());
         },
         {}},
        {"reads",
         [](auto& t) {
             for (auto& [name, tr] : t) {
                 (void)tr->position();
                 (void)tr->worldToLocalMatrix();
             }
         },
         {}},
        {"sibling order", [](auto& t) { t["B"]->SetSiblingIndex(0); }, {}},
        {"a parent it already has", [](auto& t) { t["A1"]->SetParent(t["A"], true); }, {}},
        {"parenting under its own child is refused", [](auto& t) { t["A"]->SetParent(t["A1"], true); }, {}},
        {"a new child under A", [](auto& t) { t["A"]->gameObject()->scene()->CreateObject("New", t["A"]); }, {}},
    };
    for (const Case& c : cases) {
        Engine local;
        Scene& s = local.ActiveScene();
        std::map<std::string, Transform*> t;
        t["Root"] = s.CreateObject("Root")->transform();
        t["A"] = s.CreateObject("A", t["Root"])->transform();
        t["A1"] = s.CreateObject("A1", t["A"])->transform();
        t["B"] = s.CreateObject("B", t["Root"])->transform();
        t["A"]->SetLocalPosition({0, 0, 1});
        std::map<std::string, uint64_t> before;
        for (auto& [name, tr] : t) before[name] = tr->changeCount();
        LogCapture log;  // the refused case logs its error
        c.act(t);
        std::vector<std::string> moved;
        for (auto& [name, tr] : t)
            if (tr->changeCount() != before[name]) moved.push_back(name);
        std::vector<std::string> expected = c.moved;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(moved, expected) << c.what;
        for (auto& [name, tr] : t) EXPECT_TRUE(NearMatrix(tr->localToWorldMatrix(), ChainMatrix(tr))) << c.what;
    }
}

// Setting the world pose at once leaves exactly the local values the two separate sets leave, and is
// one change however many values it touched.
TEST_F(TransformCacheTest, CombinedWorldPoseSetMatchesTheSeparateSets) {
    Transform* root = scene.CreateObject("Root")->transform();
    root->SetLocalPosition({1, 2, 3});
    root->SetLocalEulerAngles({10, 70, -20});
    root->SetLocalScale({2, 0.5f, 1.5f});
    Transform* a = scene.CreateObject("A", root)->transform();
    Transform* b = scene.CreateObject("B", root)->transform();
    Transform* child = scene.CreateObject("Child", a)->transform();
    const glm::vec3 p{-4, 7, 0.25f};
    const glm::quat r = EulerToQuat({35, -80, 5});
    a->SetPosition(p);
    a->SetRotation(r);
    (void)child->position();
    const uint64_t before = a->changeCount();
    const uint64_t childBefore = child->changeCount();
    b->SetPositionAndRotation(p, r);
    EXPECT_EQ(b->localPosition(), a->localPosition());
    EXPECT_EQ(b->localRotation(), a->localRotation());
    EXPECT_EQ(b->position(), a->position());
    EXPECT_EQ(b->rotation(), a->rotation());
    a->SetPositionAndRotation({0, 0, 9}, EulerToQuat({0, 10, 0}));
    EXPECT_EQ(a->changeCount(), before + 1);
    EXPECT_EQ(child->changeCount(), childBefore + 1);
    EXPECT_TRUE(NearMatrix(child->localToWorldMatrix(), ChainMatrix(child)));
}

// Random moves, re-parents and reads against a model: a counter that was read must differ at its next
// read exactly when the transform or one of its ancestors changed in between, and every cached pose
// must match the one worked out from the chain.
TEST_F(TransformCacheTest, CounterAndPoseHoldUnderRandomChanges) {
    std::mt19937 rng(4242u);
    std::vector<Transform*> all;
    for (int i = 0; i < 12; ++i) {
        Transform* parent = i == 0 ? nullptr : all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
        all.push_back(scene.CreateObject("T" + std::to_string(i), parent)->transform());
    }
    std::map<Transform*, uint64_t> seen;
    std::map<Transform*, bool> touched;
    for (Transform* t : all) seen[t] = t->changeCount();
    auto touchSubtree = [&](Transform* t) {
        for (Transform* u : all)
            if (u->IsChildOf(t)) touched[u] = true;
    };
    auto pick = [&] { return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)]; };
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    // Rotations given again and again, as a crowd's followers get them: parents keep the last answer.
    std::vector<glm::quat> turns;
    for (int i = 0; i < 3; ++i) turns.push_back(EulerToQuat({value(rng) * 30, value(rng) * 30, value(rng) * 30}));

    for (int step = 0; step < 3000; ++step) {
        Transform* t = pick();
        switch (std::uniform_int_distribution<int>(0, 7)(rng)) {
            case 0:
                t->SetLocalPosition({value(rng), value(rng), value(rng)});
                touchSubtree(t);
                break;
            case 1:
                t->SetLocalEulerAngles({value(rng) * 30, value(rng) * 30, value(rng) * 30});
                touchSubtree(t);
                break;
            case 2:
                t->SetLocalScale({1.5f + value(rng) * 0.3f, 1.0f, 0.5f + value(rng) * 0.1f});
                touchSubtree(t);
                break;
            case 3: {
                Transform* to = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? nullptr : pick();
                if (to && to->IsChildOf(t)) break;  // refused; nothing changes
                if (to == t->parent()) break;
                t->SetParent(to, std::uniform_int_distribution<int>(0, 1)(rng) == 1);
                touchSubtree(t);
                break;
            }
            case 4:
                (void)t->position();  // a read refreshes without counting
                break;
            case 5:
                t->SetLocalPosition(t->localPosition());
                break;
            case 6: {
                const glm::vec3 p{value(rng), value(rng), value(rng)};
                const glm::quat& r = turns[std::uniform_int_distribution<size_t>(0, turns.size() - 1)(rng)];
                const glm::vec3 wasAt = t->localPosition();
                const glm::quat wasTurned = t->localRotation();
                if (std::uniform_int_distribution<int>(0, 1)(rng) == 0)
                    t->SetPositionAndRotation(p, r);
                else
                    t->SetRotation(r);
                // A turn it already has leaves it as it was.
                if (t->localPosition() != wasAt || t->localRotation() != wasTurned) touchSubtree(t);
                break;
            }
            default: {
                uint64_t now = t->changeCount();
                if (touched[t])
                    ASSERT_NE(now, seen[t]) << "step " << step << ": " << t->gameObject()->name << " changed unseen";
                else
                    ASSERT_EQ(now, seen[t]) << "step " << step << ": " << t->gameObject()->name << " moved for nothing";
                seen[t] = now;
                touched[t] = false;
                ASSERT_TRUE(NearMatrix(t->localToWorldMatrix(), ChainMatrix(t), 1e-3f)) << "step " << step;
                // Position, rotation and scale are cached apart from the matrix: they must agree with it
                // (the position to the bit) and with the chain.
                ASSERT_EQ(t->position(), glm::vec3(t->localToWorldMatrix()[3])) << "step " << step;
                // The cached rotation and scale are the chain's products, worked out in the same order, so
                // kept answers or not they match to the bit.
                ASSERT_EQ(t->rotation(), ChainRotation(t)) << "step " << step;
                ASSERT_EQ(t->lossyScale(), ChainScale(t)) << "step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace platform

// The world box of each shape: placed, turned (90 and 180 degrees about z, as the runner runs upside
// down), scaled, and under a parent; and the shapes and bodies as scene files give them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "physics_fixture.h"
#include "platform/engine_components.h"
#include "platform/reflect/register.h"
#include "platform/scenefile/scene_file.h"

namespace platform::physics_test {
namespace {

using ShapeTest = PhysicsTest;

// A component with a layer mask field, as the runner's platform mask is written.
struct Caster : Component {
    // Starts empty, so the later check for layer 8 can only pass if the value came from the scene
    // file.
    LayerMask mask = LayerMask::Nothing;
    template <class V>
    void Fields(V& v) {
        // The string is the key the scene file uses: "mask": 256 in Track.json lands here.
        v.Field("mask", mask);
    }
};

// Compares axis by axis with a tolerance of 1e-5, because turning by sines and cosines leaves
// rounding. EXPECT rather than ASSERT lets one run report each wrong axis, and `what` tells which
// shape it belongs to.
void ExpectBox(const Bounds& b, glm::vec3 center, glm::vec3 extents, const char* what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.center[k], center[k], 1e-5f) << what << " center " << k;
        EXPECT_NEAR(b.extents[k], extents[k], 1e-5f) << what << " extents " << k;
    }
}

TEST_F(ShapeTest, WorldBoxesOfPlacedTurnedAndScaledShapes) {
    // How the expected boxes come about, with box size (1, 2, 3): at 45 degrees the half sizes 0.5
    // and 1 both reach (0.5 + 1) * 0.70711 = 1.06066 in x and y. A sphere takes its largest scale,
    // 0.5 * 3 = 1.5. A capsule's length follows the scale along its axis and its radius the larger
    // of the other two, so at scale (3, 1, 1) the radius 1.5 exceeds the half height 1 and the box
    // is that of a ball.
    struct Case {
        const char* what;
        int shape;  // 0 box, 1 sphere, 2 capsule
        // eulerZ is the full set of angles in degrees, though the cases only turn about z;
        // shapeCenter is in the object's own frame, so it is scaled and turned with it.
        glm::vec3 eulerZ, scale, shapeCenter;
        // The capsule's axis, 0 x, 1 y or 2 z; the other shapes do not read it.
        int direction;
        // The expected world box, with half sizes as extents.
        glm::vec3 center, extents;
    } cases[] = {
        {"box", 0, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1, {1, 2, 3}, {0.5f, 1, 1.5f}},
        {"box turned 90 about z", 0, {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, 1, {1, 2, 3}, {1, 0.5f, 1.5f}},
        {"box upside down, centre above", 0, {0, 0, 180}, {1, 1, 1}, {0, 1, 0}, 1, {1, 1, 3}, {0.5f, 1, 1.5f}},
        {"box turned 45 about z", 0, {0, 0, 45}, {1, 1, 1}, {0, 0, 0}, 1, {1, 2, 3}, {1.06066f, 1.06066f, 1.5f}},
        {"box scaled", 0, {0, 0, 0}, {2, 1, 3}, {0, 1, 0}, 1, {1, 3, 3}, {1, 1, 4.5f}},
        {"sphere, largest scale", 1, {0, 0, 90}, {1, 3, 1}, {0, 0, 0}, 1, {1, 2, 3}, {1.5f, 1.5f, 1.5f}},
        {"capsule along y", 2, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1, {1, 2, 3}, {0.5f, 1, 0.5f}},
        {"capsule along z", 2, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 2, {1, 2, 3}, {0.5f, 0.5f, 1}},
        {"capsule turned 90 about z", 2, {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, 1, {1, 2, 3}, {1, 0.5f, 0.5f}},
        {"capsule stretched", 2, {0, 0, 0}, {1, 2, 1}, {0, 0, 0}, 1, {1, 2, 3}, {0.5f, 2, 0.5f}},
        {"capsule, fat: a ball", 2, {0, 0, 0}, {3, 1, 1}, {0, 0, 0}, 1, {1, 2, 3}, {1.5f, 1.5f, 1.5f}},
    };
    for (const Case& c : cases) {
        GameObject* go = scene().CreateObject(c.what);
        go->transform()->SetPosition({1, 2, 3});
        go->transform()->SetEulerAngles(c.eulerZ);
        go->transform()->SetLocalScale(c.scale);
        Collider* collider = nullptr;
        if (c.shape == 0) {
            auto* box = go->AddComponent<BoxCollider>();
            // Three different sizes, so a turn that swaps x and y shows up in the extents.
            box->SetSize({1, 2, 3});
            collider = box;
        } else if (c.shape == 1) {
            collider = go->AddComponent<SphereCollider>();  // radius 0.5
        } else {
            auto* capsule = go->AddComponent<CapsuleCollider>();  // radius 0.5, height 2
            capsule->SetDirection(c.direction);
            collider = capsule;
        }
        collider->SetCenter(c.shapeCenter);
        // Read with no step in between: the box must follow the transform and shape as just set.
        ExpectBox(collider->bounds(), c.center, c.extents, c.what);
    }
}

TEST_F(ShapeTest, AParentsTurnAndScaleCarryDown) {
    GameObject* root = scene().CreateObject("Root");
    root->transform()->SetPosition({0, 5, 10});
    root->transform()->SetEulerAngles({0, 0, 180});  // the body running upside down
    root->transform()->SetLocalScale({2, 2, 2});
    // The world position given here is replaced by the local one on the next line.
    GameObject* child = Box("Child", {0, 0, 0}, {1, 1, 1}, true, root->transform());
    child->transform()->SetLocalPosition({0, 1, 0});  // above the root in its own frame: below it in the world
    // The local offset 1 is doubled by the root's scale and flipped by its turn: 5 - 2 = 3. The
    // half size 0.5 doubles to 1.
    ExpectBox(child->GetComponent<BoxCollider>()->bounds(), {0, 3, 10}, {1, 1, 1}, "child");
}

TEST_F(ShapeTest, SceneFilesNameTheShapesBodiesAndLayerMasks) {
    // Component types must be registered before the load, which looks them up by the "type" names
    // in the scene text.
    RegisterEngineComponents();
    ComponentRegistry::Register<Caster>("PhysicsTestCaster");
    auto source = std::make_shared<FileSceneSource>("/virtual/content");
    source->AddText("scenes/Track.json", R"({"objects": [
        {"name": "Platform", "layer": 8, "position": [0, 0, 20], "components": [
            {"type": "BoxCollider", "size": [4, 1, 40]}]},
        {"name": "Gate", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 2, "center": [0, 1, 0]}]},
        {"name": "Ally", "components": [{"type": "CapsuleCollider", "isTrigger": true, "height": 3, "direction": 2}]},
        {"name": "Runner", "components": [
            {"type": "Rigidbody", "isKinematic": true, "useGravity": false, "constraints": 126, "mass": 2},
            {"type": "PhysicsTestCaster", "mask": 256}]}]})");
    source->AddText("scenes/Negative.json", R"({"objects": [
        {"name": "Bad", "components": [{"type": "BoxCollider", "size": [1, -1, 1]}]}]})");
    source->AddText("scenes/Direction.json", R"({"objects": [
        {"name": "Bad", "components": [{"type": "CapsuleCollider", "direction": 3}]}]})");
    engine.SetSceneSource(source);
    std::string error;
    // ASSERT, because the lines below dereference what Find returns.
    ASSERT_TRUE(engine.LoadSceneNow("Track", &error)) << error;
    auto* platformBox = scene().Find("Platform")->GetComponent<BoxCollider>();
    EXPECT_EQ(platformBox->size(), glm::vec3(4, 1, 40));
    EXPECT_FALSE(platformBox->isTrigger());
    auto* gate = scene().Find("Gate")->GetComponent<SphereCollider>();
    EXPECT_TRUE(gate->isTrigger());
    EXPECT_EQ(gate->radius(), 2.0f);
    EXPECT_EQ(gate->center(), glm::vec3(0, 1, 0));
    EXPECT_EQ(scene().Find("Ally")->GetComponent<CapsuleCollider>()->direction(), 2);
    auto* body = scene().Find("Runner")->GetComponent<Rigidbody>();
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);
    // 126 is 2 + 4 + 8 + 16 + 32 + 64, the three position and three rotation bits together.
    EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(body->mass, 2.0f);
    LayerMask mask = scene().Find("Runner")->GetComponent<Caster>()->mask;
    // 256 is 1 << 8, so the file stores the mask as bits, not as a layer number.
    EXPECT_EQ(mask, LayerMaskOf(8));
    EXPECT_TRUE(InMask(mask, 8));
    EXPECT_FALSE(InMask(mask, 0));
    // The loaded mask works in a query: the cast falls at z 5, inside the platform's span of 0 to
    // 40.
    EXPECT_EQ(Physics::BoxCastAll({0, 5, 5}, {0.5f, 0.05f, 0.1f}, {0, -1, 0}, Physics::Infinity, mask).size(), 1u);

    EXPECT_FALSE(engine.LoadSceneNow("Negative", &error));
    // The message must give both the broken rule and the file it was found in.
    EXPECT_THAT(error, ::testing::HasSubstr("size must not be negative"));
    EXPECT_THAT(error, ::testing::HasSubstr("Negative.json"));
    EXPECT_FALSE(engine.LoadSceneNow("Direction", &error));
    EXPECT_THAT(error, ::testing::HasSubstr("direction must be 0 (x), 1 (y) or 2 (z)"));
    EXPECT_EQ(scene().name(), "Track");  // the broken files left the scene alone
}

}  // namespace
}  // namespace platform::physics_test

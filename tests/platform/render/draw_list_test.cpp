// Draw lists built on the CPU: batching per mesh and material, shared and own materials, levels of
// detail, blob shadows, smoothing of fixed-step motion, and renderers and materials from scene files.
#include "platform/render/draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/log.h"
#include "platform/engine_components.h"
#include "platform/reflect/content_library.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/scenefile/scene_file.h"
#include "render_support.h"

namespace platform {
namespace {

using render_test::Hex;
using render_test::MakeMaterial;
using render_test::SceneMaker;

const glm::ivec2 kSize{270, 480};

class DrawListTest : public ::testing::Test {
protected:
    Engine engine;
    SceneMaker make{engine.ActiveScene()};
    DrawList list;

    size_t NonEmptyBatches() const {
        size_t n = 0;
        for (const DrawBatch& b : list.batches) n += b.instances.empty() ? 0 : 1;
        return n;
    }
    const DrawBatch* BatchOf(BuiltinMesh mesh) const {
        for (const DrawBatch& b : list.batches)
            if (b.key.mesh == mesh && !b.instances.empty()) return &b;
        return nullptr;
    }
};

TEST_F(DrawListTest, OneBatchPerMeshAndMaterialKindWhateverTheCount) {
    auto blue = MakeMaterial(Hex(0x3D7BFF)), red = MakeMaterial(Hex(0xFF4A4A));
    auto glass = MakeMaterial(Hex(0x3DDC84, 0.6f), false);
    for (int n : {10, 500, 5000}) {
        SCOPED_TRACE(n);
        engine.ActiveScene().Clear();
        make.AddCamera({0, 8, -12}, {25, 0, 0});
        for (int i = 0; i < n; ++i)
            make.AddCharacter({(i % 50) * 0.3f - 7.5f, 0, (i / 50) * 0.3f + 2}, i % 2 ? blue : red);
        make.AddMesh("Box", {0, -0.5f, 10}, {8, 1, 30}, blue);
        make.AddMesh("Quad", {0, 1, 4}, {3, 2, 1}, glass);
        ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
        // Blue and red lit characters share a batch (their colours ride in the instances), split only by
        // level of detail; the box and the blended panel have one each.
        EXPECT_LE(NonEmptyBatches(), 4u);
        EXPECT_NE(BatchOf(BuiltinMesh::Box), nullptr);
        EXPECT_NE(BatchOf(BuiltinMesh::Quad), nullptr);
        EXPECT_EQ(list.shadows.instances.size() + list.culled, static_cast<size_t>(n));
        EXPECT_EQ(list.considered, static_cast<size_t>(n + 2));
    }
}

TEST_F(DrawListTest, SharedMaterialRepaintsEveryRendererOwnCopyOnlyOne) {
    make.AddCamera({0, 2, -10}, {0, 0, 0});
    auto shared = MakeMaterial(Hex(0x3D7BFF));
    MeshRenderer* a = make.AddMesh("Box", {-2, 0, 0}, {1, 1, 1}, shared);
    MeshRenderer* b = make.AddMesh("Box", {2, 0, 0}, {1, 1, 1}, shared);
    auto colours = [&] {
        EXPECT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
        std::vector<glm::vec4> out;
        for (const DrawBatch& batch : list.batches)
            for (const InstanceData& i : batch.instances) out.push_back(i.color);
        std::sort(out.begin(), out.end(), [](auto& x, auto& y) { return x.r < y.r; });
        return out;
    };
    shared->mainColor = Hex(0xFFD23F);
    EXPECT_EQ(colours(), (std::vector<glm::vec4>(2, {1.0f, 0xD2 / 255.0f, 0x3F / 255.0f, 1.0f})));

    // Its own copy: the other renderer keeps the shared colour; asking again gives the same copy.
    Material& own = a->material();
    EXPECT_EQ(&own, &a->material());
    EXPECT_NE(a->sharedMaterial(), b->sharedMaterial());
    own.mainColor = Color::Black();
    shared->mainColor = Color::White();
    EXPECT_EQ(colours(), (std::vector<glm::vec4>{{0, 0, 0, 1}, {1, 1, 1, 1}}));
    // Handing it a shared material again drops the copy.
    a->SetSharedMaterial(shared);
    EXPECT_FALSE(a->hasOwnMaterial());
    EXPECT_EQ(colours(), (std::vector<glm::vec4>(2, {1, 1, 1, 1})));
}

TEST_F(DrawListTest, FarCharactersUseTheSimplerMeshAndShadowsLieUnderTheFeet) {
    make.AddCamera({0, 0, -10}, {0, 0, 0});
    auto m = MakeMaterial(Hex(0x3D7BFF));
    make.AddCharacter({0, 0, 0}, m);
    // Upside down under a ceiling: the shadow goes on the ceiling, above the head as seen from the world.
    make.AddCharacter({1, 3, 40}, m, {0, 0, 180});
    GameObject* off = engine.ActiveScene().CreateObject("Hidden");
    off->AddComponent<SkinnedMeshRenderer>()->SetSharedMaterial(m);
    off->SetActive(false);
    ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
    ASSERT_NE(BatchOf(BuiltinMesh::Humanoid), nullptr);
    ASSERT_NE(BatchOf(BuiltinMesh::HumanoidFar), nullptr);
    EXPECT_EQ(BatchOf(BuiltinMesh::Humanoid)->instances.size(), 1u);
    EXPECT_EQ(BatchOf(BuiltinMesh::HumanoidFar)->instances.size(), 1u);
    ASSERT_EQ(list.shadows.instances.size(), 2u);
    for (const InstanceData& s : list.shadows.instances) {
        glm::vec3 at(s.model[3]);
        if (at.z < 20) {
            EXPECT_NEAR(at.y, 0.015f, 1e-4);
            EXPECT_GT(s.model[1].y, 0.99f);
        } else {
            EXPECT_NEAR(at.y, 3 - 0.015f, 1e-4);
            EXPECT_LT(s.model[1].y, -0.99f);
        }
        EXPECT_FLOAT_EQ(s.color.a, RenderSettings::Current().shadowOpacity);
    }
    // Out of view: nothing drawn, no shadow either.
    engine.ActiveScene().Find("Camera")->transform()->SetEulerAngles({0, 180, 0});
    ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
    EXPECT_EQ(NonEmptyBatches(), 0u);
    EXPECT_EQ(list.culled, 2u);
    EXPECT_TRUE(list.shadows.instances.empty());
}

// A camera with a near fade: characters (and meshes that ask for it) between it and what it watches
// are drawn see-through in proportion to how near they are, and not at all when nearer than its
// start; their shadows fade with them; other meshes and a camera without a fade leave them whole.
TEST_F(DrawListTest, ThingsNearACameraWithANearFadeFadeOut) {
    Camera* camera = make.AddCamera({0, 0, -10}, {0, 0, 0})->GetComponent<Camera>();
    camera->nearFadeStart = 2;
    camera->nearFadeEnd = 6;
    auto m = MakeMaterial(Hex(0x3D7BFF));
    // The humanoid's middle is about 0.5 above its feet: these stand about 1, 4 and 20 from the camera.
    make.AddCharacter({0, -0.5f, -9}, m);
    make.AddCharacter({0, -0.5f, -6}, m);
    make.AddCharacter({0, -0.5f, 10}, m);
    MeshRenderer* coin = make.AddMesh("Cylinder", {0.5f, 0, -6}, {0.5f, 0.05f, 0.5f}, m);
    coin->fadeNearCamera = true;
    make.AddMesh("Box", {-0.5f, 0, -6}, {0.5f, 0.5f, 0.5f}, m);
    auto alphas = [&](bool transparent) {
        EXPECT_TRUE(BuildDrawList(camera, kSize, 1.0f, list));
        std::vector<float> out;
        for (const DrawBatch& b : list.batches)
            if (b.key.transparent == transparent)
                for (const InstanceData& i : b.instances) out.push_back(i.color.a);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<float> blended = alphas(true);
    ASSERT_EQ(blended.size(), 2u) << "the near character is gone; the middle one and the coin are see-through";
    for (float a : blended) {
        EXPECT_GT(a, 0.3f);
        EXPECT_LT(a, 0.8f);
    }
    EXPECT_EQ(alphas(false), (std::vector<float>{1, 1})) << "the far character and the plain box";
    ASSERT_EQ(list.shadows.instances.size(), 2u);
    std::vector<float> shadows{list.shadows.instances[0].color.a, list.shadows.instances[1].color.a};
    std::sort(shadows.begin(), shadows.end());
    EXPECT_LT(shadows[0], RenderSettings::Current().shadowOpacity);
    EXPECT_FLOAT_EQ(shadows[1], RenderSettings::Current().shadowOpacity);

    camera->nearFadeStart = camera->nearFadeEnd = 0;
    EXPECT_EQ(alphas(true).size(), 0u);
    EXPECT_EQ(alphas(false).size(), 5u);
}

// Scenery far down the track (tree canopies, trunks) is drawn with fewer sides; and opaque things come
// nearest first, the batches by their nearest instance, each batch's instances in that order too, so
// what is in front hides what is behind before it is shaded. A long slab running under the camera is
// near however far its middle is.
TEST_F(DrawListTest, FarSceneryHasFewerSidesAndOpaqueThingsComeNearestFirst) {
    make.AddCamera({0, 6, -10}, {20, 0, 0});
    auto leaves = MakeMaterial(Hex(0x3DDC84)), trunk = MakeMaterial(Hex(0x8A5A3C));
    const float detail = RenderSettings::Current().detailDistance;
    for (float z : {detail + 30.0f, 5.0f, detail - 20.0f, detail + 5.0f}) {
        make.AddMesh("Sphere", {3, 3, z}, {2.6f, 2.4f, 2.6f}, leaves);
        make.AddMesh("Cylinder", {3, 1, z}, {0.5f, 1, 0.5f}, trunk);
    }
    make.AddMesh("Box", {0, -0.5f, 200}, {4, 1, 440}, MakeMaterial(Hex(0xF2EEE8)));
    make.AddMesh("Box", {8, 1, 30}, {1, 1, 1}, MakeMaterial(Hex(0xF2EEE8)));
    ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
    for (auto [near, far] : {std::pair{BuiltinMesh::Sphere, BuiltinMesh::SphereFar},
                             std::pair{BuiltinMesh::Cylinder, BuiltinMesh::CylinderFar}}) {
        ASSERT_NE(BatchOf(near), nullptr) << MeshName(near);
        ASSERT_NE(BatchOf(far), nullptr) << MeshName(far);
        EXPECT_EQ(BatchOf(near)->instances.size(), 2u) << MeshName(near);
        EXPECT_EQ(BatchOf(far)->instances.size(), 2u) << MeshName(far);
        EXPECT_LT(GetBuiltinMesh(far).triangleCount() * 2, GetBuiltinMesh(near).triangleCount() + 1);
    }

    // Batches: the long slab (under the camera) first, the far scenery last.
    std::vector<BuiltinMesh> order;
    float previous = -1.0f;
    for (const DrawBatch& b : list.batches) {
        if (b.instances.empty()) continue;
        order.push_back(b.key.mesh);
        // Each batch's instances nearest first.
        ASSERT_EQ(b.order.size(), b.instances.size());
        for (size_t i = 1; i < b.order.size(); ++i)
            EXPECT_LE(b.distances[b.order[i - 1]], b.distances[b.order[i]]) << MeshName(b.key.mesh);
        EXPECT_GE(b.nearest, previous) << MeshName(b.key.mesh);
        previous = b.nearest;
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), BuiltinMesh::Box);
    const DrawBatch* boxes = BatchOf(BuiltinMesh::Box);
    EXPECT_FLOAT_EQ(glm::vec3(boxes->instances[boxes->order[0]].model[3]).z, 200.0f)
        << "the slab under the camera before the small box, whose middle is nearer";
    const DrawBatch* spheres = BatchOf(BuiltinMesh::Sphere);
    EXPECT_FLOAT_EQ(glm::vec3(spheres->instances[spheres->order[0]].model[3]).z, 5.0f);
}

// A crowd spends its triangles on the members nearest the camera: past nearCharacters, the rest of a
// batch takes the far mesh even inside lodDistance, and none of them is nearer than a kept one.
TEST_F(DrawListTest, ABigCrowdKeepsTheDetailedMeshForItsNearestMembers) {
    make.AddCamera({0, 6, -8}, {25, 0, 0});
    RenderLook& look = engine.ActiveScene().CreateObject("Look")->AddComponent<RenderSettings>()->look;
    look.nearCharacters = 50;
    auto blue = MakeMaterial(Hex(0x3D7BFF));
    // Shuffled along the file, all within lodDistance.
    for (int i = 0; i < 200; ++i)
        make.AddCharacter({(i % 10) * 0.3f - 1.5f, 0, static_cast<float>((i * 7) % 10)}, blue);
    ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
    const DrawBatch* near = BatchOf(BuiltinMesh::Humanoid);
    const DrawBatch* far = BatchOf(BuiltinMesh::HumanoidFar);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(near->instances.size(), 50u);
    EXPECT_EQ(near->instances.size() + far->instances.size() + list.culled, 200u);
    float nearest = 1e9f, farthestKept = 0.0f;
    for (float d : near->distances) farthestKept = std::max(farthestKept, d);
    for (float d : far->distances) nearest = std::min(nearest, d);
    EXPECT_LE(farthestKept, nearest);
    EXPECT_EQ(list.shadows.instances.size() + list.culled, 200u) << "every member keeps its shadow";

    // See-through members are drawn as listed, so they keep their mesh.
    auto glass = MakeMaterial(Hex(0x3D7BFF, 0.5f), false);
    for (int i = 0; i < 60; ++i) make.AddCharacter({(i % 10) * 0.3f - 1.5f, 0, static_cast<float>(i % 6)}, glass);
    ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
    size_t seeThrough = 0;
    for (const DrawBatch& b : list.batches)
        if (b.key.transparent) seeThrough += b.key.mesh == BuiltinMesh::Humanoid ? b.instances.size() : 1000;
    EXPECT_EQ(seeThrough, 60u);

    // A crowd within the limit is left alone.
    look.nearCharacters = 1000;
    ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
    EXPECT_EQ(BatchOf(BuiltinMesh::HumanoidFar), nullptr);
}

// The far batch takes the rest of the near batch in whichever way costs least: appended to it, or by
// taking over the near batch's list and adding its own. Either way every character is drawn once, the
// nearest ones detailed, and each batch nearest first, also where characters stand at equal distances.
TEST_F(DrawListTest, ACrowdSplitByDistanceAndCountDrawsEveryMemberOnce) {
    auto blue = MakeMaterial(Hex(0x3D7BFF));
    struct Case {
        int within, beyond;  // characters inside lodDistance, and beyond it
    };
    for (const Case c : {Case{200, 30}, Case{40, 300}, Case{25, 0}}) {
        SCOPED_TRACE(c.within * 1000 + c.beyond);
        engine.ActiveScene().Clear();
        make.AddCamera({0, 6, -8}, {25, 0, 0});
        RenderLook& l = engine.ActiveScene().CreateObject("Look")->AddComponent<RenderSettings>()->look;
        l.nearCharacters = 20;
        // Rows mirrored about the camera's line: pairs at exactly the same distance.
        std::set<std::pair<int, int>> placed;
        for (int i = 0; i < c.within; ++i) {
            const int x = (i % 10) - 5 + (i % 10 >= 5 ? 1 : 0), z = i / 10;
            make.AddCharacter({x * 0.4f, 0, static_cast<float>(z)}, blue);
            placed.insert({x, z});
        }
        for (int i = 0; i < c.beyond; ++i) {
            const int x = (i % 10) - 5, z = 30 + i / 10;
            make.AddCharacter({x * 0.4f, 0, static_cast<float>(z)}, blue);
            placed.insert({x, z});
        }
        ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
        ASSERT_EQ(list.culled, 0u);
        std::multiset<std::pair<int, int>> drawn;
        float farthestNear = 0.0f, nearestFar = 1e9f;
        for (const DrawBatch& b : list.batches) {
            if (b.instances.empty()) continue;
            ASSERT_EQ(b.order.size(), b.instances.size());
            ASSERT_EQ(b.distances.size(), b.instances.size());
            for (size_t i = 1; i < b.order.size(); ++i) ASSERT_LE(b.distances[b.order[i - 1]], b.distances[b.order[i]]);
            for (size_t i = 0; i < b.instances.size(); ++i) {
                const glm::vec3 at(b.instances[i].model[3]);
                drawn.insert({static_cast<int>(std::lround(at.x / 0.4f)), static_cast<int>(std::lround(at.z))});
                if (b.key.mesh == BuiltinMesh::Humanoid) farthestNear = std::max(farthestNear, b.distances[i]);
                if (b.key.mesh == BuiltinMesh::HumanoidFar && at.z < 30.0f)
                    nearestFar = std::min(nearestFar, b.distances[i]);
            }
        }
        const std::multiset<std::pair<int, int>> expected(placed.begin(), placed.end());
        EXPECT_EQ(drawn, expected);
        const DrawBatch* near = BatchOf(BuiltinMesh::Humanoid);
        ASSERT_NE(near, nullptr);
        EXPECT_EQ(near->instances.size(), static_cast<size_t>(std::min(c.within, 20)));
        EXPECT_LE(farthestNear, nearestFar);
    }
}

// Drawing reads each transform's own cached matrix: a crowd whose runner moved since the last draw, by
// a step or by hand, is drawn where it stands now.
TEST_F(DrawListTest, ACrowdWhoseRunnerMovedIsDrawnWhereItNowStands) {
    make.AddCamera({0, 6, -8}, {25, 0, 0});
    GameObject* runner = engine.ActiveScene().CreateObject("Runner");
    auto blue = MakeMaterial(Hex(0x3D7BFF));
    std::vector<SkinnedMeshRenderer*> crowd;
    for (int i = 0; i < 30; ++i)
        crowd.push_back(make.AddCharacter({(i % 6) * 0.4f - 1.0f, 0, (i / 6) * 0.5f}, blue, {}, runner->transform()));
    for (const glm::vec3& to : {glm::vec3(0, 0, 0), glm::vec3(0, 0, 3), glm::vec3(1, 2, 5)}) {
        runner->transform()->SetPosition(to);
        ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
        std::vector<glm::vec3> drawn;
        for (const DrawBatch& b : list.batches)
            for (const InstanceData& d : b.instances) drawn.emplace_back(d.model[3]);
        ASSERT_EQ(drawn.size() + list.culled, crowd.size());
        for (SkinnedMeshRenderer* r : crowd) {
            const glm::vec3 at = r->transform()->position();
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), at), drawn.end()) << at.x << " " << at.z;
        }
    }
}

// Moves one unit along z each fixed step.
class Stepper : public Component {
public:
    void FixedUpdate() override { transform()->Translate({0, 0, 1}); }
};

TEST_F(DrawListTest, BodiesMovedInFixedStepsAreDrawnBetweenSteps) {
    engine.AddSystem(std::make_unique<RenderSystem>(), SystemOrder::Drawing);
    make.AddCamera({0, 5, -20}, {10, 0, 0});
    MeshRenderer* body = make.AddMesh("Box", {0, 0, 0}, {1, 1, 1}, MakeMaterial(Color::White()));
    body->gameObject()->AddComponent<Stepper>();
    MeshRenderer* still = make.AddMesh("Sphere", {3, 0, 0}, {1, 1, 1}, MakeMaterial(Color::White()));
    (void)still;
    // Drawn positions over frames of 1/60 s: with steps of 1/50 s each frame sits somewhere between the
    // last two step poses, and the drawn position rises evenly by 50/60 units a frame.
    std::vector<float> drawn;
    for (int frame = 0; frame < 12; ++frame) {
        engine.Frame(1.0 / 60.0);
        ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, RenderSystem::FrameAlpha(), list));
        drawn.push_back(BatchOf(BuiltinMesh::Box)->instances[0].model[3].z);
        EXPECT_EQ(BatchOf(BuiltinMesh::Sphere)->instances[0].model[3].x, 3.0f);
    }
    for (size_t i = 3; i < drawn.size(); ++i)
        EXPECT_NEAR(drawn[i] - drawn[i - 1], 50.0f / 60.0f, 1e-3) << "frame " << i;
    // Not interpolating: the step poses themselves, which advance unevenly (1 or 0 or 2 a frame).
    body->interpolate = false;
    engine.Frame(1.0 / 60.0);
    ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, RenderSystem::FrameAlpha(), list));
    EXPECT_EQ(BatchOf(BuiltinMesh::Box)->instances[0].model[3].z, body->transform()->position().z);
}

TEST_F(DrawListTest, ScenesNameMeshesAndMaterialsAndBadOnesAreClearErrors) {
    RegisterEngineComponents();
    auto source = std::make_shared<FileSceneSource>();
    engine.SetSceneSource(source);
    source->AddText("scenes/RenderOk.json", R"({"objects": [
        {"name": "Cam", "tag": "MainCamera", "position": [0, 3, -8], "components": [{"type": "Camera", "fieldOfView": 50}]},
        {"name": "Sun", "components": [{"type": "Light", "intensity": 0.9}]},
        {"name": "Look", "components": [{"type": "RenderSettings", "fogStartDistance": 30}]},
        {"name": "A", "components": [{"type": "MeshFilter", "mesh": "Cylinder"},
                                     {"type": "MeshRenderer", "materials": ["Blue", "Red"]}]},
        {"name": "B", "components": [{"type": "MeshFilter", "mesh": "Cylinder"},
                                     {"type": "MeshRenderer", "materials": ["Blue"]}]},
        {"name": "Runner", "components": [{"type": "SkinnedMeshRenderer", "materials": ["Yellow"]}]}]})");
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("RenderOk", &error)) << error;
    Scene& scene = engine.ActiveScene();
    auto* a = scene.Find("A")->GetComponent<MeshRenderer>();
    auto* b = scene.Find("B")->GetComponent<MeshRenderer>();
    ASSERT_EQ(a->sharedMaterials.size(), 2u);
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial()) << "one file, one shared material";
    EXPECT_EQ(a->sharedMaterial()->mainColor, Hex(0x3D7BFF));
    EXPECT_EQ(RenderSettings::Current().fogStartDistance, 30.0f);
    ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list));
    EXPECT_EQ(BatchOf(BuiltinMesh::Cylinder)->instances.size(), 2u);
    EXPECT_EQ(BatchOf(BuiltinMesh::Humanoid)->instances.size(), 1u);

    struct Bad {
        const char* components;
        const char* says;
    };
    const Bad cases[] = {
        {R"([{"type": "MeshRenderer", "materials": ["NoSuchColour"]}])", "no material \"NoSuchColour\""},
        {R"([{"type": "MeshRenderer", "materials": ["../scenes/Game"]}])", "is not a valid material name"},
        {R"([{"type": "MeshRenderer", "materials": [3]}])", "expected a material name"},
        {R"([{"type": "MeshFilter", "mesh": "Teapot"}])", "unknown mesh \"Teapot\""},
        {R"([{"type": "Camera", "nearClipPlane": 0}])", "0 < near < far"},
        {R"([{"type": "Camera", "clearFlags": "Stars"}])", "unknown name \"Stars\""},
        {R"([{"type": "Camera", "nearFadeStart": 5, "nearFadeEnd": 2}])", "nearFadeStart < nearFadeEnd"},
        {R"([{"type": "Camera", "nearFadeStart": -1, "nearFadeEnd": 2}])", "nearFadeStart < nearFadeEnd"},
    };
    for (const Bad& c : cases) {
        source->AddText("scenes/RenderBad.json",
                        std::string(R"({"objects": [{"name": "X", "components": )") + c.components + "}]}");
        std::string why;
        EXPECT_FALSE(engine.LoadSceneNow("RenderBad", &why)) << c.components;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_NE(why.find("RenderBad.json"), std::string::npos) << why;
        EXPECT_EQ(engine.ActiveScene().name(), "RenderOk") << "a broken file leaves the scene alone";
    }
}

TEST(Materials, ContentFilesLoadOnceAndBrokenOnesSayWhere) {
    std::string error;
    MaterialPtr blue = Materials::Load("Blue", error);
    ASSERT_TRUE(blue) << error;
    EXPECT_EQ(Materials::Load("Blue", error), blue);
    MaterialPtr gate = Materials::Load("GateAdd", error);
    ASSERT_TRUE(gate) << error;
    EXPECT_TRUE(gate->transparent());
    EXPECT_FALSE(gate->lit);

    ContentLibrary::SetRoot(FLIPCROWD_TEST_DATA "/render/content");
    EXPECT_FALSE(Materials::Load("Broken", error));
    EXPECT_NE(error.find("Broken.json: /mainColor"), std::string::npos) << error;
    EXPECT_FALSE(Materials::Load("NotJson", error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
    ContentLibrary::SetRoot(FLIPCROWD_CONTENT_DIR);
}

}  // namespace
}  // namespace platform

// Drawing with GL ES 3.0 on a headless EGL context (skipped where none can be made): objects appear
// where the camera projects them in their material's colour, draw calls stay flat as instances grow,
// pictures go to PNG and back, and small reference pictures hold the look.
//
// Reference pictures live in tests/data/render/. After a change to the look, look at the new pictures,
// then regenerate them with:
//     FLIPCROWD_UPDATE_PICTURES=1 build/dev/platform_tests --gtest_filter='RenderPictures.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/anim/animator.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/text_mesh.h"
#include "render_support.h"

namespace platform {
namespace {

using render_test::Hex;
using render_test::MakeMaterial;
using render_test::SceneMaker;

class GlRenderTest : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_GL_CONTEXT(); }

    Engine engine;
    SceneMaker make{engine.ActiveScene()};
    RenderSystem& render = engine.AddSystem(std::make_unique<RenderSystem>(), SystemOrder::Drawing);

    Image Picture(glm::ivec2 size) {
        Image image;
        std::string error;
        EXPECT_TRUE(render.RenderImage(size, 1.0f, image, error)) << error;
        return image;
    }
    // The colour at a screen point given from the bottom left, as WorldToScreenPoint gives it.
    static glm::ivec3 ColourAt(const Image& image, glm::vec3 screen) {
        int x = static_cast<int>(screen.x), y = image.height - 1 - static_cast<int>(screen.y);
        const uint8_t* p = image.At(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
        return {p[0], p[1], p[2]};
    }
    static bool Near(glm::ivec3 got, glm::ivec3 want, int tolerance = 6) {
        glm::ivec3 d = glm::abs(got - want);
        return d.x <= tolerance && d.y <= tolerance && d.z <= tolerance;
    }
};

std::string Show(glm::ivec3 c) { return fmt::format("({}, {}, {})", c.x, c.y, c.z); }

TEST_F(GlRenderTest, BoxOfAKnownColourAppearsWhereItIsProjected) {
    const glm::ivec2 size{96, 160};
    Camera* camera = make.AddCamera({0, 2, -6}, {15, 0, 0})->GetComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::Black();
    MeshRenderer* box = make.AddMesh("Box", {1.5f, 0, 4}, {1, 1, 1}, MakeMaterial(Hex(0xFF4A4A), false));
    Image image = Picture(size);
    glm::vec3 at = camera->WorldToScreenPoint({1.5f, 0, 4}, size);
    EXPECT_GT(at.x, size.x / 2) << "world +x draws on the right";
    EXPECT_TRUE(Near(ColourAt(image, at), {0xFF, 0x4A, 0x4A})) << Show(ColourAt(image, at));
    glm::vec3 mirrored = camera->WorldToScreenPoint({-1.5f, 0, 4}, size);
    EXPECT_TRUE(Near(ColourAt(image, mirrored), {0, 0, 0})) << Show(ColourAt(image, mirrored));

    // Lit from straight above, a box's top is brighter than its sides but keeps its hue.
    box->SetSharedMaterial(MakeMaterial(Hex(0x3D7BFF)));
    box->transform()->SetLocalScale({2, 1, 2});
    engine.ActiveScene().CreateObject("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({90, 0, 0});
    image = Picture(size);
    glm::ivec3 top = ColourAt(image, camera->WorldToScreenPoint({1.5f, 0.5f, 4.5f}, size));
    glm::ivec3 front = ColourAt(image, camera->WorldToScreenPoint({1.5f, 0, 3}, size));
    EXPECT_GT(top.z, front.z) << Show(top) << " " << Show(front);
    EXPECT_GT(top.z, top.x + 80) << "still blue: " << Show(top);
    EXPECT_GT(front.z, front.x + 50) << "still blue: " << Show(front);
}

TEST_F(GlRenderTest, ChangingASharedMaterialRepaintsBothRenderers) {
    const glm::ivec2 size{80, 80};
    Camera* camera = make.AddCamera({0, 0, -6}, {0, 0, 0})->GetComponent<Camera>();
    auto shared = MakeMaterial(Hex(0x3DDC84), false);
    make.AddMesh("Sphere", {-1, 0, 0}, {1, 1, 1}, shared);
    MeshRenderer* right = make.AddMesh("Sphere", {1, 0, 0}, {1, 1, 1}, shared);
    glm::vec3 a = camera->WorldToScreenPoint({-1, 0, 0}, size), b = camera->WorldToScreenPoint({1, 0, 0}, size);
    Image before = Picture(size);
    EXPECT_TRUE(Near(ColourAt(before, a), {0x3D, 0xDC, 0x84}));
    EXPECT_TRUE(Near(ColourAt(before, b), {0x3D, 0xDC, 0x84}));
    shared->mainColor = Hex(0xA25CFF);
    Image after = Picture(size);
    EXPECT_TRUE(Near(ColourAt(after, a), {0xA2, 0x5C, 0xFF})) << Show(ColourAt(after, a));
    EXPECT_TRUE(Near(ColourAt(after, b), {0xA2, 0x5C, 0xFF})) << Show(ColourAt(after, b));
    right->material().mainColor = Hex(0xFFD23F);
    Image own = Picture(size);
    EXPECT_TRUE(Near(ColourAt(own, a), {0xA2, 0x5C, 0xFF})) << Show(ColourAt(own, a));
    EXPECT_TRUE(Near(ColourAt(own, b), {0xFF, 0xD2, 0x3F})) << Show(ColourAt(own, b));
}

TEST_F(GlRenderTest, DrawCallsDoNotGrowWithTheNumberOfInstances) {
    make.AddCamera({0, 12, -16}, {30, 0, 0});
    // One level of detail for every character: no far mesh by distance or by count.
    RenderLook& look = engine.ActiveScene().CreateObject("Look")->AddComponent<RenderSettings>()->look;
    look.lodDistance = 1000.0f;
    look.nearCharacters = 100000;
    auto blue = MakeMaterial(Hex(0x3D7BFF)), red = MakeMaterial(Hex(0xFF4A4A));
    make.AddMesh("Box", {0, -0.5f, 20}, {20, 1, 60}, MakeMaterial(Hex(0xF2EEE8)));
    std::vector<int> calls;
    size_t lastInstances = 0;
    for (int n : {10, 500, 5000}) {
        while (static_cast<int>(Renderer::All().size()) < n + 1) {
            int i = static_cast<int>(Renderer::All().size()) - 1;
            make.AddCharacter({(i % 100) * 0.2f - 10, 0, (i / 100) * 0.4f}, i % 2 ? blue : red);
        }
        Picture({64, 64});
        calls.push_back(render.stats().drawCalls);
        EXPECT_GT(render.stats().instances, lastInstances);
        lastInstances = render.stats().instances;
    }
    // Sky, track, characters, their shadows: four whatever the crowd's size.
    EXPECT_EQ(calls, (std::vector<int>{4, 4, 4}));
    RecordProperty("drawCallsFor10_500_5000", fmt::format("{} {} {}", calls[0], calls[1], calls[2]));
}

TEST_F(GlRenderTest, AnimatedCrowdsLabelsAndBurstsKeepDrawCallsFlat) {
    make.AddCamera({0, 12, -16}, {30, 0, 0});
    // One level of detail for every character: no far mesh by distance or by count.
    RenderLook& look = engine.ActiveScene().CreateObject("Look")->AddComponent<RenderSettings>()->look;
    look.lodDistance = 1000.0f;
    look.nearCharacters = 100000;
    std::string error;
    AnimatorControllerPtr controller = AnimatorControllers::Load("animators/Character.json", error);
    ASSERT_TRUE(controller) << error;
    auto blue = MakeMaterial(Hex(0x3D7BFF));
    make.AddMesh("Box", {0, -0.5f, 20}, {20, 1, 60}, MakeMaterial(Hex(0xF2EEE8)));
    GameObject* label = engine.ActiveScene().CreateObject("Count");
    label->transform()->SetPosition({0, 2, 2});
    label->AddComponent<TextMesh>()->text = "5000";
    engine.ActiveScene().CreateObject("Splash")->AddComponent<ParticleSystem>();
    std::vector<int> calls;
    int made = 0;
    for (int n : {10, 500, 5000}) {
        for (; made < n; ++made) {
            SkinnedMeshRenderer* r = make.AddCharacter({(made % 100) * 0.2f - 10, 0, (made / 100) * 0.4f},
                                                       made % 2 ? blue : MakeMaterial(Hex(0xFF4A4A)));
            auto* anim = r->gameObject()->AddComponent<Animator>();
            anim->controller = controller;
            anim->Play(made % 3 ? "Run" : "Dance", 0, static_cast<float>(made % 7) / 7.0f);
        }
        engine.Frame(1.0 / 60);
        Picture({64, 64});
        calls.push_back(render.stats().drawCalls);
        EXPECT_GE(render.stats().instances, static_cast<size_t>(2 * n)) << "characters and their shadows";
    }
    // Sky, track, characters, shadows, and one for every letter and particle: five whatever the crowd.
    EXPECT_EQ(calls, (std::vector<int>{5, 5, 5}));
    RecordProperty("animatedDrawCallsFor10_500_5000", fmt::format("{} {} {}", calls[0], calls[1], calls[2]));
}

TEST_F(GlRenderTest, AMotionMovesTheLimbsInTheShader) {
    const glm::ivec2 size{120, 160};
    Camera* camera = make.AddCamera({0, 0.6f, -2.2f}, {0, 0, 0})->GetComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::Black();
    SkinnedMeshRenderer* body = make.AddCharacter({0, 0, 0}, MakeMaterial(Hex(0xFFFFFF), false), {0, 90, 0});
    body->blobShadow = 0.0f;
    Image rest = Picture(size);
    std::string error;
    auto* anim = body->gameObject()->AddComponent<Animator>();
    anim->controller = AnimatorControllers::Load("animators/Character.json", error);
    // Seen from the side at a quarter of the run cycle, the legs are apart: the ground between the feet
    // shows black where the standing legs were, and a foot shows where there was nothing.
    anim->Play("Run", 0, 0.25f);
    Image stride = Picture(size);
    glm::vec3 between = camera->WorldToScreenPoint({0, 0.1f, 0}, size);
    glm::vec3 ahead = camera->WorldToScreenPoint({0.27f, 0.2f, 0}, size);
    glm::vec3 behind = camera->WorldToScreenPoint({-0.27f, 0.2f, 0}, size);
    EXPECT_TRUE(Near(ColourAt(rest, between), {255, 255, 255}, 40)) << Show(ColourAt(rest, between));
    EXPECT_TRUE(Near(ColourAt(stride, between), {0, 0, 0}, 10)) << Show(ColourAt(stride, between));
    EXPECT_TRUE(Near(ColourAt(rest, ahead), {0, 0, 0}, 10));
    const bool footShows = ColourAt(stride, ahead).x > 128 || ColourAt(stride, behind).x > 128;
    EXPECT_TRUE(footShows) << Show(ColourAt(stride, ahead)) << " " << Show(ColourAt(stride, behind));
    // Dancing, seen from the front, the arms are up beside the head.
    body->transform()->SetLocalEulerAngles({0, 180, 0});
    anim->SetEnabled(false);
    anim->Play("Dance", 0, 0.0f);
    Image dance = Picture(size);
    engine.Destroy(anim);
    engine.Frame(1.0 / 60);
    Image front = Picture(size);
    for (float x : {-0.3f, 0.3f}) {
        glm::vec3 besideHead = camera->WorldToScreenPoint({x, 0.95f, 0}, size);
        EXPECT_TRUE(Near(ColourAt(front, besideHead), {0, 0, 0}, 10)) << Show(ColourAt(front, besideHead));
        EXPECT_GT(ColourAt(dance, besideHead).x, 128) << Show(ColourAt(dance, besideHead));
    }
}

TEST_F(GlRenderTest, PicturesGoToPngAndBack) {
    make.AddCamera({0, 0, -5}, {0, 0, 0});
    make.AddMesh("Box", {0, 0, 0}, {1, 1, 1}, MakeMaterial(Hex(0xFFD23F), false));
    const std::string path = (std::filesystem::temp_directory_path() / "flipcrowd_render_test.png").string();
    std::string error;
    ASSERT_TRUE(render.TakeScreenshot(path, {40, 30}, error)) << error;
    Image back, drawn = Picture({40, 30});
    ASSERT_TRUE(ReadPng(path, back, error)) << error;
    EXPECT_EQ(back.width, 40);
    EXPECT_EQ(back.height, 30);
    EXPECT_EQ(CompareImages(back, drawn, 0).differingPixels, 0u);
    std::filesystem::remove(path);

    EXPECT_FALSE(render.TakeScreenshot("/no/such/folder/x.png", {40, 30}, error));
    EXPECT_NE(error.find("/no/such/folder/x.png"), std::string::npos) << error;
    EXPECT_FALSE(render.TakeScreenshot(path, {0, 30}, error));
    EXPECT_FALSE(render.TakeScreenshot(path, {100000, 30}, error));
    EXPECT_NE(error.find("cannot be drawn"), std::string::npos) << error;
    engine.ActiveScene().Find("Camera")->SetActive(false);
    EXPECT_FALSE(render.TakeScreenshot(path, {40, 30}, error));
    EXPECT_NE(error.find("no enabled camera"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
}

// --- reference pictures ---

class RenderPictures : public GlRenderTest {
protected:
    // Draws the scene at the reference size and compares it with tests/data/render/<name>.png: a few
    // pixels may differ (driver rounding), a missing object or a wrong colour may not.
    void Check(const std::string& name, glm::ivec2 size = {135, 240}) {
        Image image = Picture(size);
        const std::string reference = std::string(FLIPCROWD_TEST_DATA) + "/render/" + name + ".png";
        const std::string actual = (std::filesystem::temp_directory_path() / ("flipcrowd_" + name + ".png")).string();
        std::string error;
        // FLIPCROWD_PICTURES_DIR=<folder> also writes each picture at window size there, for looking at.
        if (const char* dir = std::getenv("FLIPCROWD_PICTURES_DIR")) {
            Image large = Picture({540, 960});
            EXPECT_TRUE(WritePng(std::string(dir) + "/" + name + ".png", large, error)) << error;
        }
        if (std::getenv("FLIPCROWD_UPDATE_PICTURES")) {
            ASSERT_TRUE(WritePng(reference, image, error)) << error;
            return;
        }
        Image expected;
        ASSERT_TRUE(ReadPng(reference, expected, error)) << error << " (regenerate: see the top of this file)";
        ImageDifference d = CompareImages(image, expected, 24);
        const size_t allowed = static_cast<size_t>(size.x * size.y) / 1000;  // 0.1%
        if (d.differingPixels > allowed) WritePng(actual, image, error);
        EXPECT_LE(d.differingPixels, allowed) << name << ": " << d.differingPixels << " pixels differ (largest "
                                              << d.largestDifference << "); this run's picture: " << actual;
    }

    // The look of a track: a neutral slab ahead, coloured slabs, a higher platform, a saw and a gate.
    void BuildTrack() {
        make.AddCamera({0, 7, -10}, {22, 0, 0});
        make.AddMesh("Box", {0, -0.5f, 20}, {4, 1, 60}, MakeMaterial(Hex(0xF2EEE8)));
        make.AddMesh("Box", {0, -0.5f, 6}, {4, 1.02f, 4}, MakeMaterial(Hex(0x3D7BFF)));
        make.AddMesh("Box", {0, -0.5f, 14}, {4, 1.02f, 4}, MakeMaterial(Hex(0xFF4A4A)));
        make.AddMesh("Box", {0, 3.5f, 24}, {4, 1, 16}, MakeMaterial(Hex(0xFFD23F)));
        make.AddMesh("SawDisc", {1.2f, 0.4f, 10}, {1.2f, 1.2f, 1.2f}, MakeMaterial(Hex(0x2B2B2B)), {0, 55, 0});
        make.AddMesh("Quad", {-1, 1, 18}, {2, 2, 1}, MakeMaterial(Hex(0x3DDC84, 0.6f), false));
        make.AddMesh("Quad", {1, 1, 18}, {2, 2, 1}, MakeMaterial(Hex(0xFF4A4A, 0.6f), false));
    }
};

TEST_F(RenderPictures, RunnerOnATopFace) {
    BuildTrack();
    auto blue = MakeMaterial(Hex(0x3D7BFF));
    make.AddCharacter({0, 0, 0}, blue);
    for (int i = 0; i < 6; ++i) make.AddCharacter({(i % 3 - 1) * 0.45f, 0, -0.6f - 0.5f * (i / 3)}, blue);
    make.AddCharacter({1.2f, 0, 26}, MakeMaterial(Hex(0x3DDC84)));
    Check("runner_top");
}

// A crowd running in step at different phases, the count above it in a dark capsule, a wall's number,
// gate labels, a splash and confetti: the picture the game's moments are made of.
TEST_F(RenderPictures, AnimatedCrowdWithLabelsAndABurst) {
    BuildTrack();
    std::string error;
    AnimatorControllerPtr controller = AnimatorControllers::Load("animators/Character.json", error);
    ASSERT_TRUE(controller) << error;
    auto blue = MakeMaterial(Hex(0x3D7BFF));
    GameObject* runner = engine.ActiveScene().CreateObject("Runner");
    runner->transform()->SetPosition({0, 0, 1});
    for (int i = 0; i < 14; ++i) {
        glm::vec2 at = i == 0 ? glm::vec2(0) : glm::vec2(((i - 1) % 4 - 1.5f) * 0.42f, -0.45f * (1 + (i - 1) / 4));
        SkinnedMeshRenderer* r = make.AddCharacter({at.x, 0, at.y}, blue, {}, runner->transform());
        auto* anim = r->gameObject()->AddComponent<Animator>();
        anim->controller = controller;
        anim->Play("Run", 0, 0.137f * static_cast<float>(i));
    }
    auto label = [&](const char* text, glm::vec3 at, float size, bool faceCamera, Transform* parent = nullptr) {
        GameObject* o = engine.ActiveScene().CreateObject(text, parent);
        o->transform()->SetLocalPosition(at);
        auto* t = o->AddComponent<TextMesh>();
        t->text = text;
        t->size = size;
        t->faceCamera = faceCamera;
        t->outlineWidth = 0.09f;
        return t;
    };
    TextMesh* count = label("14", {0, 1.75f, -0.6f}, 0.55f, true, runner->transform());
    count->outlineWidth = 0.0f;
    count->backgroundColor = Hex(0x1E2230, 0.8f);
    label("+5", {-1, 1.1f, 17.95f}, 0.9f, false);
    label("X3", {1, 1.1f, 17.95f}, 0.9f, false);
    make.AddMesh("Box", {0, 0.9f, 12}, {2.2f, 1.8f, 0.5f}, MakeMaterial(Hex(0xFF4A4A)));
    label("25", {0, 0.9f, 11.7f}, 1.1f, false);
    GameObject* hit = engine.ActiveScene().CreateObject("Splash");
    hit->transform()->SetPosition({1.2f, 0.5f, 6});
    auto* splash = hit->AddComponent<ParticleSystem>();
    splash->startColor = Hex(0x3D7BFF);
    splash->startSize = 0.18f;
    splash->count = 36;
    splash->Clear();
    splash->Play();
    GameObject* finish = engine.ActiveScene().CreateObject("Confetti");
    finish->transform()->SetPosition({-1.0f, 1.0f, 7.5f});
    auto* confetti = finish->AddComponent<ParticleSystem>();
    confetti->style = ParticleStyle::Confetti;
    confetti->multiColor = true;
    confetti->count = 90;
    confetti->startSpeed = 6.0f;
    confetti->startSize = 0.22f;
    confetti->drag = 2.0f;
    confetti->gravity = 3.0f;
    confetti->lifetime = 2.0f;
    confetti->Clear();
    confetti->Play();
    for (int i = 0; i < 15; ++i) engine.Frame(1.0 / 60);  // the bursts open up a little
    Check("animated_crowd", {270, 480});
}

TEST_F(RenderPictures, RunnerUpsideDownUnderAPlatform) {
    BuildTrack();
    // Seen from below the higher platform, as the rig has it when the runner is under one.
    engine.ActiveScene().Find("Camera")->transform()->SetPosition({0, 1.4f, 6});
    engine.ActiveScene().Find("Camera")->transform()->SetEulerAngles({-8, 0, 0});
    make.AddCharacter({0, 3, 20}, MakeMaterial(Hex(0xA25CFF)), {0, 0, 180});
    make.AddCharacter({-0.5f, 0, 13}, MakeMaterial(Hex(0x3D7BFF)));
    Check("runner_under");
}

}  // namespace
}  // namespace platform

// What the draw list carries beyond meshes, on the CPU: each character's pose from its Animator, the
// letters and backgrounds of labels, and particles, all as instances of their one draw.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/engine_components.h"
#include "platform/render/draw_list.h"
#include "platform/render/particle_system.h"
#include "platform/render/text_mesh.h"
#include "platform/scenefile/scene_file.h"
#include "render_support.h"

namespace platform {
namespace {

using render_test::Hex;
using render_test::MakeMaterial;
using render_test::SceneMaker;

// A portrait picture, passed to every BuildDrawList call the fixture makes.
const glm::ivec2 kSize{270, 480};
// One fixed step for every simulated frame: six of them make 0.1 s, forty about 0.67 s, and the
// expected phases and lifetimes are reckoned from that.
constexpr double kFrame = 1.0 / 60.0;

class WorldSpritesTest : public ::testing::Test {
protected:
    Engine engine;
    SceneMaker make{engine.ActiveScene()};
    DrawList list;
    Camera* camera = make.AddCamera({0, 7, -10}, {22, 0, 0})->GetComponent<Camera>();

    void Build() { ASSERT_TRUE(BuildDrawList(Camera::main(), kSize, 1.0f, list)); }
    const InstanceData* Instance(BuiltinMesh mesh, size_t i = 0) const {
        for (const DrawBatch& b : list.batches)
            if (b.key.mesh == mesh && b.instances.size() > i) return &b.instances[i];
        return nullptr;
    }
    static AnimatorControllerPtr Character() {
        std::string error;
        auto c = AnimatorControllers::Load("animators/Character.json", error);
        EXPECT_TRUE(c) << error;
        return c;
    }
    TextMesh* AddLabel(const char* text, glm::vec3 at, float size = 1.0f) {
        GameObject* o = engine.ActiveScene().CreateObject(text);
        o->transform()->SetPosition(at);
        auto* t = o->AddComponent<TextMesh>();
        t->text = text;
        t->size = size;
        return t;
    }
};

TEST_F(WorldSpritesTest, CharactersCarryThePoseOfTheirAnimator) {
    make.AddMesh("Box", {0, -0.5f, 5}, {4, 1, 10}, MakeMaterial(Hex(0xF2EEE8)));
    // The crowd's shape: the Animator on the character's root, the body a child below it.
    GameObject* root = engine.ActiveScene().CreateObject("Ally");
    SkinnedMeshRenderer* body = make.AddCharacter({0, 0, 0}, MakeMaterial(Hex(0x3D7BFF)), {}, root->transform());
    Build();
    EXPECT_EQ(Instance(BuiltinMesh::Humanoid)->pose, kNoPose) << "no Animator: stands as built";
    EXPECT_EQ(Instance(BuiltinMesh::Box)->pose, kNoPose);

    auto* anim = root->AddComponent<Animator>();
    anim->controller = Character();
    anim->Play("Run", 0, 0.25f);
    Build();
    const glm::vec4 run = Instance(BuiltinMesh::Humanoid)->pose;
    EXPECT_EQ(run, PackPose(anim->pose())) << "found above the body once it exists";
    EXPECT_FLOAT_EQ(run.x, 0.25f);
    EXPECT_FLOAT_EQ(run.z, static_cast<float>(BodyMotion::Run) * 9.0f) << "Run now, Run before: no fade";
    EXPECT_FLOAT_EQ(run.w, 1.0f);

    // Time moves the phase; a switched-off Animator holds it.
    for (int i = 0; i < 6; ++i) engine.Frame(kFrame);
    Build();
    EXPECT_NEAR(Instance(BuiltinMesh::Humanoid)->pose.x, 0.25f + 0.1f / 0.4f, 1e-3f);
    anim->SetEnabled(false);
    const glm::vec4 held = Instance(BuiltinMesh::Humanoid)->pose;
    for (int i = 0; i < 6; ++i) engine.Frame(kFrame);
    Build();
    EXPECT_EQ(Instance(BuiltinMesh::Humanoid)->pose, held);

    // Destroyed: back to the built pose. Far characters are posed too.
    engine.Destroy(anim);
    engine.Frame(kFrame);
    Build();
    EXPECT_EQ(Instance(BuiltinMesh::Humanoid)->pose, kNoPose);
    auto* own = body->gameObject()->AddComponent<Animator>();
    own->controller = Character();
    own->Play("Death", 0, 0.5f);
    body->transform()->SetLocalPosition({0, 0, 60});
    Build();
    ASSERT_NE(Instance(BuiltinMesh::HumanoidFar), nullptr);
    EXPECT_FLOAT_EQ(Instance(BuiltinMesh::HumanoidFar)->pose.z, static_cast<float>(BodyMotion::Fall) * 9.0f);
}

// The joints the vertex shader bends a character by: none for the built shape; a running stride swings
// the legs against each other; halfway through a fade every angle is halfway between the two motions.
TEST(CharacterJoints, ComeFromThePoseAndAFadeMixesTheAngles) {
    // Joints are stored as cosine and sine; atan2 gives the signed angle back, so (1, 0) reads as
    // no rotation.
    auto angle = [](glm::vec2 cosSin) { return std::atan2(cosSin.y, cosSin.x); };
    const PoseJointData built = PoseJoints(kNoPose);
    // Each of these vectors packs two joints as cosine-sine pairs, so 1, 0, 1, 0 means neither is
    // bent. The tumble holds one pair, then the bob in z.
    for (const glm::vec4& j : {built.legs, built.arms, built.spread, built.body}) EXPECT_EQ(j, glm::vec4(1, 0, 1, 0));
    EXPECT_EQ(built.tumble, glm::vec4(1, 0, 0, 0));

    AnimPose run{BodyMotion::Run, 0.25f};
    const PoseJointData stride = PoseJoints(PackPose(run));
    const Limbs limbs = MotionLimbs(BodyMotion::Run, 0.25f);
    EXPECT_NEAR(angle({stride.legs.x, stride.legs.y}), limbs.legSwing.x, 1e-5f);
    EXPECT_NEAR(angle({stride.legs.z, stride.legs.w}), -limbs.legSwing.x, 1e-5f) << "the legs swing apart";
    // Guards the two leg checks above: with a swing of zero, opposite signs would hold without the
    // legs moving at all.
    EXPECT_GT(std::abs(limbs.legSwing.x), 0.5f);
    EXPECT_NEAR(angle({stride.body.x, stride.body.y}), limbs.lean, 1e-5f);
    EXPECT_NEAR(stride.tumble.z, limbs.bob, 1e-6f);

    // The motion now and its phase, the motion before and its phase, then the weight. At 0.5 each
    // angle is the plain mean: swings of 0.8 and 0.2 would give 0.5.
    AnimPose fading{BodyMotion::Fall, 0.0f, BodyMotion::Run, 0.25f, 0.5f};
    const PoseJointData half = PoseJoints(PackPose(fading));
    const Limbs fall = MotionLimbs(BodyMotion::Fall, 0.0f);
    EXPECT_NEAR(angle({half.legs.x, half.legs.y}), 0.5f * (limbs.legSwing.x + fall.legSwing.x), 1e-5f);
    EXPECT_NEAR(angle({half.spread.z, half.spread.w}), 0.5f * (limbs.armRaise + fall.armRaise), 1e-5f);
}

// Joints are worked out for thousands of characters a frame, each angle remembered from the one before
// and the second of a pair of opposite swings taken from the first: whatever order the poses come in,
// each character gets the cosines and sines of its own angles, to the bit.
TEST(CharacterJoints, EachPoseGetsItsOwnAnglesWhateverCameBefore) {
    auto exact = [](float a) { return glm::vec2(std::cos(a), std::sin(a)); };
    const AnimPose poses[] = {
        {BodyMotion::Run, 0.25f},  // opposite swings
        {BodyMotion::Run, 0.25f},  // the same again
        {BodyMotion::Idle, 0.4f},  // both arms the same way
        {BodyMotion::Run, 0.8f},   // the other way round
        {BodyMotion::Dance, 0.6f},
        {BodyMotion::Fall, 0.3f, BodyMotion::Run, 0.7f, 0.3f},  // a fade: mixed angles
        {BodyMotion::Run, 0.0f},   // no swing at all
        {BodyMotion::Walk, 0.55f},
    };
    for (int round = 0; round < 2; ++round)
        for (const AnimPose& p : poses) {
            SCOPED_TRACE(static_cast<int>(p.motion) * 100 + static_cast<int>(p.phase * 100));
            Limbs l = MotionLimbs(p.motion, p.phase);
            if (p.weight < 0.999f) {
                const Limbs b = MotionLimbs(p.fromMotion, p.fromPhase);
                auto mix = [w = p.weight](auto from, auto to) { return from + (to - from) * w; };
                l.legSwing = mix(b.legSwing, l.legSwing);
                l.armSwing = mix(b.armSwing, l.armSwing);
                l.legSpread = mix(b.legSpread, l.legSpread);
                l.armRaise = mix(b.armRaise, l.armRaise);
                l.lean = mix(b.lean, l.lean);
                l.turn = mix(b.turn, l.turn);
                l.tumble = mix(b.tumble, l.tumble);
                l.bob = mix(b.bob, l.bob);
            }
            const PoseJointData j = PoseJoints(PackPose(p));
            EXPECT_EQ(j.legs, glm::vec4(exact(l.legSwing.x), exact(l.legSwing.y)));
            EXPECT_EQ(j.arms, glm::vec4(exact(l.armSwing.x), exact(l.armSwing.y)));
            EXPECT_EQ(j.spread, glm::vec4(exact(l.legSpread), exact(l.armRaise)));
            EXPECT_EQ(j.body, glm::vec4(exact(l.lean), exact(l.turn)));
            EXPECT_EQ(j.tumble, glm::vec4(exact(l.tumble), l.bob, 0.0f));
        }
}

TEST_F(WorldSpritesTest, LabelsAreOneSpritePerLetterFarOnesFirst) {
    TextMesh* near = AddLabel("12", {0, 1.5f, 0}, 0.5f);
    near->backgroundColor = Hex(0x202020, 0.7f);
    // Added after the near label yet expected first in the list, so the order must come from
    // distance and not from creation.
    TextMesh* far = AddLabel("+5", {-1, 1, 18}, 1.0f);
    far->faceCamera = false;
    far->outlineWidth = 0.08f;
    far->color.a = 0.5f;
    AddLabel("", {0, 1, 5});
    AddLabel("behind", {0, 1, -30});
    Build();
    EXPECT_EQ(list.labels, 2u) << "the empty one and the one behind the camera are left out";
    // Two letters of the far label at 0 and 1, the near label's background at 2, its two letters
    // at 3 and 4. The indices below depend on this layout.
    ASSERT_EQ(list.sprites.size(), 5u);
    ASSERT_NE(list.font, nullptr);
    // The far label first, so the near one blends over it; a background before its letters.
    EXPECT_EQ(list.sprites[0].mode, static_cast<float>(SpriteMode::Glyph));
    EXPECT_GT(list.sprites[0].origin.z, 17.0f);
    EXPECT_EQ(list.sprites[2].mode, static_cast<float>(SpriteMode::RoundedBox));
    EXPECT_LT(list.sprites[3].origin.z, 1.0f);

    // Fixed: in the object's x-y plane, em-sized; facing the camera: along the camera's axes.
    const Glyph* plus = list.font->Find('+');
    // The far label has size 1 and no rotation, so its world extents equal the glyph's extents in
    // ems.
    EXPECT_NEAR(list.sprites[0].right.x, plus->max.x - plus->min.x, 1e-4f);
    EXPECT_NEAR(list.sprites[0].up.y, plus->max.y - plus->min.y, 1e-4f);
    EXPECT_NEAR(list.sprites[0].up.z, 0.0f, 1e-5f);
    const glm::vec3 cameraUp = camera->transform()->up();
    EXPECT_NEAR(glm::dot(glm::normalize(list.sprites[3].up), cameraUp), 1.0f, 1e-4f);
    // Makes the check above mean something: a 22 degree pitch gives an up axis of about (0, 0.93,
    // 0.37), clearly apart from the plain y axis a fixed label uses.
    EXPECT_GT(cameraUp.z, 0.1f) << "a camera looking down and ahead tilts its up axis ahead";
    // Fading a label fades its outline; the outline reaches the shader in distance-field units.
    EXPECT_FLOAT_EQ(list.sprites[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(list.sprites[0].outlineColor.a, 0.5f);
    // The width is set in ems: the bake height turns it into atlas pixels, and the distance per
    // pixel into field units.
    EXPECT_NEAR(list.sprites[0].outlineWidth, 0.08f * FontAtlas::kBakeHeight * FontAtlas::kDistancePerPixel, 1e-5f);
    // The background wraps the text with its padding, as a capsule.
    const TextBlock& block = *near->Layout();
    // x and y are the box's size and z its corner radius; a radius of half the height makes the
    // ends round. The size is in ems, so the label's own size of 0.5 does not enter.
    const glm::vec4 box = list.sprites[2].shape;
    EXPECT_NEAR(box.x, block.max.x - block.min.x + 2 * near->backgroundPadding, 1e-5f);
    EXPECT_NEAR(box.z, 0.5f * box.y, 1e-5f);

    // Changing the text lays it out again.
    near->text = "128";
    Build();
    EXPECT_EQ(list.sprites.size(), 6u);
}

TEST_F(WorldSpritesTest, ParticlesBurstWhenSwitchedOnFlyInTheWorldAndFade) {
    GameObject* o = engine.ActiveScene().CreateObject("Splash");
    o->SetActive(false);
    o->transform()->SetPosition({0, 0.5f, 4});
    auto* splash = o->AddComponent<ParticleSystem>();
    splash->count = 30;
    splash->startColor = Hex(0xFF4A4A);
    splash->lifetime = 0.5f;
    Build();
    EXPECT_EQ(list.particles, 0u);
    o->SetActive(true);
    EXPECT_EQ(splash->particleCount(), 30) << "switching the object on bursts";
    Build();
    ASSERT_EQ(list.particles, 30u);
    for (const SpriteInstance& s : list.sprites) {
        EXPECT_EQ(s.mode, static_cast<float>(SpriteMode::Droplet));
        EXPECT_GT(s.color.r, s.color.g + 0.4f) << "red droplets";
    }
    // The burst stays where it happened when its object moves on; time carries it up and away.
    const glm::vec3 first = list.sprites[0].origin;
    o->transform()->SetPosition({0, 0.5f, 40});
    Build();
    EXPECT_EQ(list.sprites[0].origin, first);
    for (int i = 0; i < 6; ++i) engine.Frame(kFrame);
    Build();
    EXPECT_GT(glm::distance(list.sprites[0].origin, first), 0.05f);
    // Paused, they hold.
    engine.SetTimeScale(0.0f);
    const glm::vec3 paused = list.sprites[0].origin;
    for (int i = 0; i < 6; ++i) engine.Frame(kFrame);
    Build();
    EXPECT_EQ(list.sprites[0].origin, paused);
    engine.SetTimeScale(1.0f);
    for (int i = 0; i < 40; ++i) engine.Frame(kFrame);
    Build();
    EXPECT_EQ(list.particles, 0u);
    EXPECT_FALSE(splash->isPlaying());

    // Confetti in the palette's colours; bursts never pile up past the cap.
    auto* confetti = engine.ActiveScene().CreateObject("Confetti")->AddComponent<ParticleSystem>();
    confetti->style = ParticleStyle::Confetti;
    confetti->multiColor = true;
    confetti->Clear();
    confetti->Emit(200);
    Build();
    int blue = 0, yellow = 0;
    for (const SpriteInstance& s : list.sprites) {
        EXPECT_EQ(s.mode, static_cast<float>(SpriteMode::Confetti));
        blue += s.color.b > 0.99f && s.color.r < 0.3f;
        yellow += s.color.r > 0.99f && s.color.g > 0.8f;
    }
    EXPECT_GT(blue, 10);
    EXPECT_GT(yellow, 10);
    confetti->Emit(static_cast<int>(ParticleSystem::kMaxParticles));
    EXPECT_EQ(confetti->particleCount(), static_cast<int>(ParticleSystem::kMaxParticles));
}

TEST_F(WorldSpritesTest, ScenesNameLabelsAndBursts) {
    RegisterEngineComponents();
    auto source = std::make_shared<FileSceneSource>();
    engine.SetSceneSource(source);
    source->AddText("scenes/Labels.json", R"({"objects": [
        {"name": "Cam", "tag": "MainCamera", "position": [0, 3, -8], "components": [{"type": "Camera"}]},
        {"name": "Wall", "position": [0, 1, 4], "components": [{"type": "TextMesh", "text": "25", "size": 1.2,
            "color": "#FFFFFF", "alignment": "LowerCenter", "faceCamera": false, "outlineWidth": 0.1}]},
        {"name": "FinishParticles", "active": false, "components": [{"type": "ParticleSystem", "style": "Confetti",
            "count": 80, "multiColor": true, "startColor": "#FFD23F"}]}]})");
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Labels", &error)) << error;
    auto* wall = engine.ActiveScene().Find("Wall")->GetComponent<TextMesh>();
    EXPECT_EQ(wall->alignment, TextAnchor::LowerCenter);
    EXPECT_FALSE(wall->faceCamera);
    GameObject* finish = engine.ActiveScene().Find("FinishParticles");
    finish->SetActive(true);
    EXPECT_EQ(finish->GetComponent<ParticleSystem>()->particleCount(), 80) << "the finish switches it on";
    Build();
    EXPECT_EQ(list.labels, 1u);
    EXPECT_EQ(list.particles, 80u);

    for (const char* bad :
         {R"({"type": "TextMesh", "alignment": "Centre"})", R"({"type": "ParticleSystem", "style": "Smoke"})"}) {
        source->AddText("scenes/Bad.json", std::string(R"({"objects": [{"name": "X", "components": [)") + bad + "]}]}");
        std::string why;
        EXPECT_FALSE(engine.LoadSceneNow("Bad", &why)) << bad;
        EXPECT_NE(why.find("unknown name"), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace platform
